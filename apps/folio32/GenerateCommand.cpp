// `folio32 generate SITE`: the "Generate HTML pages" dialog without a window. The settings the
// dialog would hold come from the options, the log goes to standard output when the run ends,
// message boxes and the progress bar go to standard error.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "Commands.h"
#include "ResourceFolder.h"
#include "SiteInput.h"
#include "TerminalUi.h"
#include "generator/GenFiles.h"
#include "generator/Generator.h"
#include "platform/CodePage.h"
#include "platform/CountText.h"
#include "platform/Host.h"
#include "site/Clock.h"

namespace folio::cli {
namespace {

struct GenerateOptions {
    std::string site;
    std::string dest;
    bool destGiven = false;
    bool html = false;
    bool keepCase = false;
    bool accessible = false;
    bool dryRun = false;
    std::string resources;
    bool quiet = false;
    std::filesystem::path program;
};

// The run never creates its destination. A directory named on the command line is created
// here, the way a user of this platform expects; a path with a drive letter names nothing on
// this host and is left for the run to report.
void CreateDestination(const std::string& dest) {
    std::error_code ec;
    if (!GenFiles::CreateDestination(dest, ec)) {
        std::cerr << "folio32 generate: cannot create " << dest << ": " << ec.message() << '\n';
    }
}

int RunGenerate(const GenerateOptions& options) {
    SiteContents site;
    if (!LoadSiteArgument("generate", options.site, site, SystemClock().Now())) return kExitUsage;

    CGenerateDlg settings;
    settings.m_strDestDir = options.destGiven ? options.dest : site.destDir;
    settings.m_strSpare = site.spare;
    settings.m_bLowercase = options.keepCase ? 0 : 1;
    settings.m_bAccessible = options.accessible ? 1 : 0;
    settings.m_nFileType = options.html ? 1 : 0;
    if (options.destGiven && !options.dryRun) CreateDestination(options.dest);

    const bool interactive = StderrIsInteractive(options.quiet);
    TerminalReporter reporter(stderr, interactive);
    StderrMessages messages(kFolio32Messages, stderr, interactive, &reporter);
    const GenFiles files(ResourceFolderOf(options.resources, options.site, options.program));
    GeneratorProgram program;
    PageGenerator generator(
        {site.tree, site.properties, settings, files, reporter, messages, program});
    generator.SetDryRun(options.dryRun);
    const GenerateResult result = generator.OnDogenerte();
    reporter.Clear();

    const std::string log = LogWithLfLineEnds(reporter.Log());
    std::fwrite(log.data(), 1, log.size(), stdout);
    const RunStats& stats = generator.Stats();
    if (options.dryRun) {
        // What a run would do to each file, after the log.
        for (const FileReport& f : stats.files) {
            const char* change = f.change == FileChange::New       ? "new"
                                 : f.change == FileChange::Changed ? "changed"
                                                                   : "unchanged";
            std::fprintf(stdout, "%s %s\n", change, Cp1252ToUtf8(f.path).c_str());
        }
    }
    std::fflush(stdout);
    const bool failures = stats.pagesFailed > 0 || stats.picturesFailed > 0;
    const std::string unread = UnreadTemplatesText(
        stats, files.ResourceDir().empty() ? std::string("the current directory")
                                           : os::TextOfName(files.ResourceDir()));
    if (!options.quiet) {
        auto count = [](int n, const char* one, const char* many) {
            return CountText(static_cast<std::size_t>(n), one, many);
        };
        std::string summary = options.dryRun ? "Would be: " : "";
        summary += count(stats.pagesWritten, "page", "pages") + " written, " +
                   count(stats.pagesUnchanged, "page", "pages") + " unchanged, " +
                   count(stats.picturesCopied, "picture", "pictures") + " copied, " +
                   count(stats.picturesUnchanged, "picture", "pictures") + " unchanged";
        if (failures) {
            summary += ", " + count(stats.pagesFailed, "page", "pages") + " not written, " +
                       count(stats.picturesFailed, "picture", "pictures") + " not written";
        }
        if (!unread.empty()) summary += "; " + unread;
        std::fprintf(stderr, "%s\n", summary.c_str());
    }
    // A file that could not be written fails the run, as an aborted one does, and so does a
    // template that could not be read: the pages are not the site's. A picture that is missing
    // from the resources does not (its log line says so).
    return result == GenerateResult::Done && !failures && unread.empty() ? kExitOk : kExitFailed;
}

}  // namespace

Command AddGenerateCommand(CLI::App& parent, const std::filesystem::path& program) {
    auto options = std::make_shared<GenerateOptions>();
    options->program = program;
    CLI::App* app = parent.add_subcommand(
        "generate",
        "Generate the HTML pages of a site into its destination directory and copy the "
        "pictures they use; the log goes to standard output, messages to standard error. "
        "Exit status 0 when done, 1 when the run was aborted, a page or picture could not be "
        "written or a template could not be read, 2 for a usage error or a site that cannot be "
        "read");
    app->add_option("SITE", options->site, "The site to generate (.fol or .json)")->required();
    CLI::Option* dest = app->add_option(
        "--dest", options->dest,
        "Generate into DIR instead of the site's destination directory (the site is not "
        "changed); DIR is created when it does not exist");
    dest->type_name("DIR");
    app->add_flag("--html", options->html, "Name the pages .html instead of .htm");
    app->add_flag("--keep-case", options->keepCase,
                  "Keep the case of file names and references (they are lowercased by default)");
    AddResourcesOption(*app, options->resources);
    app->add_flag("--accessible", options->accessible,
                  "Give every picture a text alternative and leave out empty lists, so that the "
                  "pages validate as HTML 4.01");
    app->add_flag("--dry-run", options->dryRun,
                  "Write nothing: print after the log what a run would do to each file (new, "
                  "changed, unchanged)");
    app->add_flag("--quiet", options->quiet,
                  "Show no progress bar and no summary line, and do not beep");
    return {app, [options, dest] {
                options->destGiven = dest->count() > 0;
                return RunGenerate(*options);
            }};
}

}  // namespace folio::cli
