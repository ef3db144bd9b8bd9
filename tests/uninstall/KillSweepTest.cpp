// The installer's promise when a process is killed: setup stopped before any one of its changes,
// followed by an uninstall of the log it left (with or without a complete setup in between),
// takes the system back to where it was; an uninstall stopped before any one of its changes
// finishes the job when it is run again. Neither touches what is not the product's: another
// product counts the system library too, and its count survives every stop.
#include <gtest/gtest.h>

#include "FaultInjectingWinSystem.h"
#include "ProductStage.h"
#include "ScriptedConsole.h"
#include "SetupTestSupport.h"
#include "TestSupport.h"
#include "setup/Install.h"
#include "uninstall/Uninstaller.h"
#include "winsys/SystemKeys.h"

namespace fs = std::filesystem;

namespace folio::uninstall {
namespace {

using namespace folio::win;
using setup::test::DestDirOf;
using test::KillAt;
using test::Stage;

constexpr std::uint64_t kGiveUpAfter = 2000;  // changes; a run never comes near this

enum class Then { Uninstall, SetupAgainThenUninstall };

struct Case {
    OsKind kind;
    Then then;
};

class KilledSetup : public ::testing::TestWithParam<Case> {};

TEST_P(KilledSetup, LeavesNothingThatUninstallDoesNotTakeBack) {
    const auto [kind, then] = GetParam();
    std::uint64_t n = 1;
    for (; n < kGiveUpAfter; ++n) {
        Stage stage(kind);
        FaultInjectingWinSystem killing(*stage.sys);
        killing.Arm(KillAt(n));
        const bool killed = !stage.Setup(&killing);
        const std::string op = WinOpName(killing.FirstFiredOp());
        stage.Restart();
        if (then == Then::SetupAgainThenUninstall) {
            ASSERT_TRUE(stage.Setup()) << "kill " << n;
        }
        std::string out;
        if (stage.LogExists()) stage.Uninstall(nullptr, &out);
        EXPECT_FALSE(stage.LogExists()) << "kill " << n;
        const std::string diff = stage.Difference();
        EXPECT_EQ(diff, "") << "killed before change " << n << " (" << op << ")\n" << out;
        if (!diff.empty() || !killed) break;
    }
    EXPECT_LT(n, kGiveUpAfter);
    EXPECT_GT(n, 20u);  // the sweep went through a whole installation
}

class KilledUninstall : public ::testing::TestWithParam<OsKind> {};

TEST_P(KilledUninstall, FinishesWhenRunAgain) {
    const OsKind kind = GetParam();
    std::uint64_t n = 1;
    for (; n < kGiveUpAfter; ++n) {
        Stage stage(kind);
        ASSERT_TRUE(stage.Setup());
        FaultInjectingWinSystem killing(*stage.sys);
        killing.Arm(KillAt(n));
        const bool killed = !stage.Uninstall(&killing);
        const std::string op = WinOpName(killing.FirstFiredOp());
        std::string out;
        // Stopped before its log was gone, it is run again, from Add/Remove Programs: the
        // product's registration stays there until everything else is gone.
        if (stage.LogExists()) {
            HKey key;
            const bool registered =
                stage.sys->RegOpenKey(HKEY_LOCAL_MACHINE,
                                      std::string(win::kUninstallKey) + "\\Folio Demo", KEY_READ,
                                      key) == ERROR_SUCCESS;
            if (registered) stage.sys->RegCloseKey(key);
            const bool programThere =
                stage.sys->GetFileAttributes(DestDirOf(kind) + "\\bin\\Demo.exe") !=
                INVALID_FILE_ATTRIBUTES;
            EXPECT_TRUE(registered || !programThere) << "kill " << n;
            stage.Uninstall(nullptr, &out);
        }
        const std::string diff = stage.Difference();
        EXPECT_EQ(diff, "") << "killed before change " << n << " (" << op << ")\n" << out;
        if (!diff.empty() || !killed) break;
    }
    EXPECT_LT(n, kGiveUpAfter);
    EXPECT_GT(n, 10u);
}

std::string KindName(OsKind kind) { return OsKindName(kind); }

INSTANTIATE_TEST_SUITE_P(
    Kinds, KilledSetup,
    ::testing::Values(Case{OS_WIN95, Then::Uninstall}, Case{OS_NT351, Then::Uninstall},
                      Case{OS_NT4, Then::Uninstall}, Case{OS_WIN95, Then::SetupAgainThenUninstall},
                      Case{OS_NT351, Then::SetupAgainThenUninstall},
                      Case{OS_NT4, Then::SetupAgainThenUninstall}),
    [](const auto& p) {
        return KindName(p.param.kind) +
               (p.param.then == Then::Uninstall ? "_uninstall" : "_setupAgain_uninstall");
    });

INSTANTIATE_TEST_SUITE_P(Kinds, KilledUninstall, ::testing::Values(OS_WIN95, OS_NT351, OS_NT4),
                         [](const auto& p) { return KindName(p.param); });

}  // namespace
}  // namespace folio::uninstall
