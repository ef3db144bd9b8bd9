/*
 * Splits a command line into its program and arguments. A leading quoted program is taken up to
 * its closing quote. Otherwise prefixes ending at each space are tried on `sys`, both plain and
 * with ".exe", and the first that names an existing non-folder file is the program. The rest of
 * the line is split at unquoted blanks.
 */
#include "winsys/CommandLine.h"

namespace folio::win {
namespace {

// A missing path gives INVALID_FILE_ATTRIBUTES, and a folder has the directory bit, so neither
// counts as a program.
bool IsFile(WinSystem& sys, const std::string& path) {
    const Dword a = sys.GetFileAttributes(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::optional<CommandLineParts> SplitCommandLine(WinSystem& sys, std::string_view line) {
    CommandLineParts parts;
    std::size_t end = 0;
    if (!line.empty() && line[0] == '"') {
        end = line.find('"', 1);
        if (end == std::string_view::npos) return std::nullopt;
        parts.program = line.substr(1, end - 1);
        // Skips the closing quote. Text that follows it without a blank joins the first argument.
        ++end;
    } else {
        std::size_t pos = 0;
        for (;;) {
            const std::size_t space = line.find(' ', pos);
            const std::string candidate(line.substr(0, space));
            for (const std::string& name : {candidate, candidate + ".exe"}) {
                if (IsFile(sys, name)) {
                    parts.program = name;
                    // `end` is the candidate's length even when the ".exe" form matched, since
                    // that suffix is not in the line. For "C:\Program Files\x.exe /S",
                    // "C:\Program" fails, then the longer prefix matches and `end` points at the
                    // blank.
                    end = candidate.size();
                    break;
                }
            }
            if (!parts.program.empty() || space == std::string_view::npos) break;
            pos = space + 1;
        }
        if (parts.program.empty()) return std::nullopt;
    }
    std::string arg;
    bool quoted = false, any = false;
    for (std::size_t i = end; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            quoted = !quoted;
            // Setting `any` on a quote makes `""` produce an empty argument.
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) parts.args.push_back(arg);
            arg.clear();
            any = false;
        } else {
            arg += c;
            any = true;
        }
    }
    if (any) parts.args.push_back(arg);
    return parts;
}

}  // namespace folio::win
