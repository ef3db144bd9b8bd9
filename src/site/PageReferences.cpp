#include "site/PageReferences.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_map>

#include "platform/CodePage.h"

namespace folio {

namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           CompareNoCase(text.substr(text.size() - suffix.size()), suffix) == 0;
}

bool IsWordBreak(char c) { return c == ' ' || c == '\n' || c == '\r'; }

}  // namespace

namespace {

bool IsHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Elements whose content is text up to their end tag: a "<" inside opens no tag.
constexpr std::array<std::string_view, 4> kTextElements = {"script", "style", "textarea", "title"};

// Where the end tag "</name" begins, from `from` on; the text's size when there is none.
std::size_t EndTagOf(std::string_view html, std::string_view name, std::size_t from) {
    for (std::size_t at = html.find("</", from); at != std::string_view::npos;
         at = html.find("</", at + 2)) {
        if (CompareNoCase(html.substr(at + 2, name.size()), name) == 0) return at;
    }
    return html.size();
}

// Reads the attributes of a start tag from `p` (after its name) to its ">", and appends the
// HREF values. Returns where the tag ends: at its ">", or the text's size.
std::size_t ReadAttributes(std::string_view html, std::size_t p,
                           std::vector<std::string_view>& out) {
    const std::size_t size = html.size();
    auto endsName = [&](char c) { return IsHtmlSpace(c) || c == '/' || c == '>' || c == '='; };
    while (p < size) {
        while (p < size && (IsHtmlSpace(html[p]) || html[p] == '/')) ++p;
        if (p >= size || html[p] == '>') break;
        const std::size_t name = p++;  // a "=" first belongs to the name
        while (p < size && !endsName(html[p])) ++p;
        const std::string_view attribute = html.substr(name, p - name);
        while (p < size && IsHtmlSpace(html[p])) ++p;
        if (p >= size || html[p] != '=') continue;  // an attribute without a value
        ++p;
        while (p < size && IsHtmlSpace(html[p])) ++p;
        std::size_t value = p;
        std::size_t end;
        if (p < size && (html[p] == '"' || html[p] == '\'')) {
            value = p + 1;
            end = std::min(html.find(html[p], value), size);
            p = std::min(end + 1, size);
        } else {
            while (p < size && !IsHtmlSpace(html[p]) && html[p] != '>') ++p;
            end = p;
        }
        if (CompareNoCase(attribute, "href") == 0) out.push_back(html.substr(value, end - value));
    }
    return p;
}

}  // namespace

