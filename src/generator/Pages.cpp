// Page files, where each object stands among the pages, and the link lists of children and the
// home link list.
#include <algorithm>

#include "generator/Expansion.h"
#include "generator/PageWriter.h"
#include "platform/CodePage.h"
#include "platform/Host.h"

namespace folio {

std::string NotAFileNameMessage(std::string_view fileName, std::string_view tag) {
    std::string shown;
    for (const char c : tag) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            shown.append("\\x").append(1, kHex[u >> 4]).append(1, kHex[u & 15]);
        } else {
            shown += c;
        }
    }
    return "Unable to open destination file " + std::string(fileName) + " (the tag \"" + shown +
           "\" is not a file name)";
}

std::string PagePathTooLongMessage(std::string_view fileName) {
    return "Destination path too long (" + std::to_string(fileName.size()) +
           " characters, at most " + std::to_string(kMaxPagePath) + "): " + std::string(fileName);
}

const SiteItem* PageGenerator::GetPageItem(const SiteItem* item) {
    while (item && !IsKind(item, NODE_PAGE)) item = item->Parent();
    return item;
}

int PageGenerator::GetLevel(const SiteItem* item) {
    int level = 0;
    for (const SiteItem* p = item ? item->Parent() : nullptr; p; p = p->Parent()) ++level;
    return level;
}

bool PageGenerator::HasSubPages(const SiteItem* item) {
    for (const SiteItem* c = item ? item->FirstChild() : nullptr; c; c = c->Next()) {
        if (IsKind(c, NODE_PAGE)) return true;
    }
    return false;
}

const PageGenerator::Placement& PageGenerator::Place(const SiteItem* item) const {
    // A template asks about the object it expands again and again.
    if (item == lastPlaced_) return *lastPlacement_;
    lastPlaced_ = item;
    if (const auto it = placements_.find(item); it != placements_.end()) {
        lastPlacement_ = &it->second;
        return it->second;
    }
    // Up to the first object placed already (or the top), then down again placing each.
    std::vector<const SiteItem*> path;
    const SiteItem* up = item;
    for (; up && !placements_.count(up); up = up->Parent()) path.push_back(up);
    Placement above = up ? placements_.at(up) : Placement{-1, nullptr};
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        above = {above.level + 1, IsKind(*it, NODE_PAGE) ? *it : above.page};
        placements_.emplace(*it, above);
    }
    lastPlacement_ = &placements_.at(item);
    return *lastPlacement_;
}

const SiteItem* PageGenerator::PageOf(const SiteItem* item) const {
    if (!item) return nullptr;
    // Most objects are pages or sit right on one; only deeper ones need the table.
    if (IsKind(item, NODE_PAGE)) return item;
    if (item->Parent() && IsKind(item->Parent(), NODE_PAGE)) return item->Parent();
    return Place(item).page;
}

int PageGenerator::LevelOf(const SiteItem* item) const { return item ? Place(item).level : 0; }

bool PageGenerator::LevelAtLeast(const SiteItem* item, long long level) const {
    if (level <= 0) return true;
    if (!item) return false;
    static constexpr long long kShortWalk = 16;
    if (level > kShortWalk) return LevelOf(item) >= level;
    long long up = 0;
    for (const SiteItem* p = item->Parent(); p && up < level; p = p->Parent()) ++up;
    return up >= level;
}

std::string PageGenerator::GetTarget(const SiteItem* item) const {
    std::string target;
    AppendTarget(target, item);
    return target;
}

void PageGenerator::AppendTarget(std::string& out, const SiteItem* item) const {
    address_.AppendAddress(out, PageOf(item), item);
}

std::string PageGenerator::PageFileName(const SiteItem* item) const {
    return address_.PathIn(env_.settings.m_strDestDir, item);
}

bool PageGenerator::CreatePage(const SiteItem* item) { return CreatePage(item, nullptr); }

bool PageGenerator::PageFailed(const std::string& text) {
    ++stats_.pagesFailed;
    env_.messages.Show(text, "CreatePage() ERROR", MsgIcon::Exclamation);
    return false;
}

