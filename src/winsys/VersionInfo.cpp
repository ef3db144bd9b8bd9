/*
 * Reads a Windows program file's version resource straight from its bytes, without asking the
 * system. FindVersionResource goes from the MZ header to the PE headers, reads the section table,
 * and then takes the resource data directory down its three levels (type, name, language) to the
 * resource's bytes. VerQueryFixedFileInfo then takes the fixed file information out of those
 * bytes. Header fields are read through Le, which yields nothing when a field would run past the
 * end, so a truncated file leads to an error code. RvaToOffset maps each relative address through
 * the section table that is read first.
 */
#include "winsys/VersionInfo.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace folio::win {

namespace {

// Resource type number of a version resource, matched only at the first (type) level of the tree.
constexpr Dword kRtVersion = 16;

// Little-endian read of `width` bytes, with the last byte as the most significant. Bytes 0x34 0x12
// with width 2 give 0x1234. The check is written as a subtraction so that a large offset cannot
// wrap the sum.
std::optional<std::uint32_t> Le(std::string_view bytes, std::size_t offset, int width) {
    if (offset > bytes.size() || bytes.size() - offset < static_cast<std::size_t>(width)) {
        return std::nullopt;
    }
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(i)]);
    }
    return v;
}

// One section header's address fields, read from VirtualSize (+8), VirtualAddress (+12),
// SizeOfRawData (+16) and PointerToRawData (+20).
struct Section {
    std::uint32_t virtualAddress;
    std::uint32_t virtualSize;
    std::uint32_t rawSize;
    std::uint32_t rawOffset;
};

// The file offset of a relative virtual address, when it lies in a section's file data.
std::optional<std::size_t> RvaToOffset(const std::vector<Section>& sections, std::uint32_t rva,
                                       std::uint32_t length) {
    for (const auto& s : sections) {
        // A section is matched over the larger of its two sizes, but only bytes within rawSize
        // exist in the file. Example: va 0x2000, rawOffset 0x600, rawSize 0x400, rva 0x2100,
        // length 16 gives delta 0x100; 0x110 <= 0x400, so the offset is 0x700.
        const std::uint64_t size = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && rva - s.virtualAddress < size) {
            const std::uint64_t delta = rva - s.virtualAddress;
            // The first section that contains the address decides; data running into the section's
            // virtual-only tail is refused, and later sections are not tried.
            if (delta + length > s.rawSize) return std::nullopt;
            return static_cast<std::size_t>(s.rawOffset + delta);
        }
    }
    return std::nullopt;
}

// The first entry of a resource directory whose id is `id` (any entry when `id` is absent).
// Yields the entry's OffsetToData field.
std::optional<std::uint32_t> FindEntry(std::string_view image, std::size_t dir,
                                       std::optional<Dword> id) {
    // A directory header is 16 bytes; the counts of named and id entries sit at +12 and +14, and
    // all entries follow it, 8 bytes each.
    const auto named = Le(image, dir + 12, 2);
    const auto ids = Le(image, dir + 14, 2);
    if (!named || !ids) return std::nullopt;
    const std::uint32_t count = *named + *ids;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = dir + 16 + 8 * static_cast<std::size_t>(i);
        const auto name = Le(image, entry, 4);
        const auto data = Le(image, entry + 4, 4);
        if (!name || !data) return std::nullopt;
        // A set high bit in the first field marks a string name, so such entries never match a
        // numeric id.
        if (!id || (!(*name & 0x80000000u) && *name == *id)) return data;
    }
    return std::nullopt;
}

}  // namespace

