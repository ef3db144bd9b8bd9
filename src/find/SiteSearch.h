// A search through the titles, body texts and tags of a site's objects, in the order of the
// tree (depth first, from the top); within an object its tag, then its title, then its text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "find/TextPattern.h"
#include "site/SiteTree.h"

namespace folio {

// The fields a search looks at, as bits.
enum SearchField : unsigned {
    kFieldTag = 1,
    kFieldTitle = 2,
    kFieldText = 4,
};
inline constexpr unsigned kAllFields = kFieldTag | kFieldTitle | kFieldText;
inline constexpr SearchField kSearchFields[] = {kFieldTag, kFieldTitle, kFieldText};

// "tag", "title" or "text".
const char* FieldName(SearchField field);
// A list such as "titles,texts" ("tags", "titles", "texts", singular or plural) as field bits.
// Nothing, with the reason in `error`, for an empty list or an unknown name.
std::optional<unsigned> ParseFieldList(std::string_view list, std::string& error);

// A text to find ("pattern") or to put in ("replacement") as typed in UTF-8, for a search of
// `fields`. Titles and body texts are HTML, where a character Windows-1252 lacks stands as its
// numeric reference ("&#321;"): searched there alone, such a character becomes its reference,
// as the editor stores it. A tag cannot hold one and a regular expression would take a
// reference apart ("&#321;+" repeats the ";"), so with either it is refused as
// SearchTextFromUtf8 refuses it, and the message says what would take it. A replacement is
// never a regular expression: pass `regex` false for it.
std::optional<std::string> SearchTextForFields(std::string_view utf8, std::string_view what,
                                               unsigned fields, bool regex, std::string& error);

// The text of one field of an item.
std::string_view FieldText(const SiteItem& item, SearchField field);

struct SiteMatch {
    const SiteItem* item = nullptr;
    SearchField field = kFieldText;
    TextSpan span;
};

// The line of a field's text that holds a match (without its CR LF), its number from 1, and
// where the match lies on it (a match over several lines is cut at the line's end).
struct MatchLine {
    std::string_view text;
    std::size_t number = 1;
    TextSpan mark;
};
MatchLine LineOfMatch(std::string_view fieldText, TextSpan span);

// Where `offset` of a field's text lies in an editor that shows each CR LF as one line break
// and each reference to a character Windows-1252 lacks as that character (Cp1252HtmlToUtf8).
std::size_t EditorOffset(std::string_view fieldText, std::size_t offset);

// A search that can go on a slice at a time, so that a window stays responsive while the
// results come. The tree must not change while it runs; a front end starts a new search then.
class SiteSearch {
  public:
    SiteSearch(const SiteTree& tree, TextPattern& pattern, unsigned fields);

    // Looks at up to `objects` more objects and appends their matches to `out`. False once every
    // object has been seen or the pattern failed (see Error()).
    bool Step(std::size_t objects, std::vector<SiteMatch>& out);
    bool Done() const { return next_ == nullptr; }
    // Why the search stopped early; empty when it did not.
    const std::string& Error() const { return error_; }

  private:
    TextPattern& pattern_;
    unsigned fields_;
    const SiteItem* next_;
    std::string error_;
};

// The whole search at once.
struct SiteSearchResult {
    std::vector<SiteMatch> matches;
    std::string error;
};
SiteSearchResult FindInSite(const SiteTree& tree, TextPattern& pattern, unsigned fields);

}  // namespace folio
