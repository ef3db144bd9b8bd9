#include "record/InstallJournal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "platform/CodePage.h"
#include "platform/FileIo.h"
#include "record/UninstallLog.h"

namespace folio::record {

using namespace folio::win;

namespace {

// A number as the writer writes it: decimal digits, no sign, no leading zero.
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
    // Leading zeros are refused so each value has one spelling: "0" passes, "07" and "" fail;
    // from_chars also refuses a '+' and values that overflow T, and the end check refuses trailing
    // text.
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

std::string StampText(const FileStamp& s) {
    return std::to_string(s.size) + ":" + std::to_string(s.time);
}

// The form "size:time": "1024:1700" gives size 1024 and time 1700; the first colon splits, so a
// second colon makes the time fail.
std::optional<FileStamp> ParseStamp(std::string_view text) {
    const std::size_t colon = text.find(':');
    FileStamp s;
    if (colon == std::string_view::npos || !ParseNumber(text.substr(0, colon), s.size) ||
        !ParseNumber(text.substr(colon + 1), s.time)) {
        return std::nullopt;
    }
    return s;
}

// Always gives at least one part: "" gives one empty part, and "a,,b" gives "a", "" and "b".
std::vector<std::string_view> SplitAt(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(sep);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// The first word of `text` (up to a space) and the rest after the space.
std::string_view TakeWord(std::string_view& text) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // With no space the whole text is the word and the rest becomes empty.
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    return word;
}

}  // namespace

namespace {

// CRC-32 (the polynomial of zip and PNG), bit by bit: records are short.
std::uint32_t RecordCheck(std::string_view record) {
    std::uint32_t crc = 0xffffffffu;
    for (const char c : record) {
        crc ^= static_cast<unsigned char>(c);
        // Reflected CRC-32: 0u - (crc & 1) is all ones only when the low bit is set, so the
        // polynomial is XORed in just then, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace

std::string SealedRecord(std::string_view record) {
    char check[16];
    // Appends " ~" and eight lowercase hex digits, the 10 characters ReadJournal strips as its
    // check.
    std::snprintf(check, sizeof check, " ~%08x", static_cast<unsigned>(RecordCheck(record)));
    return std::string(record) + check;
}

// Replaces a final ".inf", in any case, with ".jnl": "C:\App\Uninst.INF" gives
// "C:\App\Uninst.jnl", while "C:\v1.0\log" gives "C:\v1.0\log.jnl" since that dot lies before the
// last slash.
std::string JournalPathFor(std::string_view logPath) {
    std::string path(logPath);
    const std::size_t slash = path.find_last_of("\\/");
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
        CompareNoCase(std::string_view(path).substr(dot), ".inf") == 0) {
        path.erase(dot);
    }
    return path + ".jnl";
}

std::string AsideName(std::string_view path) { return std::string(path) + ".~old.tmp"; }

// The inverse of Parse: a Copy guard with a missing target and unknown source is
// "copy,new,unknown", a Count guard of 5 is "count,5". No form holds a space, since ReadJournal
// takes the guard as one word.
std::string JournalGuard::Text() const {
    auto beforeText = [this] {
        switch (before) {
            case Before::Missing:
                return std::string("new");
            case Before::Present:
                return "old:" + StampText(old);
            case Before::Unknown:
                break;
        }
        return std::string("unknown");
    };
    switch (kind) {
        case Kind::Always:
            return "-";
        case Kind::Copy:
            return "copy," + beforeText() + "," + (source ? StampText(*source) : "unknown");
        case Kind::Make:
            return "make," + beforeText();
        case Kind::Count:
            return "count," + (count ? std::to_string(*count) : std::string("none"));
        case Kind::Aside:
            return "aside";
    }
    return "-";
}

// Accepts only the forms Text writes: "-" gives the default guard, and a wrong number of
// comma-separated parts, an unknown kind or a bad stamp gives none.
std::optional<JournalGuard> JournalGuard::Parse(std::string_view text) {
    JournalGuard g;
    if (text == "-") return g;
    if (text == "aside") {
        g.kind = Kind::Aside;
        return g;
    }
    const std::vector<std::string_view> parts = SplitAt(text, ',');
    auto parseBefore = [&g](std::string_view b) {
        if (b == "new") {
            g.before = Before::Missing;
        } else if (b == "unknown") {
            g.before = Before::Unknown;
        } else if (b.starts_with("old:")) {
            const auto stamp = ParseStamp(b.substr(4));
            if (!stamp) return false;
            g.before = Before::Present;
            g.old = *stamp;
        } else {
            return false;
        }
        return true;
    };
    // parts[0] always exists, since SplitAt gives at least one part.
    if (parts[0] == "copy" && parts.size() == 3) {
        g.kind = Kind::Copy;
        if (!parseBefore(parts[1])) return std::nullopt;
        if (parts[2] != "unknown") {
            g.source = ParseStamp(parts[2]);
            if (!g.source) return std::nullopt;
        }
        return g;
    }
    if (parts[0] == "make" && parts.size() == 2) {
        g.kind = Kind::Make;
        if (!parseBefore(parts[1])) return std::nullopt;
        return g;
    }
    if (parts[0] == "count" && parts.size() == 2) {
        g.kind = Kind::Count;
        if (parts[1] != "none") {
            Dword value = 0;
            if (!ParseNumber(parts[1], value)) return std::nullopt;
            g.count = value;
        }
        return g;
    }
    return std::nullopt;
}

Dword JournalWriter::Append(const std::string& record, std::uint64_t* offset, bool durable) {
    // The size is learnt once from the file's attributes, a missing file counting as 0, then kept
    // by adding each record's written bytes.
    if (!size_) {
        FileInfo info;
        const Dword e = sys_.GetFileAttributesEx(path_, info);
        if (e == ERROR_SUCCESS) {
            size_ = info.size;
        } else if (e == ERROR_FILE_NOT_FOUND) {
            size_ = 0;
        } else {
            return e;
        }
    }
    // ReadJournal accepts only lines ending in "\r\n", the text-mode form of this newline.
    const std::string bytes = ToTextMode(SealedRecord(record) + "\n");
    // Never through a symbolic link: the journal is the product's own file.
    const Dword flags = FILE_FLAG_OPEN_REPARSE_POINT | (durable ? FILE_FLAG_WRITE_THROUGH : 0);
    if (const Dword e = sys_.WriteFile(path_, bytes, WinSystem::WriteMode::Append, flags)) {
        size_.reset();  // part of it may be there: ask again next time
        return e;
    }
    // The offset is where this record starts, counted after text-mode conversion, so it equals the
    // offset ReadJournal keys the record by.
    if (offset) *offset = *size_;
    *size_ += bytes.size();
    return ERROR_SUCCESS;
}

Dword JournalWriter::Reset() {
    // Unlike Remove, which forgets the size so the next Append asks the file again, Reset leaves
    // the size known as 0 for a fresh journal.
    const Dword e = sys_.DeleteFile(path_);
    if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return e;
    size_ = 0;
    return ERROR_SUCCESS;
}

Dword JournalWriter::Remove() {
    size_.reset();
    const Dword e = sys_.DeleteFile(path_);
    return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : e;
}

Dword JournalWriter::Intend(std::uint64_t logSize, const JournalGuard& guard, std::string_view line,
                            std::uint64_t& mark) {
    // The record "I <logSize> <guard> <line>"; `mark` receives its offset for a later Cancel.
    return Append("I " + std::to_string(logSize) + " " + guard.Text() + " " + std::string(line),
                  &mark);
}

Dword JournalWriter::Cancel(std::uint64_t mark) { return Append("X " + std::to_string(mark)); }

Dword JournalWriter::Done(std::size_t step) { return Append("D " + std::to_string(step)); }

Dword JournalWriter::Lower(std::size_t step, Dword count) {
    // Only L records are written through to disk before Append returns.
    return Append("L " + std::to_string(step) + " " + std::to_string(count), nullptr, true);
}

// Only absolute drive paths up to kMaxPath: "C:\a\b" passes; "C:\" fails, as do "C:\a\" and
// "C:\a\\b" (an empty component), "C:\a.\b", and any name with a control character or one of
// <>:"/|?*.
bool IsWindowsPath(std::string_view path) {
    if (path.size() < 4 || path.size() > kMaxPath || path[1] != ':' || path[2] != '\\') {
        return false;
    }
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    if (drive < 'A' || drive > 'Z') return false;
    for (std::string_view rest = path.substr(3);;) {
        const std::size_t slash = rest.find('\\');
        const std::string_view part = rest.substr(0, slash);
        // What Windows would read differently from the text: empty and relative components,
        // names that lose their trailing dots or spaces.
        if (part.empty() || part == "." || part == ".." || part.back() == '.' ||
            part.back() == ' ') {
            return false;
        }
        for (const char c : part) {
            if (static_cast<unsigned char>(c) < 0x20 ||
                std::string_view("<>:\"/|?*").find(c) != std::string_view::npos) {
                return false;
            }
        }
        if (slash == std::string_view::npos) return true;
        rest.remove_prefix(slash + 1);
    }
}

// Checks that an intended line has the shape its guard kind belongs to, so a record whose seal
// holds but whose line and guard disagree is set aside: Always takes a directory line or a
// registry key under one of four roots, Aside the aside keyword and a path, Count a counter line,
// Make a file line, Copy a file line with two 0/1 flags.
bool IntentFitsGuard(const JournalGuard& guard, std::string_view line) {
    auto after = [&line](std::string_view prefix) -> std::optional<std::string_view> {
        if (!line.starts_with(prefix)) return std::nullopt;
        return line.substr(prefix.size());
    };
    auto argument = [&line](LogLineKind kind) { return ArgumentOf(line, kind); };
    switch (guard.kind) {
        case JournalGuard::Kind::Always: {
            if (const auto path = argument(LogLineKind::Directory)) return IsWindowsPath(*path);
            const auto key = argument(LogLineKind::Key);
            if (!key) return false;
            const std::size_t space = key->find(' ');
            if (space == std::string_view::npos) return false;
            const std::string_view root = key->substr(0, space);
            const std::string_view sub = key->substr(space + 1);
            // "HKEY_CURRENT_USER Software\App" passes; a subkey with a leading, trailing or
            // doubled backslash, or a control character, fails.
            return (root == "HKEY_LOCAL_MACHINE" || root == "HKEY_CURRENT_USER" ||
                    root == "HKEY_CLASSES_ROOT" || root == "HKEY_USERS") &&
                   !sub.empty() && sub.front() != '\\' && sub.back() != '\\' &&
                   sub.find("\\\\") == std::string_view::npos &&
                   std::none_of(sub.begin(), sub.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        }
        case JournalGuard::Kind::Aside: {
            const auto path = after(kAsideKeyword);
            return path && IsWindowsPath(*path);
        }
        case JournalGuard::Kind::Count: {
            const auto path = argument(LogLineKind::Counter);
            return path && IsWindowsPath(*path);
        }
        case JournalGuard::Kind::Make: {
            // The line must begin with the text FileLine gives for 0, 0 and an empty path, and
            // what follows must be a Windows path.
            const auto path = after(FileLine(0, 0, {}));
            return path && IsWindowsPath(*path);
        }
        case JournalGuard::Kind::Copy: {
            const auto rest = argument(LogLineKind::File);
            // The argument starts with two flag digits, each followed by a space, as in "1 0
            // C:\a.txt"; FilePathPlace gives the path part that is checked.
            return rest && rest->size() > kFileFlagsLength &&
                   ((*rest)[0] == '0' || (*rest)[0] == '1') && (*rest)[1] == ' ' &&
                   ((*rest)[2] == '0' || (*rest)[2] == '1') && (*rest)[3] == ' ' &&
                   IsWindowsPath(FilePathPlace(*rest));
        }
    }
    return false;
}

// Records are read in file order; a line without "\r\n", a valid seal or a valid form for its kind
// has its offset put in `malformed` and is otherwise ignored. Cancels are applied only after every
// record is read.
JournalContents ReadJournal(std::string_view disk) {
    JournalContents journal;
    std::map<std::uint64_t, std::size_t> intentAt;  // record offset -> index in `intents`
    std::set<std::uint64_t> cancelled;
    std::size_t pos = 0;
    while (pos < disk.size()) {
        const std::size_t lf = disk.find('\n', pos);
        if (lf == std::string_view::npos) break;  // cut off by a kill: never acted on
        const std::uint64_t offset = pos;
        std::string_view rest = disk.substr(pos, lf - pos);
        pos = lf + 1;
        // Every record is written whole, in text mode: anything else is damage.
        auto skip = [&journal, offset] { journal.malformed.push_back(offset); };
        if (rest.empty() || rest.back() != '\r') {
            skip();
            continue;
        }
        rest.remove_suffix(1);
        // The check that ends every record: a record changed in any one byte fails it.
        constexpr std::size_t kCheck = 10;  // " ~" and eight hexadecimal digits
        std::uint32_t check = 0;
        if (rest.size() <= kCheck || rest.substr(rest.size() - kCheck, 2) != " ~" ||
            rest.find('\r') != std::string_view::npos) {
            skip();
            continue;
        }
        const std::string_view checkText = rest.substr(rest.size() - 8);
        rest.remove_suffix(kCheck);
        const auto [end, ec] = std::from_chars(checkText.data(), checkText.data() + 8, check, 16);
        // from_chars alone would also take uppercase digits; the extra check makes the seal match
        // only the lowercase spelling SealedRecord writes.
        if (ec != std::errc() || end != checkText.data() + 8 ||
            checkText.find_first_not_of("0123456789abcdef") != std::string_view::npos ||
            check != RecordCheck(rest)) {
            skip();
            continue;
        }
        const std::string_view kind = TakeWord(rest);
        if (kind == "I") {
            JournalContents::Intent intent;
            const std::string_view size = TakeWord(rest);
            const auto guard = JournalGuard::Parse(TakeWord(rest));
            if (!ParseNumber(size, intent.logSize) || !guard || !IntentFitsGuard(*guard, rest)) {
                skip();
                continue;
            }
            intent.guard = *guard;
            intent.line = std::string(rest);
            // Keyed by the record's file offset, the same value Append handed back as the mark
            // that an X record names.
            intentAt[offset] = journal.intents.size();
            journal.intents.push_back(std::move(intent));
        } else if (kind == "X") {
            std::uint64_t mark = 0;
            // Only an intent written before it can be given up.
            if (ParseNumber(rest, mark) && intentAt.count(mark)) {
                cancelled.insert(mark);
            } else {
                skip();
            }
        } else if (kind == "D") {
            std::size_t step = 0;
            if (ParseNumber(rest, step)) {
                // D records gather in a set, so a repeated step counts once; L records overwrite,
                // so the last count for a step wins.
                journal.done.insert(step);
            } else {
                skip();
            }
        } else if (kind == "L") {
            std::size_t step = 0;
            Dword count = 0;
            const std::string_view stepText = TakeWord(rest);
            if (ParseNumber(stepText, step) && ParseNumber(rest, count)) {
                journal.lowered[step] = count;
            } else {
                skip();
            }
        } else {
            skip();
        }
    }
    // Rebuilt in offset order, which is also write order, leaving out the cancelled intents; with
    // no cancel the list is already in that order.
    if (!cancelled.empty()) {
        std::vector<JournalContents::Intent> kept;
        for (const auto& [offset, index] : intentAt) {
            if (!cancelled.count(offset)) kept.push_back(std::move(journal.intents[index]));
        }
        journal.intents = std::move(kept);
    }
    return journal;
}

// An intent is pending when its line does not occur in the log at or after the log size written
// with it; a line found only earlier was there before the intent.
std::vector<PendingIntent> PendingIntents(std::string_view logDisk,
                                          const JournalContents& journal) {
    std::vector<PendingIntent> pending;
    if (journal.intents.empty()) return pending;
    // Where each line of the log begins, by its text.
    std::unordered_map<std::string_view, std::vector<std::uint64_t>> starts;
    std::vector<std::uint64_t> lineEnds;  // offset after each complete line
    for (std::size_t pos = 0; pos < logDisk.size();) {
        const std::size_t lf = logDisk.find('\n', pos);
        const std::size_t end = lf == std::string_view::npos ? logDisk.size() : lf;
        std::string_view line = logDisk.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        starts[line].push_back(pos);
        if (lf == std::string_view::npos) break;
        lineEnds.push_back(lf + 1);
        pos = lf + 1;
    }
    for (const JournalContents::Intent& intent : journal.intents) {
        const auto it = starts.find(intent.line);
        // Offsets are pushed in increasing order, so only the last needs checking: with logSize
        // 100 and the line at 40 and 130, it counts as logged.
        if (it != starts.end() && it->second.back() >= intent.logSize) continue;  // logged
        PendingIntent p;
        p.guard = intent.guard;
        p.line = intent.line;
        // afterLine counts the complete lines ending at or before logSize: with lines ending at
        // 10, 25 and 40 and logSize 25, upper_bound gives 2; it is never below 1.
        const auto after = std::upper_bound(lineEnds.begin(), lineEnds.end(), intent.logSize);
        p.afterLine = std::max(1, static_cast<int>(after - lineEnds.begin()));
        pending.push_back(std::move(p));
    }
    return pending;
}

}  // namespace folio::record
