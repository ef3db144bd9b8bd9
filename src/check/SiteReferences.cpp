#include "check/SiteReferences.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/CodePage.h"

namespace folio {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiAlnum(char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }

}  // namespace

namespace {

// The names of U+00A0 to U+00FF, in order. A browser takes these without their ";" too.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

struct NamedReference {
    std::string_view name;
    std::uint32_t codePoint;
    bool withoutSemicolon;  // a browser also takes it without its ";"
};
// The other names of characters Windows-1252 holds.
constexpr NamedReference kOtherNames[] = {
    {"amp", '&', true},        {"AMP", '&', true},        {"lt", '<', true},
    {"LT", '<', true},         {"gt", '>', true},         {"GT", '>', true},
    {"quot", '"', true},       {"QUOT", '"', true},       {"COPY", 0xA9, true},
    {"REG", 0xAE, true},       {"apos", '\'', false},     {"euro", 0x20AC, false},
    {"sbquo", 0x201A, false},  {"fnof", 0x0192, false},   {"bdquo", 0x201E, false},
    {"hellip", 0x2026, false}, {"dagger", 0x2020, false}, {"Dagger", 0x2021, false},
    {"circ", 0x02C6, false},   {"permil", 0x2030, false}, {"Scaron", 0x0160, false},
    {"lsaquo", 0x2039, false}, {"OElig", 0x0152, false},  {"Zcaron", 0x017D, false},
    {"lsquo", 0x2018, false},  {"rsquo", 0x2019, false},  {"ldquo", 0x201C, false},
    {"rdquo", 0x201D, false},  {"bull", 0x2022, false},   {"ndash", 0x2013, false},
    {"mdash", 0x2014, false},  {"tilde", 0x02DC, false},  {"trade", 0x2122, false},
    {"scaron", 0x0161, false}, {"rsaquo", 0x203A, false}, {"oelig", 0x0153, false},
    {"zcaron", 0x017E, false}, {"Yuml", 0x0178, false},
};

std::optional<NamedReference> FindNamedReference(std::string_view name) {
    for (std::size_t i = 0; i < kLatin1Names.size(); ++i) {
        if (kLatin1Names[i] == name) return NamedReference{name, 0xA0 + std::uint32_t(i), true};
    }
    for (const NamedReference& r : kOtherNames) {
        if (r.name == name) return r;
    }
    return std::nullopt;
}

// The byte of a numeric reference's character. A browser reads 0x80 to 0x9F as the
// Windows-1252 characters of those bytes, and 0, a surrogate or a number past U+10FFFF as U+FFFD,
// which Windows-1252 lacks.
std::optional<unsigned char> ByteOfNumber(std::uint32_t number) {
    if (number >= 0x80 && number <= 0x9F) return static_cast<unsigned char>(number);
    if (number == 0 || (number >= 0xD800 && number <= 0xDFFF)) return std::nullopt;
    return Cp1252ByteOf(number);
}

// Decodes the reference at `at` (its "&") into `out`; returns where the text goes on, or `at`
// when it stays as written.
std::size_t DecodeReference(std::string_view text, std::size_t at, std::string& out) {
    std::size_t p = at + 1;
    if (p < text.size() && text[p] == '#') {
        const bool hex = p + 1 < text.size() && (text[p + 1] == 'x' || text[p + 1] == 'X');
        p += hex ? 2 : 1;
        const std::size_t digits = p;
        std::uint32_t number = 0;
        for (; p < text.size(); ++p) {
            const char c = text[p];
            int digit;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
                digit = (c | 0x20) - 'a' + 10;
            } else {
                break;
            }
            number = std::min<std::uint32_t>(number * (hex ? 16 : 10) + digit, 0x110000);
        }
        if (p == digits) return at;
        if (p < text.size() && text[p] == ';') ++p;  // a browser takes it without one too
        const std::optional<unsigned char> byte = ByteOfNumber(number);
        if (!byte) return at;
        out += static_cast<char>(*byte);
        return p;
    }
    while (p < text.size() && IsAsciiAlnum(text[p])) ++p;
    const std::optional<NamedReference> named = FindNamedReference(text.substr(at + 1, p - at - 1));
    if (!named) return at;
    const bool semicolon = p < text.size() && text[p] == ';';
    // In an attribute, a name without its ";" before a "=" is text (a query's "&copy=1").
    if (!semicolon && (!named->withoutSemicolon || (p < text.size() && text[p] == '='))) {
        return at;
    }
    const std::optional<unsigned char> byte = Cp1252ByteOf(named->codePoint);
    if (!byte) return at;
    out += static_cast<char>(*byte);
    return semicolon ? p + 1 : p;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    std::size_t from = 0;
    for (std::size_t at = value.find('&'); at != std::string_view::npos;
         at = value.find('&', at + 1)) {
        out.append(value.substr(from, at - from));
        from = at;
        if (const std::size_t next = DecodeReference(value, at, out); next != at) from = next;
    }
    out.append(value.substr(from));
    return out;
}

bool HoldsContentsMacro(std::string_view text) {
    // ConvertText drops every CR before it looks for macros.
    std::string withoutCr;
    if (text.find('\r') != std::string_view::npos) {
        withoutCr.reserve(text.size());
        for (const char c : text) {
            if (c != '\r') withoutCr += c;
        }
        text = withoutCr;
    }
    for (std::size_t at = text.find("[$"); at != std::string_view::npos; at = text.find("[$", at)) {
        const char c = at + 2 < text.size() ? text[at + 2] : '\0';
        if (c == 'i' || c == 'I') return true;
        at += c == '$' ? 3 : 2;  // "[$$" is a literal "[$"
    }
    return false;
}

}  // namespace folio