bool PageGenerator::TakeWrittenPages(PageWriter& writer) {
    for (PageWriter::Outcome& done : writer.Finish()) {
        PendingPage page = std::move(pendingPages_.front());
        pendingPages_.pop_front();
        if (done.dropped) continue;
        if (!done.opened) {
            // As when the page could not be opened before it was expanded: the run stops at
            // its "Generating..." line.
            log_.resize(page.logBefore);
            pendingPages_.clear();
            return PageFailed("Unable to open destination file " + page.fileName);
        }
        if (done.outcome == WriteOutcome::Failed) {
            // The pages after it were expanded, but a run stops at the page that failed.
            log_.resize(page.logAfter);
            pendingPages_.clear();
        }
        if (!PageFinished(std::move(page.fileName), done.outcome, done.error)) return false;
    }
    return true;
}

bool PageGenerator::PageFinished(std::string fileName, WriteOutcome outcome,
                                 const std::string& error) {
    switch (outcome) {
        case WriteOutcome::Created:
            Count(std::move(fileName), FileChange::New, false);
            return true;
        case WriteOutcome::Replaced:
            Count(std::move(fileName), FileChange::Changed, false);
            return true;
        case WriteOutcome::Unchanged:
            Count(std::move(fileName), FileChange::Unchanged, false);
            return true;
        case WriteOutcome::Failed:
            break;
    }
    return PageFailed("Unable to write destination file " + error);
}

bool PageGenerator::CreatePage(const SiteItem* item, PageWriter* writer) {
    // A page handed over before that failed stops the run before this one begins.
    if (writer && writer->Failed()) return TakeWrittenPages(*writer);
    const std::string fileName = PageFileName(item);
    AppendLog("Generating... " + fileName);
    env_.reporter.SetCurrentFile(fileName);

    auto fail = [&](const std::string& text) {
        // A page before this one that failed comes first.
        if (writer && !TakeWrittenPages(*writer)) return false;
        return PageFailed(text);
    };
    if (env_.settings.m_strDestDir.empty()) {
        return fail("No destination directory given: unable to open destination file " + fileName);
    }
    if (fileName.size() > kMaxPagePath) return fail(PagePathTooLongMessage(fileName));
    const std::string tag = GetTag(item);
    if (!IsFileNameTag(tag)) return fail(NotAFileNameMessage(fileName, tag));

    std::string error;
    const std::optional<std::filesystem::path> host = MapPageForWrite(fileName);
    if (dryRun_) {
        const std::string bytes = PageBytes(item);
        const FileComparison now = host ? CompareFileWith(*host, bytes) : FileComparison::Missing;
        Count(fileName,
              now == FileComparison::Missing ? FileChange::New
              : now == FileComparison::Same  ? FileChange::Unchanged
                                             : FileChange::Changed,
              false);
        return true;
    }
    if (!host) return fail("Unable to open destination file " + fileName);
    const std::string hostText = os::TextOfName(*host);
    const bool inPageFolder = destHost_ && hostText.size() > destHost_->size() &&
                              hostText.starts_with(*destHost_) &&
                              hostText.find('/', destHost_->size()) == std::string_view::npos;
    auto hints = [&] {
        ChangedFileWriter::Hints known;
        if (inPageFolder) {
            AwaitListing();
            known.exists = destNames_.count(hostText.substr(destHost_->size())) != 0;
            known.folderWritable = destWritable_;
            destWritable_ = true;
        }
        return known;
    };
    if (writer) {
        // The file is made on the writer's thread once the page is expanded; should that fail,
        // the run is cut back to this page's first line, as if it had failed here. The page
        // folder is checked with the first page made there, and the run stops if it fails.
        const std::size_t logBefore = log_.size();
        // The page's text becomes its bytes (CR LF, entities) on the thread that makes it.
        std::unique_ptr<CMacroTable> table = CreateNode(item);
        std::string text = std::move(table->m_strOutput);
        Recycle(std::move(table));
        pendingPages_.push_back({fileName, logBefore, log_.size()});
        writer->Submit({*host, hints(), std::move(text)});
        return true;
    }
    ChangedFileWriter file;
    const bool folderWritable = destWritable_;
    if (!file.Open(*host, error, hints())) {
        destWritable_ = folderWritable;
        return fail("Unable to open destination file " + fileName);
    }
    const WriteOutcome outcome = file.Finish(PageBytes(item), error);
    return PageFinished(fileName, outcome, error);
}

