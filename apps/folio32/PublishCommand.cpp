// `folio32 publish SITE --to TARGET`: generates the site into a staging folder of its own, then
// sends what changed to the target, deleting only what an earlier publish put there.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <system_error>

#include "Commands.h"
#include "ResourceFolder.h"
#include "SiteInput.h"
#include "TerminalUi.h"
#include "generator/GenFiles.h"
#include "platform/FileIo.h"
#include "platform/Host.h"
#include "publish/FolderTarget.h"
#include "publish/Publisher.h"
#include "publish/SftpTarget.h"
#include "publish/Staging.h"
#include "site/Clock.h"

namespace folio::cli {
namespace {

namespace fs = std::filesystem;
using namespace folio::publish;

// Filled by CLI11 from the options declared in AddPublishCommand and read once by
// RunPublishCommand. The defaults below are the values a run gets when an option is not given.
struct PublishOptions {
    std::string site;
    std::string to;
    bool dryRun = false;
    bool verify = false;
    std::size_t maxDeletes = 50;
    bool yes = false;
    bool adopt = false;
    // Only "text" or "json" are accepted; RunPublishCommand rejects any other value before it does
    // anything else.
    std::string format = "text";
    std::filesystem::path program;  // folio32's own file, beside which the shipped resources lie
    std::string resources;
    bool html = false;
    bool keepCase = false;
    bool accessible = false;
    bool quiet = false;
    std::string identity;
    std::string passwordFile;
    std::string acceptHostKey;
};

constexpr std::size_t kNamedDeletes = 10;

// Uses $HOME when it is set and not empty, otherwise the system temporary folder, so the cache,
// trash and .ssh paths below always have a base.
fs::path HomeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : fs::temp_directory_path();
}

// Only an absolute value, one starting with '/', is used, as the XDG base directory rules require.
// For example, XDG_CACHE_HOME=cache is ignored and gives $HOME/.cache.
fs::path XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && *value == '/') return value;
    return HomeFolder() / fallback;
}

// A local folder target: a path or a file:/// address. None for a remote one.
std::optional<fs::path> LocalTarget(const std::string& to) {
    if (to.rfind("file://", 0) == 0) {
        std::string path;
        const std::string rest = to.substr(7);
        for (std::size_t i = 0; i < rest.size(); ++i) {
            // A '%' is decoded only when two hex digits follow it, so "50%" or "%zz" is copied as
            // it is.
            if (rest[i] == '%' && i + 2 < rest.size() &&
                std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
                // Base-16 stoi on exactly two hex digits gives 0 to 255; "%41" gives 'A'.
                path += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                path += rest[i];
            }
        }
        return fs::path(path);
    }
    if (to.find("://") != std::string::npos) return std::nullopt;
    return fs::path(to);
}

// Counts finished files and bytes. When shown, it redraws a single status line on stderr in place.
// The destructor erases any line still on screen.
class TerminalProgress final : public PublishObserver {
  public:
    explicit TerminalProgress(bool shown) : shown_(shown) {}
    ~TerminalProgress() override { Clear(); }
    // The totals become the denominators of the status line.
    void Starting(std::size_t files, std::uint64_t bytes) override {
        files_ = files;
        bytes_ = bytes;
    }
    // Counting happens before the shown_ check, so the totals stay right even when nothing is
    // drawn.
    void Done(const PlanItem& item, std::uint64_t bytes) override {
        ++done_;
        doneBytes_ += bytes;
        if (!shown_) return;
        // Floored at 40 columns, so a narrow or unreported width still leaves room, and columns -
        // 1 below can never underflow.
        const std::size_t columns = std::max<std::size_t>(os::TerminalColumns(stderr), 40);
        // Integer division by 1024. For example, 5000 of 20480 bytes after 3 of 12 files gives
        // "[3/12 files, 4/20 KB] path".
        std::string line = "[" + std::to_string(done_) + "/" + std::to_string(files_) + " files, " +
                           std::to_string(doneBytes_ / 1024) + "/" + std::to_string(bytes_ / 1024) +
                           " KB] " + item.path;
        // Kept one column short of the width so the text stays on one row and the next "\r"
        // returns to its start.
        if (line.size() >= columns) line.resize(columns - 1);
        // "\r" goes back to column 0 and "\x1b[K" erases what a longer previous line left behind.
        std::fprintf(stderr, "\r%s\x1b[K", line.c_str());
        drawn_ = true;
    }
    // Erases only when a line was drawn, so a run that never draws writes nothing here. A second
    // call, such as the destructor's after RunPublishCommand's, also writes nothing.
    void Clear() {
        if (drawn_) std::fputs("\r\x1b[K", stderr);
        drawn_ = false;
    }

