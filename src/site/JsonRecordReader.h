// Reading the records of a site's JSON form from simdjson's On-Demand values, one object's
// members into the fields of a record, from the field tables of SiteRecords.h, with the JSON
// path of the value being read and the reason and place of the first fault.
//
// Private to SiteJsonReader.cpp, the one file that includes it. Everything here has internal
// linkage (an unnamed namespace), as when it was part of that file: GCC then inlines the
// per-field reading into the item loop, which it does not for functions another unit could
// call (reading a 10,000-page site took 6% more instructions).
#pragma once

#include <simdjson.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "site/JsonSyntax.h"
#include "site/JsonText.h"
#include "site/SiteRecords.h"

namespace folio::json {
namespace {  // internal linkage: see above

namespace od = simdjson::ondemand;

inline constexpr std::size_t kCustomColours = std::tuple_size_v<CustomColours>;

inline const char* Expectation(FieldKind kind) {
    switch (kind) {
        case FieldKind::String:
            return "expected a string";
        case FieldKind::Int:
            return "expected an integer from -2147483648 to 2147483647";
        case FieldKind::Colour:
            return "expected a colour, an integer from 0 to 4294967295";
        case FieldKind::Flag:
            return "expected true or false";
        case FieldKind::Colours:
            break;
    }
    return "expected an array";
}
inline constexpr const char* kExpectObject = "expected an object";
inline constexpr const char* kExpectArray = "expected an array";

inline std::string CodePointName(std::uint32_t cp) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
    return hex;
}

// A member name followed by its closing quote, as words to compare eight bytes at a time.
struct PackedName {
    static constexpr std::size_t kWords = 3;  // the longest name and its quote fit in 24 bytes
    std::array<std::uint64_t, kWords> bytes{};
    std::array<std::uint64_t, kWords> mask{};
    std::size_t size = 0;  // of the name, without the quote

    constexpr PackedName() = default;
    constexpr explicit PackedName(std::string_view name) : size(name.size()) {
        for (std::size_t i = 0; i <= name.size(); ++i) {
            const auto c = static_cast<unsigned char>(i < name.size() ? name[i] : '"');
            bytes[i / 8] |= std::uint64_t{c} << (8 * (i % 8));
            mask[i / 8] |= std::uint64_t{0xFF} << (8 * (i % 8));
        }
    }
};

// Whether the name that starts at `raw` (just past its opening quote) is `name` as it stands,
// with no escape. The text is padded, so reading 24 bytes from `raw` is safe.
inline bool NameIs(const char* raw, const PackedName& name) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t differ = 0;
        for (std::size_t i = 0; i < PackedName::kWords; ++i) {
            std::uint64_t word;
            std::memcpy(&word, raw + 8 * i, 8);
            differ |= (word ^ name.bytes[i]) & name.mask[i];
        }
        return differ == 0;
    } else {
        for (std::size_t i = 0; i <= name.size; ++i) {
            const auto expected = static_cast<unsigned char>(name.bytes[i / 8] >> (8 * (i % 8)));
            if (static_cast<unsigned char>(raw[i]) != expected) return false;
        }
        return true;
    }
}

// The names of a record's fields, by index, and the indexes in the order of the JSON form.
template <const auto& kFields>
struct FieldNames {
    static constexpr std::size_t kCount = kFields.size();
    static constexpr auto kOrder = JsonOrder(kFields);
    static constexpr auto kNames = [] {
        std::array<std::string_view, kCount> names{};
        for (std::size_t i = 0; i < kCount; ++i) names[i] = kFields[i].name;
        return names;
    }();
    static constexpr auto kPacked = [] {
        std::array<PackedName, kCount> names{};
        for (std::size_t i = 0; i < kCount; ++i) names[i] = PackedName(kFields[i].name);
        return names;
    }();
};

// The index of the field called `name`, or -1. The search starts at the member that follows
// the one found last (`next`, a place in the JSON order), which is where the writer puts it.
template <const auto& kFields>
int FindField(std::string_view name, std::size_t& next) {
    using N = FieldNames<kFields>;
    for (std::size_t k = 0; k < N::kCount; ++k) {
        const std::size_t place = (next + k) % N::kCount;
        const std::size_t index = N::kOrder[place];
        if (N::kNames[index] == name) {
            next = place + 1;
            return static_cast<int>(index);
        }
    }
    return -1;
}

// An integer token as the writer writes it, read in place: an optional minus, digits without a
// leading zero, then the end of the token. Anything else (a fraction, an exponent, a long or
// malformed number, a minus zero) gives false and is left to simdjson, which reads or refuses it.
inline bool PlainInteger(const char* p, bool allowMinus, std::int64_t& out) {
    const bool negative = *p == '-';
    if (negative && !allowMinus) return false;
    p += negative;
    if (*p < '0' || *p > '9' || (*p == '0' && p[1] >= '0' && p[1] <= '9')) return false;
    std::uint64_t v = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 18) return false;
        v = v * 10 + static_cast<unsigned>(*p - '0');
    }
    switch (*p) {
        case ',':
        case '}':
        case ']':
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            break;
        default:
            return false;
    }
    if (negative && v == 0) return false;
    out = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return true;
}

