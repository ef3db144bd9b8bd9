// The fields of the records a site is saved as, each listed once: the member that holds it, how
// it is encoded, and the name and place it has in the JSON form. The lists are in the order of
// the .FOL file; the .FOL reader and writer and the JSON reader and writer are all derived from
// them, so adding a field is one line here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "site/DocProperties.h"
#include "site/GenerateSettings.h"
#include "site/Node.h"
#include "site/SiteTree.h"

namespace folio {

// A whole site as the file holds it.
struct SiteContents {
    CDocProperties properties;
    SiteTree tree;
    std::string destDir = kDefaultDestDir;
    std::string spare;
};

enum class FieldKind {
    String,   // .FOL: length-prefixed string; JSON: string (Windows-1252 as UTF-8)
    Int,      // .FOL: int32; JSON: signed 32-bit integer
    Flag,     // .FOL: int32 as held; JSON: true or false (any nonzero value is true)
    Colour,   // .FOL: int32; JSON: unsigned 32-bit integer
    Colours,  // the sixteen custom colours: .FOL: 16 int32; JSON: an array of 16 colours
};

using CustomColours = decltype(CDocProperties::m_crCustom);

// One field of the record R. `jsonPlace` is its position among the record's members in the
// JSON form, which orders some of them differently from the .FOL file.
template <class R>
struct Field {
    const char* name;
    FieldKind kind;
    int jsonPlace;
    std::string R::*str = nullptr;
    std::int32_t R::*num = nullptr;  // Int and Flag
    COLORREF R::*colour = nullptr;
    CustomColours R::*colours = nullptr;
    // A String the pages show as HTML: a character Windows-1252 cannot hold may stand in it as
    // a numeric character reference, which a JSON site's character becomes.
    bool html = false;
};

namespace field {
template <class R>
constexpr Field<R> Str(const char* name, int place, std::string R::*p) {
    return {name, FieldKind::String, place, p, nullptr, nullptr, nullptr, false};
}
template <class R>
constexpr Field<R> Html(const char* name, int place, std::string R::*p) {
    return {name, FieldKind::String, place, p, nullptr, nullptr, nullptr, true};
}
template <class R>
constexpr Field<R> Int(const char* name, int place, std::int32_t R::*p) {
    return {name, FieldKind::Int, place, nullptr, p, nullptr, nullptr, false};
}
template <class R>
constexpr Field<R> Flag(const char* name, int place, std::int32_t R::*p) {
    return {name, FieldKind::Flag, place, nullptr, p, nullptr, nullptr, false};
}
template <class R>
constexpr Field<R> Colour(const char* name, int place, COLORREF R::*p) {
    return {name, FieldKind::Colour, place, nullptr, nullptr, p, nullptr, false};
}
template <class R>
constexpr Field<R> Colours(const char* name, int place, CustomColours R::*p) {
    return {name, FieldKind::Colours, place, nullptr, nullptr, nullptr, p, false};
}
}  // namespace field

// The document defaults.
inline constexpr std::array kPropertyFields = {
    field::Str("author", 0, &CDocProperties::m_strAuthor),
    field::Str("bgBitmap", 1, &CDocProperties::m_strBgBitmap),
    field::Str("email", 2, &CDocProperties::m_strEmail),
    field::Int("expireDays", 3, &CDocProperties::m_nExpireDays),
    field::Str("image", 4, &CDocProperties::m_strImage),
    field::Str("lineImage", 5, &CDocProperties::m_strLineImage),
    field::Flag("new", 6, &CDocProperties::m_bNew),
    field::Flag("updated", 7, &CDocProperties::m_bUpdated),
    field::Colour("textColor", 17, &CDocProperties::m_crText),
    field::Colour("backgroundColor", 18, &CDocProperties::m_crBackground),
    field::Colour("linkColor", 19, &CDocProperties::m_crLink),
    field::Colour("visitedLinkColor", 20, &CDocProperties::m_crVisitedLink),
    field::Str("linkBullet", 12, &CDocProperties::m_strLinkBullet),
    field::Flag("construction", 8, &CDocProperties::m_bConstruction),
    field::Str("homeButton", 9, &CDocProperties::m_strHomeButton),
    field::Str("template", 10, &CDocProperties::m_strTemplate),
    field::Str("backButton", 11, &CDocProperties::m_strBackButton),
    field::Str("upButton", 13, &CDocProperties::m_strUpButton),
    field::Str("constructionImage", 14, &CDocProperties::m_strConstructionImage),
    field::Str("newImage", 15, &CDocProperties::m_strNewImage),
    field::Str("updatedImage", 16, &CDocProperties::m_strUpdatedImage),
    field::Colours("customColors", 21, &CDocProperties::m_crCustom),
};

// An object's own fields. In the JSON form an item holds "tag" before them, and "info" (the
// display properties below) and "children" after them.
inline constexpr std::array kNodeFields = {
    field::Html("text", 2, &CNode::m_strText),
    field::Int("type", 0, &CNode::m_nType),
    field::Html("name", 1, &CNode::m_strName),
    field::Int("textStyle", 3, &CNode::m_nTextStyle),
    field::Int("nameStyle", 4, &CNode::m_nNameStyle),
    field::Int("stamp", 5, &CNode::m_tStamp),
};

// An object's display properties ("info" in the JSON form), stored after its own fields.
inline constexpr std::array kInfoFields = {
    field::Str("bgBitmap", 0, &CDocInfo::m_strBgBitmap),
    field::Int("expireDays", 1, &CDocInfo::m_nExpireDays),
    field::Str("icon", 2, &CDocInfo::m_strIcon),
    field::Str("lineImage", 3, &CDocInfo::m_strLineImage),
    field::Flag("new", 4, &CDocInfo::m_bNew),
    field::Colour("textColor", 5, &CDocInfo::m_crText),
    field::Colour("backgroundColor", 6, &CDocInfo::m_crBackground),
    field::Colour("linkColor", 7, &CDocInfo::m_crLink),
    field::Colour("visitedLinkColor", 8, &CDocInfo::m_crVisitedLink),
    field::Str("template", 9, &CDocInfo::m_strTemplate),
    field::Flag("construction", 10, &CDocInfo::m_bConstruction),
    field::Flag("updated", 11, &CDocInfo::m_bUpdated),
};

// The generate settings saved with the site ("generate" in the JSON form), stored last.
inline constexpr std::array kGenerateFields = {
    field::Str("destDir", 0, &SiteContents::destDir),
    field::Str("spare", 1, &SiteContents::spare),
};

// The generate settings reach the writers as the caller's values, not as a record: these are
// the values in the order of kGenerateFields.
inline std::array<std::string_view, kGenerateFields.size()> GenerateValues(std::string_view destDir,
                                                                           std::string_view spare) {
    static_assert(kGenerateFields.size() == 2 && kGenerateFields[0].str == &SiteContents::destDir &&
                  kGenerateFields[1].str == &SiteContents::spare);
    return {destDir, spare};
}

// The members of the JSON form that hold no field of a record: the document object's three
// (in their order), and an item's own beside its node's fields ("tag" before them, "info" and
// "children" after them).
inline constexpr std::array<const char*, 3> kDocumentMembers = {"properties", "items", "generate"};
inline constexpr const char* kTagMember = "tag";
inline constexpr const char* kInfoMember = "info";
inline constexpr const char* kChildrenMember = "children";

// The record's fields in the order of the JSON form.
template <class R, std::size_t N>
constexpr std::array<std::size_t, N> JsonOrder(const std::array<Field<R>, N>& fields) {
    std::array<std::size_t, N> order{};
    for (std::size_t i = 0; i < N; ++i) order[static_cast<std::size_t>(fields[i].jsonPlace)] = i;
    return order;
}

// Each JSON place is taken exactly once.
template <class R, std::size_t N>
constexpr bool JsonPlacesArePermutation(const std::array<Field<R>, N>& fields) {
    std::array<bool, N> taken{};
    for (const Field<R>& f : fields) {
        if (f.jsonPlace < 0 || static_cast<std::size_t>(f.jsonPlace) >= N) return false;
        if (taken[static_cast<std::size_t>(f.jsonPlace)]) return false;
        taken[static_cast<std::size_t>(f.jsonPlace)] = true;
    }
    return true;
}

static_assert(JsonPlacesArePermutation(kPropertyFields));
static_assert(JsonPlacesArePermutation(kNodeFields));
static_assert(JsonPlacesArePermutation(kInfoFields));
static_assert(JsonPlacesArePermutation(kGenerateFields));

}  // namespace folio
