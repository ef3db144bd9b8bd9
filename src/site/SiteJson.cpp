#include "site/SiteJson.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <simdjson.h>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "platform/CodePage.h"
#include "platform/FileIo.h"
#include "site/JsonText.h"
#include "site/SiteRecords.h"

namespace folio {
namespace {

// ---- writing

// Nesting levels deeper than this are written without further indentation.
constexpr std::size_t kMaxIndentLevel = 16;
constexpr std::size_t kBlock = 1 << 16;

class JsonWriter {
  public:
    explicit JsonWriter(const std::function<void(std::string_view)>& sink) : sink_(sink) {
        buffer_.reserve(kBlock + 4096);
    }

    void Raw(std::string_view text) {
        buffer_.append(text);
        if (buffer_.size() >= kBlock) Flush();
    }
    // A line break and the indentation of nesting level `level`.
    void NewLine(std::size_t level) {
        buffer_ += '\n';
        buffer_.append(std::min(level, kMaxIndentLevel) * 2, ' ');
    }
    void Key(std::size_t level, const char* name, bool first) {
        if (!first) buffer_ += ',';
        NewLine(level);
        buffer_ += '"';
        buffer_ += name;
        buffer_ += "\": ";
    }
    void Number(std::int64_t value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        buffer_.append(digits, end);
    }
    void Bool(bool value) { buffer_ += value ? "true" : "false"; }
    // A Windows-1252 string as a JSON string: quotes, backslashes and control characters
    // escaped, everything else as UTF-8.
    void String(std::string_view cp1252) {
        buffer_ += '"';
        std::size_t run = 0;  // start of the bytes that are copied as they are
        for (std::size_t i = 0; i < cp1252.size(); ++i) {
            const auto c = static_cast<unsigned char>(cp1252[i]);
            if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') continue;
            buffer_.append(cp1252.data() + run, i - run);
            run = i + 1;
            if (c < 0x80) {
                json::AppendEscaped(buffer_, c);
            } else {
                AppendUtf8(buffer_, Cp1252CodePoint(c));
            }
        }
        buffer_.append(cp1252.data() + run, cp1252.size() - run);
        buffer_ += '"';
        if (buffer_.size() >= kBlock) Flush();
    }

    // The members of a record in their JSON order, each on its own line at `level`.
    template <const auto& kFields, class R>
    void Members(std::size_t level, const R& record, bool first) {
        static constexpr auto kOrder = JsonOrder(kFields);
        for (std::size_t index : kOrder) {
            const Field<R>& f = kFields[index];
            Key(level, f.name, first);
            first = false;
            switch (f.kind) {
                case FieldKind::String:
                    String(record.*f.str);
                    break;
                case FieldKind::Int:
                    Number(record.*f.num);
                    break;
                case FieldKind::Flag:
                    Bool(record.*f.num != 0);
                    break;
                case FieldKind::Colour:
                    Number(record.*f.colour);
                    break;
                case FieldKind::Colours: {
                    Raw("[");
                    bool firstColour = true;
                    for (COLORREF c : record.*f.colours) {
                        if (!firstColour) Raw(",");
                        firstColour = false;
                        NewLine(level + 1);
                        Number(c);
                    }
                    NewLine(level);
                    Raw("]");
                    break;
                }
            }
        }
    }

    void Flush() {
        if (buffer_.empty()) return;
        sink_(buffer_);
        buffer_.clear();
    }

