// The conformance suite of the platform interface: one set of tests that every WinSystem must
// pass, run against the emulated system on Linux and against the Win32 backend under Wine.
//
// The tests expect what real Windows does. Where a system is known to do otherwise, its target
// says so with a Difference, and the test checks the documented other behaviour instead; each
// Difference below says which of the two is right for real Windows.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "winsys/WinSystem.h"

namespace folio::win::conformance {

enum class Difference {
    // The emulated system answers PROGMAN only on Windows NT 3.51. On Windows 95 and NT 4 the
    // shell (Explorer) answers the same conversation, as Wine's desktop does: Windows is right.
    // The installer talks to Program Manager only on NT 3.51 anyway.
    ProgmanOnlyOnNt351,
    // Wine's desktop carries out Program Manager's commands, but answers a request for a
    // group's items never and one for the list of groups not always (DMLERR_NOTPROCESSED); it
    // also refuses AddItem for a program that does not exist. Program Manager answers both
    // requests: Windows is right. The installer asks only for the groups, to offer them in the
    // wizard on NT 3.51, and offers none when there is no answer.
    UnreliableRequests,
    // Wine gives ERROR_FILE_NOT_FOUND for a path on a drive that does not exist; Windows (and
    // the emulated system) ERROR_PATH_NOT_FOUND. Windows is right; both are "not there" to the
    // installer.
    MissingDriveIsFileNotFound,
    // Wine marks every file for archiving and cannot clear the mark: SetFileAttributes(NORMAL)
    // reads back as ARCHIVE, and R+H+S as R+H+S+ARCHIVE. Windows keeps exactly what was set.
    ArchiveMarkStays,
    // Wine keeps the old spelling when a file is renamed to the same name in another case;
    // Windows takes the new one.
    CaseOnlyRenameKeepsCase,
    // Wine gives ERROR_RESOURCE_DATA_NOT_FOUND for a program whose resources hold no version
    // resource; Windows gives ERROR_RESOURCE_TYPE_NOT_FOUND. Windows is right; the installer
    // takes either as "no version".
    VersionlessIsDataNotFound,
    // Wine leaves the target's size and times in a shortcut's header at 0; Windows fills them
    // from the target. Windows is right; nothing reads them to find the target.
    LinkHeaderWithoutTargetData,
};

// A system under test and the scratch room a test works in.
class Target {
  public:
    virtual ~Target() = default;
    virtual WinSystem& System() = 0;
    // A new, empty folder on a fixed drive for the test, as a full Windows path; it goes with
    // everything in it when the target goes.
    virtual const std::string& ScratchFolder() const = 0;
    // A new, empty key under HKEY_CURRENT_USER for the test; it goes with the target.
    virtual const std::string& ScratchKey() const = 0;
    virtual bool Has(Difference difference) const = 0;
    // Carries out the replacements recorded for the next start of the system. False when the
    // target cannot restart inside a test (the Win32 backend: the end-to-end test restarts Wine).
    virtual bool Restart() = 0;
};

struct TargetFactory {
    std::string name;
    std::function<std::unique_ptr<Target>()> make;
};
inline void PrintTo(const TargetFactory& factory, std::ostream* out) { *out << factory.name; }

// The targets of this test program: the emulated system laid out as each kind of Windows
// (EmulatedTargets.cpp) and, in the Windows build, the real system (Win32Targets.cpp).
const std::vector<TargetFactory>& Targets();
std::vector<TargetFactory> EmulatedTargets();
TargetFactory Win32Target();

// Removes a folder with everything in it, and a key with all its subkeys, through the
// interface itself (read-only files included). Errors are ignored: this is clean-up.
void RemoveTree(WinSystem& sys, const std::string& folder);
// `subkeys` lists the names of an open key's subkeys (RegEnumKey, which the interface leaves
// out because the installer never needs it).
using ListSubkeys = std::function<Dword(HKey key, std::vector<std::string>& names)>;
void RemoveKeyTree(WinSystem& sys, HKey parent, const std::string& path,
                   const ListSubkeys& subkeys);

}  // namespace folio::win::conformance
