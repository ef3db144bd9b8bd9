/*
 * Decodes the text of a JSON string, from just after its opening quote, into UTF-8 or into
 * Windows-1252, checking its escapes and its UTF-8 as it goes. One template, Decode, serves all
 * three targets. It alternates between PlainRun, which skips bytes that stand for themselves using
 * SSE2 or word-at-a-time scans, and handling the one byte that stopped the run: an escape, a
 * multi-byte sequence, the closing quote or a fault. The Windows-1252 targets map each code point
 * through Cp1252ByteOf, then write a character reference or stop with NotCp1252 when it has no
 * byte. AppendEscaped goes the other way for one byte.
 */
#include "site/JsonText.h"

#include <bit>
#include <cstring>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/CodePage.h"

namespace folio::json {
namespace {

// A hex digit's value in either case, or -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits at `i`, or -1.
long Hex4(std::string_view t, std::size_t i) {
    // Fewer than four characters left counts as a fault. For example, "00e9" gives 0xE9.
    if (i + 4 > t.size()) return -1;
    long v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int d = HexDigit(t[i + k]);
        if (d < 0) return -1;
        v = v << 4 | d;
    }
    return v;
}

// Bytes the code point takes in UTF-8: 0xE9 takes 2, 0x1F600 takes 4.
std::size_t Utf8Length(std::uint32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// The UTF-8 sequence at `i` (its first byte 0x80 or above): its code point and length, or
// length 0 when it is malformed (overlong, a surrogate, beyond U+10FFFF, cut short).
std::uint32_t DecodeSequence(std::string_view t, std::size_t i, std::size_t& length) {
    const auto b0 = static_cast<unsigned char>(t[i]);
    length = 0;
    std::size_t n = 0;
    std::uint32_t cp = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    // C0 and C1 are left out since they could only start overlong forms. For example, C3 A9 gives
    // (0x03 << 6) | 0x29 = 0xE9.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0Fu;
        // Only the second byte's range narrows: after E0 it must be A0 or more, ruling out
        // overlong forms; after ED at most 9F, ruling out surrogates.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07u;
        // After F0 the second byte must be 90 or more (overlong); after F4 at most 8F (beyond
        // U+10FFFF).
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > t.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(t[i + k]);
        // Every later byte must be a continuation byte, 80..BF.
        if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
        cp = cp << 6 | (b & 0x3Fu);
    }
    length = n;
    return cp;
}

// Bytes that end a run of plain text in a string: the quote, the backslash, control characters
// and the lead bytes of multi-byte sequences.
constexpr bool IsPlain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

// The high bit of every byte of `word` that is not plain: below 0x20, 0x80 or above, a quote or
// a backslash; the lowest bit set is exact (bits above it may be set wrongly by a borrow).
constexpr std::uint64_t SpecialBytes(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    // Subtracting 0x20 from a byte below it borrows into its high bit. Masking with ~word drops
    // bytes whose high bit was already set, which the first term reports anyway. A borrow only
    // carries upward, so the lowest flagged byte is right.
    const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHigh;  // below 0x20 (or high)
    // hasZero flags a zero byte, so XOR with a repeated quote or backslash turns each match into a
    // zero byte.
    return (word & kHigh) | below | hasZero(word ^ (kOnes * '"')) | hasZero(word ^ (kOnes * '\\'));
}

}  // namespace

std::size_t PlainRun(std::string_view t) {
    std::size_t i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: as signed bytes, the high ones are negative, so one comparison
    // finds them with the control characters.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (i + 16 <= t.size()) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data() + i));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                         _mm_cmplt_epi8(v, space));
        if (const int mask = _mm_movemask_epi8(special)) {
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
        }
        i += 16;
    }
#endif
    // Eight bytes at a time; the first byte that ends the run is found in its word.
    while (i + 8 <= t.size()) {
        std::uint64_t word;
        std::memcpy(&word, t.data() + i, 8);
        // The text's first byte must be the word's low byte for countr_zero / 8 to be its index: a
        // quote in the fourth byte sets bit 31, and 31 / 8 = 3.
        if constexpr (std::endian::native != std::endian::little) word = __builtin_bswap64(word);
        if (const std::uint64_t special = SpecialBytes(word)) {
            return i + static_cast<std::size_t>(std::countr_zero(special) / 8);
        }
        i += 8;
    }
    while (i < t.size() && IsPlain(static_cast<unsigned char>(t[i]))) ++i;
    return i;
}

