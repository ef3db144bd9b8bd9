// Where the root is and what a new one becomes: the settings from the environment, and the
// names of the kinds of system.
#include <filesystem>
#include <string>

#include "winsys/EmulatedInternal.h"
#include "winsys/EmulatedWinSystem.h"

namespace fs = std::filesystem;

namespace folio::win {

using namespace emulated;

// Any text that Same does not match to one of the three names gives OS_OTHER, which both
// FromEnvironment and the winroot command treat as an unknown kind.
OsKind ParseOsKind(std::string_view text) {
    if (Same(text, "win95")) return OS_WIN95;
    if (Same(text, "nt351")) return OS_NT351;
    if (Same(text, "nt4")) return OS_NT4;
    return OS_OTHER;
}

// Gives back the names ParseOsKind accepts; OS_OTHER and any value outside the enum give "other".
const char* OsKindName(OsKind kind) {
    switch (kind) {
        case OS_WIN95:
            return "win95";
        case OS_NT351:
            return "nt351";
        case OS_NT4:
            return "nt4";
        default:
            return "other";
    }
}

// `lookup` returns a variable's text or null, and an empty text counts as unset. The settings are
// built in a local and moved into `out` only at the end, so on a false return `out` is untouched
// and only `error` is set.
bool WinRootSettings::FromEnvironment(const char* (*lookup)(const char*), WinRootSettings& out,
                                      std::string& error) {
    WinRootSettings s;
    const char* winver = lookup("FOLIO32_WINVER");
    if (winver && *winver) {
        s.kindForNew = ParseOsKind(winver);
        if (s.kindForNew == OS_OTHER) {
            error = std::string("FOLIO32_WINVER: unknown kind \"") + winver +
                    "\" (win95, nt351 or nt4)";
            return false;
        }
    }
    const char* root = lookup("FOLIO32_WINROOT");
    const char* xdg = lookup("XDG_DATA_HOME");
    const char* home = lookup("HOME");
    // The first non-empty of FOLIO32_WINROOT, XDG_DATA_HOME and HOME wins: with only HOME=/home/u
    // set, the root is /home/u/.local/share/folio32/winroot.
    if (root && *root) {
        s.root = root;
    } else if (xdg && *xdg) {
        s.root = fs::path(xdg) / "folio32" / "winroot";
    } else if (home && *home) {
        s.root = fs::path(home) / ".local" / "share" / "folio32" / "winroot";
    } else {
        error = "no Windows root: set FOLIO32_WINROOT (or HOME)";
        return false;
    }
    out = std::move(s);
    return true;
}

}  // namespace folio::win
