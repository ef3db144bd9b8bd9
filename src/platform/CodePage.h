// Conversion between the program's 8-bit Windows-1252 text and UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folio {

// Every byte maps to one code point: 0x00-0x7F and 0xA0-0xFF to themselves, 0x80-0x9F to the
// Windows-1252 letters and marks; the five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same value, so any byte string survives a round trip.
std::string Cp1252ToUtf8(std::string_view text);
// The same for a terminal: every control character (C0, DEL and the C1 controls of the undefined
// bytes) is written as \xNN instead, so that a site's text can neither drive the terminal nor
// break one line of output in two.
std::string Cp1252ToTerminalText(std::string_view text);

// The inverse. Fails on malformed UTF-8 and on a character Windows-1252 cannot hold; then
// `badOffset` (if given) receives the byte offset of the offending sequence in `utf8`.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8, std::size_t* badOffset = nullptr);

// Appends the decimal numeric character reference of a code point: "&#321;".
void AppendCharacterReference(std::string& out, std::uint32_t codePoint);

// The same as Utf8ToCp1252 for a text the site keeps as HTML (a title, a body text): a character
// Windows-1252 cannot hold becomes a decimal numeric character reference ("&#321;"; one for a
// character beyond U+FFFF, "&#128512;"), which every browser shows as the character. Fails only
// on malformed UTF-8 (a surrogate or a code point beyond U+10FFFF included).
std::optional<std::string> Utf8ToCp1252Html(std::string_view utf8,
                                            std::size_t* badOffset = nullptr);

// Such a text as an editor shows it, in UTF-8: a reference written exactly as Utf8ToCp1252Html
// writes it, to a character it shows (ShownByReference), becomes the character; every other
// byte is converted as by Cp1252ToUtf8. Any other reference (to a Windows-1252 character, with
// a leading zero, in hex) stays as it is written, so that Utf8ToCp1252Html of the result gives
// back the same bytes: what was typed as a reference is stored as typed.
std::string Cp1252HtmlToUtf8(std::string_view text);

// The length of the reference at the start of `text` that Cp1252HtmlToUtf8 shows as a character,
// which goes to `codePoint`; 0 when none starts there.
std::size_t ShownReferenceAt(std::string_view text, std::uint32_t& codePoint);

// Whether a reference to `codePoint` is shown as the character by Cp1252HtmlToUtf8: a
// character Windows-1252 cannot hold that an editor keeps as it is (not a control character, a
// surrogate, a noncharacter, a line or paragraph separator, a word joiner or the object
// replacement character, which text widgets turn into something else or use themselves).
bool ShownByReference(std::uint32_t codePoint);

// The first character of `utf8` that Windows-1252 cannot hold, for the message of a field
// where a reference cannot serve; nothing when there is none or the text is not UTF-8.
std::optional<std::uint32_t> FirstCharacterOutsideCp1252(std::string_view utf8);

// "The character "&#321;" (U+0141) cannot be stored in PLACE.", the message of a field that
// refuses such a character, in Windows-1252: the character stands as its reference, which the
// editor's message boxes show as the character.
std::string UnstorableCharacterMessage(std::uint32_t codePoint, std::string_view place);

// The code point of one Windows-1252 byte, and the byte of a code point (none for a code point
// that Windows-1252 cannot hold).
std::uint32_t Cp1252CodePoint(unsigned char byte);
std::optional<unsigned char> Cp1252ByteOf(std::uint32_t codePoint);
// Appends a code point (at most U+10FFFF) as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

// Case folding of a Windows-1252 byte for comparisons that ignore case (A-Z and the accented
// capitals, as the system's own comparison does).
unsigned char Cp1252ToLower(unsigned char c);

// Turns A-Z into a-z and leaves every other byte as it is (file names and tags are lowercased
// this way, accented capitals included as they are).
void LowerAscii(std::string& text, std::size_t from = 0);

// Compares two Windows-1252 strings without regard to case: <0, 0 or >0.
int CompareNoCase(std::string_view a, std::string_view b);

// FNV-1a of the bytes of `text`; HashNoCase folds them as CompareNoCase does first, so that two
// texts that compare equal without regard to case hash alike.
std::uint64_t HashText(std::string_view text);
std::uint64_t HashNoCase(std::string_view text);

}  // namespace folio
