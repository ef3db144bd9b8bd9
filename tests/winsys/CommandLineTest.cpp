// A registered command line taken apart as the system starts it: which prefix names the program
// when its path has spaces, and how the rest splits into arguments.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "winsys/CommandLine.h"

namespace folio::win {
namespace {

TEST(CommandLine, FindsTheProgramAndSplitsTheArguments) {
    test::ScratchDir dir;
    auto sys = test::NewRoot(dir, OS_NT4);
    const auto drive = dir.path() / "root" / "drive_c";
    test::WriteHost(drive / "Program Files" / "Folio" / "Uninstall.exe", "MZ");
    test::WriteHost(drive / "Program Files" / "Folio Demo.exe", "MZ");
    test::WriteHost(drive / "Tools" / "run", "MZ");

    struct Case {
        std::string line;
        std::optional<std::string> program;  // nothing: refused
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"\"C:\\Program Files\\Folio\\Uninstall.exe\" \"C:\\Program Files\\Folio\\.UnInst.inf\"",
         "C:\\Program Files\\Folio\\Uninstall.exe",
         {"C:\\Program Files\\Folio\\.UnInst.inf"}},
        // Unquoted: the shortest prefix that names a file, found without regard to case.
        {"c:\\program files\\folio\\uninstall.exe C:\\Program Files\\Folio\\.UnInst.inf",
         "c:\\program files\\folio\\uninstall.exe",
         {"C:\\Program", "Files\\Folio\\.UnInst.inf"}},
        {"C:\\Program Files\\Folio\\Uninstall /s",
         "C:\\Program Files\\Folio\\Uninstall.exe",
         {"/s"}},
        // "C:\Program" names nothing, "C:\Program Files\Folio" is a folder, not a program.
        {"C:\\Program Files\\Folio Demo", "C:\\Program Files\\Folio Demo.exe", {}},
        {"C:\\Program Files\\Folio", std::nullopt, {}},
        // A program without an extension is taken as named.
        {"C:\\Tools\\run a\tb", "C:\\Tools\\run", {"a", "b"}},
        // Quotes group and may stand inside an argument; an empty pair is an empty argument.
        {"C:\\Tools\\run \"a b\"c x\"\"y \"\"  ", "C:\\Tools\\run", {"a bc", "xy", ""}},
        {"\"C:\\Tools\\run\"\"a\"", "C:\\Tools\\run", {"a"}},
        {"C:\\Nothing\\x.exe arg", std::nullopt, {}},
        {"\"C:\\Tools\\run", std::nullopt, {}},
        {"", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<CommandLineParts> parts = SplitCommandLine(*sys, c.line);
        ASSERT_EQ(parts.has_value(), c.program.has_value());
        if (!parts) continue;
        EXPECT_EQ(parts->program, *c.program);
        EXPECT_EQ(parts->args, c.args);
    }
}

}  // namespace
}  // namespace folio::win
