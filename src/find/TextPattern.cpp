#include "find/TextPattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ArgumentText.h"
#include "platform/CodePage.h"
#include "platform/CountText.h"

namespace folio {

namespace {

unsigned char Fold(unsigned char c) { return Cp1252ToLower(c); }

// PCRE2's character tables as the "C" locale makes them, with the case of Windows-1252's
// accented letters added, so that a search that ignores case treats "É" as "é" in regular
// expressions as it does in plain text. Only the lower-case and flip-case tables change; the
// character classes stay those of ASCII.
struct PcreTables {
    const std::uint8_t* tables = nullptr;

    PcreTables() {
        std::uint8_t* made = const_cast<std::uint8_t*>(pcre2_maketables(nullptr));
        if (!made) return;
        // The first 256 bytes map each byte to lower case, the next 256 to the other case.
        std::uint8_t* lower = made;
        std::uint8_t* flip = made + 256;
        for (int c = 0x80; c < 0x100; ++c) {
            const unsigned char l = Fold(static_cast<unsigned char>(c));
            lower[c] = l;
            if (l != c) {
                flip[c] = l;
                flip[l] = static_cast<std::uint8_t>(c);
            }
        }
        tables = made;
    }
    ~PcreTables() {
        if (tables) pcre2_maketables_free(nullptr, tables);
    }
    PcreTables(const PcreTables&) = delete;
    PcreTables& operator=(const PcreTables&) = delete;
};

}  // namespace

bool IsWordByte(unsigned char c) {
    if ((c >= '0' && c <= '9') || c == '_') return true;
    if (Fold(c) != c) return true;  // a capital letter
    if (c >= 'a' && c <= 'z') return true;
    switch (c) {
        case 0x83:  // f with hook
        case 0x9A:  // s caron
        case 0x9C:  // oe
        case 0x9E:  // z caron
        case 0xAA:  // feminine ordinal
        case 0xB5:  // micro
        case 0xBA:  // masculine ordinal
            return true;
        default:
            return c >= 0xDF && c != 0xF7;  // sharp s and the small letters, not the division sign
    }
}

std::optional<std::string> SearchTextFromUtf8(std::string_view utf8, std::string_view what,
                                              std::string& error) {
    return ArgumentText(utf8, what, error);
}

namespace {

// A plain text longer than this is searched with Knuth-Morris-Pratt: comparing it whole at each
// place its first bytes appear would take time in proportion to its length at every such place.
constexpr std::size_t kShortPlain = 16;

// The word bytes as a PCRE2 character class.
std::string WordClass() {
    std::string cls = "[";
    char hex[16];
    for (int c = 0; c < 256; ++c) {
        if (!IsWordByte(static_cast<unsigned char>(c))) continue;
        int last = c;
        while (last < 255 && IsWordByte(static_cast<unsigned char>(last + 1))) ++last;
        std::snprintf(hex, sizeof hex, "\\x{%02x}", c);
        cls += hex;
        if (last > c) {
            std::snprintf(hex, sizeof hex, "-\\x{%02x}", last);
            cls += hex;
        }
        c = last;
    }
    return cls + "]";
}

// `pattern` with its start at the start of a word made part of it: a lookbehind for a word byte
// in front, so that the engine passes over the middles of words itself instead of matching
// there and being asked again one byte further on, which takes time in proportion to the
// square of the text. The pattern's own match at each place is unchanged: the lookbehind takes
// nothing and leaves the pattern's order of trying alternatives alone. Nothing when the pattern
// could then mean something else: it moves the match's reported start (\K), calls the whole
// pattern again (recursion), or holds backtracking verbs, which would now act at other places.
std::optional<std::string> WithWordStart(std::string_view pattern) {
    // Settings such as (*NO_JIT) or (*CRLF) are valid only at the very start.
    std::size_t head = 0;
    while (pattern.substr(head).starts_with("(*")) {
        std::size_t end = head + 2;
        while (end < pattern.size() &&
               ((pattern[end] >= 'A' && pattern[end] <= 'Z') || pattern[end] == '_' ||
                pattern[end] == '=' || (pattern[end] >= '0' && pattern[end] <= '9'))) {
            ++end;
        }
        if (end == pattern.size() || pattern[end] != ')') break;
        const std::string_view name = pattern.substr(head + 2, end - head - 2);
        if (name == "ACCEPT" || name == "FAIL" || name == "F" || name == "COMMIT" ||
            name == "PRUNE" || name == "SKIP" || name == "THEN" || name == "MARK") {
            break;
        }
        head = end + 1;
    }
    const std::string_view body = pattern.substr(head);
    for (std::string_view risky : {"\\K", "(*", "(?R", "(?0", "(?+0", "(?-0", "\\g<", "\\g'"}) {
        if (body.find(risky) != std::string_view::npos) return std::nullopt;
    }
    // "\E" ends a "\Q" left open, which would otherwise take the closing parenthesis as text.
    return std::string(pattern.substr(0, head)) + "(?<!" + WordClass() +
           ")(?:" + std::string(body) + "\\E)";
}

}  // namespace

struct TextPattern::Regex {
    PcreTables tables;
    pcre2_compile_context* compileContext = nullptr;
    pcre2_code* code = nullptr;
    pcre2_match_data* matchData = nullptr;
    bool jit = false;
    bool wordStartInPattern = false;  // `code` itself matches only at the start of a word

