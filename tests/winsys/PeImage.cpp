/*
 * Builds a PE image byte by byte in a std::string for the version-information tests. Put writes
 * little-endian fields, and BuildImage lays out the MZ header's pointer at 0x3c, the PE signature
 * at 0x40, the file header and the optional header in a 0x200-byte header block. When the shape
 * asks for resources, it appends one .rsrc section: a three-level resource directory, one data
 * entry, then a version block carrying the shape's file version.
 */
#include "PeImage.h"

namespace folio::win::test {

namespace {

// Writes the low width bytes of v, least significant first; a write past the end first pads s with
// NUL bytes, so fields can be set in any order.
void Put(std::string& s, std::size_t at, std::uint64_t v, int width) {
    if (s.size() < at + static_cast<std::size_t>(width))
        s.resize(at + static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

std::string BuildImage(const ImageShape& shape) {
    const std::size_t pe = 0x40;
    // The optional header is 224 bytes for PE32 and 240 for PE32+, and the section table follows
    // it, at 0x40 + 24 + 224 = 0x158 for PE32.
    const std::size_t optSize = shape.pe32Plus ? 240 : 224;
    const std::size_t opt = pe + 24;
    const std::size_t sections = opt + optSize;
    // The one 40-byte section header ends by 0x190 at most, so all headers fit below 0x200 and the
    // section's raw data can start there.
    const std::size_t raw = 0x200;
    const std::uint32_t va = 0x1000;

    std::string img(raw, '\0');
    img[0] = 'M';
    img[1] = 'Z';
    Put(img, 0x3c, pe, 4);
    img.replace(pe, 4, std::string("PE\0\0", 4));
    Put(img, pe + 4, shape.pe32Plus ? 0x8664 : 0x14c, 2);
    Put(img, pe + 6, shape.resourceSection ? 1 : 0, 2);
    Put(img, pe + 20, optSize, 2);
    Put(img, pe + 22, 0x0102, 2);
    Put(img, opt, shape.pe32Plus ? 0x20b : 0x10b, 2);
    // The count of data directories sits 92 bytes into a PE32 optional header and 108 into a PE32+
    // one; the 8-byte directories follow it.
    const std::size_t dirCount = opt + (shape.pe32Plus ? 108 : 92);
    Put(img, dirCount, 16, 4);

    if (!shape.resourceSection) return img;

    // Resource tree: type -> name 1 -> language 0x409 -> data entry -> bytes.
    std::string rsrc(0x58, '\0');
    // One directory with a single ID entry: a 16-byte header whose word at +14 counts ID entries,
    // then the ID and its target. A target with the high bit set is a subdirectory offset, so the
    // levels sit 0x18 apart.
    auto dir = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
        Put(rsrc, at + 14, 1, 2);
        Put(rsrc, at + 16, id, 4);
        Put(rsrc, at + 20, target, 4);
    };
    dir(0x00, shape.versionResource ? 16 : 3, 0x80000018u);
    dir(0x18, 1, 0x80000030u);
    dir(0x30, 0x409, 0x48);
    // 92 bytes: total length, the 52-byte length of the 13-word fixed part, the key in UTF-16 with
    // its NUL, padding to offset 40, then the fixed part from 40 to 92.
    std::string block(92, '\0');
    Put(block, 0, 92, 2);
    Put(block, 2, 52, 2);
    const std::string key = "VS_VERSION_INFO";
    for (std::size_t i = 0; i < key.size(); ++i)
        Put(block, 6 + 2 * i, static_cast<unsigned char>(key[i]), 2);
    const std::uint32_t fixed[13] = {0xfeef04bd,
                                     0x10000,
                                     shape.fileVersionMS,
                                     shape.fileVersionLS,
                                     shape.fileVersionMS,
                                     shape.fileVersionLS,
                                     0x3f,
                                     0,
                                     0x40004,
                                     1,
                                     0,
                                     0,
                                     0};
    for (std::size_t i = 0; i < 13; ++i) Put(block, 40 + 4 * i, fixed[i], 4);
    // The data entry takes an address relative to the image, so the block appended at section
    // offset 0x58 is found at 0x1000 + 0x58; the section becomes 0x58 + 92 = 180 bytes.
    Put(rsrc, 0x48, va + 0x58, 4);
    Put(rsrc, 0x4c, block.size(), 4);
    rsrc += block;

    // The resource directory is entry 2, after the four-byte count.
    const std::size_t dataDir = dirCount + 4 + 2 * 8;
    Put(img, dataDir, va, 4);
    Put(img, dataDir + 4, rsrc.size(), 4);
    img.replace(sections, 8, std::string(".rsrc\0\0\0", 8));
    Put(img, sections + 8, rsrc.size(), 4);
    Put(img, sections + 12, va, 4);
    Put(img, sections + 16, rsrc.size(), 4);
    Put(img, sections + 20, raw, 4);
    Put(img, sections + 36, 0x40000040u, 4);
    img += rsrc;
    return img;
}

}  // namespace folio::win::test
