/*
 * Maps between Windows-1252 bytes and Unicode code points through one 32-entry table for bytes
 * 0x80 to 0x9F, all other bytes standing for themselves. The UTF-8 readers share one decoder,
 * FromUtf8, which differs per caller only in what it does with a character no byte holds: fail,
 * write a numeric reference, or note it. Cp1252HtmlToUtf8 turns back only the references that
 * decoder writes, and case-insensitive comparison and hashing share one fold of bytes so that they
 * agree.
 */
#include "CodePage.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace folio {
namespace {

// Code points of the bytes 0x80 to 0x9F. The undefined ones keep their own value.
constexpr std::array<std::uint16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

std::uint32_t CodePointOf(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
    return c;
}

std::optional<unsigned char> ByteOf(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    // A linear search of the 32 entries: U+20AC is at index 0 and gives byte 0x80, and an
    // undefined byte's own value, such as 0x81, maps back to itself.
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

}  // namespace

// Worked: U+2192 takes the three-byte branch, 0xE0 | 0x2, 0x80 | 0x06 and 0x80 | 0x12, giving E2
// 86 92.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::uint32_t Cp1252CodePoint(unsigned char byte) { return CodePointOf(byte); }

std::optional<unsigned char> Cp1252ByteOf(std::uint32_t codePoint) { return ByteOf(codePoint); }

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) AppendUtf8(out, CodePointOf(static_cast<unsigned char>(ch)));
    return out;
}

std::string Cp1252ToTerminalText(std::string_view text) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char ch : text) {
        const std::uint32_t cp = CodePointOf(static_cast<unsigned char>(ch));
        // Tested after mapping, so byte 0x80 (U+20AC) is written as the character while an
        // undefined byte such as 0x81 stays a C1 control and is escaped; byte 0x1B becomes \x1b.
        // cp is below 0xA0 here, so cp >> 4 stays within the digits.
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
            out += "\\x";
            out += kHexDigits[cp >> 4];
            out += kHexDigits[cp & 0xF];
        } else {
            AppendUtf8(out, cp);
        }
    }
    return out;
}

