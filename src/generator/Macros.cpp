// What an assignment computes for each macro.
#include <cstddef>

#include "generator/Expansion.h"

namespace folio {

namespace {

// A colour 0x00BBGGRR written as RRGGBB in upper-case hexadecimal.
std::string Hex(COLORREF c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(6, '0');
    // The low byte comes first, so 0x00336699 is written "996633", with red before green before
    // blue.
    for (int i = 0; i < 3; ++i) {
        const auto byte = static_cast<unsigned>((c >> (8 * i)) & 0xFF);
        text[static_cast<std::size_t>(2 * i)] = kDigits[byte >> 4];
        text[static_cast<std::size_t>(2 * i + 1)] = kDigits[byte & 15];
    }
    return text;
}

// Returns false on empty text. A leading "!" marks a value to be taken from the object or document
// rather than written literally.
bool StartsWith(std::string_view text, char c) { return !text.empty() && text.front() == c; }

// The text alternative of a button or banner; null for the object's icon, whose text is its
// title.
const char* PictureAltWord(int index) {
    switch (index) {
        case MACRO_BACKBUTTON:
            return "Back";
        case MACRO_HOMEBUTTON:
            return "Home";
        case MACRO_UPBUTTON:
            return "Up";
        case MACRO_NEWIMAGE:
            return "New";
        case MACRO_CONSTRIMAGE:
            return "Construction";
        case MACRO_UPDATEDIMAGE:
            return "Updated";
        default:
            return nullptr;
    }
}

// With "!", the object's alignment bits in `style` choose the word; when none of the three is set,
// the text after "!" is used. For example, "!P" with no alignment gives "<P>", "CENTER" gives
// "<CENTER>", and an empty word gives nothing.
std::string AlignExpansion(std::string_view value, std::int32_t style) {
    std::string word;
    if (StartsWith(value, '!')) {
        switch (style & STYLE_ALIGN_MASK) {
            case ALIGN_LEFT:
                word = "LEFT";
                break;
            case ALIGN_RIGHT:
                word = "RIGHT";
                break;
            case ALIGN_CENTER:
                word = "CENTER";
                break;
            default:
                word = value.substr(1);
        }
    } else {
        word = value;
    }
    return word.empty() ? std::string() : "<" + word + ">";
}

std::string StyleExpansion(std::string_view value, std::int32_t style) {
    std::string word;
    if (StartsWith(value, '!')) {
        // The font number sits in bits 3 to 6: a style of 0x18 gives 3 and so "<H3>". A 9 gives an
        // empty expansion, and any other number falls back to the text after "!".
        const int font = (style >> 3) & 15;
        if (font >= 1 && font <= 8) {
            // Not "H" + std::to_string(font): GCC 12 at -O3 warns of a false overlap there.
            word = {'H', static_cast<char>('0' + font)};
        } else if (font == 9) {
            return {};
        } else {
            word = value.substr(1);
            if (word.empty()) return {};
        }
    } else {
        word = value;
    }
    // A word that already starts with "<" is used as written.
    return StartsWith(word, '<') ? word : "<" + word + ">";
}

}  // namespace

// Fills the expansion slot of one macro from its value. Some cases write other slots too: TITLE
// from LINK, HOMENAME or PARENTNAME from HOME and PARENT, and UPNAME from UP. Several cases set
// x.style, which ALIGN and STYLE read, so their output depends on which macros were expanded
// before them.
void PageGenerator::Expand(Expansion& x, int index) {
    CMacroTable& t = x.table;
    const CNode& node = x.node;
    const CDocInfo& info = node.m_Info;
    const std::string& v = t.m_strValue[index];
    std::string& e = t.m_strExpand[index];
    const bool fromObject = StartsWith(v, '!');

    switch (index) {
        case MACRO_ALIGN:
            e = AlignExpansion(v, x.style);
            break;
        case MACRO_STYLE:
            e = StyleExpansion(v, x.style);
            break;
        case MACRO_LINE:
        case MACRO_BGIMAGE:
        case MACRO_BULLET:
            ExpandSingleFile(x, index);
            break;
        case MACRO_IMAGE:
        case MACRO_BACKBUTTON:
        case MACRO_HOMEBUTTON:
        case MACRO_UPBUTTON:
        case MACRO_NEWIMAGE:
        case MACRO_CONSTRIMAGE:
        case MACRO_UPDATEDIMAGE:
            ExpandPicture(x, index);
            break;
        case MACRO_COLOR:
            // From the object, the four colours form one attribute list of text, bgcolor, link and
            // vlink; otherwise the value is copied as written.
            if (fromObject) {
                e.assign("text=\"#").append(Hex(info.m_crText));
                e.append("\" bgcolor=\"#").append(Hex(info.m_crBackground));
                e.append("\" link=\"#").append(Hex(info.m_crLink));
                e.append("\" vlink=\"#").append(Hex(info.m_crVisitedLink)).append("\"");
            } else {
                e = v;
            }
            break;
        case MACRO_BGCOLOR:
            if (fromObject) {
                e.assign("bgcolor=\"#").append(Hex(info.m_crBackground)).append("\"");
            } else {
                e = v;
            }
            break;
        case MACRO_FGCOLOR:
            if (fromObject) {
                e.assign("color=\"#").append(Hex(info.m_crText)).append("\"");
            } else {
                e = v;
            }
            break;
        case MACRO_TITLE:
            x.style = node.m_nNameStyle;
            e.clear();
            // A title whose font is FONT_HIDDEN expands to nothing, though the style is still set.
            if ((node.m_nNameStyle & STYLE_FONT_MASK) != FONT_HIDDEN) {
                AppendConverted(e, TitleOf(x.item), false, true);
            }
            break;
        case MACRO_TEXT:
            x.style = node.m_nTextStyle;
            e.clear();
            AppendConverted(e, TextOf(x.item), false, true);
            if (notesBodyPictures_) NoteBodyPictures(TextOf(x.item));
            break;
        case MACRO_LINK: {
            x.style = node.m_nNameStyle;
            const std::string whole = ConvertText(TitleOf(x.item), false, true);
            // The address follows the last space or line break; the first character does not
            // count as one.
            std::size_t k = whole.size();
            while (k > 1 && whole[k - 1] != ' ' && whole[k - 1] != '\n' && whole[k - 1] != '\r') {
                --k;
            }
            // For example, "Home page index.htm" yields "index.htm". A title with no space after
            // its first character, such as "index.htm", leaves both LINK and TITLE as they were.
            if (k > 1) {
                e = whole.substr(k);
                // TITLE is replaced with a second conversion of the whole title, made with the
                // first flag set; a TITLE expanded after this overwrites it.
                t.m_strExpand[MACRO_TITLE] = (node.m_nNameStyle & STYLE_FONT_MASK) == FONT_HIDDEN
                                                 ? std::string()
                                                 : ConvertText(TitleOf(x.item), true, true);
            }
            break;
        }
        case MACRO_REFTITLE:
            e.clear();
            AppendConverted(e, TitleOf(x.item), false, true);
            break;
        case MACRO_AUTHOR:
            x.style = 0;
            e = env_.properties.m_strAuthor;
            break;
        case MACRO_ADDRESS:
            x.style = 0;
            e = env_.properties.m_strEmail;
            break;
        case MACRO_GENERATOR:
            e = kGeneratorName;
            break;
        case MACRO_TAG:
            e.clear();
            AppendTag(e, x.item);
            break;
        case MACRO_HOME:
        case MACRO_PARENT: {
            const SiteItem* root = env_.tree.Root();
            const SiteItem* parent = x.item->Parent();
            // PARENT of an item without a parent falls back to the home address and the root's
            // title.
            const bool home = index == MACRO_HOME || !parent;
            const int nameIndex = index == MACRO_HOME ? MACRO_HOMENAME : MACRO_PARENTNAME;
            if (home) {
                e.clear();
                address_.AppendAddress(e, root, "main");
                t.m_strExpand[nameIndex] = TitleOf(root);
            } else {
                e.clear();
                AppendTarget(e, parent);
                t.m_strExpand[nameIndex] = TitleOf(parent);
            }
            break;
        }
        case MACRO_UP: {
            const SiteItem* page = PageOf(x.item);
            // An in-page address: "#" followed by the tag of the page PageOf gives for the item.
            e.assign("#");
            AppendTag(e, page);
            t.m_strExpand[MACRO_UPNAME] = TitleOf(page);
            break;
        }
        case MACRO_HOMELINKS:
            e = homeLinks_;
            break;
        case MACRO_LINKS:
            ExpandLinks(x);
            break;
        case MACRO_LINKBODY:
            x.style = 0;
            break;
        default:
            break;
    }
}

// Appends without clearing `out`. A name starting with a slash or backslash is taken as given;
// otherwise folder and name are joined by a backslash, so ("bullets", "dot.gif") gives
// "bullets\dot.gif".
void AppendResourcePath(std::string& out, std::string_view folder, std::string_view name) {
    if (!name.empty() && (name.front() == '\\' || name.front() == '/')) {
        out.append(name);
        return;
    }
    out.append(folder).append(1, '\\').append(name);
}

// The same ten macros that Expand hands to ExpandSingleFile or ExpandPicture.
bool IsPictureMacro(int index) {
    switch (index) {
        case MACRO_LINE:
        case MACRO_BGIMAGE:
        case MACRO_BULLET:
        case MACRO_IMAGE:
        case MACRO_BACKBUTTON:
        case MACRO_HOMEBUTTON:
        case MACRO_UPBUTTON:
        case MACRO_NEWIMAGE:
        case MACRO_CONSTRIMAGE:
        case MACRO_UPDATEDIMAGE:
            return true;
        default:
            return false;
    }
}

MacroPicture PictureOfAssignment(int index, std::string_view value, const CNode& node,
                                 const CDocProperties& doc) {
    MacroPicture result;
    PictureOfAssignment(index, value, node, doc, result);
    return result;
}

// Decides what a picture assignment shows without touching the page. The kind is File (a path to
// copy and link), Keep (the previous expansion stays), Clear (empty expansion) or Raw (a path
// starting with "<", inserted as HTML). Every field is reset first, so one result can be reused
// across calls.
void PictureOfAssignment(int index, std::string_view value, const CNode& node,
                         const CDocProperties& doc, MacroPicture& result) {
    const CDocInfo& info = node.m_Info;
    result.kind = MacroPicture::File;
    result.path.clear();
    result.fromObject = false;
    // For LINE, BGIMAGE and BULLET, a "!" value takes the object's line image or background, or
    // the document's bullet. Text after the "!" only counts when that source is empty: "!" alone
    // then keeps the expansion, and "!dot.gif" uses dot.gif.
    if (index == MACRO_LINE || index == MACRO_BGIMAGE || index == MACRO_BULLET) {
        const std::string* source = &doc.m_strLinkBullet;
        const char* folder = "bullets";
        if (index == MACRO_LINE) {
            source = &info.m_strLineImage;
            folder = "lineimages";
        } else if (index == MACRO_BGIMAGE) {
            source = &info.m_strBgBitmap;
            folder = "background";
        }
        if (StartsWith(value, '!')) {
            if (!source->empty()) {
                AppendResourcePath(result.path, folder, *source);
                // A bullet comes from the document, so only line and background pictures are
                // marked as coming from the object.
                result.fromObject = index != MACRO_BULLET;
            } else if (value.size() == 1) {
                result.kind = MacroPicture::Keep;  // nothing to show: the expansion stays
                return;
            } else {
                result.path = value.substr(1);
            }
        } else {
            result.path = value;
        }
        if (StartsWith(result.path, '<')) result.kind = MacroPicture::Raw;
        return;
    }

    // IMAGE uses the object's icon and each button or banner uses the document's picture. The
    // three banners show only while the object's matching flag is set.
    const std::string* source = &info.m_strIcon;
    bool shown = true;
    switch (index) {
        case MACRO_BACKBUTTON:
            source = &doc.m_strBackButton;
            break;
        case MACRO_HOMEBUTTON:
            source = &doc.m_strHomeButton;
            break;
        case MACRO_UPBUTTON:
            source = &doc.m_strUpButton;
            break;
        case MACRO_NEWIMAGE:
            source = &doc.m_strNewImage;
            shown = info.m_bNew != 0;
            break;
        case MACRO_CONSTRIMAGE:
            source = &doc.m_strConstructionImage;
            shown = info.m_bConstruction != 0;
            break;
        case MACRO_UPDATEDIMAGE:
            source = &doc.m_strUpdatedImage;
            shown = info.m_bUpdated != 0;
            break;
        default:
            break;
    }
    // Only a bare "!" takes the source; "!name" uses name even when a source is set, unlike the
    // three macros above. A hidden banner keeps the expansion but still gets its path.
    if (value == "!") {
        if (source->empty()) {
            result.kind = MacroPicture::Clear;
            return;
        }
        // (a path below images is never raw HTML)
        result.kind = shown ? MacroPicture::File : MacroPicture::Keep;
        AppendResourcePath(result.path, "images", *source);
        result.fromObject = index == MACRO_IMAGE;
        return;
    }
    result.path = StartsWith(value, '!') ? value.substr(1) : value;
    // Raw HTML is inserted whether or not a banner's flag is set.
    if (StartsWith(result.path, '<')) {
        result.kind = MacroPicture::Raw;
    } else if (!shown) {
        result.kind = MacroPicture::Keep;
    }
}

// picture_ is reused to hold the decision on every call. Clear never comes out for these three
// macros, so only Keep and Raw return early. A file is reported, listed for copying and written as
// StripPath leaves it.
void PageGenerator::ExpandSingleFile(Expansion& x, int index) {
    std::string& e = x.table.m_strExpand[index];
    MacroPicture& picture = picture_;
    PictureOfAssignment(index, x.table.m_strValue[index], x.node, env_.properties, picture);
    if (picture.kind == MacroPicture::Keep) return;
    if (picture.kind == MacroPicture::Raw) {
        e = picture.path;
        return;
    }
    const std::string& path = picture.path;
    ReportRefusedName(x.item, path, "picture");
    AddToCopyList(path);
    const std::string file = StripPath(path);
    // Line images and bullets are decoration: in the accessible form their text alternative
    // is empty.
    const char* alt = accessible_ ? "\" ALT=\"\"" : "\"";
    if (index == MACRO_LINE) {
        e.assign("<IMG SRC=\"").append(file).append(alt).append(">");
    } else if (index == MACRO_BGIMAGE) {
        // The background yields an attribute rather than an IMG element.
        e.assign("background=\"").append(file).append("\"");
    } else {
        e.assign("<IMG SRC=\"").append(file).append(alt).append(" border=0 vspace=0>");
    }
}

// When the picture is an image map, the MAP block goes into the expansion before the IMG tag, and
// the map's GIF then stands in for the picture for copying, SRC and size. Without a map, the
// output looks like <IMG SRC="a.gif" ALT="Home" border=0  width=32 height=16 >.
void PageGenerator::ExpandPicture(Expansion& x, int index) {
    const CNode& node = x.node;
    std::string& e = x.table.m_strExpand[index];
    MacroPicture& decided = picture_;
    PictureOfAssignment(index, x.table.m_strValue[index], node, env_.properties, decided);
    switch (decided.kind) {
        case MacroPicture::Keep:
            return;
        case MacroPicture::Clear:
            e.clear();
            return;
        case MacroPicture::Raw:
            e = decided.path;
            return;
        case MacroPicture::File:
            break;
    }
    const char* alt = PictureAltWord(index);  // null: the object's title
    std::string& picture = decided.path;

    // Cleared first because ReadImageMap appends its block to e.
    e.clear();
    std::string mapAttr;
    ReportRefusedName(x.item, picture, "picture");
    // An image map names the picture it goes with, and that name is as much a stranger's.
    if (ReadImageMap(picture, e, mapAttr)) ReportRefusedName(x.item, picture, "picture");
    AddToCopyList(picture);
    const std::string file = StripPath(picture);
    // altText stays empty for buttons and banners in the accessible form.
    std::string altText;
    if (!alt) {
        // The object's title is converted, with the link flag set for link nodes. In the
        // accessible form, tags are then stripped, quotes escaped and line breaks turned into
        // single spaces.
        altText = ConvertText(TitleOf(x.item), node.m_nType == NODE_LINK, true);
        if (accessible_) altText = AltAttributeText(altText);
    } else if (!accessible_) {
        altText = alt;  // buttons and banners are decoration beside their own text
    }
    const std::string& size = GetGifSizeAttr(picture);
    static constexpr std::string_view kSrc = "<IMG SRC=\"", kAlt = "\" ALT=\"",
                                      kBorder = "\" border=0 ";
    // The reservation is the exact length of the pieces below, the 1 being the closing ">".
    e.reserve(e.size() + kSrc.size() + file.size() + kAlt.size() + altText.size() + kBorder.size() +
              size.size() + mapAttr.size() + 1);
    e.append(kSrc).append(file).append(kAlt).append(altText).append(kBorder);
    e.append(size).append(mapAttr).append(1, '>');
}

}  // namespace folio
