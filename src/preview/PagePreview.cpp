#include "preview/PagePreview.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <system_error>
#include <utility>

#include "platform/CodePage.h"

namespace folio {

namespace fs = std::filesystem;

namespace {

// Keeps the messages of a run as notes: a preview never shows a message box.
class NoteSink final : public MessageSink {
  public:
    explicit NoteSink(std::vector<std::string>& notes) : notes_(notes) {}
    MsgAnswer Show(std::string_view text, std::string_view caption, MsgIcon,
                   MsgButtons buttons) override {
        notes_.push_back(caption.empty() ? std::string(text)
                                         : std::string(caption) + ": " + std::string(text));
        // As an unattended run answers: the first button of the set.
        switch (buttons) {
            case MsgButtons::Ok:
            case MsgButtons::OkCancel:
                return MsgAnswer::Ok;
            case MsgButtons::YesNo:
            case MsgButtons::YesNoCancel:
                return MsgAnswer::Yes;
            case MsgButtons::RetryCancel:
                return MsgAnswer::Retry;
        }
        return MsgAnswer::Ok;
    }

  private:
    std::vector<std::string>& notes_;
};

class LogKeeper final : public GenerateReporter {
  public:
    void ShowLog(std::string_view log) override { log_ = log; }
    std::string log_;
};

// The log lines worth showing: what went wrong or was left out, not the run's progress.
void AddLogNotes(std::string_view log, std::vector<std::string>& notes) {
    static constexpr std::array<std::string_view, 3> kRoutine = {
        "Generating... ", "Parsing template file: ", "Copying file "};
    while (!log.empty()) {
        const std::size_t end = log.find("\r\n");
        const std::string_view line = log.substr(0, end);
        log = end == std::string_view::npos ? std::string_view() : log.substr(end + 2);
        bool routine = line.empty();
        for (const std::string_view prefix : kRoutine)
            routine = routine || line.starts_with(prefix);
        if (!routine) notes.emplace_back(line);
    }
}

// A draft as the texts a run reads in place of its object's stored ones.
class DraftOverlay {
  public:
    explicit DraftOverlay(const PreviewDraft* draft) {
        if (!draft || !draft->item || !draft->item->Node()) return;
        laid_ = {{{draft->item, NodeField::Title, draft->title},
                  {draft->item, NodeField::Text, draft->text}}};
        count_ = laid_.size();
    }
    std::span<const TextOverlay> Texts() const { return {laid_.data(), count_}; }

