// The sizes a picture's header gives, and the pictures an HTML text names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/PictureFiles.h"

namespace folio {
namespace {

using ::testing::ElementsAre;

// Turns each int into one char, so a test can write raw header bytes such as 0xFF or NUL that a
// string literal would cut or hide.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (const int b : bytes) out += static_cast<char>(b);
    return out;
}

std::string Png(unsigned width, unsigned height) {
    // The signature, then an IHDR chunk with a stated length of 13 given as four big-endian bytes.
    std::string png = "\x89PNG\r\n\x1a\n" + Bytes({0, 0, 0, 13}) + "IHDR";
    for (const unsigned v : {width, height}) {
        // Width and then height, each as four big-endian bytes: 70000 gives 0, 1, 0x11, 0x70.
        png += Bytes({static_cast<int>(v >> 24), static_cast<int>(v >> 16 & 0xFF),
                      static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF)});
    }
    // The last five IHDR bytes, making the whole header 29 bytes; the width sits at offsets 16 to
    // 19 and the height at 20 to 23.
    return png + Bytes({8, 6, 0, 0, 0});
}

// A JPEG as cameras write it: an APP1 block (its thumbnail) before the frame, which says its
// height before its width.
std::string Jpeg(int sof, unsigned width, unsigned height, const std::string& before = {}) {
    // The APP1 length of 10 counts its own two length bytes plus the eight bytes that follow.
    const std::string app1 = Bytes({0xFF, 0xE1, 0, 10}) + std::string("Exif\0\0ab", 8);
    // The frame's length of 17 is 2 length bytes, 1 precision byte, 4 size bytes, 1 component
    // count and 9 component bytes; the 0xFF 0xDA marker closes the header.
    return Bytes({0xFF, 0xD8}) + app1 + before +
           Bytes({0xFF, sof, 0, 17, 8, static_cast<int>(height >> 8),
                  static_cast<int>(height & 0xFF), static_cast<int>(width >> 8),
                  static_cast<int>(width & 0xFF), 3}) +
           std::string(9, '\1') + Bytes({0xFF, 0xDA});
}

// One header and the size it should give; nullopt means no size is expected.
struct SizeCase {
    const char* name;
    std::string header;
    std::optional<PictureSize> size;
};

TEST(PictureFiles, SizeOfEachKindOfHeader) {
    const std::string jpeg = Jpeg(0xC0, 640, 480);
    // GIF sizes are little-endian: 0x20 0x01 is width 288 and 0x30 0x00 is height 48. Png(3, 4)
    // cut to 23 bytes keeps only three of the height's four bytes. The JPEG cut to 20 bytes ends
    // after one byte of the frame's height.
    const SizeCase cases[] = {
        {"gif89a", "GIF89a" + Bytes({0x20, 0x01, 0x30, 0}), PictureSize{288, 48}},
        {"gif87a", "GIF87a" + Bytes({1, 0, 2, 0}), PictureSize{1, 2}},
        {"gif cut short", "GIF89a" + Bytes({1, 0, 2}), std::nullopt},
        {"png", Png(1920, 70000), PictureSize{1920, 70000}},
        {"png cut short", Png(3, 4).substr(0, 23), std::nullopt},
        {"png without IHDR first", "\x89PNG\r\n\x1a\n" + Bytes({0, 0, 0, 13}) + "gAMA" + Png(1, 1),
         std::nullopt},
        {"jpeg baseline", jpeg, PictureSize{640, 480}},
        {"jpeg progressive", Jpeg(0xC2, 3, 65535), PictureSize{3, 65535}},
        {"jpeg: a Huffman table is no frame", Jpeg(0xC0, 5, 6, Bytes({0xFF, 0xC4, 0, 3, 0})),
         PictureSize{5, 6}},
        {"jpeg: fill bytes between blocks", Jpeg(0xC0, 7, 8, Bytes({0xFF, 0xFF, 0xFF, 0xD0})),
         PictureSize{7, 8}},
        {"jpeg: the data before any frame", Bytes({0xFF, 0xD8, 0xFF, 0xDA, 0, 2}), std::nullopt},
        {"jpeg cut in its frame", jpeg.substr(0, 20), std::nullopt},
        {"jpeg: a block longer than the file", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0xFF, 0xFF}),
         std::nullopt},
        {"jpeg: a length below its own two bytes", Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 1, 0xFF}),
         std::nullopt},
        {"jpeg: no marker where one belongs", Bytes({0xFF, 0xD8, 0x12, 0x34}), std::nullopt},
        {"text", "JPEGDATA", std::nullopt},
        {"empty", "", std::nullopt},
    };
    // The case name goes into the failure message, so a failing row can be told apart from the
    // others.
    for (const SizeCase& c : cases) EXPECT_EQ(ReadPictureSize(c.header), c.size) << c.name;
}

