/*
 * Writes and reads shell link (.lnk) bytes, all numbers little-endian through Put and Get.
 * BuildShellLink lays out the 0x4C-byte header, a LinkInfo block with a fixed-drive volume id and
 * the target's local base path, then optional counted strings and a zero terminal block.
 * ParseShellLink checks the header size and class id, reads the target fields, skips a flagged
 * item id list, takes the base path from LinkInfo and walks the string blocks in their fixed
 * order, keeping description and working directory. It fills a local ShellLinkData and copies it
 * out only on success.
 */
#include "winsys/ShellLink.h"

#include <optional>

#include "platform/CodePage.h"

namespace folio::win {

namespace {

// {00021401-0000-0000-C000-000000000046} in its stored byte order.
const unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// BuildShellLink sets only the link-info, name and working-directory bits; ParseShellLink also
// honours the id-list, Unicode and other string bits.
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kHasName = 0x4;
constexpr std::uint32_t kHasRelativePath = 0x8;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kHasTargetIdList = 0x1;
constexpr std::uint32_t kHeaderSize = 0x4c;
constexpr std::uint32_t kDriveFixed = 3;
constexpr std::uint32_t kShowNormal = 1;

// Appends the low `width` bytes of v, least significant first: Put(out, 0x4c, 4) gives 4c 00 00
// 00.
void Put(std::string& out, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void PutCountedString(std::string& out, std::string_view s) {
    const std::size_t n = std::min<std::size_t>(s.size(), 0xffff);
    Put(out, n, 2);
    out.append(s.substr(0, n));
}

// Testing at > b.size() first keeps the subtraction from wrapping; nullopt when fewer than width
// bytes remain.
std::optional<std::uint64_t> Get(std::string_view b, std::size_t at, int width) {
    if (at > b.size() || b.size() - at < static_cast<std::size_t>(width)) return std::nullopt;
    std::uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// UTF-16LE text in Windows-1252; a character it cannot hold becomes '?'.
std::string FromUtf16(std::string_view bytes) {
    std::string out;
    // The loop bound leaves two bytes for each Get, so the dereference has a value; an odd
    // trailing byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<std::uint32_t>(*Get(bytes, i, 2));
        const auto byte = Cp1252ByteOf(unit);
        out += byte ? static_cast<char>(*byte) : '?';
    }
    return out;
}

}  // namespace

std::string BuildShellLink(const ShellLinkData& link) {
    // No item id list is written, so link info starts right after the header.
    std::uint32_t flags = kHasLinkInfo;
    if (!link.description.empty()) flags |= kHasName;
    if (!link.workingDir.empty()) flags |= kHasWorkingDir;

    std::string out;
    Put(out, kHeaderSize, 4);
    out.append(reinterpret_cast<const char*>(kLinkClsid), sizeof kLinkClsid);
    Put(out, flags, 4);
    Put(out, link.targetAttributes, 4);
    Put(out, link.targetCreation, 8);
    Put(out, link.targetAccess, 8);
    Put(out, link.targetWrite, 8);
    Put(out, link.targetSize, 4);
    Put(out, 0, 4);            // icon index
    Put(out, kShowNormal, 4);  // show command
    Put(out, 0, 2);            // hot key
    out.append(10, '\0');      // reserved

    // Link info: header (28 bytes), volume id, local base path, common path suffix.
    std::string volume;
    Put(volume, 0, 4);  // size, patched below
    Put(volume, kDriveFixed, 4);
    Put(volume, 0, 4);     // drive serial number
    Put(volume, 0x10, 4);  // volume label offset
    volume += '\0';        // empty label
    // The volume block is 17 bytes, so its size fits the first byte; the label offset 0x10 points
    // at the label's NUL.
    volume[0] = static_cast<char>(volume.size());

    // Example: for target C:\A.EXE (8 bytes) the volume starts at 28, the base path at 45, the
    // empty suffix at 54, and the block is 55 bytes.
    constexpr std::uint32_t kInfoHeader = 0x1c;
    const auto volumeOffset = kInfoHeader;
    const auto baseOffset = static_cast<std::uint32_t>(volumeOffset + volume.size());
    const auto suffixOffset = static_cast<std::uint32_t>(baseOffset + link.target.size() + 1);
    const auto infoSize = suffixOffset + 1;
    Put(out, infoSize, 4);
    Put(out, kInfoHeader, 4);
    Put(out, 1, 4);  // VolumeIDAndLocalBasePath
    Put(out, volumeOffset, 4);
    Put(out, baseOffset, 4);
    Put(out, 0, 4);  // no network relative link
    Put(out, suffixOffset, 4);
    out += volume;
    out += link.target;
    out += '\0';
    out += '\0';  // empty common path suffix

    if (flags & kHasName) PutCountedString(out, link.description);
    if (flags & kHasWorkingDir) PutCountedString(out, link.workingDir);
    Put(out, 0, 4);  // terminal block
    return out;
}

bool ParseShellLink(std::string_view b, ShellLinkData& link, std::string& error) {
    auto fail = [&](std::size_t at, const char* what) {
        error = "offset " + std::to_string(at) + ": " + what;
        return false;
    };
    const auto headerSize = Get(b, 0, 4);
    // The class id compare runs only after four bytes were read, so substr(4, 16) cannot throw;
    // shorter input compares unequal.
    if (!headerSize || *headerSize != kHeaderSize ||
        b.substr(4, 16) != std::string_view(reinterpret_cast<const char*>(kLinkClsid), 16)) {
        return fail(0, "not a shell link header");
    }
    // Flags at 20, attributes at 24, the three times at 28, 36 and 44, size at 52.
    const auto flags = static_cast<std::uint32_t>(*Get(b, 20, 4));
    ShellLinkData out;
    out.targetAttributes = static_cast<Dword>(*Get(b, 24, 4));
    out.targetCreation = *Get(b, 28, 8);
    out.targetAccess = *Get(b, 36, 8);
    out.targetWrite = *Get(b, 44, 8);
    out.targetSize = static_cast<std::uint32_t>(*Get(b, 52, 4));
    std::size_t pos = kHeaderSize;
    if (flags & kHasTargetIdList) {
        const auto n = Get(b, pos, 2);
        if (!n) return fail(pos, "truncated item id list");
        pos += 2 + *n;
    }
    if (flags & kHasLinkInfo) {
        const auto size = Get(b, pos, 4);
        const auto infoFlags = Get(b, pos + 8, 4);
        const auto baseOffset = Get(b, pos + 16, 4);
        if (!size || !infoFlags || !baseOffset || *size > b.size() - pos) {
            return fail(pos, "truncated link info");
        }
        // Only a link with a local base path yields a target; baseOffset counts from the start of
        // the block.
        if (*infoFlags & 1) {
            const std::string_view info = b.substr(pos, *size);
            const std::size_t end = info.find('\0', *baseOffset);
            if (*baseOffset >= info.size() || end == std::string_view::npos) {
                return fail(pos, "bad local base path");
            }
            out.target.assign(info.substr(*baseOffset, end - *baseOffset));
        }
        pos += *size;
    }
    // The string blocks come in this fixed order, so the ones not kept are still read to advance
    // pos.
    for (std::uint32_t bit :
         {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation}) {
        if (!(flags & bit)) continue;
        // A count of characters, then the characters: bytes in the ANSI code page, or UTF-16
        // in a Unicode link (as the shell itself writes them).
        const auto n = Get(b, pos, 2);
        const std::size_t bytes = n ? *n * ((flags & kIsUnicode) ? 2 : 1) : 0;
        // A present count means two bytes remain, so size - pos - 2 cannot wrap. Example: a count
        // of 5 in a Unicode link takes 10 bytes.
        if (!n || bytes > b.size() - pos - 2) return fail(pos, "truncated string");
        std::string s = (flags & kIsUnicode) ? FromUtf16(b.substr(pos + 2, bytes))
                                             : std::string(b.substr(pos + 2, bytes));
        // Some writers (Wine's shell) count a terminating NUL.
        while (!s.empty() && s.back() == '\0') s.pop_back();
        if (bit == kHasName) out.description = s;
        if (bit == kHasWorkingDir) out.workingDir = s;
        pos += 2 + bytes;
    }
    link = std::move(out);
    return true;
}

}  // namespace folio::win
