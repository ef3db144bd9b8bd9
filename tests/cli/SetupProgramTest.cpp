// setup as a program: with its windows it hands its command line to setup-wizard beside it, so
// that setup itself (and with it every unattended run) loads no Qt.
#include <cstdlib>
#include <filesystem>

#include "CliFixture.h"

namespace folio {
namespace {

namespace fs = std::filesystem;

class SetupProgram : public Folio32Cli {
  protected:
    // Runs the copy of setup in the test's folder with a display, as a user would.
    RunResult RunSetup(const std::string& args) const {
        return RunCommand("cd " + Quote(dir_.string()) +
                          " && QT_QPA_PLATFORM=offscreen FOLIO32_WINROOT=root ./setup " + args);
    }
    void CopySetup() const { fs::copy_file(FOLIO32_BIN_DIR "/setup", Path("setup")); }
};

TEST_F(SetupProgram, StartsTheWizardBesideItWithItsArgumentsAndEndsWithItsStatus) {
    CopySetup();
    // A wizard that shows what it was given.
    Write("setup-wizard", "#!/bin/sh\necho \"$0\"\nprintf '%s|' \"$@\"\nexit 7\n");
    fs::permissions(Path("setup-wizard"), fs::perms::owner_exec, fs::perm_options::add);

    const RunResult r = RunSetup("--dest 'C:\\Caf\xC3\xA9' --type custom --select 1,3");
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_EQ(r.out, Path("setup-wizard").string() +
                         "\n--dest|C:\\Caf\xC3\xA9|--type|custom|--select|1,3|");
    EXPECT_EQ(r.err, "");

    // What setup refuses never reaches the wizard.
    const RunResult refused = RunSetup("--select 1");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "setup: --select needs --type custom\n");
}

TEST_F(SetupProgram, WithoutItsWizardSaysSoAndFails) {
    CopySetup();
    const RunResult r = RunSetup("");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "setup: cannot start the installation wizard " +
                         Path("setup-wizard").string() + ": No such file or directory\n");
    // Unattended, it needs no wizard (here it ends early: there is no Setup.inf).
    const RunResult unattended = RunSetup("--unattended");
    EXPECT_EQ(unattended.status, 1);
    EXPECT_EQ(unattended.err, "Failed to open file.\n");
}

TEST_F(SetupProgram, LinksNoQt) {
    if (std::system("command -v ldd >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ldd";
    const std::string command =
        "ldd " FOLIO32_BIN_DIR "/setup >" + Quote(Path("ldd.txt")) + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string libraries = Slurp(Path("ldd.txt"));
    EXPECT_EQ(libraries.find("Qt"), std::string::npos) << libraries;
}

}  // namespace
}  // namespace folio
