// What a search looks for in a text: a plain text or a regular expression (PCRE2, on the site's
// Windows-1252 bytes), with or without regard to case, anywhere or as a whole word.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace folio {

struct PatternOptions {
    bool regex = false;
    bool matchCase = false;
    bool wholeWord = false;
};

// A part of a text: bytes [begin, end).
struct TextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The outcome of one look for the next match.
struct FindResult {
    enum Kind { Found, NotFound, Failed };
    Kind kind = NotFound;
    TextSpan span;
};

// Letters (the accented ones of Windows-1252 included), digits and "_": what a whole word is
// made of.
bool IsWordByte(unsigned char c);

// A pattern or a replacement typed into a text field as UTF-8, as the site's Windows-1252: the
// check and the words of the same argument on the command line (ArgumentText with `what`).
// Nothing, with a message that names `what` and the character, when it holds a character
// Windows-1252 cannot hold or is not UTF-8.
std::optional<std::string> SearchTextFromUtf8(std::string_view utf8, std::string_view what,
                                              std::string& error);

class TextPattern {
  public:
    // Compiles `pattern` (Windows-1252, not empty). Nothing, with the reason in `error`, for an
    // empty pattern or a regular expression that does not compile.
    static std::unique_ptr<TextPattern> Compile(std::string_view pattern,
                                                const PatternOptions& options, std::string& error);
    ~TextPattern();
    TextPattern(const TextPattern&) = delete;
    TextPattern& operator=(const TextPattern&) = delete;

    const PatternOptions& Options() const { return options_; }

    // The first match in `text` that starts at or after `from`. An empty match never counts, and
    // with whole words a match must have no word byte on either side. Failed when a regular
    // expression gives up (it would backtrack without end); the pattern is then no use on
    // `text`. A pattern holds the groups of its last match: it is for one thread at a time.
    FindResult Find(std::string_view text, std::size_t from);

    // The number of capturing groups (0 for a plain text).
    int GroupCount() const;

    // The work the searches so far took: the text bytes compared (plain text) or handed to the
    // engine from each start (regular expression). A search goes over its text a bounded
    // number of times, whatever the pattern's length and however many candidates it rejects,
    // so this stays within a small multiple of the text's length.
    std::size_t Work() const { return work_; }

  private:
    friend class Replacement;
    struct Regex;
    TextPattern() = default;
    FindResult FindPlain(std::string_view text, std::size_t from);
    FindResult FindPlainLong(std::string_view text, std::size_t from);
    // The first place from `pos` to `last` where the plain text's first two bytes are (the
    // first alone for a text of one byte), in either case unless case matters; `last` + 1 when
    // there is none.
    std::size_t NextPair(std::string_view text, std::size_t pos, std::size_t last);
    FindResult FindRegex(std::string_view text, std::size_t from);
    // Whether [begin, end) has no word byte on either side, or whole words do not matter.
    bool Bounded(std::string_view text, std::size_t begin, std::size_t end) const;
    // The span of group `group` of the last regex match (empty when it took no part).
    TextSpan Group(int group) const;

    PatternOptions options_;
    std::string plain_;                      // plain text, folded to lower case unless case matters
    std::array<unsigned char, 256> fold_{};  // each byte folded to lower case
    std::array<unsigned char, 256> otherCase_{};  // a folded byte in the other case
    std::array<unsigned char, 256> key_{};        // a byte as the plain text is compared
    // For a long plain text (Knuth-Morris-Pratt): the length of the longest proper border of
    // each prefix, so that a failed compare resumes without going back in the text.
    std::vector<std::size_t> border_;
    std::size_t work_ = 0;
    std::unique_ptr<Regex> regex_;
};

// What replaces each match: the text as typed for a plain search; for a regular expression "$n"
// and "${n}" stand for group n (0: the whole match) and "$$" for "$".
class Replacement {
  public:
    // Nothing, with the reason in `error`, when the text names a group the pattern does not have.
    static std::optional<Replacement> Parse(std::string_view text, const TextPattern& pattern,
                                            std::string& error);

    // Replaces every match in `text`, writing the result to `out`. The number of matches
    // replaced, or nothing when the pattern failed on `text` (then `out` is unspecified).
    std::optional<std::size_t> ReplaceAll(TextPattern& pattern, std::string_view text,
                                          std::string& out) const;

  private:
    struct Piece {
        std::string literal;
        int group = -1;  // a group reference instead of the literal
    };
    std::vector<Piece> pieces_;
};

}  // namespace folio
