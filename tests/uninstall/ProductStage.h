// The example product ready to install on a fresh root, beside another product that counts the
// system library too: setup and uninstall run on it, killed or not, and what the root looked
// like before is kept to compare with.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "FaultInjectingWinSystem.h"
#include "ScriptedConsole.h"
#include "SetupTestSupport.h"
#include "TestSupport.h"
#include "setup/Install.h"
#include "uninstall/Uninstaller.h"
#include "winsys/SystemKeys.h"

namespace folio::uninstall::test {

namespace fs = std::filesystem;
using namespace folio::win;
using setup::test::DestDirOf;
using setup::test::ForgetWhatStays;
using setup::test::Picture;
using setup::test::RecordingSink;
using setup::test::RootPicture;
using win::test::ScratchDir;

// The system library of the example product, installed and counted by another product first,
// in an older version that the example's replaces.
inline void AnotherProductSharesTheSystemLibrary(EmulatedWinSystem& sys) {
    if (sys.GetOsKind() == OS_WIN95) return;  // nothing is counted there
    const std::string target = sys.GetSystemDirectory() + "\\DEMOSYS.DLL";
    win::test::ImageShape older;
    older.fileVersionMS = 0;
    older.fileVersionLS = 1;
    const fs::path host = *sys.HostPath(target);
    win::test::WriteHost(host, win::test::BuildImage(older));
    fs::last_write_time(host, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
    HKey key;
    ASSERT_EQ(sys.RegCreateKey(HKEY_LOCAL_MACHINE, win::kSharedDllsKey, KEY_ALL_ACCESS, key),
              ERROR_SUCCESS);
    sys.RegSetValue(key, target, RegValue::Dw(1));
    sys.RegCloseKey(key);
}

// Which version of the shared library is there does not matter (the example's may have replaced
// the other product's); that it is there, with the other product's count, does.
inline void ForgetTheSharedVersion(EmulatedWinSystem& sys, RootPicture& p) {
    const auto host = sys.HostPath(sys.GetSystemDirectory() + "\\DEMOSYS.DLL");
    const auto it = p.files.find(fs::relative(*host, sys.Root() / "drive_c").string());
    if (it != p.files.end()) it->second = "<there>";
}

// What a stopped setup leaves of the system library when its log never got to it: the copy, and
// its counter when the raise was made. Only the journal names them, and a journal alone removes no
// file of the system folder nor takes a counter there to zero (its stamps and counts can be
// copied from any file): they stay. So does a copy whose counter could not be raised: the log
// names it without one. Forgotten from `p` when `log`, the log as the uninstaller found it, does
// not say setup counted the library.
inline void ForgetAnUnloggedSystemLibrary(EmulatedWinSystem& sys, std::string_view log,
                                          RootPicture& p) {
    const std::string library = sys.GetSystemDirectory() + "\\DEMOSYS.DLL";
    if (log.find("inc " + library) != std::string_view::npos) return;
    const auto host = sys.HostPath(library);
    p.files.erase(fs::relative(*host, sys.Root() / "drive_c").string());
    std::string kept;
    for (std::size_t start = 0; start < p.registry.size();) {
        const std::size_t lf = p.registry.find('\n', start);
        const std::size_t end = lf == std::string::npos ? p.registry.size() : lf + 1;
        const std::string_view line = std::string_view(p.registry).substr(start, end - start);
        if (line.find("DEMOSYS.DLL\"=") == std::string_view::npos) kept += line;
        start = end;
    }
    p.registry = kept;
}

// A root with the example product ready to install, and what it looked like then.
struct Stage {
    explicit Stage(OsKind k) : kind(k) {
        std::string error;
        sys = EmulatedWinSystem::Open(dir.path() / "root", kind, error);
        if (!sys) throw std::runtime_error(error);
        setup::test::PrepareProduct(*sys, Product());
        AnotherProductSharesTheSystemLibrary(*sys);
        before = Picture(*sys);
        ForgetWhatStays(*sys, before);
        ForgetTheSharedVersion(*sys, before);
    }
    fs::path Product() const { return dir.path() / "product"; }

    // The same root as a new process sees it, in the product's folder.
    void Restart() {
        std::string error;
        sys.reset();
        sys = EmulatedWinSystem::Open(dir.path() / "root", kind, error);
        if (!sys) throw std::runtime_error(error);
        sys->SetCurrentDirectory(*sys->WindowsPath(Product()));
    }

    // Runs setup through `through` (the root when null); false when it was killed.
    bool Setup(FaultInjectingWinSystem* through = nullptr) {
        RecordingSink sink;
        setup::SetupRun run(through ? static_cast<WinSystem&>(*through) : *sys, sink);
        try {
            run.Run({});
        } catch (const FaultInjectingWinSystem::Killed&) {
            return false;
        }
        return true;
    }

    // Runs the uninstaller on the product's log as Add/Remove Programs would, answering "y";
    // Uninstall.exe is in use meanwhile. False when it was killed.
    bool Uninstall(FaultInjectingWinSystem* through = nullptr, std::string* out = nullptr) {
        const std::string dest = DestDirOf(kind);
        sys->SetFileInUse(dest + "\\Uninstall.exe", true);
        ScriptedConsole console("y\n\n");
        UninstallArguments args;
        args.logPath = dest + "\\.UnInst.inf";
        bool finished = true;
        try {
            RunUninstall(through ? static_cast<WinSystem&>(*through) : *sys, console, args);
        } catch (const FaultInjectingWinSystem::Killed&) {
            finished = false;
        }
        if (out) *out = console.out;
        Restart();
        sys->SetFileInUse(dest + "\\Uninstall.exe", false);
        return finished;
    }

    // Takes the picture to compare with again, after a test put more on the root.
    void Retake() {
        before = Picture(*sys);
        ForgetWhatStays(*sys, before);
        ForgetTheSharedVersion(*sys, before);
    }

    bool LogExists() {
        return sys->GetFileAttributes(DestDirOf(kind) + "\\.UnInst.inf") != INVALID_FILE_ATTRIBUTES;
    }

    std::string Difference() {
        RootPicture after = Picture(*sys);
        ForgetWhatStays(*sys, after);
        ForgetTheSharedVersion(*sys, after);
        return setup::test::Difference(before, after);
    }

    OsKind kind;
    ScratchDir dir;
    std::unique_ptr<EmulatedWinSystem> sys;
    RootPicture before;
};

// A kill before the `n`th change of a run.
inline FaultInjectingWinSystem::Plan KillAt(std::uint64_t n) {
    FaultInjectingWinSystem::Plan plan;
    plan.ops = kOpsWrites;  // between two changes nothing else of the system can differ
    plan.nth = n;
    plan.kill = true;
    return plan;
}

}  // namespace folio::uninstall::test
