#include "record/UninstallLog.h"

#include <algorithm>

#include "platform/FileIo.h"

namespace folio::record {

using namespace folio::win;

namespace {

// The argument follows the keyword directly, so whatever separates the two must be part of the
// keyword's own text.
std::string Line(LogLineKind kind, std::string_view argument) {
    std::string line(KeywordOf(kind));
    line += argument;
    return line;
}

}  // namespace

std::string DirLine(std::string_view folder) { return Line(LogLineKind::Directory, folder); }

// The flags are written in decimal, each followed by a space: FileLine(1, 0, "C:\\P\\a.dll") gives
// the keyword, then "1 0 C:\\P\\a.dll", so with one-digit flags the path starts at the fifth
// character of the argument.
std::string FileLine(int shared, int system, std::string_view path) {
    return Line(LogLineKind::File, std::to_string(shared) + " " + std::to_string(system) + " ") +
           std::string(path);
}

std::string CounterLine(std::string_view path) { return Line(LogLineKind::Counter, path); }

std::string KeyLine(std::string_view root, std::string_view keyPath) {
    return Line(LogLineKind::Key, std::string(root) + " " + std::string(keyPath));
}

std::string ProgmanLine(std::string_view group, std::string_view item) {
    return Line(LogLineKind::Progman, std::string(group) + kProgmanSeparator + std::string(item));
}

std::string AsideLine(std::string_view path) {
    return std::string(kAsideKeyword) + std::string(path);
}

Dword UninstallLogWriter::Open(bool& empty) {
    // Appending nothing creates a missing log and leaves an existing one unchanged; on failure the
    // error is returned and the known size stays 0.
    if (const Dword e = sys_.WriteFile(path_, "", WinSystem::WriteMode::Append)) return e;
    FileInfo info;
    if (const Dword e = sys_.GetFileAttributesEx(path_, info)) return e;
    // OpenLog relies on this: only a log of zero bytes gets a new product line and journal.
    empty = info.size == 0;
    size_ = info.size;
    return ERROR_SUCCESS;
}

Dword UninstallLogWriter::WriteLine(std::string_view line) {
    std::string text(line);
    text += '\n';
    // The whole line, line end included, goes out in a single append so that the size can be
    // advanced by exactly the bytes written.
    const std::string bytes = ToTextMode(text);
    if (const Dword e = sys_.WriteFile(path_, bytes, WinSystem::WriteMode::Append)) {
        // Part of the line may have been written: ask the file.
        FileInfo info;
        // When even the size cannot be read, size_ keeps its old value, which may now fall short
        // of the file.
        if (sys_.GetFileAttributesEx(path_, info) == ERROR_SUCCESS) size_ = info.size;
        return e;
    }
    // Size() is what SetupRun passes to the journal as the mark of an announced line, so it must
    // follow every successful write.
    size_ += bytes.size();
    return ERROR_SUCCESS;
}

// Only the first character is compared: the first format in kLogLineFormats whose keyword begins
// with that letter decides the kind, and the argument is cut at that keyword's length whatever the
// rest of the line holds. A line no longer than the keyword gets an empty argument; an empty or
// unmatched line gets kind None.
LogLine ClassifyLogLine(std::string_view line) {
    if (line.empty()) return {};
    for (const LogLineFormat& f : kLogLineFormats) {
        if (line.front() != f.keyword.front()) continue;
        const std::size_t offset = f.keyword.size();
        return {f.kind, offset < line.size() ? line.substr(offset) : std::string_view{}};
    }
    return {};
}

std::optional<std::string_view> ArgumentOf(std::string_view line, LogLineKind kind) {
    const std::string_view keyword = KeywordOf(kind);
    // A kind with an empty keyword never matches, so no line is taken as having it.
    if (keyword.empty() || !line.starts_with(keyword)) return std::nullopt;
    return line.substr(keyword.size());
}

bool IsOrdinaryFile(std::string_view arg) {
    // Only the characters at 0 and 2 are tested: "0 0 C:\\x.dll" is ordinary, "1 0 C:\\x.dll" is
    // not, and an argument shorter than the flags never is.
    return arg.size() >= kFileFlagsLength && arg[0] == '0' && arg[2] == '0';
}

std::string_view OrdinaryFilePath(std::string_view arg) {
    return IsOrdinaryFile(arg) ? arg.substr(kFileFlagsLength) : std::string_view{};
}

std::string_view FilePathPlace(std::string_view arg) {
    // The min keeps substr from being asked to start past the end, which would throw.
    return arg.substr(std::min(kFileFlagsLength, arg.size()));
}

// Example: "Prod\nA\nB" gives productLine "Prod\n", lines {"B", "A"} and lineNumbers {3, 2}; a
// last line without LF is still taken, and a final LF adds no empty line, since the loop stops at
// the text's end.
UninstallLogContents ReadUninstallLog(std::string_view text) {
    UninstallLogContents log;
    log.empty = text.empty();
    std::size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        ++lineNo;
        const std::size_t lf = text.find('\n', pos);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        std::string_view line = text.substr(pos, end - pos);
        pos = end;
        if (lineNo == 1) {
            // Shown to the user only: a long first line is shortened to one read's worth.
            log.productLine = line.substr(0, kLogLineMax);
            continue;
        }
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        // A line end that does not fit the read comes as an empty line, which is never acted
        // on: only the characters before it count.
        if (line.size() > kLogLineMax) {
            // The length is tested after the LF is removed, so a line of exactly kLogLineMax
            // characters plus its LF is kept.
            log.overlong.push_back(lineNo);
            continue;
        }
        log.lines.emplace_back(line);
        log.lineNumbers.push_back(lineNo);
    }
    // Both vectors are reversed together, so lines[i] still belongs to lineNumbers[i].
    std::reverse(log.lines.begin(), log.lines.end());
    std::reverse(log.lineNumbers.begin(), log.lineNumbers.end());
    return log;
}

}  // namespace folio::record
