#include "check/SiteCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "generator/Generator.h"
#include "platform/CodePage.h"
#include "site/PageNames.h"

namespace folio {

const char* CheckKindName(CheckKind kind) {
    switch (kind) {
#define FOLIO_CHECK_KIND_NAME(name, text, level) \
    case CheckKind::name:                        \
        return text;
        FOLIO_CHECK_KINDS(FOLIO_CHECK_KIND_NAME)
#undef FOLIO_CHECK_KIND_NAME
    }
    return "";
}

CheckLevel CheckKindLevel(CheckKind kind) {
    switch (kind) {
#define FOLIO_CHECK_KIND_LEVEL(name, text, level) \
    case CheckKind::name:                         \
        return CheckLevel::level;
        FOLIO_CHECK_KINDS(FOLIO_CHECK_KIND_LEVEL)
#undef FOLIO_CHECK_KIND_LEVEL
    }
    return CheckLevel::Error;
}

const char* CheckLevelName(CheckLevel level) {
    return level == CheckLevel::Error ? "error" : "warning";
}

bool HasErrors(const std::vector<CheckFinding>& findings) {
    return std::any_of(findings.begin(), findings.end(),
                       [](const CheckFinding& f) { return f.Level() == CheckLevel::Error; });
}

std::string FindingsText(const std::vector<CheckFinding>& findings) {
    std::string out;
    for (const CheckFinding& f : findings) {
        out += Cp1252ToUtf8(f.path);
        out.append(": ").append(CheckLevelName(f.Level())).append(" ");
        out.append(CheckKindName(f.kind)).append(": ");
        out.append(Cp1252ToUtf8(f.message)).append("\n");
    }
    return out;
}

std::string FindingsJson(const std::vector<CheckFinding>& findings) {
    nlohmann::json list = nlohmann::json::array();
    for (const CheckFinding& f : findings) {
        list.push_back({{"path", Cp1252ToUtf8(f.path)},
                        {"kind", CheckKindName(f.kind)},
                        {"level", CheckLevelName(f.Level())},
                        {"message", Cp1252ToUtf8(f.message)}});
    }
    return nlohmann::json{{"findings", std::move(list)}}.dump(2) + "\n";
}

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           CompareNoCase(text.substr(text.size() - suffix.size()), suffix) == 0;
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

}  // namespace

void AppendHrefValues(std::string_view html, std::vector<std::string_view>& out) {
    // An "=" is rarer than any letter of the name, so the text is searched for it.
    std::size_t eq = html.find('=');
    while (eq != std::string_view::npos) {
        std::size_t name = eq;
        while (name > 0 && (html[name - 1] == ' ' || html[name - 1] == '\t' ||
                            html[name - 1] == '\n' || html[name - 1] == '\r')) {
            --name;
        }
        const bool isHref =
            name >= 4 && CompareNoCase(html.substr(name - 4, 4), "href") == 0 &&
            (name == 4 || !std::isalnum(static_cast<unsigned char>(html[name - 5])));
        std::size_t next = eq + 1;
        if (isHref) {
            std::size_t v = html.find_first_not_of(" \t\r\n", eq + 1);
            if (v != std::string_view::npos) {
                std::size_t end;
                if (html[v] == '"' || html[v] == '\'') {
                    const char quote = html[v++];
                    end = html.find(quote, v);
                    if (end == std::string_view::npos) end = html.size();
                    next = end;
                } else {
                    end = html.find_first_of(" \t\r\n>", v);
                    if (end == std::string_view::npos) end = html.size();
                    next = end;
                }
                out.push_back(html.substr(v, end - v));
            }
        }
        eq = next < html.size() ? html.find('=', next) : std::string_view::npos;
    }
}

