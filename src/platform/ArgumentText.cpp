/*
 * Converts a command-line argument from UTF-8 to Windows-1252 through Utf8ToCp1252 and builds the
 * refusal message when that fails. The second overload takes the failing offset that conversion
 * reports and re-reads the sequence there, to tell an unrepresentable character, named by its code
 * point, from malformed bytes.
 */
#include "platform/ArgumentText.h"

#include <cstdio>

#include "platform/CodePage.h"

namespace folio {

namespace {

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t Utf8SequenceLength(unsigned char lead) {
    // Lead bytes F8 to FF start no sequence and count as 1, a length DecodeUtf8 refuses.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The code point of a whole UTF-8 sequence of 2 to 4 bytes, or nothing when it is malformed.
std::optional<char32_t> DecodeUtf8(std::string_view s) {
    if (s.size() < 2) return std::nullopt;
    // The lead byte keeps 7 minus the length bits of payload: a 3-byte sequence masks it with 0x7F
    // >> 3 = 0x0F.
    char32_t c = static_cast<unsigned char>(s[0]) & (0x7F >> s.size());
    for (std::size_t i = 1; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    return c;
}

// "U+2192", as Unicode names a character.
std::string CodePointName(char32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

}  // namespace

std::optional<std::string> ArgumentText(std::string_view utf8, std::string& message) {
    std::optional<std::string> text = Utf8ToCp1252(utf8);
    if (!text) message = "\"" + std::string(utf8) + "\" has characters Windows-1252 lacks";
    return text;
}

std::optional<std::string> ArgumentText(std::string_view utf8, std::string_view what,
                                        std::string& message) {
    std::size_t bad = 0;
    std::optional<std::string> text = Utf8ToCp1252(utf8, &bad);
    if (text) return text;
    // bad is the start of the sequence Utf8ToCp1252 stopped at, which lies inside utf8.
    const std::size_t length = Utf8SequenceLength(static_cast<unsigned char>(utf8[bad]));
    const std::string_view sequence = utf8.substr(bad, length);
    // A sequence cut off by the end of the text is shorter than its lead promises and gets the
    // not-UTF-8 message.
    const std::optional<char32_t> c =
        sequence.size() == length ? DecodeUtf8(sequence) : std::nullopt;
    if (c) {
        message = "The " + std::string(what) + " holds " + CodePointName(*c) +
                  ", a character that Windows-1252, the code page of the site's texts, cannot "
                  "hold.";
    } else {
        // Bytes are counted from 1 here: a fault at offset 2 reads "at byte 3".
        message = "The " + std::string(what) + " is not valid UTF-8 text (at byte " +
                  std::to_string(bad + 1) + ").";
    }
    return std::nullopt;
}

}  // namespace folio
