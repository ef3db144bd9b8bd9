// The generation run, the copy list and the copying of pictures.
#include <cstdio>
#include <memory>
#include <system_error>

#include "generator/Generator.h"
#include "generator/PageWriter.h"
#include "generator/PictureFiles.h"
#include "platform/CodePage.h"
#include "platform/Host.h"
#include "site/PageAddress.h"
#include "site/ResourceNames.h"

namespace folio {

namespace {

// The file name of a picture path: after the last backslash, or after the last "/" too when the
// path names neither a drive nor an address (no ":"), since the picture folders may be named
// with either separator. "http://host/x.gif" stays whole, so the page refers to the address.
std::string_view AfterLastSeparator(std::string_view path) {
    const bool address = path.find(':') != std::string_view::npos;
    std::size_t start = path.size();
    while (start > 0 && path[start - 1] != '\\' && (address || path[start - 1] != '/')) --start;
    return path.substr(start);
}

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

}  // namespace

PageGenerator::PageGenerator(GenerateEnv env) : env_(env) {}

// Empty when every template was read. Empty pages decide the wording if there are any; otherwise
// the count of unread templates does, so two unread with no empty page give "2 templates could not
// be read from <folder>: the objects that use them are empty".
std::string UnreadTemplatesText(const RunStats& stats, std::string_view folder) {
    const std::size_t unread = stats.unreadTemplates.size();
    if (unread == 0) return {};
    const std::string from = " could not be read from " + std::string(folder);
    if (stats.pagesEmpty == 1) return "1 page empty: its template" + from;
    if (stats.pagesEmpty > 1) {
        return std::to_string(stats.pagesEmpty) + " pages empty: their templates" + from;
    }
    // Only paragraph or link templates: the pages are written without those objects.
    return unread == 1 ? "1 template" + from + ": the objects that use it are empty"
                       : std::to_string(unread) + " templates" + from +
                             ": the objects that use them are empty";
}

// Resets the per-run containers and flags so nothing from an earlier run carries into this one;
// the address and the accessible mode are taken anew from the settings.
void PageGenerator::BeginRun() {
    AwaitListing();
    homeLinks_.clear();
    copyList_.clear();
    copySet_.clear();
    log_.clear();
    texts_.clear();
    templates_.clear();
    gifSizes_.clear();
    refusedNames_.clear();
    destKey_.clear();
    destHost_.reset();
    destNames_.clear();
    destWritable_ = false;
    address_ = PageAddress(env_.settings);
    accessible_ = env_.settings.m_bAccessible != 0;
    stats_ = {};
    pendingPages_.clear();
    placements_.clear();
    // Room for one placement per tree item is reserved before any page is placed.
    placements_.reserve(env_.tree.Count());
    lastPlaced_ = nullptr;
    lastPlacement_ = nullptr;
}

GenerateResult PageGenerator::OnDogenerte() {
    BeginRun();
    // Stays set for the whole run; FinishRun clears it together with bodyPictures_ and
    // bodyPictureSet_.
    notesBodyPictures_ = true;
    GenerateReporter& report = env_.reporter;
    report.SetProgressRange(0, static_cast<int>(env_.tree.Count()));
    report.SetProgressStep(1);
    report.SetProgressPos(0);

    // Every page's tag is checked before the first page is written, so that a run that must
    // stop for a tag stops before it has changed anything.
    for (const SiteItem* item = env_.tree.Root(); item; item = SiteTree::NextInPreorder(item)) {
        if (!item->Node() || item->Node()->m_nType != NODE_PAGE) continue;
        // The first page whose label is not a file-name tag is logged, reported and ends the run.
        if (IsFileNameTag(item->Label())) continue;
        const std::string tag = GetTag(item);
        const std::string fileName = PageFileName(item);
        AppendLog("Generating... " + fileName);
        report.SetCurrentFile(fileName);
        env_.messages.Show(NotAFileNameMessage(fileName, tag), "CreatePage() ERROR",
                           MsgIcon::Exclamation);
        return Abort();
    }
    // Two pages that would share a file: the later one would overwrite the earlier.
    if (const std::vector<PageCollision> collisions = FindPageCollisions(env_.tree);
        !collisions.empty()) {
        // Every collision is logged, and all of them go into one message, one per line.
        std::string text;
        for (const PageCollision& collision : collisions) {
            const std::string line = PageCollisionMessage(collision, PageFileName(collision.first),
                                                          PageFileName(collision.second));
            AppendLog(line);
            text += text.empty() ? line : "\n" + line;
        }
        env_.messages.Show(text, "OnDogenerte() ERROR", MsgIcon::Exclamation);
        return Abort();
    }
    {
        // A dry run writes nothing; a real one finishes each page's file while the next page is
        // expanded.
        std::optional<PageWriter> writer;
        if (!dryRun_) writer.emplace(&HtmlPageBytes);
        writer_ = writer ? &*writer : nullptr;
        // Clears writer_ on every way out of this block, the early return included, so writer_
        // never points at a PageWriter that is gone.
        struct Forget {
            PageWriter*& writer;
            ~Forget() { writer = nullptr; }
        } forget{writer_};
        bool ok = true;
        // Pages are created in preorder; the first that fails stops the loop, and written pages
        // are taken only when every page succeeded.
        for (const SiteItem* item = env_.tree.Root(); ok && item;
             item = SiteTree::NextInPreorder(item)) {
            if (!item->Node() || item->Node()->m_nType != NODE_PAGE) continue;
            ok = CreatePage(item, writer ? &*writer : nullptr);
        }
        if (ok && writer) ok = TakeWrittenPages(*writer);
        if (!ok) return Abort();
    }

    report.SetCurrentFile("Copying image files...");
    // Body pictures go in before the fixed pictures, and AddToCopyList drops a path already
    // listed, so files are copied in the order of first mention.
    AddBodyPicturesToCopyList();
    for (const char* picture : kFixedPictures) AddToCopyList(picture);
    CopyImageFiles(env_.settings.m_strDestDir);
    FinishRun(GenerateResult::Done);
    return GenerateResult::Done;
}

GenerateResult PageGenerator::Abort() {
    env_.messages.Show("OnDogenerte(): Fatal error. Processing aborted.", {}, MsgIcon::Exclamation);
    FinishRun(GenerateResult::Aborted);
    return GenerateResult::Aborted;
}

// The log is shown before it is cleared; stats_ is left as it stands, so the run's counts stay
// readable after it ends.
void PageGenerator::FinishRun(GenerateResult result) {
    GenerateReporter& report = env_.reporter;
    report.ShowLog(log_);
    report.SetCurrentFile(result == GenerateResult::Done ? "Done..." : "Processing aborted...");
    env_.messages.Beep();
    report.SetProgressPos(0);
    report.SetCurrentTag("");
    log_.clear();
    copyList_.clear();
    copySet_.clear();
    notesBodyPictures_ = false;
    bodyPictures_.clear();
    bodyPictureSet_.clear();
    texts_.clear();
    templates_.clear();
    gifSizes_.clear();
    refusedNames_.clear();
}

void PageGenerator::ShowExpansionMessage(const std::string& text, std::string_view caption) {
    // During expansion writer_'s Drain() decides first whether the message is shown; in a dry run
    // writer_ is null and every message is shown.
    if (writer_ && writer_->Drain()) return;
    env_.messages.Show(text, caption, MsgIcon::Exclamation);
}

void PageGenerator::ReportRefusedName(const SiteItem* item, std::string_view path,
                                      const char* what) {
    const ResourceNameFault fault = FindResourceNameFault(path);
    // Only a path with a fault is reported, and each path once per run, since refusedNames_ is
    // cleared only by BeginRun and FinishRun.
    if (fault == ResourceNameFault::None || !refusedNames_.emplace(path).second) return;
    ShowExpansionMessage(TagPath(item) + ": the " + what + " " +
                             RefusedResourceNameText(path, fault) +
                             ". Only files of the resource folder are read.",
                         "CreateNode() ERROR");
}

void PageGenerator::AddToCopyList(std::string_view path) {
    // copySet_ rejects duplicates, while copyList_ keeps the order of first addition, which is the
    // order CopyImageFiles copies in.
    if (copySet_.find(path) != copySet_.end()) return;
    copySet_.emplace(path);
    copyList_.emplace_back(path);
}

void PageGenerator::NoteBodyPictures(std::string_view text) {
    // Only bare picture names become resource paths, and a path seen before is dropped, so
    // "logo.gif" named on three pages is noted once as "images\logo.gif".
    ForEachPictureName(text, [this](std::string_view src) {
        std::optional<std::string> path = ResourcePictureOf(src);
        if (!path || bodyPictureSet_.find(*path) != bodyPictureSet_.end()) return;
        bodyPictureSet_.emplace(*path);
        bodyPictures_.push_back(std::move(*path));
    });
}

void PageGenerator::AddBodyPicturesToCopyList() {
    for (const std::string& path : bodyPictures_) {
        // A noted picture that FindForRead can't find, or that is not a regular file, is left off
        // the list without a log line; the error_code keeps a failing check from throwing.
        const std::optional<std::filesystem::path> found = env_.files.FindForRead(path);
        std::error_code ec;
        if (found && std::filesystem::is_regular_file(*found, ec)) AddToCopyList(path);
    }
}

std::string PageGenerator::CopyListText() const {
    std::string text;
    // "a.gif" and "images\b.png" give "[a.gif][images\b.png]"; an empty list gives an empty
    // string.
    for (const std::string& path : copyList_) text += "[" + path + "]";
    return text;
}

std::string PageGenerator::StripPath(std::string_view path) const {
    std::string name(AfterLastSeparator(path));
    address_.Spell(name);
    return name;
}

std::string PageGenerator::StripMapTarget(std::string_view target) const {
    // A map target is a page or an address, never a copied file: only a backslash cuts it.
    const std::size_t cut = target.rfind('\\');
    std::string name(cut == std::string_view::npos ? target : target.substr(cut + 1));
    address_.Spell(name);
    return name;
}

void PageGenerator::CopyImageFiles(std::string_view destDir) {
    // Without a destination nothing is copied and no file is counted.
    if (destDir.empty()) {
        AppendLog("No destination directory given: image files not copied.");
        return;
    }
    // One 64 KiB buffer serves every file.
    std::vector<char> buffer(1 << 16);
    for (const std::string& source : copyList_) {
        if (source.empty()) continue;
        std::string name(AfterLastSeparator(source));
        address_.Spell(name);
        // The log names the whole target lowercased, as the original did; the file goes into the
        // directory the pages went to, looked up as written.
        std::string target = std::string(destDir) + "\\" + name;
        const std::string hostTarget = target;
        address_.Spell(target);

        // A directory is never opened; a source that can't be opened is logged but not counted in
        // picturesFailed.
        const std::optional<std::filesystem::path> from = env_.files.FindForRead(source);
        std::error_code ec;
        FilePtr in(from && !std::filesystem::is_directory(*from, ec) ? os::OpenStream(*from, "rb")
                                                                     : nullptr,
                   &std::fclose);
        if (!in) {
            AppendLog("Unable to open " + source + " for read.");
            continue;
        }
        // The length limit is checked on the spelled target, the form the log shows.
        if (target.size() > kMaxCopyPath) {
            AppendLog("Unable to open " + target + " for write: the path is longer than " +
                      std::to_string(kMaxCopyPath) + " characters.");
            ++stats_.picturesFailed;
            continue;
        }
        const std::optional<std::filesystem::path> to = env_.files.MapForWrite(hostTarget);
        // A target that holds the source's bytes already is left as it is.
        const bool exists = to && std::filesystem::exists(*to, ec);
        if (to && exists && SameFileContents(*from, *to)) {
            env_.reporter.SetCurrentTag(source);
            AppendLog("Copying file " + source + " to " + target);
            Count(target, FileChange::Unchanged, true);
            continue;
        }
        // A dry run counts what a copy would do, New or Changed by whether the target exists, and
        // writes nothing.
        if (dryRun_) {
            env_.reporter.SetCurrentTag(source);
            AppendLog("Copying file " + source + " to " + target);
            Count(target, exists ? FileChange::Changed : FileChange::New, true);
            continue;
        }
        // Errors from the removal go to ec and are not checked here.
        if (to) std::filesystem::remove(*to, ec);
        FilePtr out(to ? os::CreateCopyStream(*to, in.get()) : nullptr, &std::fclose);
        if (!out) {
            AppendLog("Unable to open " + target + " for write.");
            ++stats_.picturesFailed;
            continue;
        }
        env_.reporter.SetCurrentTag(source);
        AppendLog("Copying file " + source + " to " + target);
        bool ok = true;
        // Reads until fread returns 0, at end of file or on a read error; a short fwrite ends the
        // copy as a failure.
        for (;;) {
            const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
            if (got == 0) break;
            if (std::fwrite(buffer.data(), 1, got, out.get()) != got) {
                ok = false;
                break;
            }
        }
        // ferror tells a read error apart from end of file.
        ok = !std::ferror(in.get()) && ok;
        // release() hands the stream to fclose so that its result, which can report a failed write
        // of buffered data, is checked, and the stream is not closed a second time.
        ok = std::fclose(out.release()) == 0 && ok;
        if (!ok) {
            // A partial copy is worse than none.
            std::filesystem::remove(*to, ec);
            AppendLog("Unable to copy " + source + " to " + target + ": read or write error.");
            ++stats_.picturesFailed;
        } else {
            Count(target, exists ? FileChange::Changed : FileChange::New, true);
        }
    }
}

}  // namespace folio