bool ParseSiteReference(std::string_view value, SiteReference& out) {
    out = {};
    if (value.empty()) return false;
    const std::size_t hash = value.find('#');
    const std::string_view file = value.substr(0, std::min(hash, value.size()));
    // An address (a scheme before any path), a folder or a query is no page of this site.
    if (file.find_first_of(":/\\?") != std::string_view::npos) return false;
    if (!file.empty() && !EndsWithNoCase(file, ".htm") && !EndsWithNoCase(file, ".html") &&
        !EndsWithNoCase(file, "[$f]") && !EndsWithNoCase(file, "[$f")) {
        return false;
    }
    if (file.empty() && hash == std::string_view::npos) return false;
    out.file = file;
    if (hash != std::string_view::npos) {
        out.hasAnchor = true;
        out.anchor = value.substr(hash + 1);
    }
    return true;
}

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

// A template as the check uses it: its steps, and the anchors its literal text writes
// (<A NAME="main">).
struct CheckedTemplate {
    std::vector<TemplateStep> steps;
    // Of the steps, those the check follows: the conditionals, and the assignments of LINKS and
    // of the picture macros. A conditional's skipTo is an index into this list.
    std::vector<TemplateStep> followed;
    std::unordered_set<std::string> anchors;
};

std::vector<TemplateStep> FollowedSteps(const std::vector<TemplateStep>& steps) {
    std::vector<TemplateStep> followed;
    std::vector<std::size_t> at(steps.size() + 1);  // step -> the first followed one from it
    for (std::size_t k = 0; k < steps.size(); ++k) {
        at[k] = followed.size();
        const TemplateStep& step = steps[k];
        const bool test =
            step.kind == TemplateStep::IfLevel || step.kind == TemplateStep::IfMoreLinks;
        const bool assign = step.kind == TemplateStep::Assign &&
                            (step.index == MACRO_LINKS || IsPictureMacro(step.index));
        if (test || assign) followed.push_back(step);
    }
    at[steps.size()] = followed.size();
    for (TemplateStep& step : followed) {
        if (step.kind != TemplateStep::Assign) step.skipTo = at[step.skipTo];
    }
    return followed;
}

// An image map as the check uses it: the picture generation shows for it, and its skipped lines
// worth a word (not the blank ones and comments).
struct CheckedMap {
    std::string picture;
    std::vector<std::pair<std::size_t, std::string>> skipped;  // line number, line
};

