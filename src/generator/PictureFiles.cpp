/*
 * Reads a picture's width and height from the first bytes of a GIF, PNG or JPEG, and finds the
 * picture names an HTML text gives. ReadPictureSize picks the format by its leading bytes and
 * hands the buffer to one reader, which checks each offset against the buffer's size and returns
 * nothing when a field lies past it. The HTML scan carries a moving position: NextPictureAttribute
 * finds the next IMG tag or BACKGROUND attribute, and ImageSource or AttributeValue read on from
 * there and leave the position where the next search starts.
 */
#include "generator/PictureFiles.h"

#include "platform/CodePage.h"

namespace folio {

namespace {

std::uint32_t Byte(std::string_view bytes, std::size_t i) {
    return static_cast<unsigned char>(bytes[i]);
}
std::uint32_t BigEndian16(std::string_view bytes, std::size_t i) {
    return Byte(bytes, i) << 8 | Byte(bytes, i + 1);
}
std::uint32_t BigEndian32(std::string_view bytes, std::size_t i) {
    return BigEndian16(bytes, i) << 16 | BigEndian16(bytes, i + 2);
}

// After the 8-byte signature come the first chunk's 4-byte length at 8 and its type at 12, then
// IHDR's width at 16 and height at 20, four bytes each, so 24 bytes hold them all.
std::optional<PictureSize> PngSize(std::string_view header) {
    static constexpr std::string_view kSignature = "\x89PNG\r\n\x1a\n";
    if (header.size() < 24 || !header.starts_with(kSignature) || header.substr(12, 4) != "IHDR") {
        return std::nullopt;
    }
    return PictureSize{BigEndian32(header, 16), BigEndian32(header, 20)};
}

// The start-of-frame markers that carry the size: every SOFn but DHT (C4), JPG (C8) and
// DAC (CC), which share their range.
bool IsStartOfFrame(std::uint32_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::optional<PictureSize> JpegSize(std::string_view header) {
    // After the SOI marker FF D8, each segment is an FF, a marker byte and, for most markers, a
    // two-byte length that counts itself but not the marker.
    if (header.size() < 4 || Byte(header, 0) != 0xFF || Byte(header, 1) != 0xD8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    while (at + 1 < header.size()) {
        if (Byte(header, at) != 0xFF) return std::nullopt;
        std::uint32_t marker = Byte(header, at + 1);
        // Any number of 0xFF may pad the space between two segments.
        while (marker == 0xFF && at + 2 < header.size()) marker = Byte(header, ++at + 1);
        at += 2;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // the picture data: no frame
        if (at + 2 > header.size()) return std::nullopt;
        const std::uint32_t length = BigEndian16(header, at);
        if (length < 2) return std::nullopt;
        if (IsStartOfFrame(marker)) {
            if (length < 7 || at + 7 > header.size()) return std::nullopt;
            // The length is followed by the precision byte, then the height at +3 and the width at
            // +5, so seven bytes from `at` must be present.
            return PictureSize{BigEndian16(header, at + 5), BigEndian16(header, at + 3)};
        }
        // The length covers its own two bytes, so this lands on the next segment's FF.
        at += length;
    }
    return std::nullopt;
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word) {
    return text.size() - at >= word.size() &&
           CompareNoCase(text.substr(at, word.size()), word) == 0;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::optional<PictureSize> GifScreenSize(std::string_view header) {
    if (header.size() < 10) return std::nullopt;
    // Width and height are at bytes 6 and 8, low byte first: 0x40 0x01 gives 320.
    return PictureSize{Byte(header, 6) | Byte(header, 7) << 8, Byte(header, 8) | Byte(header, 9)
                                                                                     << 8};
}

std::optional<PictureSize> ReadPictureSize(std::string_view header) {
    if (header.starts_with("GIF87a") || header.starts_with("GIF89a")) return GifScreenSize(header);
    if (auto png = PngSize(header)) return png;
    return JpegSize(header);
}

bool IsPictureFileName(std::string_view name) {
    static constexpr std::string_view kExtensions[] = {".gif", ".jpg", ".jpeg", ".png"};
    for (const std::string_view extension : kExtensions) {
        // The name must be longer than the extension, so ".gif" alone does not match; "Logo.JPG"
        // does, since case is ignored.
        if (name.size() > extension.size() &&
            CompareNoCase(name.substr(name.size() - extension.size()), extension) == 0) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> ResourcePictureOf(std::string_view src) {
    if (!IsPictureFileName(src) || src.find_first_of(":/\\?#[]") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(kBodyPictureFolder) + "\\" + std::string(src);
}

namespace picture_detail {

std::string_view AttributeValue(std::string_view html, std::size_t& at) {
    while (at < html.size() && IsSpace(html[at])) ++at;
    if (at >= html.size()) return {};
    // A quoted value runs to the same quote and leaves `at` past it; an unclosed one uses up the
    // rest of the text. An unquoted value leaves `at` on the space or '>' that ends it.
    const char quote = html[at];
    if (quote == '"' || quote == '\'') {
        const std::size_t end = html.find(quote, at + 1);
        if (end == std::string_view::npos) {
            at = html.size();
            return {};
        }
        const std::string_view value = html.substr(at + 1, end - at - 1);
        at = end + 1;
        return value;
    }
    const std::size_t start = at;
    while (at < html.size() && !IsSpace(html[at]) && html[at] != '>') ++at;
    return html.substr(start, at - start);
}

std::size_t NextPictureAttribute(std::string_view html, std::size_t at, bool& isImage) {
    for (; at < html.size(); ++at) {
        const char c = html[at];
        // "<img" counts only before a space or '>', so "<imgx" does not; the position returned is
        // that space or '>'.
        if (c == '<' && StartsWithNoCase(html, at + 1, "img") && at + 4 < html.size() &&
            (IsSpace(html[at + 4]) || html[at + 4] == '>')) {
            isImage = true;
            return at + 4;
        }
        // BACKGROUND= counts only at the start or after a space, so "xbackground=" is skipped; the
        // position returned is just past the '='.
        if ((c == 'b' || c == 'B') && StartsWithNoCase(html, at, "background=") &&
            (at == 0 || IsSpace(html[at - 1]))) {
            isImage = false;
            return at + 11;
        }
    }
    return std::string_view::npos;
}

std::optional<std::string_view> ImageSource(std::string_view html, std::size_t& at) {
    std::optional<std::string_view> src;
    // A name without '=' is skipped, and every value is read through so a '>' inside quotes
    // doesn't end the tag. The first SRC wins; `at` ends on the tag's '>' or the text's end.
    while (at < html.size() && html[at] != '>') {
        if (IsSpace(html[at])) {
            ++at;
            continue;
        }
        const std::size_t name = at;
        while (at < html.size() && !IsSpace(html[at]) && html[at] != '=' && html[at] != '>') ++at;
        const std::string_view attribute = html.substr(name, at - name);
        while (at < html.size() && IsSpace(html[at])) ++at;
        if (at >= html.size() || html[at] != '=') continue;
        ++at;
        const std::string_view value = AttributeValue(html, at);
        if (!src && CompareNoCase(attribute, "src") == 0) src = value;
    }
    return src;
}

}  // namespace picture_detail

}  // namespace folio