  private:
    bool shown_;
    // True while a status line is on screen; Done sets it and Clear resets it.
    bool drawn_ = false;
    std::size_t files_ = 0, done_ = 0;
    std::uint64_t bytes_ = 0, doneBytes_ = 0;
};

// Every refusal goes to stderr with the command prefix and ends the run with the usage status that
// the help text gives for refused runs.
int Refuse(const std::string& text) {
    std::cerr << "folio32 publish: " << text << '\n';
    return kExitUsage;
}

// The order is: check options, classify the target, generate into staging, open and list the
// target, read its manifest, plan, apply the guards, then publish and report. Nothing on the
// target is changed until the plan has passed every check.
int RunPublishCommand(const PublishOptions& options) {
    // Checked first, so a wrong --format fails before the site is generated or the target is
    // contacted.
    if (options.format != "text" && options.format != "json") {
        return Refuse("--format takes text or json, not " + options.format);
    }
    // A local folder wins. Only a target that is not local is parsed as an SFTP address, and a bad
    // one is refused with the parser's reason.
    const std::optional<fs::path> folder = LocalTarget(options.to);
    std::optional<SftpAddress> sftp;
    if (!folder) {
        std::string why;
        sftp = ParseSftpAddress(options.to, why);
        if (!sftp) return Refuse("the target " + options.to + ": " + why);
    }
    // --password-file takes precedence over FOLIO32_PASSWORD. Trailing CR and LF are stripped, so
    // a file holding "secret\r\n" gives "secret". The environment value is used exactly as given.
    std::string password;
    if (!options.passwordFile.empty()) {
        std::string error;
        if (!ReadWholeFile(options.passwordFile, password, error)) return Refuse(error);
        while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
            password.pop_back();
        }
    } else if (const char* given = std::getenv("FOLIO32_PASSWORD")) {
        password = given;
    }
    SiteContents site;
    if (!LoadSiteArgument("publish", options.site, site, SystemClock().Now())) return kExitUsage;

    // Generate into the staging folder: only what changed there is written.
    const StageOptions stage{options.html, options.keepCase, options.accessible};
    // The same StageOptions go to both StagingFolder and StageSite. The folder lies under
    // $XDG_CACHE_HOME, or under ~/.cache.
    const fs::path staging =
        StagingFolder(XdgFolder("XDG_CACHE_HOME", ".cache"), options.site, stage);
    const bool interactive = StderrIsInteractive(options.quiet);
    std::vector<LocalFile> local;
    std::string error;
    StageOutcome staged;
    {
        TerminalReporter reporter(stderr, interactive);
        StderrMessages messages(kFolio32Messages, stderr, interactive, &reporter);
        // On success, StageSite fills local with the staged files that MakePlan compares. On
        // failure it may leave a reason in error.
        staged =
            StageSite(site, staging, stage,
                      GenFiles(ResourceFolderOf(options.resources, options.site, options.program)),
                      reporter, messages, local, error);
    }
    // Both failures return before any target is opened. Generation failure gives the failed
    // status, while an unreadable staged file is a refusal.
    if (staged == StageOutcome::GenerationFailed) {
        std::cerr << "folio32 publish: the site could not be generated into "
                  << os::TextOfName(staging) << (error.empty() ? "" : " (" + error + ")")
                  << "; nothing was published\n";
        return kExitFailed;
    }
    if (staged == StageOutcome::Unreadable)
        return Refuse("cannot read the generated file " + error);

    // The error_code overloads keep filesystem errors from throwing. A folder that could not be
    // created shows up in the is_directory check.
    std::error_code ec;
    std::unique_ptr<PublishTarget> made;
    if (folder) {
        // A dry run creates nothing, so a dry run into a folder that does not exist yet is
        // refused.
        if (!options.dryRun) fs::create_directories(*folder, ec);
        if (!fs::is_directory(*folder, ec)) {
            return Refuse("the target folder " + os::TextOfName(*folder) + " does not exist");
        }
        // The trash places follow the freedesktop.org layout: the user's Trash under the XDG data
        // folder, and a ".Trash-UID" name such as ".Trash-1000" for uid 1000.
        made = std::make_unique<FolderTarget>(
            *folder, TrashPlaces{XdgFolder("XDG_DATA_HOME", ".local/share") / "Trash",
                                 ".Trash-" + std::to_string(::getuid())});
    } else {
        const fs::path ssh = HomeFolder() / ".ssh";
        // create_directories returns true only when it made the folder. Only a new ~/.ssh is set
        // to owner-only (0700); an existing one keeps its permissions.
        if (fs::create_directories(ssh, ec)) fs::permissions(ssh, fs::perms::owner_all, ec);
        SftpCredentials credentials{options.identity, password, true};
        // Without --identity, the first key that exists among id_ed25519, id_ecdsa and id_rsa is
        // taken, in that order. If none exists, the key stays empty.
        if (credentials.privateKey.empty()) {
            for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
                if (fs::exists(ssh / name, ec)) {
                    credentials.privateKey = ssh / name;
                    break;
                }
            }
        }
        made = std::make_unique<SftpTarget>(*sftp, credentials,
                                            SftpTrust{ssh / "known_hosts", options.acceptHostKey});
    }
    // Both branches above assign made, so this dereference always has an object.
    PublishTarget& target = *made;
    std::vector<RemoteFile> remote;
    // The listing comes first; a target that cannot be listed is refused before anything is read
    // or sent.
    if (!target.List(remote, error)) return Refuse(options.to + ": " + error);
    // Three cases: no text and no error leaves previous empty for MakePlan, no text with an error
    // is refused, and a manifest that will not parse is refused.
    std::optional<Manifest> previous;
    if (const std::optional<std::string> text =
            target.Read(kManifestName, kMaxManifestBytes, error)) {
        previous = ParseManifest(*text, error);
        if (!previous) {
            return Refuse(
                "the manifest " + std::string(kManifestName) + " on the target cannot be read (" +
                error + "); nothing was changed. Move it aside to publish as for the first time.");
        }
    } else if (!error.empty()) {
        return Refuse(error);
    }

    // MakePlan compares the staged files, the previous manifest and the remote listing. The lambda
    // lets it ask the target for a file's digest only when it needs one.
    const Plan plan = MakePlan(local, previous, remote,
                               [&](const std::string& path) { return target.Digest(path); },
                               {options.adopt, options.verify});
    // A non-empty refusal stops the run before any change, as for a first publish into a folder
    // that already holds files.
    if (!plan.refusal.empty()) return Refuse(plan.refusal);
    const std::size_t deletes = plan.Count(Step::Delete);
    // The guard applies only to real runs without --yes, and it trips only when deletes exceed the
    // limit. With the default, 50 deletes pass and 51 are refused.
    if (deletes > options.maxDeletes && !options.yes && !options.dryRun) {
        std::string names;
        std::size_t named = 0;
        for (const PlanItem& item : plan.items) {
            if (item.step != Step::Delete || named++ == kNamedDeletes) continue;
            names += "\n  " + item.path;
        }
        if (deletes > kNamedDeletes) names += "\n  ...";
        return Refuse("the publish would delete " + std::to_string(deletes) +
                      " files, more than --max-deletes (" + std::to_string(options.maxDeletes) +
                      "); nothing was changed. Run again with --yes to delete them:" + names);
    }

    // Prints each item's step and path, with its reason unless the step is Unchanged. It returns
    // the failed status when the plan has conflicts, and sends nothing.
    if (options.dryRun) {
        for (const PlanItem& item : plan.items) {
            std::cout << StepName(item.step) << ' ' << item.path;
            if (!item.reason.empty() && item.step != Step::Unchanged)
                std::cout << " (" << item.reason << ')';
            std::cout << '\n';
        }
        return plan.Conflicts() > 0 ? kExitFailed : kExitOk;
    }

    // Draws only when StderrIsInteractive allowed it, which also takes --quiet into account.
    TerminalProgress progress(interactive);
    const PublishResult result = RunPublish(target, plan, previous, &progress);
    // Erases the status line before the report so the two do not mix on stderr.
    progress.Clear();
    // Plan conflicts count as failures along with the files RunPublish could not handle.
    const std::size_t failed = result.failures.size() + plan.Conflicts();
    if (options.format == "json") {
        // ordered_json keeps the keys in the order written. The failures list holds publish
        // failures first, then conflicts.
        nlohmann::ordered_json failures = nlohmann::ordered_json::array();
        for (const PublishFailure& f : result.failures) {
            failures.push_back({{"path", f.path}, {"reason", f.reason}});
        }
        for (const PlanItem& item : plan.items) {
            if (item.conflict) failures.push_back({{"path", item.path}, {"reason", item.reason}});
        }
        const nlohmann::ordered_json summary = {{"sent", result.sent},
                                                {"bytes", result.bytesSent},
                                                {"unchanged", plan.Count(Step::Unchanged)},
                                                {"deleted", result.deleted},
                                                {"kept", plan.Count(Step::Keep)},
                                                {"failed", failed},
                                                {"cancelled", result.cancelled},
                                                {"failures", std::move(failures)}};
        // A single line with no indentation. ensure_ascii is false, and the replace handler writes
        // U+FFFD for invalid UTF-8 in a path instead of throwing.
        std::cout << summary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else {
        // Failures and conflicts are printed even with --quiet; --quiet suppresses only the
        // summary line.
        for (const PublishFailure& f : result.failures)
            std::cerr << f.path << ": " << f.reason << '\n';
        for (const PlanItem& item : plan.items) {
            if (item.conflict) std::cerr << item.path << ": " << item.reason << '\n';
        }
        if (!options.quiet) {
            std::cerr << result.sent << (result.sent == 1 ? " file" : " files") << " sent ("
                      << result.bytesSent << " bytes), " << plan.Count(Step::Unchanged)
                      << " unchanged, " << result.deleted << " deleted, " << plan.Count(Step::Keep)
                      << " left alone, " << failed << " failed\n";
        }
    }
    // A manifest that could not be written gives the usage status ahead of every other outcome,
    // even when all files were sent.
    if (result.manifestFailed) return kExitUsage;
    return failed > 0 || result.cancelled ? kExitFailed : kExitOk;
}

}  // namespace