std::string Date(std::int32_t seconds) {
    const std::time_t t = seconds;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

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
                PageCollisionMessage(c, gen_.GetTag(c.second) + gen_.Extension()) +
                    " Generation refuses the run before it writes a page.");
        }
        Pages();
        Structure();
        Anchors();
        if (options_.external) External();
        for (const char* picture : kFixedPictures) LookFor(picture, tree_.Root());
        return InTreeOrder();
    }

  private:
    static CGenerateDlg MakeSettings(const CheckOptions& options) {
        CGenerateDlg settings;
        settings.m_bLowercase = options.keepCase ? 0 : 1;
        settings.m_nFileType = options.html ? 1 : 0;
        return settings;
    }

    static bool IsKind(const SiteItem* item, std::int32_t kind) {
        return item && item->Node() && item->Node()->m_nType == kind;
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
            if (!tag.empty()) pageFiles_.emplace(tag + gen_.Extension(), pages_.size());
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
            if (IsKind(x, NODE_PAGE)) Expand(x, static_cast<int>(level), 0);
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
                             Quoted(tag + gen_.Extension()) + " and no link can name it"
                       : std::string("the tag is empty; generation writes an anchor without a "
                                     "name, and no link can reach the object"));
        } else if (isPage && !IsFileNameTag(tag)) {
            Add(x, CheckKind::BadTag,
                "the tag " + Quoted(x->Label()) +
                    " is no file name; generation refuses the run before it writes a page");
        }
        if (!tag.empty() && tags) tags->push_back({std::move(tag), x});
        Banners(x, *node);
        if (node->m_nType == NODE_LINK) LinkAddress(x, page, *node);
        hrefs_.clear();
        AppendHrefValues(node->m_strName, hrefs_);
        AppendHrefValues(node->m_strText, hrefs_);
        for (const std::string_view href : hrefs_) Link({x, page, href, true});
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

    void Link(const Reference& r) {
        if (IsWebAddress(r.value)) {
            if (options_.external && addressIndex_.emplace(r.value, addresses_.size()).second) {
                addresses_.emplace_back(r.value);
                addressItems_.push_back(r.item);
            }
            return;
        }
        SiteReference ref;
        if (!ParseSiteReference(r.value, ref)) return;
        std::size_t target = r.page;
        if (!ref.file.empty()) {
            // The extension macro is expanded as the text's own ConvertText expands it.
            file_.assign(ref.file);
            if (file_.find("[$") != std::string::npos)
                file_ = gen_.ConvertText(ref.file, false, true);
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
        if (!ref.hasAnchor || target == kNoPage) return;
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
            if (const CheckedTemplate* t = Template(TemplateFileName(*page.item->Node()));
                t && t->anchors.count(r.anchor) != 0) {
                continue;
            }
            Add(r.item, CheckKind::BrokenLink,
                r.shown + " names no object " + Quoted(r.anchor) + " on the page " + page.tag +
                    gen_.Extension() +
                    "; generation writes the link and it leads to the top of that page");
        }
    }

    // Why a page file name is not one that generation writes.
    std::string NoSuchPage(const std::string& file) {
        if (foldedPages_.empty()) {
            for (const auto& [name, page] : pageFiles_) {
                std::string stem = name.substr(0, name.size() - gen_.Extension().size());
                LowerAscii(stem);
                foldedPages_.emplace(std::move(stem), pages_[page].item);
            }
        }
        std::string stem = file;
        const std::size_t dot = stem.rfind('.');
        if (dot != std::string::npos) stem.resize(dot);
        LowerAscii(stem);
        if (const auto it = foldedPages_.find(stem); it != foldedPages_.end()) {
            return " names no page file: generation writes the page " + TagPath(it->second) +
                   " as " + gen_.GetTag(it->second) + gen_.Extension() +
                   ", and the link leads nowhere on a server that tells case apart";
        }
        return " names no page of this site; generation writes the link and it leads nowhere";
    }

    // ---- What the expansion of each object looks for -----------------------------------------

    const CheckedTemplate* Template(const std::string& fileName) {
        auto it = templates_.find(fileName);
        if (it == templates_.end()) {
            std::optional<CheckedTemplate> t;
            std::string text;
            if (files_.ReadText(fileName, text)) {
                t.emplace();
                t->steps = CompileTemplate(text);
                t->followed = FollowedSteps(t->steps);
                for (const TemplateStep& step : t->steps) {
                    if (step.kind != TemplateStep::Text) continue;
                    std::vector<std::string_view> names;
                    AppendNameValues(step.text, names);
                    for (const std::string_view n : names) t->anchors.emplace(n);
                }
            }
            it = templates_.emplace(fileName, std::move(t)).first;
        }
        return it->second ? &*it->second : nullptr;
    }

    // The template of an object; most objects share the template of the object before them.
    const CheckedTemplate* TemplateOf(const CNode& node) {
        if (node.m_nType < 0 || node.m_nType > 2) return Template(TemplateFileName(node));
        LastTemplate& last = lastTemplate_[static_cast<std::size_t>(node.m_nType)];
        if (!last.known || last.name != node.m_Info.m_strTemplate) {
            last.name = node.m_Info.m_strTemplate;
            last.found = Template(TemplateFileName(node));
            last.known = true;
        }
        return last.found;
    }

    // The NAME="..." values of a template's literal text.
    static void AppendNameValues(std::string_view text, std::vector<std::string_view>& out) {
        static constexpr std::string_view kName = "NAME=\"";
        for (std::size_t at = 0; (at = text.find(kName, at)) != std::string_view::npos;) {
            at += kName.size();
            const std::size_t end = text.find('"', at);
            if (end == std::string_view::npos) break;
            if (end > at) out.push_back(text.substr(at, end - at));
            at = end;
        }
    }

    // One object's expansion, as CreateNode runs it: its template, the steps a conditional
    // keeps, the pictures the assignments show, and the children that LINKS renders.
    void Expand(const SiteItem* item, int level, int depth) {
        const CNode* node = item->Node();
        if (!node) return;
        const CheckedTemplate* t = TemplateOf(*node);
        if (!t) {
            const std::string fileName = TemplateFileName(*node);
            Add(item, CheckKind::MissingTemplate,
                "no template " + fileName +
                    " in the resource folder; generation shows \"Unable to open template "
                    "file: " +
                    fileName + "\" and leaves the object's text out");
            return;
        }
        bool childrenDone = false;
        const std::vector<TemplateStep>& steps = t->followed;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const TemplateStep& step = steps[k];
            if (step.kind == TemplateStep::IfLevel) {
                if (step.level > level) k = step.skipTo - 1;
                continue;
            }
            if (step.kind == TemplateStep::IfMoreLinks) {
                if (IsKind(item->Next(), NODE_LINK)) k = step.skipTo - 1;
                continue;
            }
            if (step.index == MACRO_LINKS) {
                if (childrenDone) continue;  // the same children again: nothing new to find
                childrenDone = true;
                for (const SiteItem* c = item->FirstChild(); c; c = c->Next()) {
                    if (IsKind(c, NODE_PAGE) || depth >= kMaxNesting) continue;
                    Expand(c, level + 1, depth + 1);
                }
            } else {
                Picture(item, *node, step.index,
                        PictureOfAssignment(step.index, step.text, *node, properties_));
            }
        }
    }

    void Picture(const SiteItem* item, const CNode& node, int index, const MacroPicture& p) {
        if (p.kind != MacroPicture::File) return;
        std::string shown = p.path;
        if (index != MACRO_LINE && index != MACRO_BGIMAGE && index != MACRO_BULLET &&
            shown.size() >= 4 && EndsWithNoCase(shown, ".map")) {
            shown = MapPicture(item, p.path);
        }
        LookFor(shown, item);
        MissingAlt(item, node, index, p);
    }

    // The picture generation shows for an image map (the map file itself when it cannot be
    // read), after reporting the map's skipped lines once.
    std::string MapPicture(const SiteItem* item, const std::string& path) {
        auto it = maps_.find(path);
        if (it == maps_.end()) {
            std::optional<CheckedMap> map;
            std::string text;
            if (files_.ReadText(path, text)) {
                map.emplace();
                map->picture = path;
                std::string folder;
                std::size_t number = 0;
                for (const ImageMapLine& line : ReadImageMapLines(text)) {
                    ++number;
                    if (line.kind == ImageMapLine::Folder) {
                        folder.assign(line.text);
                    } else if (line.kind == ImageMapLine::Picture) {
                        folder.append(line.text);
                        map->picture = folder;
                    } else if (line.kind == ImageMapLine::Skipped && !IsBlank(line.text) &&
                               (line.text.front() != '#' || line.text.starts_with("#$"))) {
                        map->skipped.emplace_back(number, std::string(line.text));
                    }
                }
                for (const auto& [n, line] : map->skipped) {
                    std::string shownLine = line;
                    if (!shownLine.empty() && shownLine.back() == '\r') shownLine.pop_back();
                    Add(item, CheckKind::BadImageMapLine,
                        "line " + std::to_string(n) + " of the image map " + path + ", " +
                            Quoted(shownLine) +
                            ", is skipped by generation: only \"rect\", \"#$PATH:\" and "
                            "\"#$GIF:\" lines count");
                }
            }
            it = maps_.emplace(path, std::move(map)).first;
        }
        if (!it->second && looked_.insert(path).second) {
            Add(item, CheckKind::MissingPicture,
                "the image map " + path +
                    " is not in the resource folder; generation logs \"*** Unable to open Image "
                    "Map file: " +
                    path + "\" and shows the map file as a picture, which it cannot copy");
        }
        return it->second ? it->second->picture : path;
    }

    // A picture the run puts on its copy list: looked for once, as the copy step looks for it.
    void LookFor(const std::string& path, const SiteItem* item) {
        // Most objects show the pictures the objects before them showed.
        for (const std::string& recent : recentlyLooked_) {
            if (recent == path) return;
        }
        recentlyLooked_[recentNext_++ % recentlyLooked_.size()] = path;
        if (!looked_.insert(path).second) return;
        const std::optional<std::filesystem::path> found = files_.FindForRead(path);
        std::error_code ec;
        if (found && !std::filesystem::is_directory(*found, ec)) return;
        Add(item, CheckKind::MissingPicture,
            path +
                " is not in the resource folder (looked up without regard to case); "
                "generation refers to it and logs \"Unable to open " +
                path + " for read.\"");
    }

    void MissingAlt(const SiteItem* item, const CNode& node, int index, const MacroPicture& p) {
        if (index == MACRO_IMAGE) {
            const std::string alt =
                gen_.ConvertText(node.m_strName, node.m_nType == NODE_LINK, true);
            if (!IsBlank(alt)) return;
            Add(item, CheckKind::MissingAlt,
                "the picture " + p.path +
                    " gets an empty ALT text, as the object's title is empty; "
                    "generate with --accessible or give the object a title");
            return;
        }
        if (index != MACRO_LINE && index != MACRO_BULLET) return;
        // The same picture once: --accessible mends them all.
        if (!altReported_.insert(std::to_string(index) + p.path).second) return;
        Add(item, CheckKind::MissingAlt,
            std::string(index == MACRO_LINE ? "the line image " : "the link bullet ") + p.path +
                " gets no ALT text; generate with --accessible to give it an empty one");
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

    static constexpr std::size_t kNoPage = static_cast<std::size_t>(-1);
    struct PageInfo {
        const SiteItem* item;
        std::string tag;         // as generation writes it
        std::size_t begin, end;  // its objects' tags in anchors_
    };

    std::vector<CheckFinding> findings_;
    std::vector<PageInfo> pages_;                                   // in tree order
    std::unordered_map<std::string, std::size_t> pageFiles_;        // file name -> first page
    std::unordered_map<std::string, const SiteItem*> foldedPages_;  // lowercase stem -> page
    std::vector<std::vector<AnchorEntry>> gathering_;               // the tags of each open page
    std::vector<AnchorEntry> anchors_;  // each page's block, sorted by tag
    std::vector<AnchorReference> anchorReferences_;
    // --external: each address once, with the first object that names it.
    std::unordered_map<std::string, std::size_t> addressIndex_;
    std::vector<std::string> addresses_;
    std::vector<const SiteItem*> addressItems_;
    std::vector<std::string_view> hrefs_;
    std::string file_;      // the page file a reference names
    std::string lastFile_;  // the last one looked up, and its page
    std::size_t lastTarget_ = kNoPage;
    std::unordered_map<std::string, std::optional<CheckedTemplate>> templates_;
    std::unordered_map<std::string, std::optional<CheckedMap>> maps_;
    std::unordered_set<std::string> looked_;  // pictures looked for
    std::array<std::string, 8> recentlyLooked_;
    std::size_t recentNext_ = 0;
    // The template of the last object of each kind, by its template name.
    struct LastTemplate {
        std::string name;
        const CheckedTemplate* found = nullptr;
        bool known = false;
    };
    std::array<LastTemplate, 3> lastTemplate_;
    std::unordered_set<std::string> altReported_;
};

}  // namespace

std::vector<CheckFinding> CheckSite(const SiteTree& tree, const CDocProperties& properties,
                                    const GenFiles& files, const CheckOptions& options) {
    return SiteChecker(tree, properties, files, options).Run();
}

}  // namespace folio
