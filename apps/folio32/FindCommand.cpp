// `folio32 find SITE PATTERN`: prints every match in the site, one line each, as text or as JSON.
#include <iostream>
#include <memory>

#include <nlohmann/json.hpp>

#include "Commands.h"
#include "SearchArguments.h"
#include "find/SiteSearch.h"
#include "platform/CodePage.h"
#include "site/PageAddress.h"

namespace folio::cli {
namespace {

struct FindOptions {
    SearchArguments search;
    std::string format = "text";
};

int RunFind(const FindOptions& options) {
    const std::string command = "folio32 find";
    PreparedSearch prepared;
    // A status from PrepareSearch ends the run; otherwise `prepared` holds the loaded site, the
    // pattern and the fields to search.
    if (const std::optional<int> status = PrepareSearch("find", options.search, prepared)) {
        return *status;
    }
    const SiteSearchResult result =
        FindInSite(prepared.site.tree, *prepared.pattern, prepared.fields);
    const bool json = options.format == "json";
    std::string out;
    for (const SiteMatch& match : result.matches) {
        const std::string_view text = FieldText(*match.item, match.field);
        const MatchLine line = LineOfMatch(text, match.span);
        // Columns count from 1: a mark that begins at offset 0 of its line is column 1.
        const std::size_t column = line.mark.begin + 1;
        if (json) {
            // ordered_json keeps the keys in the order they are written here. The site's
            // Windows-1252 text is converted to UTF-8, which JSON text requires.
            const nlohmann::ordered_json record = {
                {"path", Cp1252ToUtf8(TagPath(match.item))},
                {"field", FieldName(match.field)},
                {"line", line.number},
                {"column", column},
                {"match",
                 Cp1252ToUtf8(text.substr(match.span.begin, match.span.end - match.span.begin))},
                {"text", Cp1252ToUtf8(line.text)},
            };
            // dump() without an indent writes the record on a single line, so the output has one
            // JSON document per match.
            out += record.dump();
        } else {
            out += Cp1252ToTerminalText(TagPath(match.item)) + ":" + FieldName(match.field) + ":" +
                   std::to_string(line.number) + ":" + std::to_string(column) + ": " +
                   Cp1252ToTerminalText(line.text);
        }
        out += '\n';
    }
    // The matches are printed even when the search also reports an error; that error then ends the
    // run with the usage status.
    std::cout << out << std::flush;
    if (!result.error.empty()) {
        std::cerr << command << ": " << result.error << '\n';
        return kExitUsage;
    }
    // Finding nothing is status 1, kept apart from status 2 for an error.
    return result.matches.empty() ? kExitFailed : kExitOk;
}

}  // namespace

Command AddFindCommand(CLI::App& parent) {
    auto options = std::make_shared<FindOptions>();
    CLI::App* app = parent.add_subcommand(
        "find",
        "Print every match of PATTERN in the titles, texts and tags of a site, one line "
        "each; exits 0 when something was found and 1 when nothing was");
    AddSearchArguments(*app, options->search);
    app->add_option("--format", options->format, "text (PATH:FIELD:LINE:COLUMN: LINE) or json")
        ->check(CLI::IsMember({"text", "json"}))
        ->capture_default_str();
    return {app, [options] { return RunFind(*options); }};
}

}  // namespace folio::cli