void PageGenerator::AwaitListing() {
    if (listing_.valid()) listing_.get();
}

std::string PageGenerator::PageBytes(const SiteItem* item) {
    std::unique_ptr<CMacroTable> table = CreateNode(item);
    std::string bytes = HtmlPageBytes(table->m_strOutput);
    Recycle(std::move(table));
    return bytes;
}

void PageGenerator::Count(std::string path, FileChange change, bool picture) {
    const bool same = change == FileChange::Unchanged;
    (picture ? (same ? stats_.picturesUnchanged : stats_.picturesCopied)
             : (same ? stats_.pagesUnchanged : stats_.pagesWritten))++;
    if (dryRun_ || listFiles_) stats_.files.push_back({std::move(path), change, picture});
}

std::optional<std::filesystem::path> PageGenerator::MapPageForWrite(std::string_view fileName) {
    // Every page of a run goes to the same directory: look it up once.
    const std::size_t cut = fileName.find_last_of("\\/");
    const std::string_view dirPart =
        cut == std::string_view::npos ? std::string_view() : fileName.substr(0, cut + 1);
    const std::string_view name = fileName.substr(dirPart.size());
    if (destHost_ && !name.empty() && dirPart == destKey_) {
        std::string path = *destHost_;
        path.append(name);
        return os::PathFromText(path);
    }
    std::optional<std::filesystem::path> host = env_.files.MapForWrite(fileName);
    if (host && !name.empty()) {
        // Once a run: the temporaries a killed run left in the page folder go.
        // Listing a large folder takes a while: it is done beside the expansion of the first
        // page, and awaited where a page's hints need it.
        if (!dryRun_) {
            AwaitListing();
            listing_ = std::async(std::launch::async, [this, folder = host->parent_path()] {
                RemoveStaleTemporariesIn(folder, &destNames_);
            });
        }
        destKey_.assign(dirPart);
        // The host directory as text, ready for a name: what operator/ would put between them.
        destHost_ = os::TextOfName(host->parent_path());
        if (!destHost_->empty() && destHost_->back() != '/') *destHost_ += '/';
    }
    return host;
}

void PageGenerator::ExpandLinks(Expansion& x) {
    x.style = 0;
    std::string& links = x.table.m_strExpand[MACRO_LINKS];
    std::string& body = x.table.m_strExpand[MACRO_LINKBODY];
    links.clear();
    body.clear();
    const SiteItem* item = x.item;
    const bool subPages = HasSubPages(item);
    const bool isRoot = item == env_.tree.Root();
    std::string target;
    std::string title;
    for (const SiteItem* child = item->FirstChild(); child; child = child->Next()) {
        const bool isPage = IsKind(child, NODE_PAGE);
        if (!subPages || isPage || isRoot) {
            target.clear();
            AppendTarget(target, child);
            title.clear();
            AppendConverted(title, TitleOf(child), IsKind(child, NODE_LINK), false);
            if (!subPages || isPage) {
                const bool bracket = PageOf(child) != item;
                links += x.table.m_strExpand[MACRO_BULLET];
                links.append("  <A HREF=\"").append(target).append("\"> ");
                if (bracket) links += '[';
                links += title;
                if (bracket) links += ']';
                links += "</A>\n";
            }
            if (isRoot) {
                homeLinks_.append("<A HREF=\"").append(target).append("\"> [");
                homeLinks_.append(title).append("]</A>\n");
            }
        }
        if (isPage) continue;
        if (x.depth >= kMaxNesting) {
            AppendLog("Objects nested too deeply (more than " + std::to_string(kMaxNesting) +
                      " levels below their page): " + GetTag(child) + " not rendered");
            continue;
        }
        std::unique_ptr<CMacroTable> rendered = CreateNode(child, x.depth + 1);
        body += rendered->m_strOutput;
        Recycle(std::move(rendered));
    }
}

}  // namespace folio
