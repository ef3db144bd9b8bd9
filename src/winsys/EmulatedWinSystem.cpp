// EmulatedWinSystem: opening a root and holding its lock. The calls of the system are defined
// beside this file, one file per part: paths (EmulatedPaths.cpp), the fresh layout
// (EmulatedLayout.cpp), files (EmulatedFiles.cpp), the registry (EmulatedRegistry.cpp), INI files
// and shortcuts (EmulatedIniAndLinks.cpp), Program Manager (EmulatedProgman.cpp), faults and
// restart (EmulatedFaults.cpp); the root's state file in RootState.cpp.
#include "winsys/EmulatedWinSystem.h"

#include <cerrno>

#include "platform/FileIo.h"
#include "platform/Host.h"
#include "winsys/EmulatedInternal.h"
#include "winsys/HostFiles.h"
#include "winsys/Registry.h"
#include "winsys/RootState.h"

namespace fs = std::filesystem;

namespace folio::win {

using namespace emulated;

namespace {

constexpr const char* kLockFile = ".lock";

}  // namespace

// ------------------------------------------------------------------------------------------------
// Opening a root: an existing one, or an empty folder laid out as a fresh system

std::unique_ptr<EmulatedWinSystem> EmulatedWinSystem::Open(const fs::path& root, OsKind kindForNew,
                                                           std::string& error, MessageSink* sink) {
    std::unique_ptr<EmulatedWinSystem> sys(new EmulatedWinSystem());
    std::error_code ec;
    sys->root_ = fs::absolute(root, ec).lexically_normal();
    if (sys->root_.has_filename() == false) sys->root_ = sys->root_.parent_path();
    sys->driveC_ = sys->root_ / "drive_c";
    sys->sink_ = sink;
    sys->cwd_ = "C:\\";
    fs::create_directories(sys->root_, ec);
    if (ec) {
        error = sys->root_.string() + ": " + ec.message();
        return nullptr;
    }
    LockGuard lock(*sys);
    if (lock.error()) {
        error = sys->lastProblem_.empty() ? (sys->root_ / kLockFile).string() + ": cannot lock"
                                          : sys->lastProblem_;
        return nullptr;
    }
    // What a program killed in the middle of saving the registry or the state left: whoever
    // opens the root next clears it away.
    RemoveStaleTemporariesIn(sys->root_);
    if (!fs::exists(sys->root_ / kStateFile)) {
        // A new root: only an empty folder (apart from the lock) becomes one.
        for (const auto& entry : fs::directory_iterator(sys->root_, ec)) {
            if (entry.path().filename() != kLockFile) {
                error = sys->root_.string() +
                        ": not an emulated Windows system (no winroot.json) and not empty";
                return nullptr;
            }
        }
        if (kindForNew == OS_OTHER) {
            error = sys->root_.string() + ": no kind of system given for a new root";
            return nullptr;
        }
        if (sys->Layout(kindForNew) != ERROR_SUCCESS) {
            error = sys->lastProblem_.empty() ? sys->root_.string() + ": cannot lay out"
                                              : sys->lastProblem_;
            return nullptr;
        }
    }
    RootState state;
    if (sys->LoadState(state) != ERROR_SUCCESS) {
        error = sys->lastProblem_;
        return nullptr;
    }
    sys->kind_ = state.kind;
    sys->user_ = state.user;
    // The current directory: the process's own when it has a name here.
    const auto cwdHost = fs::current_path(ec);
    if (!ec) {
        if (auto w = sys->WindowsPath(cwdHost)) sys->cwd_ = *w;
    }
    return sys;
}

// ------------------------------------------------------------------------------------------------
// Locking: one flock on the root's lock file, taken once however deeply operations nest.

Dword EmulatedWinSystem::Lock() {
    if (lockDepth_ > 0) {
        ++lockDepth_;
        return ERROR_SUCCESS;
    }
    if (lockFd_ < 0) {
        lockFd_ = os::OpenLockFile(root_ / kLockFile);
        if (lockFd_ < 0) {
            Problem(FileErrorMessage(root_ / kLockFile, errno));
            return FromErrno(errno);
        }
    }
    if (const int err = os::LockWhole(lockFd_)) return FromErrno(err);
    lockDepth_ = 1;
    return ERROR_SUCCESS;
}

void EmulatedWinSystem::Unlock() {
    if (lockDepth_ > 1) {
        --lockDepth_;
        return;
    }
    lockDepth_ = 0;
    os::UnlockWhole(lockFd_);
}

EmulatedWinSystem::~EmulatedWinSystem() {
    if (lockFd_ >= 0) os::Close(lockFd_);
}

void EmulatedWinSystem::Problem(const std::string& text) {
    if (text == lastProblem_) return;
    lastProblem_ = text;
    if (sink_) sink_->Show(text, "Windows system", MsgIcon::Stop);
}

}  // namespace folio::win
