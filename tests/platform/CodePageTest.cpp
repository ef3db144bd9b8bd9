/*
 * Tests the conversions between Windows-1252 bytes and UTF-8: a lossless round trip of every byte,
 * a strict direction that refuses characters outside the code page and malformed input, and an
 * HTML direction that keeps other characters as numeric references and shows them again. Further
 * tests cover escaping of control bytes for a terminal, and case-insensitive comparison with a
 * hash that must agree with it. Each test runs a table of cases through the free functions, most
 * of them in both directions.
 */
#include <gtest/gtest.h>

#include "platform/CodePage.h"

namespace folio {
namespace {

// All 256 byte values, the undefined ones included, go to UTF-8 and back unchanged, so passing
// stored text through UTF-8 never loses a byte.
TEST(CodePage, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = Cp1252ToUtf8(all);
    const auto back = Utf8ToCp1252(utf8);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(CodePage, KnownLetters) {
    struct Case {
        std::string cp1252;
        std::string utf8;
    } cases[] = {
        {"\x80", "\xE2\x82\xAC"},  // euro sign
        {"\xE9", "\xC3\xA9"},      // e acute
        {"\x9F", "\xC5\xB8"},      // Y diaeresis
        {"\x81", "\xC2\x81"},      // undefined byte: the C1 control of that value
        {"\x9D", "\xC2\x9D"},     {"\x93quote\x94", "\xE2\x80\x9Cquote\xE2\x80\x9D"},
    };
    // value_or("?") turns a refused conversion into a plain mismatch instead of an exception from
    // an empty optional.
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8).value_or("?"), c.cp1252);
    }
}

