#include "check/SiteCheck.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "check/CheckHelpers.h"
#include "check/ExpansionCheck.h"
#include "generator/Generator.h"
#include "platform/CodePage.h"
#include "site/PageAddress.h"

namespace folio {

using check::Quoted;

namespace {

class NoMessages final : public MessageSink {
  public:
    MsgAnswer Show(std::string_view, std::string_view, MsgIcon, MsgButtons) override {
        return MsgAnswer::Ok;
    }
};

// An object's tag as generation writes it, among the tags of its page.
struct AnchorEntry {
    std::string tag;
    const SiteItem* item;
};

// The longest file name the file systems of today take (Linux's NAME_MAX; NTFS counts the
// same 255 in UTF-16, one for each Windows-1252 character). The generator leaves the limit to
// the system, whose open then fails.
constexpr std::size_t kMostFileNameBytes = 255;

std::string Date(std::int32_t seconds) {
    const std::chrono::year_month_day day(std::chrono::floor<std::chrono::days>(
        std::chrono::sys_seconds(std::chrono::seconds(seconds))));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

class SiteChecker {
  public:
    SiteChecker(const SiteTree& tree, const CDocProperties& properties, const GenFiles& files,
                const CheckOptions& options)
        : tree_(tree),
          properties_(properties),
          files_(files),
          options_(options),
          settings_(MakeSettings(options)),
          gen_({tree, properties, settings_, files, reporter_, messages_, program_}) {
        gen_.BeginRun();
    }

    std::vector<CheckFinding> Run() {
        for (const PageCollision& c : FindPageCollisions(tree_)) {
            Add(c.second, CheckKind::PageCollision,
                PageCollisionMessage(c, address_.FileName(c.first), address_.FileName(c.second)) +
                    " Generation refuses the run before it writes a page.");
        }
        Pages();
        Structure();
        Anchors();
        if (options_.external) External();
        for (const char* picture : kFixedPictures) expansion_.LookFor(picture, tree_.Root());
        return InTreeOrder();
    }

  private:
    static CGenerateDlg MakeSettings(const CheckOptions& options) {
        CGenerateDlg settings;
        settings.m_bLowercase = options.keepCase ? 0 : 1;
        settings.m_nFileType = options.html ? 1 : 0;
        settings.m_strDestDir = options.destination;
        return settings;
    }

    void Add(const SiteItem* item, CheckKind kind, std::string message) {
        findings_.push_back({item, {}, kind, std::move(message)});
    }

    // ---- What each object is on its own, and among the objects of its page -----------------

    // The pages, in tree order, by the file each is written to (the first page of a name).
    void Pages() {
        for (const SiteItem* x = tree_.Root(); x; x = SiteTree::NextInPreorder(x)) {
            if (!IsKind(x, NODE_PAGE)) continue;
            std::string tag = gen_.GetTag(x);
            if (!tag.empty()) pageFiles_.emplace(address_.FileName(x), pages_.size());
            pages_.push_back({x, std::move(tag), 0, 0});
        }
    }

    // The objects in tree order, each with the page it is shown on, and the expansion of each
    // page. The tags of a page's objects
    // are gathered while the page is open (its subtree is being walked) and sorted when it
    // closes, which finds the duplicates and leaves a block to look anchors up in.
    void Structure() {
        struct Open {
            std::size_t page;  // index in pages_
            std::size_t level;
        };
        std::vector<Open> open;
        std::size_t nextPage = 0;
        const SiteItem* x = tree_.Root();
        std::size_t level = 0;
        while (x) {
            while (!open.empty() && open.back().level >= level) {
                ClosePage(open.back().page, open.size() - 1);
                open.pop_back();
            }
            if (IsKind(x, NODE_PAGE)) {
                open.push_back({nextPage++, level});
                if (gathering_.size() < open.size()) gathering_.resize(open.size());
                gathering_[open.size() - 1].clear();
            }
            Object(x, open.empty() ? kNoPage : open.back().page,
                   open.empty() ? nullptr : &gathering_[open.size() - 1]);
            // Pages are expanded in the order generation writes them.
            if (IsKind(x, NODE_PAGE)) expansion_.Expand(x, static_cast<int>(level), 0);
            if (x->FirstChild()) {
                x = x->FirstChild();
                ++level;
                continue;
            }
            while (x && !x->Next()) {
                x = x->Parent();
                --level;
            }
            if (x) x = x->Next();
        }
        while (!open.empty()) {
            ClosePage(open.back().page, open.size() - 1);
            open.pop_back();
        }
    }

    void ClosePage(std::size_t page, std::size_t depth) {
        std::vector<AnchorEntry>& tags = gathering_[depth];
        std::stable_sort(tags.begin(), tags.end(),
                         [](const AnchorEntry& a, const AnchorEntry& b) { return a.tag < b.tag; });
        for (std::size_t i = 1; i < tags.size(); ++i) {
            std::size_t first = i - 1;
            while (first > 0 && tags[first - 1].tag == tags[i].tag) --first;
            if (tags[first].tag != tags[i].tag) continue;
            Add(tags[i].item, CheckKind::DuplicateAnchor,
                "the tag " + Quoted(tags[i].tag) + " is also the tag of " +
                    TagPath(tags[first].item) + " on the same page; links to #" + tags[i].tag +
                    " reach that one");
        }
        pages_[page].begin = anchors_.size();
        std::move(tags.begin(), tags.end(), std::back_inserter(anchors_));
        pages_[page].end = anchors_.size();
        tags.clear();
    }

    void Object(const SiteItem* x, std::size_t page, std::vector<AnchorEntry>* tags) {
        const CNode* node = x->Node();
        if (!node) return;
        std::string tag = gen_.GetTag(x);
        const bool isPage = node->m_nType == NODE_PAGE;
        if (tag.empty()) {
            Add(x, CheckKind::BadTag,
                isPage ? "the tag is empty; generation writes the page as " +
                             Quoted(address_.FileName(x)) + " and no link can name it"
                       : std::string("the tag is empty; generation writes an anchor without a "
                                     "name, and no link can reach the object"));
        } else if (isPage && !IsFileNameTag(tag)) {
            Add(x, CheckKind::BadTag,
                "the tag " + Quoted(x->Label()) +
                    " is no file name; generation refuses the run before it writes a page");
        } else if (isPage) {
            PageFileLength(x);
        }
        if (!tag.empty() && tags) tags->push_back({AnchorName(std::move(tag)), x});
        Banners(x, *node);
        if (node->m_nType == NODE_LINK) LinkAddress(x, page, *node);
        hrefs_.clear();
        AppendHrefValues(node->m_strName, hrefs_);
        AppendHrefValues(node->m_strText, hrefs_);
        for (const std::string_view href : hrefs_) Link({x, page, href, true});
    }

    // A page file that generation cannot make for the length of its tag: the run stops there.
    void PageFileLength(const SiteItem* page) {
        const std::string path = gen_.PageFileName(page);
        if (path.size() > kMaxPagePath) {
            Add(page, CheckKind::BadTag,
                "the tag is too long for the destination; generation stops the run at this "
                "page: " +
                    PagePathTooLongMessage(path));
            return;
        }
        const std::string name = address_.FileName(page);
        if (name.size() > kMostFileNameBytes) {
            const std::string length = std::to_string(name.size());
            const std::string most = std::to_string(kMostFileNameBytes);
            Add(page, CheckKind::BadTag,
                "the page's file name is " + length + " characters, more than the " + most +
                    " a file system takes; generation stops the run at this page: Unable to "
                    "open destination file " +
                    path);
        }
    }

    void Banners(const SiteItem* x, const CNode& node) {
        const CDocInfo& info = node.m_Info;
        // Only a banner that has a picture shows at all.
        std::vector<const char*> set;
        if (info.m_bNew && !properties_.m_strNewImage.empty()) set.push_back("New");
        if (info.m_bConstruction && !properties_.m_strConstructionImage.empty()) {
            set.push_back("Construction");
        }
        if (info.m_bUpdated && !properties_.m_strUpdatedImage.empty()) set.push_back("Updated");
        const std::optional<std::int32_t> deadline = node.BannerDeadline();
        if (set.empty() || !deadline) return;
        std::string names;
        for (std::size_t i = 0; i < set.size(); ++i) {
            if (i > 0) names += i + 1 == set.size() ? " and " : ", ";
            names += set[i];
        }
        const bool one = set.size() == 1;
        const std::string what = "the " + names + (one ? " banner" : " banners");
        const long long left = static_cast<long long>(*deadline) - options_.now;
        if (left < 0) {
            Add(x, CheckKind::BannerExpired,
                what + " expired on " + Date(*deadline) + (one ? " and is" : " and are") +
                    " still set; generation leaves " + (one ? "it" : "them") + " out");
        } else if (left <= static_cast<long long>(options_.expiringDays) * kSecondsPerDay) {
            const long long days = left / kSecondsPerDay;
            Add(x, CheckKind::BannerExpiring,
                what + (one ? " expires on " : " expire on ") + Date(*deadline) + ", in " +
                    std::to_string(days) + (days == 1 ? " day" : " days") +
                    "; from then on generation leaves " + (one ? "it" : "them") + " out");
        }
    }

    // The address a link's LINK macro takes: after the last space or line break of its name,
    // the first character not counting as one.
    void LinkAddress(const SiteItem* x, std::size_t page, const CNode& node) {
        const std::string whole = gen_.ConvertText(node.m_strName, false, false);
        std::size_t k = whole.size();
        while (k > 1 && whole[k - 1] != ' ' && whole[k - 1] != '\n' && whole[k - 1] != '\r') --k;
        if (k <= 1) {
            Add(x, CheckKind::LinkWithoutAddress,
                "the link has no address after its title; generation writes it with an "
                "empty HREF");
            return;
        }
        const std::string address = whole.substr(k);
        if (address.empty() || address == "http://" || address == "https://") {
            Add(x, CheckKind::LinkWithoutAddress,
                "the link's address is " + Quoted(address) +
                    "; generation writes it as it stands and the link leads nowhere");
            return;
        }
        Link({x, page, address, false});
    }

    // ---- References to pages and anchors of this site ----------------------------------------

    struct Reference {
        const SiteItem* item;
        std::size_t page;  // where the text is shown
        std::string_view value;
        bool inText;  // an HREF of a title or body text (else a link's address)
    };

    // A reference to an anchor other than its page's own tag, looked up once every page's
    // objects are known.
    struct AnchorReference {
        const SiteItem* item;
        std::size_t page;
        std::string shown;
        std::string anchor;
    };

    void External() {
        const std::vector<AddressAnswer> answers =
            AskAddresses(addresses_, options_.externalOptions);
        for (std::size_t i = 0; i < answers.size(); ++i) {
            const AddressAnswer& a = answers[i];
            if (a.Ok()) continue;
            if (a.notChecked) {
                Add(addressItems_[i], CheckKind::ExternalNotChecked,
                    addresses_[i] +
                        " was not checked: the external check's deadline passed before it "
                        "answered; generation writes the link as it stands");
                continue;
            }
            Add(addressItems_[i], CheckKind::ExternalLink,
                addresses_[i] +
                    (a.status != 0 ? " answers with status " + std::to_string(a.status)
                                   : " does not answer (" + a.error + ")") +
                    (a.cached ? " (asked within the last day)" : "") +
                    "; generation writes the link as it stands");
        }
    }

    static std::string Shown(const Reference& r) {
        return r.inText ? "HREF=" + Quoted(r.value) : Quoted(r.value);
    }

    // The name a browser gives the anchor that generation writes for a tag.
    static std::string AnchorName(std::string tag) {
        if (tag.find('&') == std::string::npos) return tag;
        return DecodeCharacterReferences(tag);
    }

    void Link(const Reference& r) {
        // What the browser follows: the value once its character references are read.
        std::string_view value = r.value;
        if (value.find('&') != std::string_view::npos) {
            decoded_ = DecodeCharacterReferences(value);
            value = decoded_;
        }
        if (IsWebAddress(value)) {
            if (options_.external && addressIndex_.emplace(value, addresses_.size()).second) {
                addresses_.emplace_back(value);
                addressItems_.push_back(r.item);
            }
            return;
        }
        SiteReference ref;
        if (!ParseSiteReference(value, ref)) return;
        std::size_t target = r.page;
        if (!ref.file.empty()) {
            // The extension macro is expanded as the text's own ConvertText expands it.
            file_.assign(ref.file);
            if (file_.find("[$") != std::string::npos) {
                // Not expanded: each contents macro would cost a copy of the whole contents.
                if (HoldsContentsMacro(ref.file)) {
                    Add(r.item, CheckKind::BrokenLink,
                        Shown(r) +
                            " holds the table of contents macro [$i]; generation writes the "
                            "whole table of contents into the address and the link leads "
                            "nowhere");
                    return;
                }
                file_ = gen_.ConvertText(ref.file, false, true);
            }
            // Objects side by side tend to name the same page.
            if (file_ != lastFile_) {
                const auto it = pageFiles_.find(file_);
                lastFile_ = file_;
                lastTarget_ = it == pageFiles_.end() ? kNoPage : it->second;
            }
            if (lastTarget_ == kNoPage) {
                Add(r.item, CheckKind::BrokenLink, Shown(r) + NoSuchPage(file_));
                return;
            }
            target = lastTarget_;
        }
        // "#" alone, or a page with "#" after it, leads to the top of the page.
        if (!ref.hasAnchor || ref.anchor.empty() || target == kNoPage) return;
        if (ref.anchor == pages_[target].tag) return;  // the page's own
        anchorReferences_.push_back({r.item, target, Shown(r), std::string(ref.anchor)});
    }

    void Anchors() {
        for (const AnchorReference& r : anchorReferences_) {
            const PageInfo& page = pages_[r.page];
            const auto begin = anchors_.begin() + static_cast<std::ptrdiff_t>(page.begin);
            const auto end = anchors_.begin() + static_cast<std::ptrdiff_t>(page.end);
            const auto it = std::lower_bound(
                begin, end, r.anchor,
                [](const AnchorEntry& e, const std::string& tag) { return e.tag < tag; });
            if (it != end && it->tag == r.anchor) continue;
            if (const CheckedTemplate* t =
                    expansion_.Template(TemplateFileName(*page.item->Node()));
                t && t->anchors.count(r.anchor) != 0) {
                continue;
            }
            Add(r.item, CheckKind::BrokenLink,
                r.shown + " names no object " + Quoted(r.anchor) + " on the page " +
                    address_.FileName(page.item) +
                    "; generation writes the link and it leads to the top of that page");
        }
    }

    // Why a page file name is not one that generation writes.
    std::string NoSuchPage(const std::string& file) {
        if (foldedPages_.empty()) {
            // In tree order, so that of two pages the first is named.
            for (const PageInfo& page : pages_) {
                if (!page.tag.empty()) foldedPages_.emplace(PageFileNameKey(page.tag), page.item);
            }
        }
        // Folded as two page names are compared, accented capitals too.
        const std::string_view stem = std::string_view(file).substr(0, file.rfind('.'));
        if (const auto it = foldedPages_.find(PageFileNameKey(stem)); it != foldedPages_.end()) {
            return " names no page file: generation writes the page " + TagPath(it->second) +
                   " as " + address_.FileName(it->second) +
                   ", and the link leads nowhere on a server that tells case apart";
        }
        return " names no page of this site; generation writes the link and it leads nowhere";
    }

    // ---- Order ------------------------------------------------------------------------------

    std::vector<CheckFinding> InTreeOrder() {
        std::vector<CheckFinding> out;
        out.reserve(findings_.size());
        if (findings_.empty()) return out;
        std::unordered_map<const SiteItem*, std::vector<std::size_t>> byItem;
        for (std::size_t i = 0; i < findings_.size(); ++i) byItem[findings_[i].item].push_back(i);
        auto take = [&](const SiteItem* item) {
            const auto it = byItem.find(item);
            if (it == byItem.end()) return;
            std::vector<std::size_t>& list = it->second;
            std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
                return findings_[a].kind < findings_[b].kind;
            });
            const std::string path = TagPath(item);
            for (const std::size_t i : list) {
                out.push_back(std::move(findings_[i]));
                out.back().path = path;
            }
            byItem.erase(it);
        };
        take(nullptr);
        for (const SiteItem* x = tree_.Root(); x && !byItem.empty();
             x = SiteTree::NextInPreorder(x)) {
            take(x);
        }
        return out;
    }