namespace {

// Chosen at compile time, so the Windows-1252 branches vanish from the UTF-8 decoder.
enum class Target { Utf8, Cp1252, Cp1252References };

template <Target kTarget>
StringResult Decode(std::string_view t, std::string* out) {
    StringResult r;
    // Returns a copy of r marked Syntax at the offset of the fault.
    auto fail = [&r](std::size_t at, const char* reason) {
        r.status = StringResult::Syntax;
        r.end = at;
        r.reason = reason;
        return r;
    };
    std::size_t i = 0;
    std::size_t utf8 = 0;  // offset of the current character in the decoded UTF-8
    for (;;) {
        const std::size_t run = i;
        // Plain bytes are printable ASCII, the same in UTF-8 and Windows-1252, so the run is
        // copied as it is.
        i += PlainRun(t.substr(i));
        if (out && i > run) out->append(t.data() + run, i - run);
        utf8 += i - run;
        // Running out of text, even inside a run, means the string was never closed.
        if (i >= t.size()) return fail(i, "missing closing quote");
        const auto c = static_cast<unsigned char>(t[i]);
        std::uint32_t cp = 0;
        const std::size_t start = i;
        if (c == '"') {
            r.end = i + 1;
            return r;
        }
        if (c < 0x20) return fail(i, "control character in a string must be escaped");
        if (c == '\\') {
            if (i + 1 >= t.size()) return fail(i, "missing closing quote");
            switch (t[i + 1]) {
                case '"':
                case '\\':
                case '/':
                    cp = static_cast<unsigned char>(t[i + 1]);
                    break;
                case 'b':
                    cp = '\b';
                    break;
                case 'f':
                    cp = '\f';
                    break;
                case 'n':
                    cp = '\n';
                    break;
                case 'r':
                    cp = '\r';
                    break;
                case 't':
                    cp = '\t';
                    break;
                case 'u': {
                    const long v = Hex4(t, i + 2);
                    if (v < 0) return fail(i, "\\u must be followed by four hex digits");
                    cp = static_cast<std::uint32_t>(v);
                    if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        return fail(i, "low surrogate without a high surrogate before it");
                    }
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        const long low = i + 7 < t.size() && t[i + 6] == '\\' && t[i + 7] == 'u'
                                             ? Hex4(t, i + 8)
                                             : -1;
                        if (low < 0xDC00 || low > 0xDFFF) {
                            return fail(i,
                                        "surrogate U+D800..U+DBFF must be followed by "
                                        "U+DC00..U+DFFF");
                        }
                        cp = 0x10000 + ((cp - 0xD800) << 10) +
                             (static_cast<std::uint32_t>(low) - 0xDC00);
                        // The second escape adds six bytes; with the four digits and the two of
                        // the backslash and u, the pair spans twelve.
                        i += 6;
                    }
                    i += 4;
                    break;
                }
                default:
                    return fail(i, "invalid escape");
            }
            i += 2;
        } else {
            std::size_t length = 0;
            cp = DecodeSequence(t, i, length);
            if (length == 0) return fail(i, "ill-formed UTF-8 byte");
            i += length;
        }
        // These targets write through out unchecked; DecodeCp1252 always passes its own string.
        if constexpr (kTarget != Target::Utf8) {
            if (const auto byte = Cp1252ByteOf(cp)) {
                out->push_back(static_cast<char>(*byte));
            } else if constexpr (kTarget == Target::Cp1252References) {
                AppendCharacterReference(*out, cp);
            } else {
                r.status = StringResult::NotCp1252;
                // The fault is placed at the character's first byte (its backslash for an escape),
                // and out keeps what was decoded before it.
                r.end = start;
                r.codePoint = cp;
                r.utf8Offset = utf8;
                return r;
            }
        } else if (out) {
            AppendUtf8(*out, cp);
        }
        utf8 += Utf8Length(cp);
    }
}

}  // namespace

void AppendEscaped(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
    }
}

StringResult DecodeCp1252(std::string_view text, std::string& out, bool references) {
    // Cleared first because Decode only appends.
    out.clear();
    return references ? Decode<Target::Cp1252References>(text, &out)
                      : Decode<Target::Cp1252>(text, &out);
}

StringResult DecodeUtf8(std::string_view text, std::string* out) {
    // A null out only checks the string; Decode tests it before each append.
    if (out) out->clear();
    return Decode<Target::Utf8>(text, out);
}

}  // namespace folio::json
