// The layout of an installation's record: the names of its two files and the lines of the
// uninstall log. Setup writes these lines, the journal announces them and the uninstaller reads
// them back; all three take the keywords from here.
//
// The log (.UnInst.inf) is text, one line per change, in the order setup made them:
//   <product name>                    line 1, shown by the uninstaller
//   dir <folder>                      a folder setup created
//   file <shared> <system> <path>     a file setup installed; the flags are the digits 0 or 1
//   inc <path>                        the counter of a shared file setup raised
//   key <root> <key path>             a registry key or value setup created
//   pmngr <group>@<item>              a Program Manager item setup added
// The uninstaller tells a line's kind by its first letter alone and takes the argument from the
// keyword's length on, whatever the letters between say.
//
// The registry keys an installation writes under are the system's own (SystemKeys.h); they are
// named here too, so that setup, uninstall and winroot read them from this one header.
#pragma once

#include <cstddef>
#include <string_view>

#include "winsys/SystemKeys.h"

namespace folio::record {

using win::kDisplayNameValue;
using win::kSharedDllsKey;
using win::kUninstallKey;
using win::kUninstallStringValue;

// Every name and path of an installation fits 259 characters and its terminating zero.
inline constexpr std::size_t kMaxPath = 259;

inline constexpr const char* kLogFileName = ".UnInst.inf";
inline constexpr const char* kJournalFileName = ".UnInst.jnl";
// One read of a log line by the uninstaller yields at most this many characters.
inline constexpr std::size_t kLogLineMax = 1039;

enum class LogLineKind { None, Counter, File, Key, Directory, Progman };

struct LogLineFormat {
    LogLineKind kind;
    std::string_view keyword;  // with the space that ends it
};

inline constexpr LogLineFormat kLogLineFormats[] = {
    {LogLineKind::Counter, "inc "},   {LogLineKind::File, "file "},     {LogLineKind::Key, "key "},
    {LogLineKind::Directory, "dir "}, {LogLineKind::Progman, "pmngr "},
};

// The keyword that begins a line of `kind` (empty for None).
constexpr std::string_view KeywordOf(LogLineKind kind) {
    for (const LogLineFormat& f : kLogLineFormats) {
        if (f.kind == kind) return f.keyword;
    }
    return {};
}

// The first letter tells the kind: no two keywords may share it.
constexpr bool FirstLettersDiffer() {
    for (const LogLineFormat& a : kLogLineFormats) {
        for (const LogLineFormat& b : kLogLineFormats) {
            if (&a != &b && a.keyword.front() == b.keyword.front()) return false;
        }
    }
    return true;
}
static_assert(FirstLettersDiffer(), "a log line's first letter must tell its kind");

// A file line's argument: "<shared> <system> " before the path.
inline constexpr std::size_t kFileFlagsLength = 4;
// Between a Program Manager line's group and item.
inline constexpr char kProgmanSeparator = '@';
// The journal's intent to set an existing copy aside, which no log line takes back.
inline constexpr std::string_view kAsideKeyword = "aside ";

}  // namespace folio::record
