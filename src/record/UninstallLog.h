// The uninstall log (.UnInst.inf): what setup changed, one line per change, replayed in reverse
// by uninstall. Its lines are made and read here, in the layout of LogFormat.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/LogFormat.h"
#include "winsys/WinSystem.h"

namespace folio::record {

// The lines setup writes, without their line end.
std::string DirLine(std::string_view folder);
std::string FileLine(int shared, int system, std::string_view path);
std::string CounterLine(std::string_view path);
std::string KeyLine(std::string_view root, std::string_view keyPath);
std::string ProgmanLine(std::string_view group, std::string_view item);
// The journal's announcement of a copy set aside; never a log line.
std::string AsideLine(std::string_view path);

// Appends lines to the log inside the Windows system, each in text mode with one write.
class UninstallLogWriter {
  public:
    UninstallLogWriter(win::WinSystem& sys, std::string path) : sys_(sys), path_(std::move(path)) {}
    const std::string& Path() const { return path_; }
    // Creates the log when missing; `empty` tells whether it holds nothing yet.
    win::Dword Open(bool& empty);
    // Writes one line; `line` has no line end.
    win::Dword WriteLine(std::string_view line);
    // The log's size on disk as far as this writer knows it (after Open and each line).
    std::uint64_t Size() const { return size_; }

  private:
    win::WinSystem& sys_;
    std::string path_;
    std::uint64_t size_ = 0;
};

struct LogLine {
    LogLineKind kind = LogLineKind::None;
    std::string_view argument;  // the text after the keyword and its space
};

// Tells a line's kind by its first letter; the argument follows at the keyword's length.
LogLine ClassifyLogLine(std::string_view line);
// The argument of a line that begins with the whole keyword of `kind`, as setup writes it;
// nothing for any other line.
std::optional<std::string_view> ArgumentOf(std::string_view line, LogLineKind kind);

// Whether a file line names an ordinary file, which the uninstaller deletes: the first and third
// characters of its argument (the two flags) are the digit 0 and a path place follows them.
bool IsOrdinaryFile(std::string_view fileArgument);
// An ordinary file line's path, from the argument's fifth character on (it may be empty); empty
// for other file lines.
std::string_view OrdinaryFilePath(std::string_view fileArgument);
// A file line argument's path place, after its flags, whatever they say (empty when the
// argument is shorter).
std::string_view FilePathPlace(std::string_view fileArgument);

struct UninstallLogContents {
    bool empty = true;        // the log held nothing at all
    std::string productLine;  // line 1 as read, its LF included
    // Lines 2 to the end, last line first, each without its LF. A line longer than the reader's
    // buffer is left out as a whole (see `overlong`), never split.
    std::vector<std::string> lines;
    std::vector<int> lineNumbers;  // the number of each of `lines` in the file (1: line 1)
    std::vector<int> overlong;     // numbers of the lines left out
};

// Reads a log's text as it is in memory (LF line ends).
UninstallLogContents ReadUninstallLog(std::string_view text);

}  // namespace folio::record
