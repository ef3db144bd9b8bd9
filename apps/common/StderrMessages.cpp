/*
 * Shows each message box as one write to a FILE, formatted by a MessageStyle, and answers it with
 * its first button, so that a command line never waits for a click. Show first clears the
 * TerminalLine, if one was given, so that a progress bar is not left mixed into the message. Each
 * write is flushed at once.
 */
#include "common/StderrMessages.h"

#include "platform/CodePage.h"

namespace folio::cli {
namespace {

void Write(std::FILE* out, std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fflush(out);
}

}  // namespace

std::string MessageLine(std::string_view text, std::string_view caption,
                        const MessageStyle& style) {
    std::string line(style.prefix);
    if (style.caption && !caption.empty()) {
        line += caption;
        line += ": ";
    }
    if (!style.oneLine) {
        line += text;
    } else {
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A CR directly before an LF is skipped, so CR LF becomes one space rather than two:
            // "a\r\nb" gives "a b". A lone CR or LF also gives one space.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            line += text[i] == '\n' || text[i] == '\r' ? ' ' : text[i];
        }
    }
    if (!style.utf8) return line;
    // The prefix is the program's own ASCII; converting the whole line changes none of it.
    return Cp1252ToUtf8(line);
}

MsgAnswer FirstButton(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel:
            return MsgAnswer::Yes;
        case MsgButtons::RetryCancel:
            return MsgAnswer::Retry;
        case MsgButtons::Ok:
        case MsgButtons::OkCancel:
            break;
    }
    return MsgAnswer::Ok;
}

MsgAnswer StderrMessages::Show(std::string_view text, std::string_view caption, MsgIcon,
                               MsgButtons buttons) {
    if (line_) line_->Clear();
    Write(out_, MessageLine(text, caption, style_) + "\n");
    return FirstButton(buttons);
}

void StderrMessages::Beep() {
    if (interactive_) Write(out_, "\a");
}

}  // namespace folio::cli