  private:
    const std::function<void(std::string_view)>& sink_;
    std::string buffer_;
};

// Writes everything of an item up to the opening of its "children" array; `level` is the
// nesting level of the item's object.
void WriteItemHead(JsonWriter& w, const SiteItem* item, std::size_t level) {
    const CNode& node = *item->Node();
    w.Raw("{");
    w.Key(level + 1, "tag", true);
    w.String(item->Label());
    w.Members<kNodeFields>(level + 1, node, false);
    w.Key(level + 1, "info", false);
    w.Raw("{");
    w.Members<kInfoFields>(level + 2, node.m_Info, true);
    w.NewLine(level + 1);
    w.Raw("}");
    w.Key(level + 1, "children", false);
}

void WriteItems(JsonWriter& w, const SiteTree& tree) {
    const SiteItem* item = tree.Root();
    if (!item) {
        w.Raw("[]");
        return;
    }
    // Without recursion: `level` is the nesting level of the current item's object. The
    // top-level items sit at level 2 (document object, "items" array), and every level of the
    // tree adds two (the "children" array and the item object).
    std::size_t level = 2;
    w.Raw("[");
    w.NewLine(level);
    for (;;) {
        WriteItemHead(w, item, level);
        if (item->FirstChild()) {
            w.Raw("[");
            item = item->FirstChild();
            level += 2;
            w.NewLine(level);
            continue;
        }
        w.Raw("[]");
        w.NewLine(level);
        w.Raw("}");
        // Close finished items until one has a next sibling.
        for (;;) {
            if (item->Next()) {
                w.Raw(",");
                item = item->Next();
                w.NewLine(level);
                break;
            }
            item = item->Parent();
            w.NewLine(level - 1);
            w.Raw("]");
            if (!item) return;
            level -= 2;
            w.NewLine(level);
            w.Raw("}");
        }
    }
}

}  // namespace

void WriteSiteJson(const std::function<void(std::string_view)>& sink,
                   const CDocProperties& properties, const SiteTree& tree, std::string_view destDir,
                   std::string_view spare) {
    JsonWriter w(sink);
    w.Raw("{");
    w.Key(1, "properties", true);
    w.Raw("{");
    w.Members<kPropertyFields>(2, properties, true);
    w.NewLine(1);
    w.Raw("}");
    w.Key(1, "items", false);
    WriteItems(w, tree);
    w.Key(1, "generate", false);
    w.Raw("{");
    // The generate settings come as the caller's values, not as a record.
    static_assert(kGenerateFields[0].str == &SiteContents::destDir &&
                  kGenerateFields[1].str == &SiteContents::spare && kGenerateFields.size() == 2);
    w.Key(2, kGenerateFields[0].name, true);
    w.String(destDir);
    w.Key(2, kGenerateFields[1].name, false);
    w.String(spare);
    w.NewLine(1);
    w.Raw("}");
    w.NewLine(0);
    w.Raw("}\n");
    w.Flush();
}

std::string SiteToJson(const CDocProperties& properties, const SiteTree& tree,
                       std::string_view destDir, std::string_view spare) {
    std::string out;
    WriteSiteJson([&out](std::string_view block) { out.append(block); }, properties, tree, destDir,
                  spare);
    return out;
}

// ---- reading

namespace {

namespace od = simdjson::ondemand;

constexpr std::size_t kCustomColours = std::tuple_size_v<CustomColours>;

// An item's members beside its node's fields, and where the members given are noted: the
// node's fields first, then these three, then the info's fields.
constexpr unsigned kTagBit = kNodeFields.size();
constexpr unsigned kInfoBit = kTagBit + 1;
constexpr unsigned kChildrenBit = kTagBit + 2;
constexpr unsigned kInfoShift = kTagBit + 3;
static_assert(kInfoShift + kInfoFields.size() <= 32);
static_assert(kPropertyFields.size() <= 32);

const char* Expectation(FieldKind kind) {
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
constexpr const char* kExpectObject = "expected an object";
constexpr const char* kExpectArray = "expected an array";

std::string CodePointName(std::uint32_t cp) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
    return hex;
}

// The index of the field called `name`, or -1. The search starts at the member that follows
// the one found last (`next`, a place in the JSON order), which is where the writer puts it.
template <const auto& kFields>
int FindField(std::string_view name, std::size_t& next) {
    constexpr std::size_t kCount = kFields.size();
    static constexpr auto kOrder = JsonOrder(kFields);
    static constexpr auto kNames = [] {
        std::array<std::string_view, kCount> names{};
        for (std::size_t i = 0; i < kCount; ++i) names[i] = kFields[i].name;
        return names;
    }();
    for (std::size_t k = 0; k < kCount; ++k) {
        const std::size_t place = (next + k) % kCount;
        const std::size_t index = kOrder[place];
        if (kNames[index] == name) {
            next = place + 1;
            return static_cast<int>(index);
        }
    }
    return -1;
}

template <class R>
void CopyField(const Field<R>& f, const R& from, R& to) {
    if (f.str) to.*f.str = from.*f.str;
    if (f.num) to.*f.num = from.*f.num;
    if (f.colour) to.*f.colour = from.*f.colour;
    if (f.colours) to.*f.colours = from.*f.colours;
}

// Reads a site from the On-Demand parser's document. Containers of items are kept on a stack
// of their own, so that any depth of nesting is read without recursion. A failure leaves the
// reason in Error(); one found in the text's syntax (by the parser, or while decoding a
// string) is marked so, and its place is then found by FindSyntaxError.
class SiteReader {
  public:
    // `mapping`, when given, holds `text`: what was read of it is handed back as reading goes on.
    SiteReader(std::string_view text, SiteContents& site, MappedFile* mapping)
        : text_(text), site_(site), mapping_(mapping) {}