// The members of one object at a time into a record. A failure leaves the reason in Error();
// one found in the text's syntax (by the parser, or while decoding a string) is marked so, and
// its place is then found by FindSyntaxError.
class RecordReader {
  public:
    explicit RecordReader(std::string_view text) : text_(text) {}

    const std::string& Error() const { return error_; }
    // The failure lies in the text's syntax: its place is to be found.
    bool SyntaxFault() const { return syntax_; }
    // For a failure of the site's shape: the offset where the value or name that broke it
    // ends; a fault of syntax before it is reported instead, as it comes first in the text.
    std::size_t FaultEnd() const { return faultEnd_; }

  protected:
    std::size_t OffsetOf(const char* p) const {
        return p >= text_.data() && p <= text_.data() + text_.size()
                   ? static_cast<std::size_t>(p - text_.data())
                   : text_.size();
    }

    bool Fail(std::string_view reason, std::size_t end) {
        error_ = PathText() + ": " + std::string(reason);
        faultEnd_ = end;
        return false;
    }
    // The parser refused the text.
    bool Parser(simdjson::error_code e) {
        syntax_ = true;
        error_ = PathText() + ": parse error: " + simdjson::error_message(e);
        return false;
    }
    // A value is not of the kind its member holds; a fault inside its own token comes first.
    bool WrongType(od::value& value, std::string_view reason) {
        const std::string_view token = value.raw_json_token();
        return Fail(reason, OffsetOf(token.data()) + std::max<std::size_t>(token.size(), 1));
    }

    // A member name, checked and added to the path (which is cut back to `mark` first).
    bool Key(od::field& member, std::size_t mark, std::string_view& name) {
        CutPath(mark);
        const std::size_t start = OffsetOf(member.key().raw());
        // Names are plain text between quotes but for a rare escape.
        const std::size_t end = start + json::PlainRun(text_.substr(start));
        if (end < text_.size() && text_[end] == '"') {
            name = text_.substr(start, end - start);
            keyEnd_ = end + 1;
        } else {
            std::string decoded;
            const json::StringResult r = json::DecodeUtf8(text_.substr(start), &decoded);
            if (r.status != json::StringResult::Ok) {
                syntax_ = true;
                error_ = PathText() + ": parse error";
                return false;
            }
            keyEnd_ = start + r.end;
            escapedKeys_.push_back(std::move(decoded));
            name = escapedKeys_.back();
        }
        path_.push_back({name, 0});
        return true;
    }
    // Whether the member's name is `name` as it stands (the common case, checked in place);
    // if so, the name joins the path as Key would add it.
    bool KeyIs(od::field& member, std::size_t mark, std::string_view name,
               const PackedName& packed) {
        const char* raw = member.key().raw();
        if (!NameIs(raw, packed)) return false;
        CutPath(mark);
        keyEnd_ = OffsetOf(raw) + name.size() + 1;
        path_.push_back({name, 0});
        return true;
    }
    // Notes member `index` as given, refusing names outside the shape and names given twice.
    bool Member(int index, std::uint32_t& seen) {
        if (index < 0) return Fail("unknown member", keyEnd_);
        if (seen & (1u << index)) return Fail("member given twice", keyEnd_);
        seen |= 1u << index;
        return true;
    }

    // `html`: a character Windows-1252 cannot hold becomes a numeric character reference;
    // otherwise it is refused.
    bool String(od::value& value, std::string& out, bool html = false) {
        od::raw_json_string raw;
        if (const auto e = value.get_raw_json_string().get(raw)) {
            return e == simdjson::INCORRECT_TYPE ? WrongType(value, "expected a string")
                                                 : Parser(e);
        }
        const std::size_t start = OffsetOf(raw.raw());
        // Decoded apart and then copied, so that the field's text takes just its length (decoding
        // into it grows it by doubling as the runs between escapes are added).
        const json::StringResult r = json::DecodeCp1252(text_.substr(start), scratch_, html);
        if (r.status == json::StringResult::Syntax) {
            syntax_ = true;
            error_ = PathText() + ": parse error";
            return false;
        }
        if (r.status == json::StringResult::NotCp1252) {
            return Fail("character " + CodePointName(r.codePoint) +
                            " cannot be held in Windows-1252 (at byte " +
                            std::to_string(r.utf8Offset) + " of the string)",
                        start + r.end + 1);
        }
        out.assign(scratch_);
        return true;
    }

    // An integer in [lo, hi]; anything else that is a number, or not a number, is refused
    // with `reason`.
    bool Integer(od::value& value, std::int64_t lo, std::int64_t hi, const char* reason,
                 std::int64_t& out) {
        if (PlainInteger(value.raw_json_token().data(), lo < 0, out) && out >= lo && out <= hi) {
            return true;
        }
        if (lo < 0) {
            if (!value.get_int64().get(out) && out >= lo && out <= hi) return true;
        } else {
            std::uint64_t u = 0;
            if (!value.get_uint64().get(u) && u <= static_cast<std::uint64_t>(hi)) {
                out = static_cast<std::int64_t>(u);
                return true;
            }
        }
        return WrongType(value, reason);
    }

