// The message sink of the command-line programs: every message box becomes one line on standard
// error. Each program keeps the look its users and scripts know (a caption, a prefix, one line
// or several) through a MessageStyle; the mechanism is this one.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/Messages.h"

namespace folio::cli {

// How a program shows a message box as text.
struct MessageStyle {
    std::string_view prefix;  // before every message ("uninstall: "), or nothing
    bool caption = false;     // the caption, when there is one, and ": " before the text
    bool oneLine = true;      // every line break of the text (CR LF, CR or LF) becomes a space
    bool utf8 = true;         // the Windows-1252 text in UTF-8; else its bytes as they are
};

// What each program's users and scripts know.
// setup: the text alone, on one line.
inline constexpr MessageStyle kSetupMessages{
    .prefix = "", .caption = false, .oneLine = true, .utf8 = true};
// uninstall: the program's name first; the text's own lines kept.
inline constexpr MessageStyle kUninstallMessages{
    .prefix = "uninstall: ", .caption = false, .oneLine = false, .utf8 = true};
// folio32: "caption: text" (the text alone without a caption), on one line, the bytes as the site
// holds them.
inline constexpr MessageStyle kFolio32Messages{
    .prefix = "", .caption = true, .oneLine = true, .utf8 = false};

// One message as `style` shows it, without a line end.
std::string MessageLine(std::string_view text, std::string_view caption, const MessageStyle& style);

// The answer of a message box that nobody can click: its first button.
MsgAnswer FirstButton(MsgButtons buttons);

// Something else a program keeps on the terminal's last line (a progress bar); it is erased
// before a message is written.
class TerminalLine {
  public:
    virtual void Clear() = 0;

  protected:
    ~TerminalLine() = default;
};

// Message boxes as lines on `out`, answered with their first button; the beep sounds only when
// `out` is a terminal the user watches (`interactive`).
class StderrMessages : public MessageSink {
  public:
    explicit StderrMessages(MessageStyle style, std::FILE* out = stderr, bool interactive = false,
                            TerminalLine* line = nullptr)
        : style_(style), out_(out), interactive_(interactive), line_(line) {}

    MsgAnswer Show(std::string_view text, std::string_view caption = {},
                   MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok) override;
    void Beep() override;

  private:
    MessageStyle style_;
    std::FILE* out_;
    bool interactive_;
    TerminalLine* line_;
};

}  // namespace folio::cli