    bool Read(od::document& doc) {
        od::object top;
        if (const auto e = doc.get_object().get(top)) {
            od::json_type type{};
            if (e == simdjson::INCORRECT_TYPE && !doc.type().get(type)) {
                return Fail(kExpectObject, 0);
            }
            return Parser(e);
        }
        std::uint32_t seen = 0;
        for (auto result : top) {
            od::field member;
            if (const auto e = std::move(result).get(member)) return Parser(e);
            std::string_view name;
            if (!Key(member, 0, name)) return false;
            const int index = name == "properties" ? 0
                              : name == "items"    ? 1
                              : name == "generate" ? 2
                                                   : -1;
            if (!Member(index, seen)) return false;
            od::value& value = member.value();
            bool ok = true;
            if (index == 0) {
                std::uint32_t given = 0;
                ok = ReadRecord<kPropertyFields>(value, site_.properties, given);
            } else if (index == 1) {
                ok = ReadItems(value);
            } else {
                std::uint32_t given = 0;
                ok = ReadRecord<kGenerateFields>(value, site_, given);
            }
            if (!ok) return false;
            path_.clear();
        }
        // Nothing may follow the document's object.
        const char* rest = nullptr;
        if (!doc.current_location().get(rest)) return Parser(simdjson::TRAILING_CONTENT);
        return true;
    }

    // After a successful read: what was not given takes its default, then the load rules.
    void Finish(std::int32_t now) {
        std::map<std::int32_t, std::unique_ptr<CNode>> defaults;
        for (const Pending& p : pending_) {
            CNode& node = *p.item->Node();
            if (p.present != kAllPresent) {
                auto& def = defaults[node.m_nType];
                if (!def) def = NewObjectNode(site_.properties, node.m_nType, 0);
                for (std::size_t i = 0; i < kNodeFields.size(); ++i) {
                    if (!(p.present & (1u << i))) CopyField(kNodeFields[i], *def, node);
                }
                for (std::size_t i = 0; i < kInfoFields.size(); ++i) {
                    if (!(p.present & (1u << (i + kInfoShift)))) {
                        CopyField(kInfoFields[i], def->m_Info, node.m_Info);
                    }
                }
            }
            node.ApplyBannerExpiry(now);
            site_.tree.RefreshImages(p.item);
        }
    }

    const std::string& Error() const { return error_; }
    // The failure lies in the text's syntax: its place is to be found.
    bool SyntaxFault() const { return syntax_; }
    // For a failure of the site's shape: the offset where the value or name that broke it
    // ends; a fault of syntax before it is reported instead, as it comes first in the text.
    std::size_t FaultEnd() const { return faultEnd_; }

  private:
    static constexpr std::uint32_t kAllPresent =
        ((1u << kNodeFields.size()) - 1) | (1u << kTagBit) | (1u << kInfoBit) |
        (1u << kChildrenBit) | (((1u << kInfoFields.size()) - 1) << kInfoShift);

    struct Pending {
        SiteItem* item;
        std::uint32_t present;
    };

    // One open container of the item tree: an array of items, or an item's object.
    struct Frame {
        Frame(bool isArray, SiteItem* item, std::size_t mark)
            : array(isArray), owner(item), pathMark(mark) {}
        bool array;
        SiteItem* owner;  // array: the parent of its items (null: the top level); object: the item
        std::size_t pathMark;
        std::size_t index = 0;  // array: the items so far
        bool started = false;   // the iterator stands on an element already read
        od::array_iterator element{};
        od::array_iterator elementsEnd{};
        od::object_iterator member{};
        od::object_iterator membersEnd{};
        std::size_t pending = 0;  // object: its entry in pending_
    };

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
        std::size_t end = start;
        while (end < text_.size() && text_[end] != '"' && text_[end] != '\\' &&
               static_cast<unsigned char>(text_[end]) >= 0x20) {
            ++end;
        }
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
    // Notes member `index` as given, refusing names outside the shape and names given twice.
    bool Member(int index, std::uint32_t& seen) {
        if (index < 0) return Fail("unknown member", keyEnd_);
        if (seen & (1u << index)) return Fail("member given twice", keyEnd_);
        seen |= 1u << index;
        return true;
    }

