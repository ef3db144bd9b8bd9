// What the root keeps in winroot.json: everything of the emulated system that is not a file of
// drive C: or the registry. Internal to the emulated system; EmulatedWinSystem loads and saves
// it (RootState.cpp) around every call that needs it.
#pragma once

#include <map>
#include <string>

#include "winsys/EmulatedWinSystem.h"
#include "winsys/ProgMan.h"

namespace folio::win {

// Everything of the root that is not a file of drive C: or the registry.
struct RootState {
    OsKind kind = OS_NT4;
    std::string user;
    // Attribute bits the host cannot hold, by canonical Windows path. A file without an entry
    // has FILE_ATTRIBUTE_ARCHIVE, a directory nothing.
    std::map<std::string, Dword> attributes;
    EmulatedWinSystem::Faults faults;
    ProgmanState progman;
};

namespace emulated {
inline constexpr const char* kStateFile = "winroot.json";
}  // namespace emulated

}  // namespace folio::win
