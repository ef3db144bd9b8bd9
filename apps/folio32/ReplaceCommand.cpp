// `folio32 replace SITE PATTERN REPLACEMENT`: replaces every match in the site and saves it, in
// place or to another file. Objects whose new tag would break the tag rules are left as they are;
// the references to objects whose tags change follow them.
#include <iostream>
#include <memory>

#include "Commands.h"
#include "SearchArguments.h"
#include "find/SiteReplace.h"
#include "platform/CodePage.h"
#include "site/PageAddress.h"

namespace folio::cli {
namespace {

// search carries the arguments shared with the other search commands, and output, when not empty,
// names a file other than SITE to write.
struct ReplaceOptions {
    SearchArguments search;
    std::string replacement;
    bool dryRun = false;
    bool html = false;
    bool keepCase = false;
    std::string output;
};

int RunReplace(const ReplaceOptions& options) {
    const std::string command = "folio32 replace";
    std::optional<SiteFormat> outputFormat;
    // The --output format is checked before the site is loaded, so an unknown extension fails
    // first.
    if (!options.output.empty()) {
        outputFormat = SiteFormatOf(options.output);
        if (!outputFormat) {
            std::cerr << command << ": " << UnknownFormatMessage(options.output) << '\n';
            return kExitUsage;
        }
    }
    PreparedSearch prepared;
    FileVersion version;
    // PrepareSearch returns an exit status to stop with, or nothing once prepared and version are
    // filled.
    if (const std::optional<int> status =
            PrepareSearch("replace", options.search, prepared, &version)) {
        return *status;
    }
    std::string error;
    // The replacement is converted for the same fields as the pattern, but never as a regular
    // expression. Replacement::Parse then checks it against the compiled pattern, for example its
    // $1 groups.
    const std::optional<std::string> text =
        SearchTextForFields(options.replacement, "replacement", prepared.fields, false, error);
    std::optional<Replacement> replacement;
    if (text) replacement = Replacement::Parse(*text, *prepared.pattern, error);
    if (!replacement) {
        std::cerr << command << ": " << error << '\n';
        return kExitUsage;
    }

    SiteTree& tree = prepared.site.tree;
    // PlanReplace only computes the changes; the tree stays as loaded until ApplyReplacePlan.
    const ReplacePlan plan =
        PlanReplace(tree, *prepared.pattern, *replacement, prepared.fields,
                    PageAddress(options.html ? ".html" : ".htm", options.keepCase));
    if (!plan.error.empty()) {
        std::cerr << command << ": " << plan.error << '\n';
        return kExitUsage;
    }
    // Each object gets one line: the reason it was skipped, or its match and link counts joined by
    // ", " when both are present.
    for (const ObjectChange& change : plan.objects) {
        std::cout << Cp1252ToTerminalText(TagPath(change.item)) << ": ";
        if (!change.skipped.empty()) {
            std::cout << Cp1252ToTerminalText(change.skipped) << '\n';
            continue;
        }
        if (change.matches > 0) std::cout << CountText(change.matches, "match", "matches");
        if (change.matches > 0 && change.references > 0) std::cout << ", ";
        if (change.references > 0) {
            std::cout << CountText(change.references, "link", "links") << " to a new tag";
        }
        std::cout << '\n';
    }
    const std::string counts = MatchCountText(plan.matches, plan.changedObjects);
    std::cout << (options.dryRun ? "Would replace " : "Replaced ") << counts;
    if (plan.references > 0) {
        std::cout << (options.dryRun ? "; would update " : "; updated ")
                  << LinkCountText(plan.references, plan.referenceObjects);
    }
    if (plan.skippedObjects > 0) {
        std::cout << "; skipped " << CountText(plan.skippedObjects, "object", "objects");
    }
    std::cout << ".\n" << std::flush;
    // A plan that changes nothing gives the failed status even in a dry run, after the summary has
    // been printed.
    if (plan.changedObjects == 0) return kExitFailed;
    if (options.dryRun) return kExitOk;

    // Applies the plan, then writes to --output or back to SITE. The format is the output file's,
    // otherwise the loaded one.
    ApplyReplacePlan(tree, plan);
    const std::string target = options.output.empty() ? options.search.site : options.output;
    return SaveSiteArgument("replace", target, options.search.site,
                            outputFormat.value_or(prepared.format), prepared.site, version);
}

}  // namespace

// The shared_ptr captured by the callback keeps the options alive after parsing.
Command AddReplaceCommand(CLI::App& parent) {
    auto options = std::make_shared<ReplaceOptions>();
    CLI::App* app = parent.add_subcommand(
        "replace",
        "Replace every match of PATTERN in a site by REPLACEMENT ($1 for a group of a regular "
        "expression) and save the site; exits 0 when something changed and 1 when nothing did");
    AddSearchArguments(*app, options->search);
    app->add_option("REPLACEMENT", options->replacement, "The text that replaces each match")
        ->required();
    app->add_flag("--dry-run", options->dryRun, "Print what would change and write nothing");
    app->add_flag("--html", options->html,
                  "Pages are generated as .html: references to renamed pages by .html are "
                  "updated too");
    app->add_flag("--keep-case", options->keepCase,
                  "Pages are generated with the case of their tags: new names keep it");
    app->add_option("--output", options->output,
                    "Write the changed site to this file (.fol or .json) instead of SITE");
    return {app, [options] { return RunReplace(*options); }};
}

}  // namespace folio::cli