void AppendHrefValues(std::string_view html, std::vector<std::string_view>& out) {
    const std::size_t size = html.size();
    std::size_t at = html.find('<');
    while (at < size) {
        const std::size_t p = at + 1;
        std::size_t end;  // where the text goes on
        if (html.compare(at, 4, "<!--") == 0) {
            end = html.find("-->", at + 4);
            end = end == std::string_view::npos ? size : end + 3;
        } else if (p < size && (html[p] == '/' || html[p] == '!' || html[p] == '?')) {
            // An end tag, a declaration or a processing instruction: nothing up to its ">" links.
            end = std::min(html.find('>', p), size);
        } else if (p < size && IsAsciiLetter(html[p])) {
            std::size_t q = p;
            while (q < size && !IsHtmlSpace(html[q]) && html[q] != '/' && html[q] != '>') ++q;
            const std::string_view element = html.substr(p, q - p);
            end = ReadAttributes(html, q, out);
            for (const std::string_view text : kTextElements) {
                if (CompareNoCase(element, text) == 0) end = EndTagOf(html, text, end);
            }
        } else {
            end = p;  // a "<" that opens nothing is text
        }
        at = end < size ? html.find('<', end) : size;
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

std::string_view LinkAddressOf(std::string_view title) {
    std::size_t k = title.size();
    while (k > 0 && !IsWordBreak(title[k - 1])) --k;
    // The macro drops the CRs first and wants a character before the break.
    if (k == 0 || title.find_first_not_of('\r') >= k - 1) return {};
    return title.substr(k);
}

std::string LinkCountText(std::size_t links, std::size_t objects) {
    return CountText(links, "link", "links") + " in " + CountText(objects, "object", "objects");
}

// ---- Updating references -----------------------------------------------------------------------

namespace {

// The length of the tag in a page file name of a reference ("news" of "news[$f]"), or nothing
// when the name is not one that a page of this site is written to.
std::optional<std::size_t> TagLengthOf(std::string_view file, const PageAddress& address) {
    std::size_t suffix = 0;
    if (EndsWithNoCase(file, "[$f]")) {
        suffix = 4;
    } else if (EndsWithNoCase(file, "[$f")) {
        suffix = 3;
    } else if (EndsWithNoCase(file, ".htm")) {
        suffix = 4;
    } else if (CompareNoCase(address.Extension(), ".html") == 0 && EndsWithNoCase(file, ".html")) {
        suffix = 5;
    } else {
        return std::nullopt;
    }
    const std::string_view tag = file.substr(0, file.size() - suffix);
    // Another macro in the name makes it something only generation can spell.
    if (tag.empty() || tag.find("[$") != std::string_view::npos) return std::nullopt;
    return tag.size();
}

class ReferencePlanner {
  public:
    ReferencePlanner(const SiteTree& tree, const PageAddress& address,
                     const std::vector<TagChange>& changes)
        : address_(address) {
        for (const TagChange& c : changes) newTag_[c.item] = &c.tag;
        // Each object's page (the nearest page at or above it), the first page of each file
        // name, and on the pages that hold a changed object, the first object of each anchor.
        for (const SiteItem* x = tree.Root(); x; x = SiteTree::NextInPreorder(x)) {
            const SiteItem* page = IsKind(x, NODE_PAGE) ? x
                                   : x->Parent()        ? pageOf_[x->Parent()]
                                                        : nullptr;
            pageOf_[x] = page;
            if (IsKind(x, NODE_PAGE)) pages_.emplace(PageFileNameKey(x->Label()), x);
        }
        for (const TagChange& c : changes) {
            if (const SiteItem* page = pageOf_[c.item]) anchors_[page];
        }
        for (const SiteItem* x = tree.Root(); x; x = SiteTree::NextInPreorder(x)) {
            const auto it = anchors_.find(pageOf_[x]);
            if (it != anchors_.end()) it->second.emplace(PageFileNameKey(x->Label()), x);
        }
    }

    // The reference `value` shown on `here` as it names the new tags, or nothing when it does
    // not change.
    std::optional<std::string> Rewrite(std::string_view value, const SiteItem* here) const {
        SiteReference ref;
        if (!ParseSiteReference(value, ref)) return std::nullopt;
        const SiteItem* target = here;
        std::string out;
        if (!ref.file.empty()) {
            const std::optional<std::size_t> tagLength = TagLengthOf(ref.file, address_);
            if (!tagLength) return std::nullopt;
            const std::string_view tag = ref.file.substr(0, *tagLength);
            const auto page = pages_.find(PageFileNameKey(tag));
            if (page == pages_.end()) return std::nullopt;
            target = page->second;
            if (const std::string* renamed = NewTag(target)) {
                out = *renamed;
                address_.Spell(out);
            } else {
                out = tag;
            }
            out += ref.file.substr(*tagLength);
        }
        if (ref.hasAnchor) {
            out += '#';
            out += ref.anchor;
            if (const SiteItem* object = AnchorObject(target, ref.anchor)) {
                if (const std::string* renamed = NewTag(object)) {
                    const std::size_t at = out.size() - ref.anchor.size();
                    out.replace(at, ref.anchor.size(), *renamed);
                    address_.Spell(out, at);
                }
            }
        }
        if (out == value) return std::nullopt;
        return out;
    }

    const SiteItem* PageOf(const SiteItem* x) const {
        const auto it = pageOf_.find(x);
        return it == pageOf_.end() ? nullptr : it->second;
    }

  private:
    const std::string* NewTag(const SiteItem* x) const {
        const auto it = newTag_.find(x);
        return it == newTag_.end() ? nullptr : it->second;
    }

    // The object an anchor reaches on `page` (the first of its tag), when that page holds a
    // changed object.
    const SiteItem* AnchorObject(const SiteItem* page, std::string_view anchor) const {
        if (!page || anchor.empty()) return nullptr;
        const auto it = anchors_.find(page);
        if (it == anchors_.end()) return nullptr;
        const auto object = it->second.find(PageFileNameKey(anchor));
        return object == it->second.end() ? nullptr : object->second;
    }

    const PageAddress& address_;
    std::unordered_map<const SiteItem*, const std::string*> newTag_;
    std::unordered_map<const SiteItem*, const SiteItem*> pageOf_;
    std::unordered_map<std::string, const SiteItem*> pages_;
    std::unordered_map<const SiteItem*, std::unordered_map<std::string, const SiteItem*>> anchors_;
};

// One reference to write anew: where its value stands in the field and what replaces it.
struct FieldEdit {
    std::size_t at;
    std::size_t length;
    std::string value;
};

// The field with its references rewritten; nothing when none changes. Counts the references.
std::optional<std::string> UpdateField(std::string_view field,
                                       const std::vector<std::string_view>& values,
                                       const ReferencePlanner& planner, const SiteItem* here,
                                       std::size_t& count) {
    std::vector<FieldEdit> edits;
    for (const std::string_view value : values) {
        if (std::optional<std::string> updated = planner.Rewrite(value, here)) {
            edits.push_back({static_cast<std::size_t>(value.data() - field.data()), value.size(),
                             std::move(*updated)});
        }
    }
    if (edits.empty()) return std::nullopt;
    std::sort(edits.begin(), edits.end(),
              [](const FieldEdit& a, const FieldEdit& b) { return a.at < b.at; });
    std::string out;
    std::size_t from = 0;
    for (const FieldEdit& e : edits) {
        if (e.at < from) continue;  // a link's address inside one of its title's HREFs
        out.append(field.substr(from, e.at - from));
        out += e.value;
        from = e.at + e.length;
        ++count;
    }
    out.append(field.substr(from));
    return out;
}

}  // namespace

ReferencePlan PlanReferenceUpdates(const SiteTree& tree, const PageAddress& address,
                                   const std::vector<TagChange>& changes,
                                   const ObjectTextsOf& textsOf) {
    ReferencePlan plan;
    if (changes.empty()) return plan;
    const ReferencePlanner planner(tree, address, changes);
    std::vector<std::string_view> values;
    for (SiteItem* x = tree.Root(); x; x = SiteTree::NextInPreorder(x)) {
        const CNode* node = x->Node();
        if (!node) continue;
        const ObjectTexts texts =
            textsOf ? textsOf(x) : ObjectTexts{node->m_strName, node->m_strText};
        const SiteItem* here = planner.PageOf(x);
        ReferenceUpdate update;
        update.item = x;
        values.clear();
        AppendHrefValues(texts.title, values);
        if (node->m_nType == NODE_LINK) {
            const std::string_view link = LinkAddressOf(texts.title);
            if (!link.empty()) values.push_back(link);
        }
        update.title = UpdateField(texts.title, values, planner, here, update.references);
        values.clear();
        AppendHrefValues(texts.text, values);
        update.text = UpdateField(texts.text, values, planner, here, update.references);
        if (update.references == 0) continue;
        plan.references += update.references;
        plan.objects.push_back(std::move(update));
    }
    return plan;
}

}  // namespace folio
