/*
 * Draws a one-line progress bar on a terminal stream and keeps the run's log. Each setter stores
 * its value and calls Draw, which does nothing unless interactive and, except for a new file name,
 * skips redraws closer together than the interval. Clear blanks exactly the characters Draw last
 * left, and the destructor calls it, so no bar stays on the screen.
 */
#include "TerminalUi.h"

#include <algorithm>

#include "platform/Host.h"

namespace folio::cli {
namespace {

constexpr std::size_t kBarCells = 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(80);

// Site texts are Windows-1252 and the terminal may not be: the bar shows ASCII only.
void AppendPrintable(std::string& line, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control codes and every byte from 0x7F up become '?', so each byte takes one column and
        // the width cut in Draw stays exact.
        line += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
}

void Write(std::FILE* out, std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), out);
}

}  // namespace

bool StderrIsInteractive(bool quiet) { return !quiet && os::IsTerminal(stderr); }

std::string LogWithLfLineEnds(std::string_view log) {
    std::string text;
    text.reserve(log.size());
    std::size_t start = 0;
    for (std::size_t cr = log.find('\r'); cr != std::string_view::npos;
         cr = log.find('\r', cr + 1)) {
        // Only a CR directly followed by LF is dropped; a lone CR, or one that is the last byte,
        // is kept.
        if (cr + 1 < log.size() && log[cr + 1] == '\n') {
            text.append(log, start, cr - start);
            start = cr + 1;
        }
    }
    text.append(log, start);
    return text;
}

void TerminalReporter::SetCurrentFile(std::string_view text) {
    if (text == file_) return;
    file_ = text;
    Draw(true);
}

void TerminalReporter::SetCurrentTag(std::string_view text) {
    tag_ = text;
    Draw(false);
}

void TerminalReporter::SetProgressRange(int low, int high) {
    low_ = low;
    high_ = high;
    // Clamped to low..max(low, high), so a range given backwards collapses to low instead of
    // breaking clamp's precondition.
    pos_ = std::clamp(pos_, low_, std::max(low_, high_));
}

void TerminalReporter::StepProgress() { SetProgressPos(pos_ + step_); }

void TerminalReporter::SetProgressPos(int pos) {
    pos_ = std::clamp(pos, low_, std::max(low_, high_));
    Draw(false);
}

void TerminalReporter::Draw(bool force) {
    if (!interactive_) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;

    const int span = high_ - low_;
    // Example: low 0, high 40, pos 10 gives 10 * 20 / 40 = 5 filled cells; an empty or reversed
    // range shows no filling and no count.
    const std::size_t filled = span > 0 ? static_cast<std::size_t>(pos_ - low_) * kBarCells /
                                              static_cast<std::size_t>(span)
                                        : 0;
    std::string line = "[";
    line.append(filled, '#');
    line.append(kBarCells - filled, '.');
    line += "] ";
    if (span > 0) line += std::to_string(pos_ - low_) + "/" + std::to_string(span) + " ";
    AppendPrintable(line, file_);
    if (!tag_.empty()) {
        line += "  ";
        AppendPrintable(line, tag_);
    }
    // Never reach the last column, or the terminal wraps and \r no longer goes back far enough.
    const std::size_t width = os::TerminalColumns(out_) - 1;
    if (line.size() > width) line.resize(width);
    const std::size_t shown = line.size();
    // Spaces cover the tail of a longer line drawn earlier, so a shorter line leaves no stale
    // characters behind.
    if (shown < drawn_) line.append(drawn_ - shown, ' ');
    Write(out_, "\r" + line);
    std::fflush(out_);
    drawn_ = shown;
}

void TerminalReporter::Clear() {
    if (!interactive_ || drawn_ == 0) return;
    Write(out_, "\r" + std::string(drawn_, ' ') + "\r");
    std::fflush(out_);
    drawn_ = 0;
    lastDraw_ = {};
}

}  // namespace folio::cli
