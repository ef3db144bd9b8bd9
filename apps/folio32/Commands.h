// The subcommands of the folio32 command line. Each lives in a file of its own and registers
// itself on the application; main() parses the command line and runs the one that was given.
#pragma once

#include <filesystem>
#include <functional>
#include <utility>

#include <CLI/CLI.hpp>

namespace folio::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
// kExitFailed: an input that cannot be read or is invalid, a failed save, an aborted generation.
inline constexpr int kExitFailed = 1;
// kExitUsage: a command line that does not make sense (and for generate, a site that cannot be
// read: its run never started).
inline constexpr int kExitUsage = 2;

// A registered subcommand and what runs it once the command line has been parsed.
struct Command {
    CLI::App* app = nullptr;
    std::function<int()> run;
};

// `folio32 convert IN OUT`: converts a site between a .fol site document and JSON.
Command AddConvertCommand(CLI::App& parent);

// `folio32 generate SITE [--dest DIR] [--html] [--keep-case] [--resources DIR] [--quiet]`:
// generates a site's pages without a window. `program` is folio32's own file, beside which the
// shipped templates and pictures are looked for.
Command AddGenerateCommand(CLI::App& parent, const std::filesystem::path& program);

// `folio32 check SITE [--resources DIR] [--html] [--keep-case] [--expiring DAYS] [--external]
// [--format text|json]`: reports what would break the site before it is generated; its
// resources are looked for as generate's are.
Command AddCheckCommand(CLI::App& parent, const std::filesystem::path& program);

// `folio32 find SITE PATTERN [--regex] [--case] [--word] [--in FIELDS] [--format text|json]`:
// prints every match, one line each.
Command AddFindCommand(CLI::App& parent);

// `folio32 replace SITE PATTERN REPLACEMENT [find's options] [--dry-run] [--output FILE]`:
// replaces every match and saves the site.
Command AddReplaceCommand(CLI::App& parent);

// `folio32 rename SITE OLD-PATH NEW-TAG [--html] [--dry-run]`: gives an object a new tag,
// updates the references to it and saves the site.
Command AddRenameCommand(CLI::App& parent);

// `folio32 publish SITE --to TARGET [--dry-run] [--verify] [--max-deletes N] [--yes] [--adopt]
// [--format text|json] [generate's options]`: sends what changed to where the site is served.
Command AddPublishCommand(CLI::App& parent, const std::filesystem::path& program);

}  // namespace folio::cli
