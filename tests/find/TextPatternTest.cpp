/*
 * Tests TextPattern, a find pattern compiled under the options regular expression, match case and
 * whole word, and Replacement, which rewrites each match in a text. Matches calls Find again from
 * each match's end to list every span. WholeWordsByRetrying is a slow, separate search that
 * whole-word mode must agree with, for plain and regular patterns and in both case modes. Further
 * tests bound the work done on long texts, check the messages for refused patterns and
 * replacements and the Failed result for runaway backtracking, and check that typed UTF-8 becomes
 * Windows-1252.
 */
#include "find/TextPattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace folio {
namespace {

// Every match of `pattern` in `text`, as "begin-end".
std::vector<std::string> Matches(std::string_view pattern, const PatternOptions& options,
                                 std::string_view text) {
    std::string error;
    auto compiled = TextPattern::Compile(pattern, options, error);
    EXPECT_TRUE(compiled) << error;
    std::vector<std::string> spans;
    if (!compiled) return spans;
    // Each search resumes at the last match's end, so matches cannot overlap; Failed fails the
    // test and NotFound ends the loop.
    for (std::size_t from = 0;;) {
        const FindResult found = compiled->Find(text, from);
        EXPECT_NE(found.kind, FindResult::Failed);
        if (found.kind != FindResult::Found) break;
        spans.push_back(std::to_string(found.span.begin) + "-" + std::to_string(found.span.end));
        from = found.span.end;
    }
    return spans;
}

constexpr PatternOptions kPlain{};
// The flags are, in order, regular expression, match case and whole word.
constexpr PatternOptions kCase{false, true, false};
constexpr PatternOptions kWord{false, false, true};
constexpr PatternOptions kRegex{true, false, false};
constexpr PatternOptions kRegexCase{true, true, false};
constexpr PatternOptions kRegexWord{true, false, true};

TEST(TextPattern, FindsWhatTheOptionsAskFor) {
    struct Case {
        const char* name;
        std::string pattern;
        PatternOptions options;
        std::string text;
        std::vector<std::string> expected;
    };
    // Worked spans: aab in aaab cannot start at 0, so it matches at 1-4. Across blocks, Xy at
    // 15-17 straddles the block end at 16, and xY at 30-32 ends the text. With 40 a's before bc,
    // abc is found at 39-42. For x* in axxb, only the non-empty match 1-3 is counted. As a whole
    // word, new in "news new renew new" is found at 5-8 and 15-18.
    const std::vector<Case> cases = {
        {"plain ignores case", "news", kPlain, "News, NEWS and news", {"0-4", "6-10", "15-19"}},
        {"match case", "news", kCase, "News, NEWS and news", {"15-19"}},
        {"accented capitals fold", "caf\xE9", kPlain, "CAF\xC9 caf\xE9", {"0-4", "5-9"}},
        {"Y diaeresis folds", "\xFF", kPlain, "\x9F", {"0-1"}},
        {"match case keeps accents apart", "caf\xE9", kCase, "CAF\xC9", {}},
        {"repeated prefix", "aab", kPlain, "aaab aab", {"1-4", "5-8"}},
        {"matches do not overlap", "aa", kPlain, "aaaa", {"0-2", "2-4"}},
        {"longer than the text", "abcdef", kPlain, "abc", {}},
        // Long texts are scanned sixteen bytes at a time: matches across a block's end, at the
        // text's end, a single byte, and the second byte in the other case.
        {"across blocks",
         "xy",
         kPlain,
         std::string(15, '.') + "Xy" + std::string(13, '.') + "xY",
         {"15-17", "30-32"}},
        {"a single byte", "\xFF", kPlain, std::string(20, '.') + "\x9F.\xFF", {"20-21", "22-23"}},
        {"at the very end", "abc", kPlain, std::string(40, 'a') + "bc", {"39-42"}},
        {"almost at the end", "abcd", kPlain, std::string(40, '.') + "abc", {}},
        {"pairs that fail the whole compare", "abz", kPlain, std::string(20, 'a') + "bcab", {}},
        {"whole word", "new", kWord, "news new renew new", {"5-8", "15-18"}},
        {"accented letters are word letters", "caf", kWord, "caf\xE9 caf", {"5-8"}},
        {"digits and _ are word bytes", "a", kWord, "a1 _a a-a", {"6-7", "8-9"}},
        {"regex", "\\d+", kRegex, "a12b3", {"1-3", "4-5"}},
        {"regex ignores case with accents", "caf\xC9", kRegex, "caf\xE9", {"0-4"}},
        {"regex class ignores case with accents", "[\xC9]", kRegex, "\xE9", {"0-1"}},
        {"regex match case", "News", kRegexCase, "news News", {"5-9"}},
        {"regex lines end at CR LF", "^b.*$", kRegex, "a\r\nbc\r\nd", {"3-5"}},
        {"empty matches never count", "x*", kRegex, "axxb", {"1-3"}},
        {"regex whole word", "n\\w+", kRegexWord, "news renew", {"0-4"}},
        {"regex word skips a part of a word", "ne", kRegexWord, "none ne", {"5-7"}},
        {"regex without the JIT compiler", "(*NO_JIT)\\d+", kRegex, "a12b3", {"1-3", "4-5"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Matches(c.pattern, c.options, c.text), c.expected) << c.name;
    }
}

// Every whole-word match as a search found them when it looked for the pattern anywhere and
// tried again one byte after each match that touched a word byte: for a plain text by comparing
// at every place, for a regular expression with the engine's own leftmost match.
std::vector<std::string> WholeWordsByRetrying(std::string_view pattern, PatternOptions options,
                                              std::string_view text) {
    // A word byte is judged on the raw byte, not on its folded form.
    auto word = [&text](std::size_t at) {
        return IsWordByte(static_cast<unsigned char>(text[at]));
    };
    // Unless case must match, both sides are folded with Cp1252ToLower before comparing, so
    // accented capitals match too.
    auto fold = [&options](char c) {
        const auto b = static_cast<unsigned char>(c);
        return options.matchCase ? b : Cp1252ToLower(b);
    };
    // Whole word is turned off so the engine finds matches anywhere, and the word check is done
    // here instead.
    options.wholeWord = false;
    std::string error;
    auto anywhere = TextPattern::Compile(pattern, options, error);
    EXPECT_TRUE(anywhere) << error;
    std::vector<std::string> spans;
    for (std::size_t from = 0; anywhere && from <= text.size();) {
        // A begin past the text's end means the plain scan found nothing.
        TextSpan s{text.size() + 1, 0};
        if (options.regex) {
            const FindResult found = anywhere->Find(text, from);
            if (found.kind != FindResult::Found) break;
            s = found.span;
        } else {
            // The plain scan tries every start from from onward, so it is slow but finds the
            // leftmost match.
            for (std::size_t at = from; at + pattern.size() <= text.size(); ++at) {
                if (std::equal(pattern.begin(), pattern.end(), text.begin() + at,
                               [&](char a, char b) { return fold(a) == fold(b); })) {
                    s = {at, at + pattern.size()};
                    break;
                }
            }
            if (s.begin > text.size()) break;
        }
        // A match touching a word byte on either side is rejected and the search retries one byte
        // after its start: aba in ababa fails at 0, fails again at 2, and the next whole word is
        // aba at 6-9.
        if ((s.begin > 0 && word(s.begin - 1)) || (s.end < text.size() && word(s.end))) {
            from = s.begin + 1;
            continue;
        }
        spans.push_back(std::to_string(s.begin) + "-" + std::to_string(s.end));
        // An accepted match resumes the search at its end, as Matches does.
        from = s.end;
    }
    return spans;
}

TEST(TextPattern, WholeWordsAsFoundByRetrying) {
    const std::string longWord = "abababababababababab";  // past the short plain texts
    struct Case {
        std::string pattern;
        bool regex;
        std::string text;
    };
    // The regular cases cover alternation, lazy and empty-matching repeats, lookbehind, anchors,
    // back references, \K, \Q, extended mode, recursion and verbs such as (*COMMIT) and (*NO_JIT),
    // and the plain cases cover long words and patterns that end in a space.
    const std::vector<Case> cases = {
        {"new", false, "new"},
        {"new", false, "new news renew new"},
        {"new", false, "new,new.new!(new)\r\nnew"},
        {"caf", false,
         "caf\xE9 caf CAF\xC9 \xE9"
         "caf caf"},
        {"\xE9t\xE9", false, "\xC9T\xC9 \xE9t\xE9s l'\xE9t\xE9"},
        {"aba", false, "ababa aba abab aba"},
        {"a a", false, "a a a a"},
        {longWord, false, longWord + "ab " + longWord + " ab" + longWord + " " + longWord},
        {longWord, false, "AB" + longWord.substr(2) + "," + longWord + "\xE9 " + longWord},
        {std::string(17, 'a') + " ", false,
         std::string(40, 'a') + " " + std::string(17, 'a') + " "},
        {"new", true, "new news renew new"},
        {"n\\w+", true, "news renew new"},
        {"ab|abc", true, "abc ab abcd abc"},
        {"abc|ab", true, "abc ab abcd xabc"},
        {"a+", true, "baaa aa a\xE9 aa"},
        {"x*", true, "xx axx xx x"},
        {"a*?b", true, "aab b ab xab"},
        {"\\w+", true, "\xE9t\xE9 caf\xE9, \xC9T\xC9!"},
        {"(?<=-)\\w+", true, "a-bc -de -f-g"},
        {"^\\w+$", true, "ab\r\ncd e\r\nfg"},
        {"a.a", true, "aba abab ababa"},
        {"(a)\\1", true, "aa aaa aa"},
        {"(*NO_JIT)ab", true, "ab abc ab"},
        {"(*CRLF)(*NO_JIT)a$", true, "a\r\nba\r\na"},
        {"\\Qa.b", true, "a.b xa.b a.b"},
        {"a\\Kb", true, "ab b xab ab"},
        {"(?x) a b # a comment", true, "ab abc ab"},
        {"\\((?:[^()]|(?R))*\\)", true, "(a(b)) x(c) (d)"},
        {"(*COMMIT)ab", true, "xab ab"},
    };
    for (const Case& c : cases) {
        for (const bool matchCase : {false, true}) {
            // Whole word is always on here, and each case runs with and without match case.
            const PatternOptions options{c.regex, matchCase, true};
            EXPECT_EQ(Matches(c.pattern, options, c.text),
                      WholeWordsByRetrying(c.pattern, options, c.text))
                << c.pattern << " in " << c.text << (matchCase ? " (match case)" : "");
        }
    }
}

TEST(TextPattern, SearchesInTimeLinearInTheText) {
    // Searches that took time in proportion to the square of the text: a long plain text
    // compared whole at each place it starts, a regular expression asked again at each byte of
    // a long match that a word byte precedes, and a long whole word inside a longer one.
    const std::size_t n = 20000;
    const std::string a(n, 'a');
    struct Case {
        std::string pattern;
        PatternOptions options;
        std::string text;
    };
    // Each text is 20000 a's. The 1001-byte plain pattern ending in b never matches, so comparing
    // it whole at every start would take about 19000 times 1000 steps. With b + a, every a after
    // the first has a word byte before it, so asking the engine again at each of them would take n
    // squared steps.
    const std::vector<Case> cases = {
        {std::string(1000, 'a') + "b", kPlain, a},
        {std::string(1000, 'a') + "b", kCase, a},
        {std::string(100, 'a'), kWord, a},
        {std::string(100, 'a'), PatternOptions{false, true, true}, a},
        {"a+", kRegexWord, "b" + a},
        {"a\\w*", kRegexWord, "b" + a},
        {"a+", kRegexWord, "b" + a + " aa"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto pattern = TextPattern::Compile(c.pattern, c.options, error);
        ASSERT_TRUE(pattern) << error;
        // Find runs until nothing is left, so Work covers the whole search, not just the first
        // match.
        for (std::size_t from = 0;;) {
            const FindResult found = pattern->Find(c.text, from);
            ASSERT_NE(found.kind, FindResult::Failed);
            if (found.kind == FindResult::NotFound) break;
            from = found.span.end;
        }
        // Work must stay within four units per text byte, which is 80000 for the plain 20000-byte
        // text.
        EXPECT_LE(pattern->Work(), 4 * c.text.size()) << c.pattern.substr(0, 20);
    }
}

TEST(TextPattern, RefusesWhatCannotBeSearched) {
    struct Case {
        std::string pattern;
        PatternOptions options;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", kPlain, "Enter the text to find."},
        {"", kRegex, "Enter the text to find."},
        {"a(b", kRegex,
         "The regular expression is not valid at character 4: missing closing "
         "parenthesis."},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(TextPattern::Compile(c.pattern, c.options, error)) << c.pattern;
        // For the three-character a(b the error names character 4, one past its end.
        EXPECT_EQ(error, c.message);
    }
}

TEST(TextPattern, BacktrackingWithoutEndFailsInsteadOfHanging) {
    std::string error;
    auto pattern = TextPattern::Compile("(a+)+$", kRegex, error);
    ASSERT_TRUE(pattern) << error;
    const std::string text = std::string(40, 'a') + "!";
    // (a+)+$ can never match before the !, and the ways to split forty a's among the groups grow
    // exponentially, so the engine stops and reports Failed instead of NotFound.
    EXPECT_EQ(pattern->Find(text, 0).kind, FindResult::Failed);
}

TEST(TextPattern, TypedTextBecomesWindows1252OrIsRefused) {
    struct Case {
        std::string utf8;
        std::optional<std::string> cp1252;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"Caf\xC3\xA9", "Caf\xE9", ""},
        {"\xE2\x82\xAC 5", "\x80 5", ""},  // the euro sign is byte 0x80
        {"a\xE2\x86\x92"
         "b",
         std::nullopt,
         "The pattern holds U+2192, a character that Windows-1252, the code page of the site's "
         "texts, cannot hold."},
        {"\xF0\x9F\x98\x80", std::nullopt,
         "The pattern holds U+1F600, a character that Windows-1252, the code page of the site's "
         "texts, cannot hold."},
        {"ab\xFF", std::nullopt, "The pattern is not valid UTF-8 text (at byte 3)."},
        {"\xE2\x86", std::nullopt, "The pattern is not valid UTF-8 text (at byte 1)."},
    };
    for (const Case& c : cases) {
        std::string error;
        // The second argument names the text in the message. Byte positions count from 1: the bad
        // third byte of ab... is reported at 3, and a sequence cut short at its first byte, 1.
        EXPECT_EQ(SearchTextFromUtf8(c.utf8, "pattern", error), c.cp1252) << c.utf8;
        EXPECT_EQ(error, c.message);
    }
}

TEST(Replacement, ReplacesEveryMatchWithGroups) {
    struct Case {
        std::string pattern;
        PatternOptions options;
        std::string replacement;
        std::string text;
        std::string expected;
        std::size_t count;
    };
    // ${1}0 is group 1 followed by a literal 0, $0 is the whole match and $$ is one $, so (b) in
    // abc gives ab0b$c. When nothing matches, out stays empty and the count is 0.
    const std::vector<Case> cases = {
        {"news", kPlain, "Events", "News and news", "Events and Events", 2},
        {"news", kPlain, "$1 $$", "news", "$1 $$", 1},  // plain: "$" is just a character
        {"(\\w+)@(\\w+)", kRegex, "$2 at $1", "me@home, you@work", "home at me, work at you", 2},
        {"(b)", kRegex, "${1}0$0$$", "abc", "ab0b$c", 1},
        {"a(x)?b", kRegex, "[$1]", "ab axb", "[] [x]", 2},  // a group that took no part is empty
        {"\\d", kRegex, "$ 5$", "1", "$ 5$", 1},  // "$" before no number stands for itself
        {"caf\xE9", kPlain, "Bar", "CAF\xC9!", "Bar!", 1},
        {"x", kPlain, "", "axbx", "ab", 2},
        {"z", kPlain, "y", "abc", "", 0},
    };
    for (const Case& c : cases) {
        std::string error;
        auto pattern = TextPattern::Compile(c.pattern, c.options, error);
        ASSERT_TRUE(pattern) << error;
        const std::optional<Replacement> r = Replacement::Parse(c.replacement, *pattern, error);
        ASSERT_TRUE(r) << error;
        std::string out;
        EXPECT_EQ(r->ReplaceAll(*pattern, c.text, out), c.count) << c.pattern;
        EXPECT_EQ(out, c.expected) << c.pattern;
    }
}

TEST(Replacement, RefusesGroupsThePatternDoesNotHave) {
    struct Case {
        std::string pattern;
        std::string replacement;
        std::string message;
    };
    // Group numbers are checked when the replacement is parsed; a number too large for any integer
    // is still echoed digit for digit, and the group count takes a plural except for 1.
    const std::vector<Case> cases = {
        {"(a)", "$2", "The replacement refers to group 2, but the regular expression has 1 group."},
        {"a", "${1}",
         "The replacement refers to group 1, but the regular expression has 0 groups."},
        {"(a)", "$99999999999999999999",
         "The replacement refers to group 99999999999999999999, "
         "but the regular expression has 1 group."},
        {"(a)", "${1", "The replacement has \"${\" without a group number and \"}\" after it."},
        {"(a)", "${x}", "The replacement has \"${\" without a group number and \"}\" after it."},
    };
    for (const Case& c : cases) {
        std::string error;
        auto pattern = TextPattern::Compile(c.pattern, kRegex, error);
        ASSERT_TRUE(pattern) << error;
        EXPECT_FALSE(Replacement::Parse(c.replacement, *pattern, error)) << c.replacement;
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
}  // namespace folio
