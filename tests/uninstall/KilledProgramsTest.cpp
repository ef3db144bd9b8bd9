// The programs themselves killed with SIGKILL at moments spread over a whole run: setup killed
// and its log uninstalled, uninstall killed and started again. Wherever the kill lands (inside a
// copy, a registry save, a log line), the system ends as it was before the installation.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ProductStage.h"
#include "SetupTestSupport.h"
#include "TestSupport.h"
#include "winsys/EmulatedWinSystem.h"

namespace fs = std::filesystem;

namespace folio::uninstall {
namespace {

using namespace folio::win;
using setup::test::DestDirOf;
using setup::test::ForgetWhatStays;
using setup::test::Picture;
using setup::test::RootPicture;
using win::test::ScratchDir;

constexpr int kKills = 16;  // moments per program and kind

const fs::path kBin = FOLIO32_BIN_DIR;

// Starts a program with the root in its environment, in `cwd`, with `input` on its standard
// input; its output goes nowhere.
pid_t Start(const fs::path& root, const fs::path& cwd, const std::vector<std::string>& argv,
            const std::string& input) {
    int in[2];
    if (::pipe(in) != 0) return -1;
    // The input is small: it fits the pipe before the program reads it.
    if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        return -1;
    }
    ::close(in[1]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::setenv("FOLIO32_WINROOT", root.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    return pid;
}

// Waits for the program; kills it first after `after` unless `after` is negative. True when it
// ran to its end.
bool Finish(pid_t pid, std::chrono::microseconds after = std::chrono::microseconds(-1)) {
    if (after.count() >= 0) {
        std::this_thread::sleep_for(after);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status);
}

struct Programs {
    explicit Programs(OsKind k) : kind(k) {
        product = kBin.parent_path() / "product";
        std::string error;
        auto sys = EmulatedWinSystem::Open(Root(), kind, error);
        if (!sys) throw std::runtime_error(error);
        before = Picture(*sys);
        ForgetWhatStays(*sys, before);
    }
    fs::path Root() const { return dir.path() / "root"; }

    pid_t StartSetup() {
        return Start(Root(), product, {(kBin / "setup").string(), "--unattended"}, "");
    }
    pid_t StartUninstall() {
        return Start(Root(), dir.path(),
                     {(kBin / "uninstall").string(), DestDirOf(kind) + "\\.UnInst.inf"}, "y\n\n");
    }
    bool LogExists() {
        std::string error;
        auto sys = EmulatedWinSystem::Open(Root(), kind, error);
        return sys &&
               sys->GetFileAttributes(DestDirOf(kind) + "\\.UnInst.inf") != INVALID_FILE_ATTRIBUTES;
    }
    std::string Log() {
        std::string error, log;
        auto sys = EmulatedWinSystem::Open(Root(), kind, error);
        if (sys) sys->ReadFile(DestDirOf(kind) + "\\.UnInst.inf", log);
        return log;
    }
    // `log`: the log a stopped setup left, as the uninstaller found it.
    std::string Difference(const std::optional<std::string>& log = std::nullopt) {
        std::string error;
        auto sys = EmulatedWinSystem::Open(Root(), kind, error);
        if (!sys) return error;
        RootPicture after = Picture(*sys);
        ForgetWhatStays(*sys, after);
        if (log) uninstall::test::ForgetAnUnloggedSystemLibrary(*sys, *log, after);
        std::string diff = setup::test::Difference(before, after);
        // Nothing a killed writer left behind may stay either.
        for (const auto& entry : fs::recursive_directory_iterator(Root())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".~") != std::string::npos && name.ends_with(".tmp")) {
                diff += "left: " + entry.path().string() + "\n";
            }
        }
        return diff;
    }

    OsKind kind;
    ScratchDir dir;
    fs::path product;
    RootPicture before;
};

// How long a whole run of a program takes here, to spread the kills over it.
std::chrono::microseconds Duration(OsKind kind, bool uninstall) {
    Programs p(kind);
    auto start = std::chrono::steady_clock::now();
    if (!Finish(p.StartSetup())) return {};
    if (uninstall) {
        start = std::chrono::steady_clock::now();
        if (!Finish(p.StartUninstall())) return {};
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

class KilledPrograms : public ::testing::TestWithParam<OsKind> {
  protected:
    void SetUp() override {
        if (!fs::exists(kBin / "setup") || !fs::exists(kBin / "uninstall") ||
            !fs::exists(kBin.parent_path() / "product" / "Uninstall.exe")) {
            GTEST_SKIP() << "setup, uninstall or the example product are not built";
        }
    }
};

TEST_P(KilledPrograms, SetupKilledThenUninstalled) {
    const OsKind kind = GetParam();
    const auto whole = Duration(kind, false);
    ASSERT_GT(whole.count(), 0);
    for (int i = 0; i < kKills; ++i) {
        Programs p(kind);
        const auto at = whole * i / kKills;
        Finish(p.StartSetup(), at);
        const std::string log = p.Log();
        if (p.LogExists()) {
            EXPECT_TRUE(Finish(p.StartUninstall()));
        }
        EXPECT_EQ(p.Difference(log), "") << "setup killed after " << at.count() << " us";
    }
}

TEST_P(KilledPrograms, UninstallKilledThenRunAgain) {
    const OsKind kind = GetParam();
    const auto whole = Duration(kind, true);
    ASSERT_GT(whole.count(), 0);
    for (int i = 0; i < kKills; ++i) {
        Programs p(kind);
        ASSERT_TRUE(Finish(p.StartSetup()));
        const auto at = whole * i / kKills;
        Finish(p.StartUninstall(), at);
        if (p.LogExists()) {
            EXPECT_TRUE(Finish(p.StartUninstall()));
        }
        EXPECT_EQ(p.Difference(), "") << "uninstall killed after " << at.count() << " us";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, KilledPrograms, ::testing::Values(OS_WIN95, OS_NT351, OS_NT4),
                         [](const auto& p) { return std::string(OsKindName(p.param)); });

}  // namespace
}  // namespace folio::uninstall
