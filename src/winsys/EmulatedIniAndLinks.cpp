// INI files and shortcuts on the emulated system.
#include "platform/FileIo.h"
#include "winsys/EmulatedInternal.h"
#include "winsys/IniFile.h"
#include "winsys/RootState.h"
#include "winsys/ShellLink.h"

namespace folio::win {

// A bare file name (no slash, backslash or colon) is taken from the Windows directory. The nested
// ReadFile and WriteFile run under the lock already held. A missing file starts as empty text, and
// the whole file is written back in text mode.
Dword EmulatedWinSystem::WritePrivateProfileString(std::string_view section, std::string_view key,
                                                   std::string_view value, std::string_view file) {
    std::string path(file);
    if (file.find_first_of("\\/:") == std::string_view::npos) {
        path = GetWindowsDirectory() + "\\" + path;
    }
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    const Resolved r = Resolve(path);
    if (r.error) return r.error;
    if (!r.parentExists) return ERROR_PATH_NOT_FOUND;
    std::string text;
    if (r.exists) {
        std::string raw;
        if (const Dword e = ReadFile(path, raw)) return e;
        text = FromTextMode(raw);
    }
    return WriteFile(path, ToTextMode(SetIniEntry(text, section, key, value)), WriteMode::Replace);
}

// The link records the target's canonical name. When the target exists, its attributes, size (cut
// to 32 bits) and last write time are copied in, that time also standing for creation and access.
// A target that does not exist still gets a link.
Dword EmulatedWinSystem::CreateShortcut(std::string_view target, std::string_view shortcut,
                                        std::string_view description, std::string_view workingDir) {
    ShellLinkData link;
    const Resolved t = Resolve(target);
    if (t.error) return t.error;
    link.target = t.win;
    link.description = std::string(description);
    link.workingDir = std::string(workingDir);
    if (t.exists) {
        RootState state;
        if (const Dword e = LoadState(state)) return e;
        FileInfo info;
        if (AttributesOf(t, state, info) == ERROR_SUCCESS) {
            link.targetAttributes = info.attributes;
            link.targetSize = static_cast<std::uint32_t>(info.size);
            link.targetWrite = info.lastWrite;
            link.targetCreation = info.lastWrite;
            link.targetAccess = info.lastWrite;
        }
    }
    return WriteFile(shortcut, BuildShellLink(link), WriteMode::Replace);
}

}  // namespace folio::win