    // One member's value into its field of `record`.
    template <class R>
    bool ReadField(od::value& value, const Field<R>& f, R& record) {
        const char* reason = Expectation(f.kind);
        std::int64_t number = 0;
        switch (f.kind) {
            case FieldKind::String:
                return String(value, record.*f.str, f.html);
            case FieldKind::Int:
                if (!Integer(value, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max(), reason, number)) {
                    return false;
                }
                record.*f.num = static_cast<std::int32_t>(number);
                return true;
            case FieldKind::Colour:
                if (!Integer(value, 0, std::numeric_limits<std::uint32_t>::max(), reason, number)) {
                    return false;
                }
                record.*f.colour = static_cast<COLORREF>(number);
                return true;
            case FieldKind::Flag: {
                bool flag = false;
                if (value.get_bool().get(flag)) return WrongType(value, reason);
                record.*f.num = flag ? 1 : 0;
                return true;
            }
            case FieldKind::Colours:
                return Colours(value, record.*f.colours);
        }
        return false;
    }

    bool Colours(od::value& value, CustomColours& colours) {
        od::array array;
        if (const auto e = value.get_array().get(array)) {
            return e == simdjson::INCORRECT_TYPE ? WrongType(value, kExpectArray) : Parser(e);
        }
        const std::size_t arrayStart = OffsetOf(value.raw_json_token().data());
        const std::size_t mark = path_.size();
        std::size_t count = 0;
        for (auto result : array) {
            od::value element;
            if (const auto e = std::move(result).get(element)) return Parser(e);
            CutPath(mark);
            path_.push_back({{}, count});
            std::int64_t number = 0;
            if (!Integer(element, 0, std::numeric_limits<std::uint32_t>::max(),
                         Expectation(FieldKind::Colour), number)) {
                return false;
            }
            if (count < kCustomColours) colours[count] = static_cast<COLORREF>(number);
            ++count;
        }
        CutPath(mark);
        if (count != kCustomColours) {
            return Fail("expected " + std::to_string(kCustomColours) + " colours, found " +
                            std::to_string(count),
                        arrayStart + 1);
        }
        return true;
    }

    // An object whose members are the fields of `record`; `given` receives the members given.
    template <const auto& kFields, class R>
    bool ReadRecord(od::value& value, R& record, std::uint32_t& given) {
        od::object object;
        if (const auto e = value.get_object().get(object)) {
            return e == simdjson::INCORRECT_TYPE ? WrongType(value, kExpectObject) : Parser(e);
        }
        const std::size_t mark = path_.size();
        std::size_t next = 0;
        for (auto result : object) {
            od::field member;
            if (const auto e = std::move(result).get(member)) return Parser(e);
            using N = FieldNames<kFields>;
            // `next` is at most the count: the place after the last member.
            const std::size_t place = next < N::kCount ? next : 0;
            const std::size_t guess = N::kOrder[place];
            int index = static_cast<int>(guess);
            if (KeyIs(member, mark, N::kNames[guess], N::kPacked[guess])) {
                next = place + 1;
            } else {
                std::string_view name;
                if (!Key(member, mark, name)) return false;
                index = FindField<kFields>(name, next);
            }
            if (!Member(index, given)) return false;
            od::value& v = member.value();
            if (!ReadField(v, kFields[static_cast<std::size_t>(index)], record)) return false;
        }
        CutPath(mark);
        return true;
    }

    std::string_view text_;
    // The path of the value being read: member names, and element indexes (no name).
    struct Segment {
        std::string_view name;
        std::size_t index;
    };
    // A stack of segments whose storage only grows: a push is one store but when the path is
    // deeper than ever before, so that naming every member costs next to nothing.
    class Path {
      public:
        std::size_t size() const { return size_; }
        const Segment* begin() const { return segments_.data(); }
        const Segment* end() const { return segments_.data() + size_; }
        void push_back(Segment s) {
            if (size_ == segments_.size()) segments_.resize(segments_.size() * 2 + 16);
            segments_[size_++] = s;
        }
        void cut(std::size_t mark) { size_ = std::min(size_, mark); }
        void clear() { size_ = 0; }

      private:
        std::vector<Segment> segments_;
        std::size_t size_ = 0;
    };
    std::string PathText() const {
        std::string text;
        for (const Segment& s : path_) {
            if (s.name.data()) {
                json::AppendKey(text, s.name);
            } else {
                text += '[' + std::to_string(s.index) + ']';
            }
        }
        return text.empty() ? "top level" : text;
    }
    void CutPath(std::size_t mark) { path_.cut(mark); }
    Path path_;
    std::deque<std::string> escapedKeys_;  // names with escapes, decoded; the path points here
    std::string scratch_;
    std::size_t keyEnd_ = 0;
    std::string error_;
    bool syntax_ = false;
    std::size_t faultEnd_ = 0;
};

}  // namespace
}  // namespace folio::json