// The options live in a shared_ptr that the returned callback captures, so the fields CLI11 writes
// into still exist when the command runs after parsing.
Command AddPublishCommand(CLI::App& parent, const std::filesystem::path& program) {
    auto options = std::make_shared<PublishOptions>();
    options->program = program;
    CLI::App* app = parent.add_subcommand(
        "publish",
        "Generate a site into a staging folder and send what changed to TARGET (a folder, a "
        "file:/// address or sftp://user@host[:port]/path). Deletes only files an earlier publish "
        "put there, kept in the "
        "target's .folio32-manifest.json; a first publish into a folder that holds files is "
        "refused. Exit status 0 when everything was published, 1 when some files were not, 2 "
        "for a usage error, a target that cannot be read or a refused run");
    app->add_option("SITE", options->site, "The site to publish (.fol or .json)")->required();
    app->add_option("--to", options->to,
                    "Where to publish: a folder, file:///path or sftp://user@host[:port]/path")
        ->required()
        ->type_name("TARGET");
    app->add_flag("--dry-run", options->dryRun,
                  "Change nothing: print what each file would get (new, changed, unchanged, "
                  "delete, keep) and why");
    app->add_flag("--verify", options->verify,
                  "Compare what the target really holds with the manifest, and send again what "
                  "was changed there by hand");
    // The default of 50 comes from the PublishOptions initializer; the help text only repeats it.
    app->add_option("--max-deletes", options->maxDeletes,
                    "Refuse a run that would delete more files than N without --yes (default 50)")
        ->type_name("N");
    app->add_flag("--yes", options->yes, "Delete more files than --max-deletes allows");
    app->add_flag("--adopt", options->adopt,
                  "Take over files on the target that hold exactly what would be sent (the "
                  "others are left alone)");
    app->add_option("--format", options->format,
                    "text (default) or json: a summary on standard output")
        ->type_name("FORMAT");
    AddResourcesOption(*app, options->resources);
    app->add_flag("--html", options->html, "Name the pages .html instead of .htm");
    app->add_flag("--keep-case", options->keepCase,
                  "Keep the case of file names and references (they are lowercased by default)");
    app->add_flag("--accessible", options->accessible,
                  "Give every picture a text alternative and leave out empty lists");
    app->add_flag("--quiet", options->quiet, "Show no progress and no summary line");
    app->add_option("--identity", options->identity,
                    "SFTP: the private key to log in with (default: ~/.ssh/id_ed25519, id_ecdsa "
                    "or id_rsa; the SSH agent is asked too)")
        ->type_name("FILE");
    app->add_option("--password-file", options->passwordFile,
                    "The password, read from FILE (or from FOLIO32_PASSWORD); never on the "
                    "command line")
        ->type_name("FILE");
    app->add_option("--accept-host-key", options->acceptHostKey,
                    "SFTP: accept an unknown server whose host key has this fingerprint "
                    "(SHA256:...), and remember it in ~/.ssh/known_hosts")
        ->type_name("FINGERPRINT");
    return {app, [options] { return RunPublishCommand(*options); }};
}

}  // namespace folio::cli
