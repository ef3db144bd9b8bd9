// The Windows system that setup and uninstall change: files, registry, INI files, shortcuts and
// Program Manager. Its operations and their contracts are declared once, in WinOps.h; the
// interface's functions below are made from that list.
//
// WinSystemWrapper forwards every call to another WinSystem, so that a test double overrides
// only what it needs. A backend declares every operation with FOLIO_WIN_OVERRIDES and defines
// each in its own files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "winsys/WinOps.h"
#include "winsys/WinTypes.h"

namespace folio::win {

class WinSystem {
  public:
    virtual ~WinSystem() = default;

    // Writes a file by appending to it or by replacing it (WriteFile).
    enum class WriteMode { Append, Replace };
    // A DDE conversation handle; 0 is none.
    using Conversation = Dword;

    // The operations, with their contracts, are listed in WinOps.h.
#define FOLIO_WIN_PURE_VIRTUAL(Result, Name, Params, Args) virtual Result Name Params = 0;
    FOLIO_WIN_QUERIES(FOLIO_WIN_PURE_VIRTUAL)
    FOLIO_WIN_OPS(FOLIO_WIN_PURE_VIRTUAL)
#undef FOLIO_WIN_PURE_VIRTUAL

    // --- conveniences over the calls above -------------------------------------------------------
    // GetFileAttributes: INVALID_FILE_ATTRIBUTES and the error in `error` (when given) on failure.
    Dword GetFileAttributes(std::string_view path, Dword* error = nullptr);
};

// Forwards every call to `target`, which must outlive the wrapper.
class WinSystemWrapper : public WinSystem {
  public:
    explicit WinSystemWrapper(WinSystem& target) : target_(target) {}
    WinSystem& target() { return target_; }

#define FOLIO_WIN_FORWARD(Result, Name, Params, Args) \
    Result Name Params override { return target_.Name Args; }
    FOLIO_WIN_QUERIES(FOLIO_WIN_FORWARD)
    FOLIO_WIN_OPS(FOLIO_WIN_FORWARD)
#undef FOLIO_WIN_FORWARD

  private:
    WinSystem& target_;
};

}  // namespace folio::win

// Inside a backend's class: every operation of WinOps.h as an override to be defined.
#define FOLIO_WIN_OVERRIDE(Result, Name, Params, Args) Result Name Params override;
#define FOLIO_WIN_OVERRIDES               \
    FOLIO_WIN_QUERIES(FOLIO_WIN_OVERRIDE) \
    FOLIO_WIN_OPS(FOLIO_WIN_OVERRIDE)
