/*
 * Finds the first syntax fault in a JSON text, with its offset, a reason and the path of the value
 * it lies in, and turns an offset into a line and column for the message. FindSyntaxError walks
 * the text once as a state machine over a stack of frames, one per open object or array, each
 * holding the current member name or element index. Strings are checked by DecodeUtf8 and numbers
 * by ScanNumber. AppendKey writes one path segment, shared by this walk and by the record reader's
 * paths.
 */
#include "site/JsonSyntax.h"

#include <vector>

#include "site/JsonText.h"

namespace folio::json {
namespace {

// Only a name of ASCII letters, digits and underscores can be joined with a dot; an empty name is
// not plain, so it is written bracketed and quoted.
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

// A plain name is dotted except at the path's start; another, such as "a b", becomes ["a b"] with
// JSON escapes.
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

    // Frames below the top add their index or name. The innermost array adds no index, and the
    // innermost object adds its name only while that member's value is pending. For
    // {"a":[1,{"b":tru}]} the path is a[1].b.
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
        // An empty stack means the top-level value is complete, so only whitespace may follow it.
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
                // A '}' is accepted only straight after '{'; after a comma the state is Key, so a
                // trailing comma as in {"a":1,} is refused.
                if (c == '}' && state == KeyOrClose) {
                    ++i;
                    frames.pop_back();
                    valueDone();
                    continue;
                }
                if (c != '"') return error(i, "expected a member name in quotes");
                std::string key;
                const StringResult r = DecodeUtf8(t.substr(i + 1), &key);
                // `r.end` counts from just past the opening quote, so the fault offset and the
                // next position both add one for that quote.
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
                    // The index moves only on a comma, so it names the element now being read.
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
                // As with objects, ']' closes only an empty array, which refuses [1,].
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
            // Only the literal's prefix is matched; in "truex" the x then faults as an unexpected
            // character after the value.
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