// The generator always read a .gif's size without a look at its signature.
TEST(PictureFiles, TheGifScreenIsReadWhateverTheSignature) {
    // Six arbitrary bytes, then little-endian width 2 and height 3, read from offset 6.
    EXPECT_EQ(GifScreenSize("xxxxxx" + Bytes({2, 0, 3, 0})), (PictureSize{2, 3}));
    // Only one byte follows the six, too few for the four size bytes.
    EXPECT_EQ(GifScreenSize("GIF89a\x02"), std::nullopt);
}

// Gathers the names in the order the callback gets them.
std::vector<std::string> Names(std::string_view html) {
    std::vector<std::string> names;
    ForEachPictureName(html, [&](std::string_view name) { names.emplace_back(name); });
    return names;
}

TEST(PictureFiles, PictureNamesOfATextInEveryWayOfWritingThem) {
    // Attribute names in any case, double, single or no quotes, and a newline inside the tag are
    // all accepted.
    EXPECT_THAT(Names("<p><IMG SRC=\"a.gif\" ALT=\"x\"> <img alt='y' src='b.png'>"
                      "<Img\nWidth=3 Src=c.jpg></p>"),
                ElementsAre("a.gif", "b.png", "c.jpg"));
    // BACKGROUND counts on any tag, not only BODY.
    EXPECT_THAT(Names("<BODY BACKGROUND=\"paper.gif\" bgcolor=white><TD background=t.gif>"),
                ElementsAre("paper.gif", "t.gif"));
    // Not a picture: an IMG without SRC, an <IMAGE> tag, a word ending in "background=", text.
    EXPECT_THAT(Names("<IMG ALT=\"src=x.gif\"><IMAGE SRC=\"i.gif\"> nobackground=n.gif IMG SRC=a"),
                ElementsAre());
    // An unfinished tag or value ends the text.
    EXPECT_THAT(Names("<IMG SRC=\"open.gif"), ElementsAre());
    // An empty value gives no name at all.
    EXPECT_THAT(Names("<IMG SRC=\"\"><BODY BACKGROUND=''>"), ElementsAre());
}

TEST(PictureFiles, OnlyABarePictureNameComesFromTheResources) {
    struct Case {
        const char* src;
        std::optional<std::string> path;
    } cases[] = {
        {"logo.gif", "images\\logo.gif"},
        {"Photo.JPEG", "images\\Photo.JPEG"},
        {"x.png", "images\\x.png"},
        {"http://x.example/a.gif", std::nullopt},
        {"pics/a.gif", std::nullopt},
        {"..\\a.gif", std::nullopt},
        {"a.gif?v=2", std::nullopt},
        {"[$BG].gif", std::nullopt},
        {"page.htm", std::nullopt},
        {".gif", std::nullopt},
        {"", std::nullopt},
    };
    // Only a bare name with a picture extension, in any case, maps to a path under images;
    // addresses, paths, queries, brackets, other extensions and a name that is only an extension
    // give nothing.
    for (const Case& c : cases) EXPECT_EQ(ResourcePictureOf(c.src), c.path) << c.src;
}

}  // namespace
}  // namespace folio