    bool String(od::value& value, std::string& out) {
        od::raw_json_string raw;
        if (const auto e = value.get_raw_json_string().get(raw)) {
            return e == simdjson::INCORRECT_TYPE ? WrongType(value, "expected a string")
                                                 : Parser(e);
        }
        const std::size_t start = OffsetOf(raw.raw());
        const json::StringResult r = json::DecodeCp1252(text_.substr(start), scratch_);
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
                return String(value, record.*f.str);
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
            std::string_view name;
            if (!Key(member, mark, name)) return false;
            const int index = FindField<kFields>(name, next);
            if (!Member(index, given)) return false;
            od::value& v = member.value();
            if (!ReadField(v, kFields[static_cast<std::size_t>(index)], record)) return false;
        }
        CutPath(mark);
        return true;
    }

    // Starts reading the array of items in `value`, whose items go under `parent`.
    bool OpenItems(od::value& value, SiteItem* parent) {
        od::array array;
        if (const auto e = value.get_array().get(array)) {
            return e == simdjson::INCORRECT_TYPE ? WrongType(value, kExpectArray) : Parser(e);
        }
        Frame f{true, parent, path_.size()};
        if (const auto e = array.begin().get(f.element)) return Parser(e);
        if (const auto e = array.end().get(f.elementsEnd)) return Parser(e);
        frames_.push_back(f);
        return true;
    }

    // Starts reading the item in `value`: inserted at once with a blank node, in its own
    // allocation; its members fill it, and the defaults come at the end.
    bool OpenItem(od::value& value, SiteItem* parent) {
        od::object object;
        if (const auto e = value.get_object().get(object)) {
            return e == simdjson::INCORRECT_TYPE ? WrongType(value, kExpectObject) : Parser(e);
        }
        Frame f{false, nullptr, path_.size()};
        if (const auto e = object.begin().get(f.member)) return Parser(e);
        if (const auto e = object.end().get(f.membersEnd)) return Parser(e);
        f.owner =
            site_.tree.Insert(parent, InsertWhere::AtLast(), {}, CNode(site_.properties, false));
        // Everything before this item is in the site now: its text need not stay in memory,
        // so that the text and the site it becomes are not held whole at the same time.
        if (mapping_ && pending_.size() % kReleaseEvery == 0) {
            mapping_->Release(OffsetOf(value.raw_json_token().data()));
        }
        f.pending = pending_.size();
        pending_.push_back({f.owner, 0});
        frames_.push_back(f);
        return true;
    }

    // One member of the item of frame `f`; "children" opens a frame of its own.
    bool ItemMember(Frame& f, od::field& member) {
        std::string_view name;
        if (!Key(member, f.pathMark, name)) return false;
        std::uint32_t& seen = pending_[f.pending].present;
        SiteItem* item = f.owner;
        od::value& value = member.value();
        if (name == "tag") {
            if (!Member(static_cast<int>(kTagBit), seen)) return false;
            std::string tag;
            if (!String(value, tag)) return false;
            if (tag.find('\0') != std::string::npos) {
                return Fail("the character U+0000 cannot stand in a tag or a name", 0);
            }
            site_.tree.SetLabel(item, std::move(tag));
            return true;
        }
        if (name == "info") {
            if (!Member(static_cast<int>(kInfoBit), seen)) return false;
            std::uint32_t given = 0;
            if (!ReadRecord<kInfoFields>(value, item->Node()->m_Info, given)) return false;
            seen |= given << kInfoShift;
            return true;
        }
        if (name == "children") {
            if (!Member(static_cast<int>(kChildrenBit), seen)) return false;
            return OpenItems(value, item);
        }
        const int index = FindField<kNodeFields>(name, nextNodeField_);
        if (!Member(index, seen)) return false;
        const Field<CNode>& field = kNodeFields[static_cast<std::size_t>(index)];
        CNode& node = *item->Node();
        if (!ReadField(value, field, node)) return false;
        // A title names a page: it cannot hold a NUL, which would cut it.
        if (field.str == &CNode::m_strName && node.m_strName.find('\0') != std::string::npos) {
            return Fail("the character U+0000 cannot stand in a tag or a name", 0);
        }
        return true;
    }

    // The "items" array and everything below it.
    bool ReadItems(od::value& value) {
        if (!OpenItems(value, nullptr)) return false;
        while (!frames_.empty()) {
            Frame& f = frames_.back();
            if (f.array) {
                if (f.started) {
                    ++f.element;
                    ++f.index;
                }
                f.started = true;
                CutPath(f.pathMark);
                if (!(f.element != f.elementsEnd)) {
                    frames_.pop_back();
                    continue;
                }
                od::value element;
                if (const auto e = (*f.element).get(element)) return Parser(e);
                path_.push_back({{}, f.index});
                if (!OpenItem(element, f.owner)) return false;
            } else {
                if (f.started) ++f.member;
                f.started = true;
                CutPath(f.pathMark);
                if (!(f.member != f.membersEnd)) {
                    frames_.pop_back();
                    continue;
                }
                od::field member;
                if (const auto e = (*f.member).get(member)) return Parser(e);
                if (!ItemMember(f, member)) return false;
            }
        }
        return true;
    }

