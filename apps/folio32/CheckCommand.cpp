// `folio32 check SITE`: reports what would break the site before it is generated, one finding a
// line or as one JSON document. Nothing leaves the machine unless --external is given.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Commands.h"
#include "ResourceFolder.h"
#include "SiteInput.h"
#include "check/SiteCheck.h"
#include "common/StderrMessages.h"
#include "generator/GenFiles.h"
#include "site/Clock.h"

namespace folio::cli {
namespace {

struct CheckCommandOptions {
    std::string site;
    std::filesystem::path program;  // folio32's own file, beside which the shipped resources lie
    std::string resources;
    std::optional<std::string> dest;
    bool html = false;
    bool keepCase = false;
    int expiring = 7;
    bool external = false;
    int deadline = 120;  // seconds
    std::string format = "text";
};

int RunCheck(const CheckCommandOptions& options) {
    SiteContents site;
    // Loaded at the earliest time, so that no banner is expired by the load: the check reports
    // the banners that generation would leave out.
    if (!LoadSiteArgument("check", options.site, site, INT32_MIN)) return kExitUsage;
    CheckOptions check;
    check.html = options.html;
    check.keepCase = options.keepCase;
    check.destination = options.dest.value_or(site.destDir);
    check.expiringDays = options.expiring;
    check.now = SystemClock().Now();
    check.external = options.external;
    check.externalOptions.cacheFile =
        DefaultAddressCache(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    check.externalOptions.now = std::time(nullptr);
    check.externalOptions.deadlineMs = options.deadline * 1000L;
    StderrMessages notes(kFolio32Messages);
    check.externalOptions.notes = &notes;
    const GenFiles files(ResourceFolderOf(options.resources, options.site, options.program));
    std::vector<CheckFinding> findings = CheckSite(site.tree, site.properties, files, check);

    const std::string out =
        options.format == "json" ? FindingsJson(findings) : FindingsText(findings);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    // Everything is said: the process ends here rather than free a tree that may hold millions
    // of objects one by one (a tenth of the check's time on a large site).
    std::_Exit(HasErrors(findings) ? kExitFailed : kExitOk);
}

}  // namespace

Command AddCheckCommand(CLI::App& parent, const std::filesystem::path& program) {
    auto options = std::make_shared<CheckCommandOptions>();
    options->program = program;
    CLI::App* app = parent.add_subcommand(
        "check",
        "Report what would break the site before it is generated: every finding with its "
        "object's path of tags, kind, level and what generation would do. Exit status 0 "
        "without errors (warnings only), 1 when there is an error, 2 for a usage error or a "
        "site that cannot be read");
    app->add_option("SITE", options->site, "The site to check (.fol or .json)")->required();
    AddResourcesOption(*app, options->resources);
    app->add_option("--dest", options->dest,
                    "The destination generation would be given (default: the one saved in the "
                    "site): a page whose path there is too long is reported")
        ->type_name("DIR");
    app->add_flag("--html", options->html, "Pages are named .html instead of .htm");
    app->add_flag("--keep-case", options->keepCase,
                  "File names and references keep their case (they are lowercased by default)");
    app->add_option("--expiring", options->expiring,
                    "Warn of banners that expire within DAYS days (default 7)")
        ->type_name("DAYS")
        ->check(CLI::Range(0, 36500));
    app->add_flag("--external", options->external,
                  "Also ask every http:// and https:// address of the site whether it answers "
                  "(results are cached for a day)");
    app->add_option("--deadline", options->deadline,
                    "With --external: stop asking after SECONDS seconds (default 120); the "
                    "addresses not answered by then are reported as not checked")
        ->type_name("SECONDS")
        ->check(CLI::Range(1, 86400));
    app->add_option("--format", options->format, "text (default) or json")
        ->type_name("FORMAT")
        ->check(CLI::IsMember({"text", "json"}));
    return {app, [options] { return RunCheck(*options); }};
}

}  // namespace folio::cli
