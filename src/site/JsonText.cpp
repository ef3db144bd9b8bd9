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

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits at `i`, or -1.
long Hex4(std::string_view t, std::size_t i) {
    if (i + 4 > t.size()) return -1;
    long v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const int d = HexDigit(t[i + k]);
        if (d < 0) return -1;
        v = v << 4 | d;
    }
    return v;
}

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
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0Fu;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07u;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (i + n > t.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(t[i + k]);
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
    const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHigh;  // below 0x20 (or high)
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

template <bool kCp1252>
StringResult Decode(std::string_view t, std::string* out) {
    StringResult r;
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
        i += PlainRun(t.substr(i));
        if (out && i > run) out->append(t.data() + run, i - run);
        utf8 += i - run;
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
        if constexpr (kCp1252) {
            const auto byte = Cp1252ByteOf(cp);
            if (!byte) {
                r.status = StringResult::NotCp1252;
                r.end = start;
                r.codePoint = cp;
                r.utf8Offset = utf8;
                return r;
            }
            out->push_back(static_cast<char>(*byte));
        } else if (out) {
            AppendUtf8(*out, cp);
        }
        utf8 += Utf8Length(cp);
    }
}

bool IsPlainKey(std::string_view key) {
    if (key.empty()) return false;
    for (char c : key) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// A valid UTF-8 string as a JSON string literal.
void AppendQuoted(std::string& out, std::string_view utf8) {
    out += '"';
    for (char ch : utf8) AppendEscaped(out, static_cast<unsigned char>(ch));
    out += '"';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the number at `i`, or the offset of its fault (with `ok` false).
std::size_t ScanNumber(std::string_view t, std::size_t i, bool& ok) {
    ok = false;
    if (t[i] == '-') ++i;
    if (i >= t.size() || !IsDigit(t[i])) return i;
    if (t[i] == '0') {
        ++i;
    } else {
        while (i < t.size() && IsDigit(t[i])) ++i;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (i >= t.size() || !IsDigit(t[i])) return i;
        while (i < t.size() && IsDigit(t[i])) ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (i >= t.size() || !IsDigit(t[i])) return i;
        while (i < t.size() && IsDigit(t[i])) ++i;
    }
    ok = true;
    return i;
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

StringResult DecodeCp1252(std::string_view text, std::string& out) {
    out.clear();
    return Decode<true>(text, &out);
}

StringResult DecodeUtf8(std::string_view text, std::string* out) {
    if (out) out->clear();
    return Decode<false>(text, out);
}

void AppendKey(std::string& path, std::string_view key) {
    if (IsPlainKey(key)) {
        if (!path.empty()) path += '.';
        path += key;
    } else {
        path += '[';
        AppendQuoted(path, key);
        path += ']';
    }
}

std::optional<SyntaxError> FindSyntaxError(std::string_view t) {
    struct Frame {
        bool array = false;
        std::size_t index = 0;
        std::string key;
        bool keyActive = false;  // a member's name was read and its value is not complete
    };
    std::vector<Frame> frames;
    enum State { Value, ValueOrClose, KeyOrClose, Key, Colon, AfterValue, End };
    State state = Value;
    std::size_t i = 0;

    auto error = [&](std::size_t at, std::string reason) {
        SyntaxError e;
        e.offset = at;
        e.reason = std::move(reason);
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const Frame& f = frames[k];
            const bool top = k + 1 == frames.size();
            if (f.array && !top) {
                e.path += '[' + std::to_string(f.index) + ']';
            } else if (!f.array && (!top || f.keyActive)) {
                AppendKey(e.path, f.key);
            }
        }
        return e;
    };
    // A value is complete: its member's name or its element index no longer belongs to the path.
    auto valueDone = [&] {
        if (frames.empty()) {
            state = End;
            return;
        }
        frames.back().keyActive = false;
        state = AfterValue;
    };

    for (;;) {
        while (i < t.size() && IsSpace(t[i])) ++i;
        if (i >= t.size()) {
            if (state == End) return std::nullopt;
            return error(i, "unexpected end of input");
        }
        const char c = t[i];
        switch (state) {
            case End:
                return error(i, "unexpected content after the value");
            case Colon:
                if (c != ':') return error(i, "expected ':' after a member name");
                ++i;
                state = Value;
                continue;
            case KeyOrClose:
            case Key: {
                if (c == '}' && state == KeyOrClose) {
                    ++i;
                    frames.pop_back();
                    valueDone();
                    continue;
                }
                if (c != '"') return error(i, "expected a member name in quotes");
                std::string key;
                const StringResult r = DecodeUtf8(t.substr(i + 1), &key);
                if (r.status != StringResult::Ok) return error(i + 1 + r.end, r.reason);
                i += 1 + r.end;
                frames.back().key = std::move(key);
                frames.back().keyActive = true;
                state = Colon;
                continue;
            }
            case AfterValue: {
                Frame& f = frames.back();
                if (c == ',') {
                    ++i;
                    if (f.array) ++f.index;
                    state = f.array ? Value : Key;
                } else if (c == (f.array ? ']' : '}')) {
                    ++i;
                    frames.pop_back();
                    valueDone();
                } else {
                    return error(i, f.array ? "expected ',' or ']'" : "expected ',' or '}'");
                }
                continue;
            }
            case ValueOrClose:
                if (c == ']') {
                    ++i;
                    frames.pop_back();
                    valueDone();
                    continue;
                }
                [[fallthrough]];
            case Value:
                break;
        }
        // A value starts at i.
        if (c == '{' || c == '[') {
            frames.emplace_back();
            frames.back().array = c == '[';
            ++i;
            state = c == '[' ? ValueOrClose : KeyOrClose;
            continue;
        }
        if (c == '"') {
            const StringResult r = DecodeUtf8(t.substr(i + 1), nullptr);
            if (r.status != StringResult::Ok) return error(i + 1 + r.end, r.reason);
            i += 1 + r.end;
        } else if (c == '-' || IsDigit(c)) {
            bool ok = false;
            const std::size_t end = ScanNumber(t, i, ok);
            // The whole token is at fault: it starts here.
            if (!ok) return error(i, "invalid number");
            i = end;
        } else {
            bool matched = false;
            for (std::string_view word : {"true", "false", "null"}) {
                if (t.substr(i, word.size()) == word) {
                    i += word.size();
                    matched = true;
                    break;
                }
            }
            if (!matched) return error(i, "invalid literal");
        }
        valueDone();
    }
}

std::string ParseErrorMessage(std::string_view text, std::size_t offset, std::string_view reason) {
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t k = 0; k < offset && k < text.size(); ++k) {
        if (text[k] == '\n') {
            ++line;
            lineStart = k + 1;
        }
    }
    return "parse error at line " + std::to_string(line) + ", column " +
           std::to_string(offset - lineStart + 1) + ": " + std::string(reason);
}

}  // namespace folio::json
