/*
 * Reads the tag, title or text of a site object, turns field lists and typed texts into search
 * settings, and walks the tree in preorder collecting every pattern match. SiteSearch keeps the
 * next object to visit in next_, so Step can be called again and again with a small budget of
 * objects, while FindInSite runs it once with no limit. A pattern failure records the reason and
 * clears next_, which ends the search. LineOfMatch and EditorOffset turn a match's byte span into
 * what a results list and an editor show.
 */
#include "find/SiteSearch.h"

#include <algorithm>
#include <limits>

#include "platform/CodePage.h"
#include "site/PageAddress.h"

namespace folio {

namespace {

// The names a field list accepts: the field's name and its plural.
struct FieldNames {
    SearchField field;
    std::string_view one;
    std::string_view many;
};
// Each field bit paired with its singular and plural name: FieldName returns the singular, and
// ParseFieldList accepts either.
constexpr FieldNames kFieldNames[] = {
    {kFieldTag, "tag", "tags"},
    {kFieldTitle, "title", "titles"},
    {kFieldText, "text", "texts"},
};

}  // namespace

const char* FieldName(SearchField field) {
    for (const FieldNames& names : kFieldNames) {
        if (names.field == field) return names.one.data();
    }
    return "";
}

// An empty list or an empty piece, as in "titles,", fails because the empty name matches no entry.
// Repeated names set the same bit, so "title,titles" gives kFieldTitle once.
std::optional<unsigned> ParseFieldList(std::string_view list, std::string& error) {
    unsigned fields = 0;
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view name = list.substr(0, comma);
        bool known = false;
        for (const FieldNames& names : kFieldNames) {
            if (name == names.one || name == names.many) {
                fields |= names.field;
                known = true;
            }
        }
        if (!known) {
            error = "\"" + std::string(name) +
                    "\" is not a field to search: name titles, texts or tags, separated by commas.";
            return std::nullopt;
        }
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return fields;
}

std::optional<std::string> SearchTextForFields(std::string_view utf8, std::string_view what,
                                               unsigned fields, bool regex, std::string& error) {
    // A numeric character reference is accepted only when tags are not searched and the text is
    // not a regular expression; a conversion that succeeds is then returned as it is.
    const bool references = (fields & kFieldTag) == 0 && !regex;
    if (references) {
        if (std::optional<std::string> text = Utf8ToCp1252Html(utf8)) return text;
    }
    std::optional<std::string> text = SearchTextFromUtf8(utf8, what, error);
    // The hint is added only when the refused text could be converted, that is, when a plain
    // search of titles and texts alone would take it.
    if (!text && !references && Utf8ToCp1252Html(utf8)) {
        error += regex ? " A plain text (not a regular expression) searched" : " A text searched";
        error +=
            " in titles and texts alone, not in tags, may hold it: it stands there as its "
            "numeric character reference.";
    }
    return text;
}

std::string_view FieldText(const SiteItem& item, SearchField field) {
    switch (field) {
        case kFieldTag:
            return item.Label();
        case kFieldTitle:
            return item.Node()->m_strName;
        case kFieldText:
            return item.Node()->m_strText;
    }
    return {};
}

MatchLine LineOfMatch(std::string_view fieldText, TextSpan span) {
    MatchLine line;
    std::size_t start = 0;
    // Counts the newlines before the match. For "a\r\nbc" with the match at 4, the newline at 2
    // makes start 3 and number 2, so the line is "bc" and the mark begins at 1.
    for (std::size_t i = fieldText.find('\n'); i != std::string_view::npos && i < span.begin;
         i = fieldText.find('\n', i + 1)) {
        start = i + 1;
        ++line.number;
    }
    std::size_t end = fieldText.find('\n', span.begin);
    if (end == std::string_view::npos) end = fieldText.size();
    if (end > start && fieldText[end - 1] == '\r') --end;
    line.text = fieldText.substr(start, end - start);
    // Clipping to the line's end cuts a match that runs over several lines.
    line.mark.begin = std::min(span.begin, end) - start;
    line.mark.end = std::min(span.end, end) - start;
    return line;
}

std::size_t EditorOffset(std::string_view fieldText, std::size_t offset) {
    offset = std::min(offset, fieldText.size());
    std::size_t shown = 0;
    for (std::size_t i = 0; i < offset;) {
        std::uint32_t cp = 0;
        // A CR LF counts as one shown character only when both of its bytes lie before the offset;
        // an offset between them counts the CR alone.
        if (fieldText.compare(i, 2, "\r\n") == 0 && i + 1 < offset) {
            i += 2;
        } else if (const std::size_t length =
                       fieldText[i] == '&' ? ShownReferenceAt(fieldText.substr(i), cp) : 0) {
            // A match that starts or ends inside a reference starts or ends at its character.
            if (i + length > offset) break;
            i += length;
            if (cp > 0xFFFF) ++shown;  // two UTF-16 units in the editor
        } else {
            ++i;
        }
        ++shown;
    }
    return shown;
}

SiteSearch::SiteSearch(const SiteTree& tree, TextPattern& pattern, unsigned fields)
    : pattern_(pattern), fields_(fields), next_(tree.Root()) {}

bool SiteSearch::Step(std::size_t objects, std::vector<SiteMatch>& out) {
    // Every object visited uses up one unit of the budget, whether or not it matches.
    for (; next_ && objects > 0; --objects, next_ = SiteTree::NextInPreorder(next_)) {
        for (SearchField field : kSearchFields) {
            if (!(fields_ & field)) continue;
            const std::string_view text = FieldText(*next_, field);
            for (std::size_t from = 0;;) {
                const FindResult found = pattern_.Find(text, from);
                if (found.kind == FindResult::NotFound) break;
                if (found.kind == FindResult::Failed) {
                    error_ = "The regular expression gave up on the " +
                             std::string(FieldName(field)) + " of " + TagPath(next_) +
                             ": it backtracks too much. Make it more specific.";
                    // Clearing next_ makes Done() true, so later Steps look at nothing more.
                    next_ = nullptr;
                    return false;
                }
                out.push_back({next_, field, found.span});
                // The next search starts at this match's end, so the matches within a field never
                // overlap.
                from = found.span.end;
            }
        }
    }
    return next_ != nullptr;
}

SiteSearchResult FindInSite(const SiteTree& tree, TextPattern& pattern, unsigned fields) {
    SiteSearchResult result;
    SiteSearch search(tree, pattern, fields);
    // With the largest possible budget, this one call visits every object.
    search.Step(std::numeric_limits<std::size_t>::max(), result.matches);
    result.error = search.Error();
    return result;
}

}  // namespace folio