Dword FindVersionResource(std::string_view image, std::string& block) {
    const Dword notAnImage = ERROR_RESOURCE_TYPE_NOT_FOUND;
    // Every image starts with "MZ". The 64-byte minimum covers the field at 0x3c that holds the PE
    // header's offset.
    if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z') return notAnImage;
    const auto peOffset = Le(image, 0x3c, 4);
    if (!peOffset || *peOffset > image.size() ||
        image.substr(*peOffset, 4) != std::string_view("PE\0\0", 4)) {
        return notAnImage;
    }
    // The COFF header follows the 4-byte signature; NumberOfSections is at +2,
    // SizeOfOptionalHeader at +16, and the optional header starts after its 20 bytes.
    const std::size_t coff = *peOffset + 4;
    const auto sectionCount = Le(image, coff + 2, 2);
    const auto optionalSize = Le(image, coff + 16, 2);
    const std::size_t opt = coff + 20;
    const auto magic = Le(image, opt, 2);
    if (!sectionCount || !optionalSize || !magic) return notAnImage;
    std::size_t dirCountAt;
    // 0x10b is PE32 and 0x20b is PE32+; the count of data directories sits at +92 or +108
    // respectively, and the directories follow it.
    if (*magic == 0x10b) {
        dirCountAt = opt + 92;
    } else if (*magic == 0x20b) {
        dirCountAt = opt + 108;
    } else {
        return notAnImage;
    }
    const auto dirCount = Le(image, dirCountAt, 4);
    // The third directory (index 2, the resource table) must lie inside the optional header: 4 + 8
    // * 3 bytes past the count.
    if (!dirCount || dirCountAt + 4 + 8 * 3 > opt + *optionalSize) return notAnImage;

    std::vector<Section> sections;
    const std::size_t table = opt + *optionalSize;
    // Section headers are 40 bytes each and start right after the optional header.
    for (std::uint32_t i = 0; i < *sectionCount; ++i) {
        const std::size_t s = table + 40 * static_cast<std::size_t>(i);
        const auto vsize = Le(image, s + 8, 4);
        const auto vaddr = Le(image, s + 12, 4);
        const auto rsize = Le(image, s + 16, 4);
        const auto roff = Le(image, s + 20, 4);
        if (!vsize || !vaddr || !rsize || !roff) return notAnImage;
        sections.push_back({*vaddr, *vsize, *rsize, *roff});
    }

    // The sections are read before this check, so a short or malformed section table reports
    // notAnImage even when the image has no resources.
    if (*dirCount < 3) return ERROR_RESOURCE_DATA_NOT_FOUND;
    const auto rsrcRva = Le(image, dirCountAt + 4 + 16, 4);
    const auto rsrcSize = Le(image, dirCountAt + 4 + 20, 4);
    if (!rsrcRva || !rsrcSize || *rsrcRva == 0 || *rsrcSize == 0) {
        return ERROR_RESOURCE_DATA_NOT_FOUND;
    }
    const auto rsrc = RvaToOffset(sections, *rsrcRva, 16);
    if (!rsrc) return ERROR_RESOURCE_DATA_NOT_FOUND;

    // Three levels: type, name, language. Offsets are relative to the resource section.
    std::optional<std::uint32_t> entry = FindEntry(image, *rsrc, kRtVersion);
    // The type level was matched by id. Levels 1 and 2 take the first name and the first language,
    // and each step must land on a subdirectory (high bit set).
    for (int level = 1; level < 3; ++level) {
        if (!entry || !(*entry & 0x80000000u)) return ERROR_RESOURCE_TYPE_NOT_FOUND;
        entry = FindEntry(image, *rsrc + (*entry & 0x7fffffffu), std::nullopt);
    }
    // The last entry must point to a data entry (high bit clear): its RVA and size, with the RVA
    // relative to the image and not to the section.
    if (!entry || (*entry & 0x80000000u)) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    const std::size_t dataEntry = *rsrc + *entry;
    const auto dataRva = Le(image, dataEntry, 4);
    const auto dataSize = Le(image, dataEntry + 4, 4);
    if (!dataRva || !dataSize) return ERROR_RESOURCE_TYPE_NOT_FOUND;
    const auto data = RvaToOffset(sections, *dataRva, *dataSize);
    if (!data || *data > image.size() || image.size() - *data < *dataSize) {
        return ERROR_RESOURCE_TYPE_NOT_FOUND;
    }
    // block is written only on success.
    block.assign(image.substr(*data, *dataSize));
    return ERROR_SUCCESS;
}

// Returns true only for a block whose key is exactly "VS_VERSION_INFO" and whose fixed part
// carries VS_FFI_SIGNATURE; info is left alone otherwise.
bool VerQueryFixedFileInfo(std::string_view block, VsFixedFileInfo& info) {
    // VS_VERSIONINFO: wLength, wValueLength, wType, the key "VS_VERSION_INFO" in UTF-16 with its
    // NUL, padding to a 32-bit boundary, then the fixed part.
    static const char kKey[] = "VS_VERSION_INFO";
    const auto length = Le(block, 0, 2);
    const auto valueLength = Le(block, 2, 2);
    // wLength may not claim more than the block holds; the later bounds checks rely on this.
    if (!length || !valueLength || *length > block.size()) return false;
    std::size_t pos = 6;
    // Each UTF-16 unit is compared with one ASCII character. The loop runs over the key and its
    // NUL, 16 units, so pos goes from 6 to 38.
    for (std::size_t i = 0; i < sizeof kKey; ++i) {
        const auto ch = Le(block, pos, 2);
        if (!ch || *ch != static_cast<unsigned char>(kKey[i])) return false;
        pos += 2;
    }
    // Rounds up to a multiple of 4: 38 becomes 40.
    pos = (pos + 3) & ~std::size_t{3};
    // 52 bytes are the 13 DWORDs of the fixed part.
    if (*valueLength < 52 || pos + 52 > *length) return false;
    Dword fields[13];
    // The dereference always has a value here, because pos + 52 <= wLength <= block.size() was
    // checked above.
    for (std::size_t i = 0; i < 13; ++i) fields[i] = *Le(block, pos + 4 * i, 4);
    if (fields[0] != VS_FFI_SIGNATURE) return false;
    info = VsFixedFileInfo{fields[0],  fields[1],  fields[2], fields[3], fields[4],
                           fields[5],  fields[6],  fields[7], fields[8], fields[9],
                           fields[10], fields[11], fields[12]};
    return true;
}

}  // namespace folio::win
