// Image maps and GIF picture sizes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "generator/Generator.h"
#include "generator/PictureFiles.h"

namespace folio {

namespace {

// The reading unit of image map files.
constexpr std::size_t kMapPieceSize = 511;

// Only the text's ASCII capitals are folded to lower case, and the suffix is compared as given, so
// callers pass it in lower case. For example, "a.MAP" ends with ".map", and a text shorter than
// the suffix never matches.
bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

// Splits the file into lines of at most kMapPieceSize bytes. A line feed ends a line and is
// dropped, and a longer line is cut: 600 bytes without a line feed give lines of 511 and 89. Each
// line views `all`, which must outlive the result.
std::vector<ImageMapLine> ReadImageMapLines(std::string_view all) {
    std::vector<ImageMapLine> lines;
    std::size_t pos = 0;
    while (pos < all.size()) {
        const std::size_t limit = std::min(pos + kMapPieceSize, all.size());
        std::size_t end = all.find('\n', pos);
        // When no line feed is found, end + 1 wraps to 0; the next line then replaces both values
        // with the limit.
        std::size_t next = end + 1;
        // A line feed beyond the limit is left for a later piece, which starts right at the cut.
        if (end == std::string_view::npos || end >= limit) end = next = limit;
        ImageMapLine line;
        line.text = all.substr(pos, end - pos);
        pos = next;

        if (line.text.starts_with("#$PATH:")) {
            line.kind = ImageMapLine::Folder;
            line.text.remove_prefix(7);
        } else if (line.text.starts_with("#$GIF:")) {
            line.kind = ImageMapLine::Picture;
            line.text.remove_prefix(6);
        } else {
            // Whitespace-separated fields, up to the array's size; further fields are dropped. A
            // trailing CR counts as whitespace, so it never ends up inside a field.
            std::size_t i = 0;
            while (line.fieldCount < line.fields.size()) {
                i = line.text.find_first_not_of(" \t\r\v\f", i);
                if (i == std::string_view::npos) break;
                const std::size_t stop =
                    std::min(line.text.find_first_of(" \t\r\v\f", i), line.text.size());
                line.fields[line.fieldCount++] = line.text.substr(i, stop - i);
                i = stop;
            }
            if (line.fieldCount >= 2 && line.fields[0] == "rect") line.kind = ImageMapLine::Rect;
        }
        lines.push_back(line);
    }
    return lines;
}

// The counter rises on every call, so map names follow the count of pictures asked about, not of
// maps. On success the MAP block is appended to `expansion` and `mapAttr` ties the picture to it.
// A #$GIF line turns `picture` into the folder plus GIF name, which the caller then copies and
// sizes in place of the map.
bool PageGenerator::ReadImageMap(std::string& picture, std::string& expansion,
                                 std::string& mapAttr) {
    const std::uint32_t number = ++env_.program.mapCounter;
    if (picture.size() < 4 || !EndsWithNoCase(picture, ".map")) return false;
    const std::string name = "imagemap" + std::to_string(number);
    const std::string* text = CachedText(picture);
    if (!text) {
        AppendLog("*** Unable to open Image Map file: " + picture);
        return false;
    }
    expansion += "<MAP NAME=\"" + name + "\">\n";
    mapAttr = " ismap USEMAP=\"#" + name + "\"";

    std::string folder;
    for (const ImageMapLine& line : ReadImageMapLines(*text)) {
        if (line.kind == ImageMapLine::Folder) {
            folder.assign(line.text);
        } else if (line.kind == ImageMapLine::Picture) {
            folder.append(line.text);
            picture = folder;
        } else if (line.kind == ImageMapLine::Rect) {
            const auto& f = line.fields;
            std::string target = StripMapTarget(f[1]);
            const std::size_t dot = target.rfind('.');
            // A target written for ".htm" pages follows the site's pages to ".html".
            const std::string& ext = address_.Extension();
            // Only a four-character extension is changed: "a.htm" and "a.HTM" become "a.html".
            // "a.shtm" also ends with ".htm", but it has five characters from its dot, so it
            // stays.
            if (ext == ".html" && dot != std::string::npos && target.size() - dot == 4 &&
                EndsWithNoCase(target, ".htm")) {
                target = target.substr(0, dot) + ext;
            }
            // Fields 2 and 3 are joined by one comma, so "rect a.htm 1,2 3,4" gives COORDS
            // "1,2,3,4".
            expansion += "<AREA SHAPE=RECT COORDS=\"";
            if (line.fieldCount > 2) expansion += f[2];
            expansion += ",";
            if (line.fieldCount > 3) expansion += f[3];
            if (accessible_) {
                // A target is rarely made of name characters only, so it is quoted, and it
                // tells where the area leads.
                const std::string quoted = AltAttributeText(target);
                expansion += "\" HREF=\"" + quoted + "\" ALT=\"" + quoted + "\">\n";
            } else {
                expansion += "\" HREF=" + target + ">\n";
            }
        }
    }
    expansion += "</MAP>\n";
    return true;
}

// Every .gif path asked about gets an entry, which is empty when the header can't be read or
// parsed, so each file is read at most once. A filled entry is " width=W height=H " with a space
// on both sides.
const std::string& PageGenerator::GetGifSizeAttr(std::string_view path) {
    static const std::string kNone;
    if (path.size() < 4 || !EndsWithNoCase(path, ".gif")) return kNone;
    if (const auto it = gifSizes_.find(path); it != gifSizes_.end()) return it->second;
    std::string& attr = gifSizes_.emplace(path, std::string()).first->second;
    std::string header;
    // A file too short to hold both fields has no size to tell.
    if (!env_.files.ReadPrefix(path, 10, header)) return attr;
    const std::optional<PictureSize> size = GifScreenSize(header);
    if (!size) return attr;
    attr =
        " width=" + std::to_string(size->width) + " height=" + std::to_string(size->height) + " ";
    return attr;
}

}  // namespace folio