namespace {

// Converts UTF-8 to Windows-1252, handing each character Windows-1252 cannot hold to
// `outside(codePoint, out)`, which appends what stands for it or returns false to fail there.
template <class Outside>
std::optional<std::string> FromUtf8(std::string_view utf8, std::size_t* badOffset,
                                    Outside outside) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    // Every failure reports the offset of the sequence's first byte, not of the byte that broke
    // it.
    auto fail = [&](std::size_t at) -> std::optional<std::string> {
        if (badOffset) *badOffset = at;
        return std::nullopt;
    };
    while (i < utf8.size()) {
        const std::size_t start = i;
        const auto b0 = static_cast<unsigned char>(utf8[i++]);
        std::uint32_t cp = 0;
        int more = 0;
        if (b0 < 0x80) {
            out += static_cast<char>(b0);
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1Fu;
            more = 1;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0Fu;
            more = 2;
        } else if ((b0 & 0xF8) == 0xF0) {
            cp = b0 & 0x07u;
            more = 3;
        } else {
            // A stray continuation byte (80 to BF) or a lead byte F8 to FF.
            return fail(start);
        }
        for (int k = 0; k < more; ++k) {
            if (i >= utf8.size()) return fail(start);
            const auto b = static_cast<unsigned char>(utf8[i++]);
            if ((b & 0xC0) != 0x80) return fail(start);
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // Overlong forms are malformed.
        static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Indexed by the count of continuation bytes: C0 80 decodes to 0, below kMin[1] = 0x80,
        // and fails. Surrogates and values beyond U+10FFFF pass this check and reach ByteOf, which
        // holds none of them, so outside decides.
        if (cp < kMin[more]) return fail(start);
        if (const auto byte = ByteOf(cp)) {
            out += static_cast<char>(*byte);
        } else if (!outside(cp, out)) {
            return fail(start);
        }
    }
    return out;
}

// The code point of a reference "&#N;" at the start of `text` written as AppendCharacterReference
// writes it (decimal digits, no leading zero, at most U+10FFFF), and its length.
std::optional<std::uint32_t> CanonicalReference(std::string_view text, std::size_t& length) {
    // The first digit must be 1 to 9, which rules out leading zeros and zero itself; "&#1;" is the
    // shortest form, four bytes.
    if (text.size() < 4 || text[0] != '&' || text[1] != '#' || text[2] < '1' || text[2] > '9') {
        return std::nullopt;
    }
    std::uint32_t cp = 0;
    // i stops before 10, so at most seven digits precede the semicolon, and the limit test after
    // each digit keeps cp from overflowing. Worked: "&#321;x" yields 321 with length 6.
    for (std::size_t i = 2; i < text.size() && i < 10; ++i) {
        const char c = text[i];
        if (c == ';') {
            length = i + 1;
            return cp;
        }
        if (c < '0' || c > '9') return std::nullopt;
        cp = cp * 10 + static_cast<std::uint32_t>(c - '0');
        if (cp > 0x10FFFF) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

void AppendCharacterReference(std::string& out, std::uint32_t codePoint) {
    out += "&#";
    out += std::to_string(codePoint);
    out += ';';
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8, std::size_t* badOffset) {
    return FromUtf8(utf8, badOffset, [](std::uint32_t, std::string&) { return false; });
}

std::optional<std::string> Utf8ToCp1252Html(std::string_view utf8, std::size_t* badOffset) {
    return FromUtf8(utf8, badOffset, [](std::uint32_t cp, std::string& out) {
        // FromUtf8 decodes surrogates and values up to 0x1FFFFF without complaint; here they fail
        // as malformed.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
        AppendCharacterReference(out, cp);
        return true;
    });
}

bool ShownByReference(std::uint32_t cp) {
    // Control characters and every Windows-1252 character stay as written, so "&#8364;" (U+20AC,
    // byte 0x80) is not turned into the euro sign.
    if (cp < 0xA0 || ByteOf(cp) || cp > 0x10FFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    // The mask catches the last two code points of every plane: U+FFFE, U+FFFF, U+1FFFE and so on.
    if ((cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE) return false;
    switch (cp) {
        case 0x2028:  // line separator
        case 0x2029:  // paragraph separator
        case 0x2060:  // word joiner
        case 0xFEFF:  // zero width no-break space (byte order mark)
        case 0xFFFC:  // object replacement character
            return false;
        default:
            return true;
    }
}

std::size_t ShownReferenceAt(std::string_view text, std::uint32_t& codePoint) {
    std::size_t length = 0;
    const std::optional<std::uint32_t> cp = CanonicalReference(text, length);
    if (!cp || !ShownByReference(*cp)) return 0;
    codePoint = *cp;
    return length;
}

std::string Cp1252HtmlToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        // Only an ampersand can start a reference; a length of 0 converts that one byte instead,
        // so an unrecognised "&" is kept and the scan goes on after it.
        if (const std::size_t length = text[i] == '&' ? ShownReferenceAt(text.substr(i), cp) : 0) {
            AppendUtf8(out, cp);
            i += length;
        } else {
            AppendUtf8(out, CodePointOf(static_cast<unsigned char>(text[i++])));
        }
    }
    return out;
}

std::optional<std::uint32_t> FirstCharacterOutsideCp1252(std::string_view utf8) {
    std::optional<std::uint32_t> first;
    // The lambda refuses every character, so FromUtf8 stops at the first one; when malformed text
    // comes before any such character, first stays empty.
    FromUtf8(utf8, nullptr, [&first](std::uint32_t cp, std::string&) {
        first = cp;
        return false;
    });
    return first;
}

std::string UnstorableCharacterMessage(std::uint32_t codePoint, std::string_view place) {
    char number[16];
    // %04X pads to at least four hex digits, so U+1F600 keeps all five.
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(codePoint));
    std::string message = "The character \"";
    AppendCharacterReference(message, codePoint);
    return message + "\" (" + number + ") cannot be stored in " + std::string(place) + ".";
}

unsigned char Cp1252ToLower(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 0x20);
    // The accented capitals 0xC0 to 0xDE lie 0x20 below their small letters, as 0xC9 to 0xE9; 0xD7
    // is the multiplication sign, and 0xDF lies outside the range, so both stay.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
    switch (c) {
        // The other capitals sit in the 0x80 range, each 0x10 below its small letter, except Y
        // diaeresis, whose small form is 0xFF.
        case 0x8A:
            return 0x9A;  // S caron
        case 0x8C:
            return 0x9C;  // OE
        case 0x8E:
            return 0x9E;  // Z caron
        case 0x9F:
            return 0xFF;  // Y diaeresis
        default:
            return c;
    }
}

void LowerAscii(std::string& text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        char& c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

int CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Folded bytes compare as unsigned values, so the order follows byte values, not the
        // alphabet; a prefix sorts first, "abc" before "ABCD".
        const int ca = Cp1252ToLower(static_cast<unsigned char>(a[i]));
        const int cb = Cp1252ToLower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {

template <class Fold>
std::uint64_t Fnv1a(std::string_view text, Fold fold) {
    // The 64-bit FNV-1a offset basis and prime: each folded byte is xored in before the multiply.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= fold(static_cast<unsigned char>(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::uint64_t HashText(std::string_view text) {
    return Fnv1a(text, [](unsigned char c) { return c; });
}

std::uint64_t HashNoCase(std::string_view text) { return Fnv1a(text, Cp1252ToLower); }

}  // namespace folio
