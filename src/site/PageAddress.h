// Where a page is written and how one object names another: the file a page goes to, the
// address a link writes, which pages would share a file, and which tags may name an object.
// Every writer of a page name or a link asks here, so that a page's file name is spelled one
// way in the generator, the checks, the preview and the editor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "site/GenerateSettings.h"
#include "site/SiteTree.h"

namespace folio {

// ---- Tags --------------------------------------------------------------------------------------

// A tag names an object three ways at once: its entry in the tree, its anchor, and for a page
// its file. Three questions judge it, each for a reason of its own, and each place that takes a
// tag asks those that its source of tags needs (see TagUse):
// - its length. An object keeps 1 to 31 characters, and moving an object copies at most 31 of
//   its tag. The insert dialog's field holds 63, so an object may be inserted with a longer tag,
//   which its next move cuts.
// - the editor's characters: letters A-Z and a-z, digits, "_" and "-", which are file names and
//   anchors on every server. The editor reads the first 32 characters of a field; what is typed
//   beyond them passes unread.
// - a file name: what generation needs of every page's tag, since a site file may hold any tag
//   at all: not "." or "..", no "\" or "/", no control character.
inline constexpr std::size_t kMaxTagLength = 31;
inline constexpr std::size_t kInsertTagLimit = 63;
inline constexpr std::size_t kTagCheckedPrefix = 32;

// Why a tag is refused, in the order the questions are asked.
enum class TagFault : std::uint8_t {
    None,
    Empty,             // names nothing
    TooLong,           // longer than its use allows
    RefusedCharacter,  // not a character the editor lets a user type
    DotName,           // "." or "..": the destination folder or its parent, not a file in it
    Separator,         // "\" or "/": a path into another folder
    ControlCharacter,  // below 0x20, or 0x7F (a NUL would cut the file name)
};

struct TagVerdict {
    TagFault fault = TagFault::None;
    std::size_t at = 0;  // where the refused character stands (the faults of one character)
    bool Ok() const { return fault == TagFault::None; }
};

// Where a tag comes from, which decides the questions asked of it.
enum class TagUse : std::uint8_t {
    // A tag field as it is typed: the editor's characters among the first 32. The field's own
    // length holds the rest; the field is cut at the refused character.
    Typing,
    // The insert dialog's tag when it is accepted: at most 63 characters, any of them (the field
    // judged them while they were typed). An empty one inserts nothing.
    Inserted,
    // A tag an object keeps (the document's rename): 1 to 31 characters, any of them.
    Kept,
    // A new tag the editor gives an object (renaming in the tree, replacing across the site):
    // 1 to 31 characters, all of them the editor's.
    Renamed,
    // A page's tag when generation writes its file: a file name of any length. An empty tag is
    // one (the page is written as the bare extension); the checks report it for other reasons.
    PageFile,
};

TagVerdict CheckTag(std::string_view tag, TagUse use);

// Whether a page with this tag can be written: what generation, the checks and the preview ask.
// Lowercasing changes nothing that makes a tag a file name or not.
inline bool IsFileNameTag(std::string_view tag) { return CheckTag(tag, TagUse::PageFile).Ok(); }

// ---- Page files and addresses ------------------------------------------------------------------

// The addresses of one generation: its settings (the extension, and whether names keep their
// case) and what they make of the objects. Every page is written to one folder today, so an
// address is the same from every page and a page's file is its name alone; both are asked of an
// object, so that a folder of its own (a language's subtree, a place to publish) can come from
// here too.
class PageAddress {
  public:
    // ".htm", names lowercased: the settings a new site starts with.
    PageAddress() = default;
    PageAddress(std::string extension, bool keepCase)
        : extension_(std::move(extension)), keepCase_(keepCase) {}
    explicit PageAddress(const CGenerateDlg& settings)
        : PageAddress(settings.FileExtension(), settings.m_bLowercase == 0) {}

    const std::string& Extension() const { return extension_; }
    bool KeepsCase() const { return keepCase_; }

    // A file name as the site's files spell it, from `from` on: "A" to "Z" lowercased unless
    // names keep their case. Every other byte stays, the accented capitals too.
    void Spell(std::string& name, std::size_t from = 0) const {
        if (!keepCase_) LowerAscii(name, from);
    }

    // An object's tag as page files and anchors spell it; nothing for no object.
    void AppendTag(std::string& out, const SiteItem* item) const {
        if (!item) return;
        const std::size_t from = out.size();
        out += item->Label();
        Spell(out, from);
    }
    std::string Tag(const SiteItem* item) const {
        std::string tag;
        AppendTag(tag, item);
        return tag;
    }

    // The file a page is written to, in the site's folder: "news.htm".
    void AppendFileName(std::string& out, const SiteItem* page) const {
        AppendTag(out, page);
        out += extension_;
    }
    std::string FileName(const SiteItem* page) const {
        std::string name;
        AppendFileName(name, page);
        return name;
    }
    // That file in the destination folder, as the generator names it: the folder, one backslash
    // unless it ends in a separator, the file name.
    std::string PathIn(std::string_view folder, const SiteItem* page) const;

    // The address by which a page links to `object`, which is shown on `page`: that page's file
    // and the object's anchor, "news.htm#item".
    void AppendAddress(std::string& out, const SiteItem* page, const SiteItem* object) const {
        AppendFileName(out, page);
        out += '#';
        AppendTag(out, object);
    }
    // The address of a place a template names on a page: "index.htm#main".
    void AppendAddress(std::string& out, const SiteItem* page, std::string_view anchor) const {
        AppendFileName(out, page);
        out += '#';
        out += anchor;
    }

  private:
    std::string extension_ = ".htm";
    bool keepCase_ = false;
};

// ---- Pages that would share a file -------------------------------------------------------------

// Generation lowercases a tag unless told to keep its case, and the site may be published on a
// file system that ignores case. So two pages whose tags differ only in case would overwrite
// each other, whatever the settings: generation refuses such a site and the editor refuses to
// make one.

// Whether two page tags give the same file name, lowercased or not (case folded as Windows-1252
// letters are, the accented capitals included).
bool SamePageFileName(std::string_view a, std::string_view b);
// The tag folded so that two tags give the same file name exactly when their keys are equal:
// what a lookup of many names at once uses.
std::string PageFileNameKey(std::string_view tag);

// The tags from the top of the tree down to `item`, joined by "/": "Index/sitemap/NEWS".
std::string TagPath(const SiteItem* item);

// Two pages that would be written to one file: `first` comes before `second` in the order
// generation writes them (depth first, from the top).
struct PageCollision {
    const SiteItem* first = nullptr;
    const SiteItem* second = nullptr;
};

// Every page that collides with an earlier one, paired with the first page that uses its name,
// in the order generation writes them. Empty when every page has a file of its own.
std::vector<PageCollision> FindPageCollisions(const SiteTree& tree);

// The page other than `except` whose file name `tag` would take (the first in generation
// order), or null. What the editor asks before it gives an object a page's tag.
const SiteItem* FindPageUsingName(const SiteTree& tree, std::string_view tag,
                                  const SiteItem* except = nullptr);

// "The pages Index/news and Index/sitemap/NEWS would both be written to out\news.htm: ..."
// The generator and the checks name a collision this way, with the files as this component
// spells them: the later page's, or both where they differ in more than A to Z (an accented
// capital, which lowercasing leaves).
std::string PageCollisionMessage(const PageCollision& collision, std::string_view firstFile,
                                 std::string_view secondFile);
// The same for two pages whose files are spelt alike.
std::string PageCollisionMessage(const PageCollision& collision, std::string_view fileName);

}  // namespace folio