    const SiteTree& tree_;
    const CDocProperties& properties_;
    const GenFiles& files_;
    const CheckOptions& options_;
    CGenerateDlg settings_;
    GenerateReporter reporter_;
    NoMessages messages_;
    GeneratorProgram program_;
    PageGenerator gen_;
    const PageAddress& address_ = gen_.Address();

    static constexpr std::size_t kNoPage = static_cast<std::size_t>(-1);
    struct PageInfo {
        const SiteItem* item;
        std::string tag;         // as generation writes it
        std::size_t begin, end;  // its objects' tags in anchors_
    };

    std::vector<CheckFinding> findings_;
    ExpansionCheck expansion_{properties_, files_, gen_, options_.accessibleSetting, findings_};
    std::vector<PageInfo> pages_;                                   // in tree order
    std::unordered_map<std::string, std::size_t> pageFiles_;        // file name -> first page
    std::unordered_map<std::string, const SiteItem*> foldedPages_;  // PageFileNameKey -> page
    std::vector<std::vector<AnchorEntry>> gathering_;               // the tags of each open page
    std::vector<AnchorEntry> anchors_;  // each page's block, sorted by tag
    std::vector<AnchorReference> anchorReferences_;
    // --external: each address once, with the first object that names it.
    std::unordered_map<std::string, std::size_t> addressIndex_;
    std::vector<std::string> addresses_;
    std::vector<const SiteItem*> addressItems_;
    std::vector<std::string_view> hrefs_;
    std::string decoded_;   // a reference with its character references read
    std::string file_;      // the page file a reference names
    std::string lastFile_;  // the last one looked up, and its page
    std::size_t lastTarget_ = kNoPage;
};

}  // namespace

std::vector<CheckFinding> CheckSite(const SiteTree& tree, const CDocProperties& properties,
                                    const GenFiles& files, const CheckOptions& options) {
    return SiteChecker(tree, properties, files, options).Run();
}

}  // namespace folio