    static constexpr std::size_t kReleaseEvery = 1024;  // items

    std::string_view text_;
    SiteContents& site_;
    MappedFile* mapping_;
    std::vector<Frame> frames_;
    std::vector<Pending> pending_;
    // The path of the value being read: member names, and element indexes (no name).
    struct Segment {
        std::string_view name;
        std::size_t index;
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
    void CutPath(std::size_t mark) {
        if (path_.size() > mark)
            path_.erase(path_.begin() + static_cast<std::ptrdiff_t>(mark), path_.end());
    }
    std::vector<Segment> path_;
    std::deque<std::string> escapedKeys_;  // names with escapes, decoded; the path points here
    std::string scratch_;
    std::size_t keyEnd_ = 0;
    std::size_t nextNodeField_ = 0;
    std::string error_;
    bool syntax_ = false;
    std::size_t faultEnd_ = 0;
};

// Reads `json`, which is followed by at least SIMDJSON_PADDING readable bytes.
bool ReadPadded(std::string_view json, MappedFile* mapping, SiteContents& site, std::int32_t now,
                std::string& error) {
    try {
        // What the text leaves out is a new document's.
        site.properties = CDocProperties{};
        site.destDir = kDefaultDestDir;
        site.spare.clear();
        od::parser parser;
#if SIMDJSON_DEVELOPMENT_CHECKS
        // Builds with simdjson's checks (debug builds) hold the parser to a nesting limit; the
        // reader itself has none, and a text cannot nest deeper than half its length.
        if (parser.allocate(json.size(), json.size() / 2 + 2) != simdjson::SUCCESS) {
            error = "not enough memory to read the site";
            return false;
        }
#endif
        SiteReader reader(json, site, mapping);
        od::document doc;
        bool ok = false;
        bool syntaxFault = true;
        if (const auto e =
                parser.iterate(json.data(), json.size(), json.size() + simdjson::SIMDJSON_PADDING)
                    .get(doc)) {
            if (e == simdjson::MEMALLOC) {
                error = "not enough memory to read the site";
                return false;
            }
            error = std::string("top level: parse error: ") + simdjson::error_message(e);
        } else {
            ok = reader.Read(doc);
            error = reader.Error();
            syntaxFault = reader.SyntaxFault();
        }
        if (!ok) {
            // The first fault in the text wins: one of syntax, or one of the site's shape.
            const auto syntax = json::FindSyntaxError(json);
            if (syntax && (syntaxFault || syntax->offset < reader.FaultEnd())) {
                error = (syntax->path.empty() ? std::string("top level") : syntax->path) + ": " +
                        json::ParseErrorMessage(json, syntax->offset, syntax->reason);
            }
            return false;
        }
        reader.Finish(now);
        // A site document always holds its root: the file format has no way to say "no items"
        // (its first opcode announces one), so a site without any is refused here.
        if (!site.tree.Root()) {
            error = "items: a site needs at least one item, its root page";
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        error = "not enough memory to read the site";
    }
    return false;
}

}  // namespace

bool SiteFromJson(std::string_view json, SiteContents& site, std::int32_t now, std::string& error) {
    std::string padded;
    padded.reserve(json.size() + simdjson::SIMDJSON_PADDING);
    padded.assign(json);
    padded.append(simdjson::SIMDJSON_PADDING, ' ');
    return ReadPadded(std::string_view(padded.data(), json.size()), nullptr, site, now, error);
}

bool LoadSiteJsonFile(const std::filesystem::path& path, SiteContents& site, std::int32_t now,
                      std::string& error) {
    MappedFile file;
    if (!file.Open(path, simdjson::SIMDJSON_PADDING, error)) return false;
    if (!ReadPadded(file.Bytes(), &file, site, now, error)) {
        error = path.string() + ": " + error;
        return false;
    }
    return true;
}

bool SaveSiteJsonFile(const std::filesystem::path& path, const CDocProperties& properties,
                      const SiteTree& tree, std::string_view destDir, std::string_view spare,
                      std::string& error) {
    AtomicFile file;
    if (!file.Open(path, error)) return false;
    WriteSiteJson([&file](std::string_view block) { file.Write(block); }, properties, tree, destDir,
                  spare);
    return file.Commit(error);
}

}  // namespace folio
