// The platform interface over the real Win32 API, for the programs built for Windows. Files go
// through the wide functions, with the program's Windows-1252 text converted on the way; the
// registry, profile files and shell links through the ANSI functions, with the text converted
// to and from the code page the process runs in; Program Manager through DDEML. This header
// includes nothing of the system's own: only the sources beside it see <windows.h> (through
// Win32Internal.h), so its macros (CopyFile, RegOpenKey, ERROR_SUCCESS ...) never reach the rest
// of the program.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "winsys/WinSystem.h"

namespace folio::win {

class Win32WinSystem final : public WinSystem {
  public:
    // Starts COM for the calling thread and makes sure the folders setup reads from the
    // registry (the program folders of the Start menu, Program Files) exist, through
    // SHGetFolderPath. Null with `error` when COM cannot start.
    static std::unique_ptr<Win32WinSystem> Open(std::string& error);
    ~Win32WinSystem() override;
    Win32WinSystem(const Win32WinSystem&) = delete;
    Win32WinSystem& operator=(const Win32WinSystem&) = delete;

    // --- WinSystem (every operation of WinOps.h) -----------------------------------------------
    FOLIO_WIN_OVERRIDES

    // The names of an open key's subkeys (RegEnumKeyEx), which the installer does not need;
    // tools and tests do.
    Dword RegEnumKeys(HKey key, std::vector<std::string>& names);

  private:
    struct State;
    explicit Win32WinSystem(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace folio::win
