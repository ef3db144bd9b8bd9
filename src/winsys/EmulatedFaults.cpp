// The faults a root keeps switched on, and the restart that carries out the replacements
// recorded for it.
#include <algorithm>

#include "platform/FileIo.h"
#include "winsys/EmulatedInternal.h"
#include "winsys/Registry.h"
#include "winsys/RootState.h"

namespace folio::win {

using namespace emulated;

// `faults` is left untouched when the state cannot be loaded.
Dword EmulatedWinSystem::GetFaults(Faults& faults) {
    RootState state;
    if (const Dword e = LoadState(state)) return e;
    faults = state.faults;
    return ERROR_SUCCESS;
}

namespace {

// The list is compared case-insensitively. Adding a present path or removing an absent one changes
// nothing, so repeated calls do not add a second copy.
void Toggle(std::vector<std::string>& list, const std::string& path, bool on) {
    auto it =
        std::find_if(list.begin(), list.end(), [&](const std::string& p) { return Same(p, path); });
    if (on && it == list.end()) list.push_back(path);
    if (!on && it != list.end()) list.erase(it);
}

}  // namespace

// Load, change and save happen under one lock. When `change` returns an error nothing is saved, so
// the stored state stays as it was.
Dword EmulatedWinSystem::UpdateState(const std::function<Dword(RootState&)>& change) {
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    RootState state;
    if (const Dword e = LoadState(state)) return e;
    if (const Dword e = change(state)) return e;
    return SaveState(state);
}

Dword EmulatedWinSystem::SetFileInUse(std::string_view path, bool inUse) {
    const Resolved r = Resolve(path);
    if (r.error) return r.error;
    return UpdateState([&](RootState& state) {
        // The list gets the canonical Windows name `r.win`, not the path as given.
        Toggle(state.faults.inUse, r.win, inUse);
        return ERROR_SUCCESS;
    });
}

Dword EmulatedWinSystem::SetAccessDenied(std::string_view path, bool denied) {
    const Resolved r = Resolve(path);
    if (r.error) return r.error;
    return UpdateState([&](RootState& state) {
        Toggle(state.faults.denied, r.win, denied);
        return ERROR_SUCCESS;
    });
}

Dword EmulatedWinSystem::SetDiskFull(bool full) {
    return UpdateState([&](RootState& state) {
        state.faults.diskFull = full;
        return ERROR_SUCCESS;
    });
}

Dword EmulatedWinSystem::SetProgmanRunning(bool running) {
    return UpdateState([&](RootState& state) {
        state.faults.progmanStopped = !running;
        return ERROR_SUCCESS;
    });
}

// Emulates a reboot. In-use marks are cleared first, so the deletions (which go through
// CheckReplaceable) are not refused as in use. Then the pending replacements are carried out, each
// outcome appended to `done` when given. Win95 takes them from WININIT.INI; other kinds take them
// from PendingFileRenameOperations.
Dword EmulatedWinSystem::Restart(std::vector<std::string>* done) {
    // The lock is held across the whole restart. The nested UpdateState takes it again, which the
    // guard allows.
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    if (const Dword e = UpdateState([](RootState& state) {
            state.faults.inUse.clear();
            return ERROR_SUCCESS;
        })) {
        return e;
    }
    auto note = [&](const std::string& line) {
        if (done) done->push_back(line);
    };
    auto replace = [&](const std::string& from, const std::string& to, bool overwrite) {
        if (to.empty()) {
            const Dword e = DeleteImpl(from);
            // A failure is only noted. The remaining entries are still carried out.
            note(e ? "failed to delete " + from + " (error " + std::to_string(e) + ")"
                   : "deleted " + from);
            return;
        }
        const Dword e = MoveImpl(from, to, overwrite, true, false);
        note(e ? "failed to move " + from + " -> " + to + " (error " + std::to_string(e) + ")"
               : "moved " + from + " -> " + to);
    };
    if (kind_ == OS_WIN95) {
        const std::string ini = GetWindowsDirectory() + "\\WININIT.INI";
        const Resolved r = Resolve(ini);
        // Without WININIT.INI nothing is pending: success, with no notes.
        if (!r.exists) return ERROR_SUCCESS;
        std::string raw;
        if (const Dword e = ReadFile(ini, raw)) return e;
        bool inRename = false;
        for (std::string line : SplitAt(FromTextMode(raw), '\n')) {
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
            if (line.empty() || line[0] == ';') continue;
            if (line[0] == '[') {
                // Only lines under [rename] count. Any other section header switches them off
                // until the next [rename].
                inRename = Same(line, "[rename]");
                continue;
            }
            const std::size_t eq = line.find('=');
            if (!inRename || eq == std::string::npos) continue;
            const std::string dest = line.substr(0, eq);
            const std::string src = line.substr(eq + 1);
            // "NUL=C:\OLD.DLL" deletes C:\OLD.DLL, while "C:\A.DLL=C:\A.NEW" moves A.NEW over
            // A.DLL.
            if (Same(dest, "NUL")) {
                replace(src, "", true);
            } else {
                replace(src, dest, true);
            }
        }
        // Renaming the file over any old WININIT.BAK keeps its entries from being replayed at the
        // next restart. The rename's error is the result.
        const Dword e = MoveImpl(ini, GetWindowsDirectory() + "\\WININIT.BAK", true, true, false);
        return e;
    }
    RegistryTree* tree = nullptr;
    if (const Dword e = LoadRegistry(tree)) return e;
    std::vector<std::string> parts;
    SplitKeyPath(kSessionManager, parts);
    RegKeyNode* node = tree->Find(HKEY_LOCAL_MACHINE, parts);
    const RegValue* pending = node ? node->FindValue(kPendingValue) : nullptr;
    if (!pending) return ERROR_SUCCESS;
    const std::vector<std::string> strings = SplitAt(pending->data, '\0');
    auto strip = [](std::string s) {
        if (s.rfind("\\??\\", 0) == 0) s.erase(0, 4);
        return s;
    };
    for (std::size_t i = 0; i < strings.size(); i += 2) {
        const std::string from = strip(strings[i]);
        std::string to = i + 1 < strings.size() ? strings[i + 1] : "";
        const bool overwrite = !to.empty() && to[0] == '!';
        if (overwrite) to.erase(0, 1);
        if (from.empty()) continue;
        replace(from, strip(to), overwrite);
    }
    // The value is removed after every pair, whatever their outcome, so failed pairs are not
    // retried. `node` is not null here, because `pending` was found in it.
    node->RemoveValue(kPendingValue);
    return SaveRegistry();
}

}  // namespace folio::win
