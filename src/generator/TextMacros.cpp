// The text of a title or a body as a page shows it: line ends without CR, the last word of a
// link's title (its address) cut, and the text macros expanded: [$i] the table of contents,
// [$f] the page extension, [$$] a "[$".
#include <algorithm>
#include <climits>
#include <vector>

#include "generator/Expansion.h"

namespace folio {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsWordBreak(char c) { return c == ' ' || c == '\n' || c == '\r'; }

// One contents macro "[$i" with its options, starting after the "i". Returns where scanning goes
// on; fills the options found.
struct ContentsOptions {
    int levels = 3;
    std::string page = "Page";
    std::string paragraph = "Section";
    std::string link = "Link";
};

std::size_t ReadContentsOptions(std::string_view s, std::size_t i, ContentsOptions& o) {
    static constexpr std::string_view kLevels = ",levels=";
    static constexpr std::string_view kPage = ",page=";
    static constexpr std::string_view kParagraph = ",paragraph=";
    static constexpr std::string_view kLink = ",link=";
    auto readLabel = [&](std::size_t from, std::string& label) {
        std::size_t end = from;
        while (end < s.size() && IsLetter(s[end])) ++end;
        label.assign(s.substr(from, end - from));
        return end;
    };
    while (i < s.size()) {
        const std::string_view rest = s.substr(i);
        if (rest.front() == ']') return i + 1;
        if (rest.starts_with(kLevels)) {
            i += kLevels.size();
            bool negative = false;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
            long long n = 0;
            for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
                if (n < INT_MAX) n = n * 10 + (s[i] - '0');
            }
            if (negative) n = -n;
            o.levels = n < 1 ? 3 : static_cast<int>(n > INT_MAX ? INT_MAX : n);
        } else if (rest.starts_with(kPage)) {
            i = readLabel(i + kPage.size(), o.page);
        } else if (rest.starts_with(kParagraph)) {
            i = readLabel(i + kParagraph.size(), o.paragraph);
        } else if (rest.starts_with(kLink)) {
            i = readLabel(i + kLink.size(), o.link);
        } else {
            return i;  // ends the options; the character stays as text
        }
    }
    return i;
}

}  // namespace

std::string PageGenerator::ConvertText(std::string_view text, bool cutLastWord,
                                       bool withMacros) const {
    std::string out;
    AppendConverted(out, text, cutLastWord, withMacros);
    return out;
}

void PageGenerator::AppendConverted(std::string& out, std::string_view text, bool cutLastWord,
                                    bool withMacros) const {
    if (cutLastWord) {
        std::size_t k = text.size();
        while (k > 0 && !IsWordBreak(text[k - 1])) --k;
        text = text.substr(0, k);
    }
    const std::size_t start = out.size();
    out.reserve(start + text.size());
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t cr = std::min(text.find('\r', from), text.size());
        out.append(text.substr(from, cr - from));
        from = cr + 1;
    }
    const std::size_t first = withMacros ? out.find("[$", start) : std::string::npos;
    if (first == std::string::npos) return;

    // The text from the first macro on is expanded in place of itself.
    const std::string copy = out.substr(first);
    out.resize(first);
    const std::string_view s = copy;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t macro = s.find("[$", i);
        if (macro == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, macro - i));
        i = macro + 2;
        const char c = i < s.size() ? s[i] : '\0';
        if (c == '$') {
            out += "[$";
            ++i;
        } else if (c == 'i' || c == 'I') {
            ContentsOptions options;
            i = ReadContentsOptions(s, i + 1, options);
            out += BuildContents(options.levels, options.page, options.paragraph, options.link);
        } else if (c == 'f' || c == 'F') {
            out += address_.Extension();
            ++i;
            if (i < s.size() && s[i] == ']') ++i;
        }
    }
}

std::string PageGenerator::BuildContents(int levels, std::string_view pageLabel,
                                         std::string_view paragraphLabel,
                                         std::string_view linkLabel) const {
    if (accessible_) return BuildListedContents(levels, pageLabel, paragraphLabel, linkLabel);
    std::string out = "<UL>\n";
    const SiteItem* x = env_.tree.Root();
    while (x) {
        const std::int32_t kind = x->Node() ? x->Node()->m_nType : NODE_PAGE;
        bool listed = false;
        const std::string label =
            ContentsLabel(kind, levels, pageLabel, paragraphLabel, linkLabel, listed);
        if (listed) AppendContentsEntry(out, x, kind, label);
        if (x->FirstChild()) {
            out += "<UL>\n";
            x = x->FirstChild();
            continue;
        }
        while (x && !x->Next()) {
            x = x->Parent();
            if (x) out += "</UL>\n";
        }
        if (x) x = x->Next();
    }
    out += "</UL>\n";
    return out;
}

std::string PageGenerator::ContentsLabel(std::int32_t kind, int levels, std::string_view page,
                                         std::string_view paragraph, std::string_view link,
                                         bool& listed) {
    listed = kind == NODE_PAGE || (kind == NODE_PARAGRAPH && levels >= 2) ||
             (kind == NODE_LINK && levels >= 3);
    return std::string(kind == NODE_PAGE ? page : kind == NODE_PARAGRAPH ? paragraph : link);
}

void PageGenerator::AppendContentsEntry(std::string& out, const SiteItem* x, std::int32_t kind,
                                        std::string_view label) const {
    out += "<LI>";
    out += label;
    out.append(" <A HREF=\"");
    AppendTarget(out, x);
    out.append("\">");
    AppendConverted(out, TitleOf(x), kind == NODE_LINK, false);
    out.append("</A>\n");
}

// The contents as lists that hold at least one entry each: an object that is not listed opens
// no list of its own, so its listed descendants join the list of its nearest listed ancestor,
// and a site with nothing to list gets no list at all. Where every object is listed this is
// the same text as the nesting by the tree.
std::string PageGenerator::BuildListedContents(int levels, std::string_view pageLabel,
                                               std::string_view paragraphLabel,
                                               std::string_view linkLabel) const {
    std::string out;
    // For every level of the walk, whether the object there was listed; `listedAbove` counts
    // the listed objects on the path to the current one, `open` the lists written and not yet
    // closed.
    std::vector<bool> path;
    std::size_t listedAbove = 0, open = 0;
    const SiteItem* x = env_.tree.Root();
    while (x) {
        const std::int32_t kind = x->Node() ? x->Node()->m_nType : NODE_PAGE;
        bool listed = false;
        const std::string label =
            ContentsLabel(kind, levels, pageLabel, paragraphLabel, linkLabel, listed);
        if (listed) {
            for (; open > listedAbove + 1; --open) out += "</UL>\n";
            for (; open < listedAbove + 1; ++open) out += "<UL>\n";
            AppendContentsEntry(out, x, kind, label);
        }
        if (x->FirstChild()) {
            path.push_back(listed);
            listedAbove += listed ? 1 : 0;
            x = x->FirstChild();
            continue;
        }
        while (x && !x->Next()) {
            x = x->Parent();
            if (x) {
                listedAbove -= path.back() ? 1 : 0;
                path.pop_back();
            }
        }
        if (x) x = x->Next();
    }
    for (; open > 0; --open) out += "</UL>\n";
    return out;
}

}  // namespace folio