// Control bytes, DEL and the undefined bytes become lowercase \xNN escapes, so printed text cannot
// carry terminal escape sequences. Printable bytes become UTF-8, and a backslash or tilde passes
// unchanged.
TEST(CodePage, TerminalTextEscapesEveryControlCharacter) {
    using namespace std::string_literals;
    struct Case {
        std::string cp1252;
        std::string shown;
    } cases[] = {
        {"plain text, \xE9t\xE9 \x80", "plain text, \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        {"\x1B[2Jred", "\\x1b[2Jred"},
        {"bell\a", "bell\\x07"},
        {"a\0b"s, "a\\x00b"},
        {"two\r\nlines\n", "two\\x0d\\x0alines\\x0a"},
        {"tab\there", "tab\\x09here"},
        {"del\x7F", "del\\x7f"},
        {"\x9D"
         "8;;http://x\x07",
         "\\x9d8;;http://x\\x07"},  // an undefined byte: a C1 control
        {"\x81\x8D\x8F\x90", "\\x81\\x8d\\x8f\\x90"},
        {"back\\slash ~", "back\\slash ~"},
    };
    for (const Case& c : cases) EXPECT_EQ(Cp1252ToTerminalText(c.cp1252), c.shown) << c.shown;
}

TEST(CodePage, RefusesWhatWindows1252CannotHoldAndMalformedUtf8) {
    struct Case {
        const char* what;
        std::string utf8;
        std::size_t offset;
        bool malformed;  // refused as HTML text too, where the others become references
    } cases[] = {
        {"a CJK letter", "ab\xE4\xB8\xAD", 2, false},
        {"a C1 control Windows-1252 uses for a letter", "\xC2\x80", 0, false},
        {"an emoji", "x\xF0\x9F\x98\x80", 1, false},
        {"a lone continuation byte", "ok\x80", 2, true},
        {"a truncated sequence", "\xC3", 0, true},
        {"an overlong slash", "\xC0\xAF", 0, true},
        {"a surrogate", "a\xED\xA0\x80", 1, true},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, true},
    };
    for (const Case& c : cases) {
        // 99 is a sentinel that no case expects, so an offset left unset shows up. For "ab"
        // followed by a three-byte letter, the offset is 2: the two ASCII bytes before it.
        std::size_t at = 99;
        EXPECT_FALSE(Utf8ToCp1252(c.utf8, &at).has_value()) << c.what;
        EXPECT_EQ(at, c.offset) << c.what;
        std::size_t htmlAt = 99;
        // The HTML form refuses only malformed UTF-8, because a valid character outside
        // Windows-1252 becomes a reference; its offset is therefore checked only for malformed
        // input.
        EXPECT_EQ(Utf8ToCp1252Html(c.utf8, &htmlAt).has_value(), !c.malformed) << c.what;
        if (c.malformed) {
            EXPECT_EQ(htmlAt, c.offset) << c.what;
        }
    }
}

// Characters outside Windows-1252 become decimal references to their code point, for example
// U+0141 as &#321;. Text that already contains a reference passes unchanged and is not escaped a
// second time.
TEST(CodePage, HtmlTextKeepsOtherCharactersAsReferences) {
    struct Case {
        const char* what;
        std::string utf8;
        std::string cp1252;
    } cases[] = {
        {"Windows-1252 letters stay bytes", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "\xE9t\xE9 \x80"},
        {"Polish letters", "\xC5\x81\xC3\xB3\x64\xC5\xBA", "&#321;\xF3\x64&#378;"},
        {"Greek", "\xCE\x95\xCE\xBB", "&#917;&#955;"},
        {"an emoji is one reference, not two surrogates", "x\xF0\x9F\x98\x80", "x&#128512;"},
        {"the last code point", "\xF4\x8F\xBF\xBF", "&#1114111;"},
        {"a C1 control Windows-1252 uses for a letter", "\xC2\x80", "&#128;"},
        {"a typed reference stays as typed", "&#321; &amp;", "&#321; &amp;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToCp1252Html(c.utf8).value_or("(failed)"), c.cp1252) << c.what;
    }
}

// What an editor shows of a stored text, and that storing what it shows gives back the bytes.
TEST(CodePage, ShownHtmlTextStoresBackAsItWas) {
    // Only a decimal reference without leading zeros, to a code point outside Windows-1252 but
    // within range, turns into its character. Hex and zero-padded forms, a missing semicolon,
    // surrogates, values past U+10FFFF and characters a text widget alters keep their reference
    // text.
    struct Case {
        const char* what;
        std::string cp1252;
        std::string shown;
    } cases[] = {
        {"references to other characters show as them", "&#321;\xF3\x64&#378;",
         "\xC5\x81\xC3\xB3\x64\xC5\xBA"},
        {"beyond U+FFFF", "&#128512;!", "\xF0\x9F\x98\x80!"},
        {"a reference to a Windows-1252 character stays", "&#65;&#233;", "&#65;&#233;"},
        {"other spellings stay", "&#0321; &#x141; &#321 &#;", "&#0321; &#x141; &#321 &#;"},
        {"a named entity stays", "&amp;&nbsp;", "&amp;&nbsp;"},
        {"too large", "&#1114112; &#99999999999;", "&#1114112; &#99999999999;"},
        {"characters a text widget changes stay", "&#8232;&#8233;&#8288;&#65279;&#65534;&#128;",
         "&#8232;&#8233;&#8288;&#65279;&#65534;&#128;"},
        {"a surrogate stays", "&#55296;", "&#55296;"},
        {"a cut reference at the end", "a&#32", "a&#32"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252HtmlToUtf8(c.cp1252), c.shown) << c.what;
        // The second check is the edit-and-save cycle: storing what is shown must give back the
        // original bytes exactly.
        EXPECT_EQ(Utf8ToCp1252Html(Cp1252HtmlToUtf8(c.cp1252)).value_or("(failed)"), c.cp1252)
            << c.what;
    }
}

TEST(CodePage, FieldsWithoutReferencesNameTheCharacter) {
    // The first character outside the code page is reported by code point, here 0x141, since the
    // earlier two-byte letter is in Windows-1252.
    EXPECT_EQ(FirstCharacterOutsideCp1252("caf\xC3\xA9 \xC5\x81\xCE\x95"), 0x141u);
    EXPECT_EQ(FirstCharacterOutsideCp1252("caf\xC3\xA9"), std::nullopt);
    EXPECT_EQ(UnstorableCharacterMessage(0x141, "a tag"),
              "The character \"&#321;\" (U+0141) cannot be stored in a tag.");
    // The message spells the character as a reference, so converting it for display shows the
    // character itself.
    EXPECT_EQ(Cp1252HtmlToUtf8(UnstorableCharacterMessage(0x1F600, "a file name")),
              "The character \"\xF0\x9F\x98\x80\" (U+1F600) cannot be stored in a file name.");
}

// Case folding covers Windows-1252 letters as well as ASCII, and a shorter prefix sorts before the
// longer text.
TEST(CodePage, CompareNoCase) {
    EXPECT_EQ(CompareNoCase("Index", "index"), 0);
    EXPECT_LT(CompareNoCase("apple", "Banana"), 0);
    EXPECT_GT(CompareNoCase("b", "A"), 0);
    EXPECT_LT(CompareNoCase("ab", "abc"), 0);
    EXPECT_EQ(CompareNoCase("\xC9T\xC9", "\xE9t\xE9"), 0);
    EXPECT_EQ(CompareNoCase("\x8A", "\x9A"), 0);
}

// FNV-1a as published (the preview's folder names are made of it), and the folded hash equal
// exactly where the comparison ignoring case finds two texts equal.
TEST(CodePage, HashesOfText) {
    // Fixed expected values, so any change to the hash function fails here.
    EXPECT_EQ(HashText(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(HashText("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(HashText("foobar"), 0x85944171f73967e8ull);
    struct Case {
        const char* a;
        const char* b;
    };
    // The first three pairs compare equal and the last three do not, so the folded hashes must
    // match for exactly the first three.
    for (const Case& c : {Case{"Index", "index"},
                          {"\xC9T\xC9", "\xE9t\xE9"},
                          {"\x8A", "\x9A"},
                          {"news", "news "},
                          {"a.b", "a_b"},
                          {"", "A"}}) {
        EXPECT_EQ(HashNoCase(c.a) == HashNoCase(c.b), CompareNoCase(c.a, c.b) == 0)
            << c.a << " / " << c.b;
    }
}

}  // namespace
}  // namespace folio