    ~Regex() {
        pcre2_match_data_free(matchData);
        pcre2_code_free(code);
        pcre2_compile_context_free(compileContext);
    }
};

TextPattern::~TextPattern() = default;

std::unique_ptr<TextPattern> TextPattern::Compile(std::string_view pattern,
                                                  const PatternOptions& options,
                                                  std::string& error) {
    if (pattern.empty()) {
        error = "Enter the text to find.";
        return nullptr;
    }
    std::unique_ptr<TextPattern> result(new TextPattern);
    result->options_ = options;
    if (!options.regex) {
        std::array<unsigned char, 256>& fold = result->fold_;
        for (int c = 0; c < 256; ++c) fold[c] = Fold(static_cast<unsigned char>(c));
        result->plain_ = pattern;
        if (!options.matchCase) {
            for (char& c : result->plain_)
                c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
        }
        // The other case of each folded byte, for the scan that compares many bytes at once.
        std::array<unsigned char, 256>& other = result->otherCase_;
        for (int c = 0; c < 256; ++c) other[c] = static_cast<unsigned char>(c);
        for (int c = 0; c < 256; ++c) {
            if (fold[c] != c) other[fold[c]] = static_cast<unsigned char>(c);
        }
        for (int c = 0; c < 256; ++c) {
            result->key_[c] = options.matchCase ? static_cast<unsigned char>(c) : fold[c];
        }
        const std::string& p = result->plain_;
        if (p.size() > kShortPlain) {
            std::vector<std::size_t>& border = result->border_;
            border.assign(p.size(), 0);
            for (std::size_t i = 1, k = 0; i < p.size(); ++i) {
                while (k > 0 && p[i] != p[k]) k = border[k - 1];
                if (p[i] == p[k]) ++k;
                border[i] = k;
            }
        }
        return result;
    }

    auto regex = std::make_unique<Regex>();
    regex->compileContext = pcre2_compile_context_create(nullptr);
    if (!regex->compileContext || !regex->tables.tables) {
        error = "Not enough memory for the regular expression.";
        return nullptr;
    }
    pcre2_set_character_tables(regex->compileContext, regex->tables.tables);
    // Body texts end their lines with CR LF: "." matches neither, "$" ends a line before them.
    pcre2_set_newline(regex->compileContext, PCRE2_NEWLINE_ANYCRLF);
    const std::uint32_t flags = PCRE2_MULTILINE | (options.matchCase ? 0u : PCRE2_CASELESS);
    int code = 0;
    PCRE2_SIZE offset = 0;
    regex->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                                &code, &offset, regex->compileContext);
    if (!regex->code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(code, message, sizeof message);
        error = "The regular expression is not valid at character " + std::to_string(offset + 1) +
                ": " + reinterpret_cast<const char*>(message) + ".";
        return nullptr;
    }
    if (options.wholeWord) {
        // Errors and groups are those of the pattern as typed; the form that starts at words
        // only replaces it when it compiles to the same groups (a comment in extended mode
        // can swallow its closing parenthesis, for one).
        const std::optional<std::string> wrapped = WithWordStart(pattern);
        pcre2_code* word =
            wrapped ? pcre2_compile(reinterpret_cast<PCRE2_SPTR>(wrapped->data()), wrapped->size(),
                                    flags, &code, &offset, regex->compileContext)
                    : nullptr;
        std::uint32_t groups = 0;
        std::uint32_t wordGroups = 0;
        if (word && pcre2_pattern_info(regex->code, PCRE2_INFO_CAPTURECOUNT, &groups) == 0 &&
            pcre2_pattern_info(word, PCRE2_INFO_CAPTURECOUNT, &wordGroups) == 0 &&
            groups == wordGroups) {
            pcre2_code_free(regex->code);
            regex->code = word;
            regex->wordStartInPattern = true;
        } else {
            pcre2_code_free(word);
        }
    }
    // A pattern that opens with (*NO_JIT) compiles "successfully" to no machine code, which
    // pcre2_jit_match refuses: only code that was made is run that way.
    std::size_t jitSize = 0;
    regex->jit = pcre2_jit_compile(regex->code, PCRE2_JIT_COMPLETE) == 0 &&
                 pcre2_pattern_info(regex->code, PCRE2_INFO_JITSIZE, &jitSize) == 0 && jitSize > 0;
    regex->matchData = pcre2_match_data_create_from_pattern(regex->code, nullptr);
    if (!regex->matchData) {
        error = "Not enough memory for the regular expression.";
        return nullptr;
    }
    result->regex_ = std::move(regex);
    return result;
}