  private:
    std::array<TextOverlay, 2> laid_{};
    std::size_t count_ = 0;
};

bool IsPage(const SiteItem* item) {
    return item && item->Node() && item->Node()->m_nType == NODE_PAGE;
}

// The bytes of the titles and texts that make `page`: its objects down to the next pages, and
// the titles of those, which its links show; the draft's for the draft's object.
std::size_t PageTextBytes(const SiteItem* page, const PreviewDraft* draft) {
    std::size_t bytes = 0;
    for (const SiteItem* x = page; x;) {
        const bool onPage = x == page || !IsPage(x);
        if (draft && draft->item == x) {
            bytes += draft->title.size() + draft->leftOut + (onPage ? draft->text.size() : 0);
        } else if (const CNode* node = x->Node()) {
            bytes += node->m_strName.size() + (onPage ? node->m_strText.size() : 0);
        }
        if (onPage && x->FirstChild()) {
            x = x->FirstChild();
            continue;
        }
        while (x != page && !x->Next()) x = x->Parent();
        x = x == page ? nullptr : x->Next();
    }
    return bytes;
}

std::string TooLargeNote(const std::string& what, std::size_t bytes) {
    const auto megabytes = [](std::size_t n) {
        const std::size_t tenths = (n * 10 + (std::size_t{1} << 19)) >> 20;
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
    };
    return what + " is too large to preview (" + megabytes(bytes) +
           "; the preview shows pages of up to " + megabytes(kMaxPreviewPage) +
           "). \"Open in Browser\" shows it.";
}

// Why a page is refused before it is made: the titles and texts it is made of, or those of the
// home page that a render makes first, are too large already.
std::optional<std::string> TooLargeToMake(const SiteItem* root, const SiteItem* page,
                                          const PreviewDraft* draft, const PageAddress& address) {
    if (const std::size_t bytes = PageTextBytes(page, draft); bytes > kMaxPreviewPage) {
        return TooLargeNote("The page " + address.FileName(page), bytes);
    }
    if (IsPage(root) && root != page) {
        if (const std::size_t bytes = PageTextBytes(root, draft); bytes > kMaxPreviewPage) {
            return TooLargeNote(
                "The home page " + address.FileName(root) + ", made first for its links,", bytes);
        }
    }
    return std::nullopt;
}

}  // namespace

PagePreview RenderPreview(const PreviewSite& site, const SiteItem* current,
                          const PreviewDraft* draft) {
    PagePreview out;
    const SiteItem* page = PageGenerator::GetPageItem(current);
    if (!page) return out;
    const DraftOverlay overlay(draft);
    NoteSink sink(out.notes);
    GenerateReporter quiet;
    // Image maps are numbered from one in every preview; the program's count stays as it is.
    GeneratorProgram program;
    PageGenerator gen({site.tree, site.properties, site.settings, site.files, quiet, sink, program,
                       overlay.Texts()});
    gen.BeginRun();
    out.page = page;
    out.fileName = gen.Address().FileName(page);
    if (current != page) out.anchor = gen.GetTag(current);
    const std::string tag = gen.GetTag(page);
    if (!IsFileNameTag(tag)) {
        out.notes.push_back(NotAFileNameMessage(gen.PageFileName(page), tag));
    }
    if (std::optional<std::string> note =
            TooLargeToMake(site.tree.Root(), page, draft, gen.Address())) {
        out.notes.push_back(std::move(*note));
        return out;
    }
    // A run writes the home page first, and its link list is what every later page's
    // HOMELINKS shows.
    const SiteItem* root = site.tree.Root();
    if (IsPage(root) && root != page) gen.CreateNode(root);
    const std::size_t logFrom = gen.Log().size();
    out.html = gen.PageBytes(page);
    AddLogNotes(std::string_view(gen.Log()).substr(logFrom), out.notes);
    if (out.html.size() > kMaxPreviewPage) {
        out.notes.push_back(TooLargeNote("The page " + out.fileName, out.html.size()));
        out.html.clear();
        return out;
    }

    auto addPicture = [&](const std::string& entry) {
        if (std::optional<fs::path> found = site.files.FindForRead(entry)) {
            // As in a run's copying, a later picture of the same name takes the place.
            out.pictures[gen.StripPath(entry)] = std::move(*found);
        }
    };
    for (const std::string& entry : gen.CopyEntries()) addPicture(entry);
    for (const char* entry : kFixedPictures) addPicture(entry);
    return out;
}

const SiteItem* FindLinkTarget(const PreviewSite& site, std::string_view fileName,
                               std::string_view anchor) {
    std::vector<std::string> ignored;
    NoteSink quietSink(ignored);
    GenerateReporter quiet;
    GeneratorProgram program;
    PageGenerator gen(
        {site.tree, site.properties, site.settings, site.files, quiet, quietSink, program});
    gen.BeginRun();
    const SiteItem* root = site.tree.Root();
    for (const SiteItem* item = root; item; item = SiteTree::NextInPreorder(item)) {
        if (!IsPage(item) || gen.Address().FileName(item) != fileName) continue;
        if (anchor.empty() || anchor == "main" || gen.GetTag(item) == anchor) return item;
        // The objects of the page: below it, down to the next pages.
        const SiteItem* end = item;
        while (end && !end->Next()) end = end->Parent();
        if (end) end = end->Next();
        for (const SiteItem* x = SiteTree::NextInPreorder(item); x && x != end;
             x = SiteTree::NextInPreorder(x)) {
            if (gen.GetTag(x) == anchor && gen.PageOf(x) == item) return x;
        }
        return item;
    }
    return nullptr;
}

fs::path BrowserCopyFolder(const fs::path& cacheRoot, const fs::path& sitePath,
                           std::string_view unsavedId) {
    const fs::path base = cacheRoot / "folio32" / "preview";
    if (sitePath.empty()) {
        return base /
               (unsavedId.empty() ? std::string("untitled") : "untitled-" + std::string(unsavedId));
    }
    std::error_code ec;
    fs::path full = fs::absolute(sitePath, ec);
    if (ec) full = sitePath;
    // A hash of the full path: two sites of one name in different folders stay apart.
    const std::uint64_t hash = HashText(full.lexically_normal().string());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = sitePath.stem().string() + "-";
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 15];
    return base / name;
}

BrowserCopy RefreshBrowserCopy(const PreviewSite& site, const fs::path& folder,
                               const SiteItem* current, GeneratorProgram& program) {
    BrowserCopy out;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        out.notes.push_back("Unable to create the folder " + folder.string() + ": " + ec.message());
        return out;
    }
    CGenerateDlg settings = site.settings;
    settings.m_strDestDir = folder.string();
    NoteSink sink(out.notes);
    LogKeeper log;
    PageGenerator gen({site.tree, site.properties, settings, site.files, log, sink, program});
    out.done = gen.OnDogenerte() == GenerateResult::Done;
    AddLogNotes(log.log_, out.notes);
    out.stats = gen.Stats();
    if (const SiteItem* page = PageGenerator::GetPageItem(current)) {
        gen.BeginRun();
        if (current != page) out.anchor = gen.GetTag(current);
        if (std::optional<fs::path> host = site.files.MapForWrite(gen.PageFileName(page))) {
            out.page = std::move(*host);
        }
    }
    return out;
}

}  // namespace folio
