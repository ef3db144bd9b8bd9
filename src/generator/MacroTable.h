// The 34 macros of the template language and the table one expansion fills.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace folio {

// The macros in index order, each named once: the index enum, the names and the count are
// derived from this list.
#define FOLIO_MACROS(X) \
    X(ALIGN)            \
    X(LINE)             \
    X(IMAGE)            \
    X(BGIMAGE)          \
    X(BULLET)           \
    X(STYLE)            \
    X(COLOR)            \
    X(GENERATOR)        \
    X(TAG)              \
    X(LINKS)            \
    X(LINKBODY)         \
    X(ADDRESS)          \
    X(TITLE)            \
    X(AUTHOR)           \
    X(TEXT)             \
    X(HOME)             \
    X(PARENT)           \
    X(HOMENAME)         \
    X(PARENTNAME)       \
    X(BACKBUTTON)       \
    X(HOMEBUTTON)       \
    X(LEVEL)            \
    X(UPBUTTON)         \
    X(UP)               \
    X(NEWIMAGE)         \
    X(CONSTRIMAGE)      \
    X(UPDATEDIMAGE)     \
    X(UPNAME)           \
    X(LINK)             \
    X(MORELINKS)        \
    X(REFTITLE)         \
    X(HOMELINKS)        \
    X(BGCOLOR)          \
    X(FGCOLOR)

enum MacroIndex : int {
#define FOLIO_MACRO_INDEX(name) MACRO_##name,
    FOLIO_MACROS(FOLIO_MACRO_INDEX)
#undef FOLIO_MACRO_INDEX
};

// The macro names in index order.
inline constexpr std::array kMacroNames = {
#define FOLIO_MACRO_NAME(name) std::string_view(#name),
    FOLIO_MACROS(FOLIO_MACRO_NAME)
#undef FOLIO_MACRO_NAME
};

inline constexpr std::size_t kMacroCount = kMacroNames.size();
// The template language has these 34 macros, no more and no fewer: the templates written for
// it, the editor's and the shipped ones, know no others.
static_assert(kMacroCount == 34);

// Names of 32 characters or more are syntax errors.
inline constexpr std::size_t kMaxMacroName = 31;

// The values and expansions of one object's expansion, and its output text.
class CMacroTable {
  public:
    std::array<std::string, kMacroCount> m_strValue;
    std::array<std::string, kMacroCount> m_strExpand;
    std::string m_strOutput;
};

// The outcome of looking up the name in a bracket content.
struct MacroLookup {
    enum Error { None, Syntax, Unknown };
    int index = -1;  // a MacroIndex, or -1
    Error error = None;
    std::string upperName;    // the name in upper case (for the "unknown" report)
    std::size_t valueAt = 0;  // where the value starts in the content (after the first "=")
    bool hasValue = false;
};

// Looks up the name of a bracket content ("NAME" or "NAME=value"); names ignore case. Reports
// nothing itself: the parser turns the error into its log line.
MacroLookup LookupMacro(std::string_view content, bool valueRequired);

}  // namespace folio