int TextPattern::GroupCount() const {
    if (!regex_) return 0;
    std::uint32_t count = 0;
    pcre2_pattern_info(regex_->code, PCRE2_INFO_CAPTURECOUNT, &count);
    return static_cast<int>(count);
}

bool TextPattern::Bounded(std::string_view text, std::size_t begin, std::size_t end) const {
    if (!options_.wholeWord) return true;
    const bool wordBefore = begin > 0 && IsWordByte(static_cast<unsigned char>(text[begin - 1]));
    const bool wordAfter = end < text.size() && IsWordByte(static_cast<unsigned char>(text[end]));
    return !wordBefore && !wordAfter;
}

FindResult TextPattern::Find(std::string_view text, std::size_t from) {
    if (!regex_) return FindPlain(text, from);
    while (from <= text.size()) {
        const FindResult found = FindRegex(text, from);
        if (found.kind != FindResult::Found || Bounded(text, found.span.begin, found.span.end)) {
            return found;
        }
        // The pattern's match here is the one it prefers, not one that ends at a word's end:
        // the next try starts one byte on (where a pattern that starts at words only passes
        // over the rest of this word without matching).
        from = found.span.begin + 1;
    }
    return {};
}

std::size_t TextPattern::NextPair(std::string_view text, std::size_t pos, std::size_t last) {
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(plain_.data());
    const std::size_t n = text.size();
    const bool two = plain_.size() > 1;
    const std::size_t start = pos;
    auto other = [this](unsigned char c) { return options_.matchCase ? c : otherCase_[c]; };
#ifdef __SSE2__
    // Sixteen places at a time: those where the first byte is the pattern's in either case,
    // and so is the second.
    const unsigned char second = two ? p[1] : p[0];
    const __m128i first0 = _mm_set1_epi8(static_cast<char>(p[0]));
    const __m128i first1 = _mm_set1_epi8(static_cast<char>(other(p[0])));
    const __m128i second0 = _mm_set1_epi8(static_cast<char>(second));
    const __m128i second1 = _mm_set1_epi8(static_cast<char>(other(second)));
    for (; pos + 17 <= n && pos <= last; pos += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + pos + 1));
        __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(a, first0), _mm_cmpeq_epi8(a, first1));
        if (two) {
            hits = _mm_and_si128(
                hits, _mm_or_si128(_mm_cmpeq_epi8(b, second0), _mm_cmpeq_epi8(b, second1)));
        }
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask != 0) {
            pos += static_cast<std::size_t>(__builtin_ctz(mask));
            work_ += pos - start;
            return std::min(pos, last + 1);
        }
    }
#endif
    for (; pos <= last; ++pos) {
        if (key_[t[pos]] == p[0] && (!two || key_[t[pos + 1]] == p[1])) break;
    }
    work_ += pos - start;
    return pos;
}

FindResult TextPattern::FindPlain(std::string_view text, std::size_t from) {
    const std::size_t m = plain_.size();
    const std::size_t n = text.size();
    if (m > kShortPlain) return FindPlainLong(text, from);
    if (options_.matchCase) {
        for (std::size_t at = text.find(plain_, from); at != std::string_view::npos;
             at = text.find(plain_, at + 1)) {
            work_ += at + m - from;
            from = at + 1;
            if (Bounded(text, at, at + m)) return {FindResult::Found, {at, at + m}};
        }
        if (from < n) work_ += n - from;
        return {};
    }
    if (from > n || n - from < m) return {};
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const auto* p = reinterpret_cast<const unsigned char*>(plain_.data());
    const std::size_t last = n - m;  // the last place a match can start
    // Each place where the first two bytes are is compared whole: at most kShortPlain bytes.
    for (std::size_t at = NextPair(text, from, last); at <= last;
         at = NextPair(text, at + 1, last)) {
        std::size_t i = 0;
        while (i < m && fold_[t[at + i]] == p[i]) ++i;
        work_ += i + 1;
        if (i == m && Bounded(text, at, at + m)) return {FindResult::Found, {at, at + m}};
    }
    return {};
}

