// What a picture file and an HTML text tell about pictures: the size a GIF, JPEG or PNG file's
// header gives, and the pictures a text names (<IMG SRC=...>, BACKGROUND=...) that the
// resource pictures folder would hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folio {

struct PictureSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PictureSize&) const = default;
};

// How many bytes of a file ReadPictureSize looks at: a JPEG may carry a thumbnail and other
// blocks before the frame that gives its size.
inline constexpr std::size_t kPictureHeaderBytes = 256 * 1024;

// The size of the first 10 bytes of a GIF (the logical screen), read as the generator always
// read it: without a look at the signature.
std::optional<PictureSize> GifScreenSize(std::string_view header);

// The size a picture's first bytes give: a GIF ("GIF87a", "GIF89a"), a PNG (its IHDR) or a
// JPEG (its first start-of-frame marker). Nothing for another file or a header cut short or
// damaged; a crafted file is read only within `header`.
std::optional<PictureSize> ReadPictureSize(std::string_view header);

// The folder of the resources that the pictures a body text names come from.
inline constexpr std::string_view kBodyPictureFolder = "images";

// Whether a file name ends in the extension of a picture whose size ReadPictureSize reads.
bool IsPictureFileName(std::string_view name);

// Where a picture named in an HTML text would be found among the resources: "images\" + name
// for the bare file name of a picture (no scheme, folder, query or macro), nothing for an
// address or a path, which the pages reach as they stand, nor for another kind of file.
std::optional<std::string> ResourcePictureOf(std::string_view src);

// Calls `found` with each picture name of an HTML text in turn: the values of the SRC of each
// IMG tag and of each BACKGROUND attribute, quoted or not, without regard to case. An empty
// value and one whose quote never closes name nothing.
template <class Found>
void ForEachPictureName(std::string_view html, Found&& found);

namespace picture_detail {
// The value of the attribute that starts at `at` (just past its "="), and where it ends.
std::string_view AttributeValue(std::string_view html, std::size_t& at);
// Where the next "<IMG" or "BACKGROUND=" starts from `at`, and which it is; npos at the end.
std::size_t NextPictureAttribute(std::string_view html, std::size_t at, bool& isImage);
// Inside an IMG tag that starts at `at`: the value of its SRC, and the tag's end.
std::optional<std::string_view> ImageSource(std::string_view html, std::size_t& at);
}  // namespace picture_detail

template <class Found>
void ForEachPictureName(std::string_view html, Found&& found) {
    bool isImage = false;
    for (std::size_t at = 0; (at = picture_detail::NextPictureAttribute(html, at, isImage)) !=
                             std::string_view::npos;) {
        if (isImage) {
            const auto src = picture_detail::ImageSource(html, at);
            if (src && !src->empty()) found(*src);
        } else {
            const std::string_view value = picture_detail::AttributeValue(html, at);
            if (!value.empty()) found(value);
        }
    }
}

}  // namespace folio
