/*
 * Declares the arguments that the search commands share and turns them into a ready search.
 * PrepareSearch parses the --in field list, converts the pattern for those fields, compiles it
 * with the regex, case and word flags, then loads the site and records its format. It stops at the
 * first failure with a message and the usage status; an empty result means out is filled.
 */
#include "SearchArguments.h"

#include <iostream>
#include <limits>

#include "Commands.h"
#include "find/SiteSearch.h"

namespace folio::cli {

void AddSearchArguments(CLI::App& app, SearchArguments& args) {
    app.add_option("SITE", args.site, "The site (.fol or .json)")->required();
    app.add_option("PATTERN", args.pattern, "The text to find")->required();
    app.add_flag("--regex", args.regex, "PATTERN is a regular expression (PCRE2)");
    app.add_flag("--case", args.matchCase, "Match case (ignored by default)");
    app.add_flag("--word", args.word, "Match whole words only");
    app.add_option("--in", args.in,
                   "The fields to search: titles, texts, tags, separated by commas")
        ->capture_default_str();
}

std::optional<int> PrepareSearch(const std::string& name, const SearchArguments& args,
                                 PreparedSearch& out, FileVersion* version) {
    auto usage = [&name](const std::string& message) {
        std::cerr << "folio32 " << name << ": " << message << '\n';
        return kExitUsage;
    };
    std::string error;
    const std::optional<unsigned> fields = ParseFieldList(args.in, error);
    if (!fields) return usage(error);
    out.fields = *fields;
    const std::optional<std::string> pattern =
        SearchTextForFields(args.pattern, "pattern", out.fields, args.regex, error);
    if (!pattern) return usage(error);
    // Only a compiled pattern is stored, so the caller never gets a pattern that failed to
    // compile.
    out.pattern = TextPattern::Compile(*pattern, {args.regex, args.matchCase, args.word}, error);
    if (!out.pattern) return usage(error);
    // The smallest time: nothing is older, so every banner stays as the file has it.
    if (!LoadSiteArgument(name, args.site, out.site, std::numeric_limits<std::int32_t>::min(),
                          version)) {
        return kExitUsage;
    }
    out.format = *SiteFormatOf(args.site);
    return std::nullopt;
}

}  // namespace folio::cli
