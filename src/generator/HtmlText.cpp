// The page writer's text: the entities of the bytes HTML cannot hold as they are, and CR LF
// line breaks. Every page passes through here, so the bytes that stand for themselves are
// found many at a time and copied in runs.
#include <bit>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "generator/Generator.h"

namespace folio {

namespace {

// The entity a byte is written as, or null when it stands for itself.
const char* EntityOf(unsigned char c) {
    switch (c) {
        case 0xC5:
            return "&Aring;";
        case 0xC6:
            return "&AElig;";
        case 0xD8:
            return "&Oslash;";
        case 0xE5:
            return "&aring;";
        case 0xE6:
            return "&aelig;";
        case 0xF8:
            return "&oslash;";
        default:
            return nullptr;
    }
}

// The place of the first byte at or after `i` that may need writing otherwise: a line feed or
// a byte above 127; the size of `text` when there is none.
std::size_t NextMarked(std::string_view text, std::size_t i) {
#ifdef __SSE2__
    // Sixteen bytes at a time: the high bits come straight from the bytes' sign bits.
    const __m128i lf = _mm_set1_epi8('\n');
    while (i + 16 <= text.size()) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const int marks = _mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, lf));
        if (marks != 0)
            return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(marks)));
        i += 16;
    }
#endif
    // (The byte order of the word decides which byte is lowest: little-endian hosts only.)
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        constexpr std::uint64_t kHigh = 0x8080808080808080u;
        while (i + 8 <= text.size()) {
            // Eight bytes at a time: the high bit of each byte that is a line feed or above 127.
            // The lowest marked byte is exact (only bytes above a line feed can be marked
            // wrongly), so the bytes below it are passed over.
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            const std::uint64_t lfs = word ^ (kOnes * '\n');
            const std::uint64_t marks = (word | ((lfs - kOnes) & ~lfs)) & kHigh;
            if (marks != 0) return i + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
            i += 8;
        }
    }
    while (i < text.size() && text[i] != '\n' && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

// Appends `text` with the entities, and each LF as CR LF when `crlf` is set.
void AppendHtml(std::string& out, std::string_view text, bool crlf) {
    out.reserve(out.size() + text.size() + text.size() / 16 + 16);
    std::size_t from = 0;
    for (std::size_t i = NextMarked(text, 0); i < text.size(); i = NextMarked(text, i + 1)) {
        const auto c = static_cast<unsigned char>(text[i]);
        const char* replacement = nullptr;
        if (c == '\n') {
            if (crlf) replacement = "\r\n";
        } else if (c >= 0xC5) {
            replacement = EntityOf(c);
        }
        if (replacement) {
            out.append(text.substr(from, i - from));
            out += replacement;
            from = i + 1;
        }
    }
    out.append(text.substr(from));
}

}  // namespace

std::string AltAttributeText(std::string_view html) {
    std::string out;
    out.reserve(html.size());
    bool inTag = false;
    for (const char c : html) {
        if (inTag) {
            inTag = c != '>';
        } else if (c == '<') {
            inTag = true;
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '\r' || c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string HtmlEntities(std::string_view text) {
    std::string out;
    AppendHtml(out, text, false);
    return out;
}

std::string HtmlPageBytes(std::string_view text) {
    std::string out;
    AppendHtml(out, text, true);
    return out;
}

}  // namespace folio
