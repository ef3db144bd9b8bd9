// The command lines' one message sink: each program's messages look as its users and scripts
// know them, a message nobody can answer gets its first button, and a progress bar on the same
// terminal line is erased first.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "common/StderrMessages.h"

namespace folio::cli {
namespace {

// A file standing in for standard error.
class Captured {
  public:
    Captured() : file_(std::tmpfile(), &std::fclose) {}
    std::FILE* get() const { return file_.get(); }
    std::string Text() const {
        std::rewind(file_.get());
        std::string text;
        for (int c; (c = std::fgetc(file_.get())) != EOF;) text += static_cast<char>(c);
        return text;
    }

  private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
};

TEST(StderrMessages, EachProgramShowsItsMessagesAsItsUsersKnowThem) {
    struct Case {
        const char* program;
        MessageStyle style;
        std::string text;
        std::string caption;
        std::string line;
    };
    const std::vector<Case> cases = {
        // setup: the text alone, its lines joined; Windows-1252 in UTF-8.
        {"setup", kSetupMessages, "Installation complete.\r\nYou can now run the program.",
         "Lark Install", "Installation complete. You can now run the program.\n"},
        {"setup", kSetupMessages, "Caf\xE9\nA\rB", "", "Caf\xC3\xA9 A B\n"},
        // uninstall: its name first, the text's own lines kept.
        {"uninstall", kUninstallMessages, "registry.reg is damaged:\nline 3", "Windows system",
         "uninstall: registry.reg is damaged:\nline 3\n"},
        {"uninstall", kUninstallMessages, "\x80 5", "", "uninstall: \xE2\x82\xAC 5\n"},
        // folio32: the caption first, one line, the site's bytes as they are.
        {"folio32", kFolio32Messages, "Unable to open destination file out\\index.htm",
         "CreatePage() ERROR",
         "CreatePage() ERROR: Unable to open destination file out\\index.htm\n"},
        {"folio32", kFolio32Messages, "Caf\xE9\r\nsecond\rthird", "", "Caf\xE9 second third\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + ": " + c.text);
        Captured err;
        StderrMessages sink(c.style, err.get());
        EXPECT_EQ(sink.Show(c.text, c.caption, MsgIcon::Stop), MsgAnswer::Ok);
        EXPECT_EQ(err.Text(), c.line);
    }
}

TEST(StderrMessages, AnswersWithTheFirstButton) {
    const std::pair<MsgButtons, MsgAnswer> cases[] = {
        {MsgButtons::Ok, MsgAnswer::Ok},
        {MsgButtons::OkCancel, MsgAnswer::Ok},
        {MsgButtons::YesNo, MsgAnswer::Yes},
        {MsgButtons::YesNoCancel, MsgAnswer::Yes},
        {MsgButtons::RetryCancel, MsgAnswer::Retry},
    };
    for (const auto& [buttons, answer] : cases) {
        Captured err;
        StderrMessages sink(kSetupMessages, err.get());
        EXPECT_EQ(sink.Show("Go on?", {}, MsgIcon::Question, buttons), answer);
    }
}

TEST(StderrMessages, ErasesTheProgressLineFirstAndBeepsOnlyOnATerminal) {
    struct Bar : TerminalLine {
        explicit Bar(std::FILE* file) : out(file) {}
        void Clear() override { std::fputs("<clear>", out); }
        std::FILE* out;
    };
    for (const bool interactive : {false, true}) {
        SCOPED_TRACE(interactive ? "terminal" : "not a terminal");
        Captured err;
        Bar bar(err.get());
        StderrMessages sink(kFolio32Messages, err.get(), interactive, &bar);
        sink.Beep();
        sink.Show("text", "caption");
        EXPECT_EQ(err.Text(), std::string(interactive ? "\a" : "") + "<clear>caption: text\n");
    }
}

}  // namespace
}  // namespace folio::cli
