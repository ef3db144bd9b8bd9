/*
 * Builds the local copy of a site that publishing sends. StagingFolder names a folder from the
 * site file's absolute path and the three options, so each combination keeps its own folder across
 * runs. StageSite runs the page generator into it with file listing on and refuses the result if
 * any page, picture or template failed. It then lists each reported file with a forward-slash
 * UTF-8 path, size and SHA-256, and deletes the folder's regular files this run did not list.
 */
#include "publish/Staging.h"

#include <system_error>
#include <unordered_set>

#include "generator/Generator.h"
#include "platform/CodePage.h"
#include "platform/Host.h"
#include "publish/Sha256.h"

namespace folio::publish {
namespace fs = std::filesystem;

fs::path StagingFolder(const fs::path& cacheRoot, const fs::path& siteFile,
                       const StageOptions& options) {
    std::error_code ec;
    // With html and keepCase the key is the absolute path followed by "|hk"; the first 24 hex
    // digits of its SHA-256 name the folder.
    const std::string key = fs::absolute(siteFile, ec).string() + "|" + (options.html ? "h" : "") +
                            (options.keepCase ? "k" : "") + (options.accessible ? "a" : "");
    return cacheRoot / "folio32" / "publish" / Sha256Of(key).substr(0, 24);
}

StageOutcome StageSite(const SiteContents& site, const fs::path& folder,
                       const StageOptions& options, const GenFiles& resources,
                       GenerateReporter& reporter, MessageSink& messages,
                       std::vector<LocalFile>& files, std::string& error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Errors from both calls are ignored. The permissions go on the parent, the shared publish
    // folder, and replace its mode with owner read, write and search only.
    fs::permissions(folder.parent_path(), fs::perms::owner_all, ec);
    CGenerateDlg settings;
    settings.m_strDestDir = os::TextOfName(folder);
    settings.m_strSpare = site.spare;
    settings.m_bLowercase = options.keepCase ? 0 : 1;
    settings.m_bAccessible = options.accessible ? 1 : 0;
    settings.m_nFileType = options.html ? 1 : 0;
    GeneratorProgram program;
    PageGenerator generator(
        {site.tree, site.properties, settings, resources, reporter, messages, program});
    // The run then records every file it writes in Stats().files, which is where the list below
    // comes from.
    generator.SetListFiles(true);
    const GenerateResult result = generator.OnDogenerte();
    const RunStats& stats = generator.Stats();
    // A failed page or picture fails the whole stage even when the run itself finished, so a
    // partly generated site is never listed.
    if (result != GenerateResult::Done || stats.pagesFailed > 0 || stats.picturesFailed > 0) {
        return StageOutcome::GenerationFailed;
    }
    // Pages without their templates are empty: never sent where visitors would get them.
    if (!stats.unreadTemplates.empty()) {
        error = UnreadTemplatesText(stats, resources.ResourceDir().empty()
                                               ? std::string("the current directory")
                                               : os::TextOfName(resources.ResourceDir()));
        return StageOutcome::GenerationFailed;
    }

    files.clear();
    std::unordered_set<std::string> made;
    const std::string prefix = settings.m_strDestDir;
    for (const FileReport& f : stats.files) {
        // Strips the destination folder and the separator after it: prefix "C:\s" and path
        // "C:\s\img\a.gif" give "img\a.gif", then "img/a.gif".
        std::string relative = f.path.substr(std::min(f.path.size(), prefix.size() + 1));
        for (char& c : relative) {
            if (c == '\\') c = '/';
        }
        LocalFile file;
        file.path = Cp1252ToUtf8(relative);
        // A path reported again is skipped, so each file is digested and listed once.
        if (!made.insert(file.path).second) continue;
        // The file on disk is found from the Windows-1252 text through PathFromText, while the
        // listed path is its UTF-8 form.
        file.source = folder / os::PathFromText(relative);
        std::optional<FileDigest> digest = DigestFile(file.source, error);
        if (!digest) {
            error = os::TextOfName(file.source) + ": " + error;
            return StageOutcome::Unreadable;
        }
        file.size = digest->size;
        file.sha256 = std::move(digest->sha256);
        files.push_back(std::move(file));
    }
    // Runs after listing, so it removes only files absent from `made`; an error ends the walk
    // without failing the stage.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (!made.count(fs::relative(it->path(), folder, ec).generic_string())) {
            fs::remove(it->path(), ec);
        }
    }
    return StageOutcome::Staged;
}

}  // namespace folio::publish