FindResult TextPattern::FindPlainLong(std::string_view text, std::size_t from) {
    const std::size_t m = plain_.size();
    const std::size_t n = text.size();
    if (from > n || n - from < m) return {};
    const auto* p = reinterpret_cast<const unsigned char*>(plain_.data());
    const std::size_t last = n - m;
    std::size_t k = 0;  // how much of the pattern ends just before `i`
    for (std::size_t i = from; i < n; ++i) {
        if (k == 0) {
            // Nothing of the pattern under way: on to the next place where it may start.
            i = NextPair(text, i, last);
            if (i > last) return {};
        }
        const unsigned char c = key_[static_cast<unsigned char>(text[i])];
        ++work_;
        while (k > 0 && c != p[k]) {
            k = border_[k - 1];
            ++work_;
        }
        if (c == p[k]) ++k;
        if (k < m) continue;
        const std::size_t begin = i + 1 - m;
        if (Bounded(text, begin, i + 1)) return {FindResult::Found, {begin, i + 1}};
        k = border_[m - 1];  // overlapping matches are candidates too
    }
    return {};
}

FindResult TextPattern::FindRegex(std::string_view text, std::size_t from) {
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    const int rc = regex_->jit ? pcre2_jit_match(regex_->code, subject, text.size(), from,
                                                 PCRE2_NOTEMPTY, regex_->matchData, nullptr)
                               : pcre2_match(regex_->code, subject, text.size(), from,
                                             PCRE2_NOTEMPTY, regex_->matchData, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) {
        if (from < text.size()) work_ += text.size() - from;
        return {};
    }
    if (rc < 0) return {FindResult::Failed, {}};
    const TextSpan span = Group(0);
    work_ += span.end > from ? span.end - from : 0;
    return {FindResult::Found, span};
}

TextSpan TextPattern::Group(int group) const {
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(regex_->matchData);
    const PCRE2_SIZE begin = ovector[2 * group];
    const PCRE2_SIZE end = ovector[2 * group + 1];
    if (begin == PCRE2_UNSET || end == PCRE2_UNSET || end < begin) return {};
    return {begin, end};
}

std::optional<Replacement> Replacement::Parse(std::string_view text, const TextPattern& pattern,
                                              std::string& error) {
    Replacement r;
    auto literal = [&r]() -> std::string& {
        if (r.pieces_.empty() || r.pieces_.back().group >= 0) r.pieces_.push_back({});
        return r.pieces_.back().literal;
    };
    if (!pattern.Options().regex) {
        if (!text.empty()) literal() = text;
        return r;
    }
    const int groups = pattern.GroupCount();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '$' || i + 1 == text.size()) {
            literal() += c;
            continue;
        }
        if (text[i + 1] == '$') {
            literal() += '$';
            ++i;
            continue;
        }
        const bool braced = text[i + 1] == '{';
        std::size_t j = i + (braced ? 2 : 1);
        const std::size_t digits = j;
        long long number = 0;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9' && number <= groups) {
            number = number * 10 + (text[j] - '0');
            ++j;
        }
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;  // a number too large
        if (j == digits || (braced && (j == text.size() || text[j] != '}'))) {
            if (!braced) {
                literal() += c;  // a "$" that names no group stands for itself
                continue;
            }
            error = "The replacement has \"${\" without a group number and \"}\" after it.";
            return std::nullopt;
        }
        if (number > groups) {
            error = "The replacement refers to group " +
                    std::string(text.substr(digits, j - digits)) +
                    ", but the regular expression has " +
                    CountText(static_cast<std::size_t>(groups), "group", "groups") + ".";
            return std::nullopt;
        }
        r.pieces_.push_back({{}, static_cast<int>(number)});
        i = braced ? j : j - 1;
    }
    return r;
}

std::optional<std::size_t> Replacement::ReplaceAll(TextPattern& pattern, std::string_view text,
                                                   std::string& out) const {
    out.clear();
    std::size_t count = 0;
    std::size_t copied = 0;
    for (std::size_t from = 0;;) {
        const FindResult found = pattern.Find(text, from);
        if (found.kind == FindResult::Failed) return std::nullopt;
        if (found.kind == FindResult::NotFound) break;
        if (count == 0) out.reserve(text.size());
        out.append(text, copied, found.span.begin - copied);
        for (const Piece& piece : pieces_) {
            if (piece.group < 0) {
                out += piece.literal;
            } else {
                const TextSpan g = pattern.Group(piece.group);
                out.append(text, g.begin, g.end - g.begin);
            }
        }
        copied = found.span.end;
        from = found.span.end;
        ++count;
    }
    if (count > 0) out.append(text, copied, std::string_view::npos);
    return count;
}

}  // namespace folio
