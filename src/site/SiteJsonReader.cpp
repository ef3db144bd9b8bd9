// Reading a site from its JSON form: the document object, the item tree without recursion,
// and the defaults of what the text leaves out; the text is parsed with simdjson's On-Demand
// API, from a mapped file that is handed back as it is read.
#include <map>
#include <memory>
#include <new>

#include "platform/FileIo.h"
#include "site/JsonRecordReader.h"
#include "site/JsonSyntax.h"
#include "site/JsonText.h"
#include "site/SiteJson.h"
#include "site/SiteRecords.h"

namespace folio {
namespace {

namespace od = simdjson::ondemand;
static_assert(kMaxJsonText == simdjson::SIMDJSON_MAXSIZE_BYTES);
using json::kExpectArray;
using json::kExpectObject;

// An item's members beside its node's fields, and where the members given are noted: the
// node's fields first, then these three, then the info's fields.
constexpr unsigned kTagBit = kNodeFields.size();
constexpr unsigned kInfoBit = kTagBit + 1;
constexpr unsigned kChildrenBit = kTagBit + 2;
constexpr unsigned kInfoShift = kTagBit + 3;
static_assert(kInfoShift + kInfoFields.size() <= 32);
static_assert(kPropertyFields.size() <= 32);

// An item's members in the order the writer gives them: "tag", the node's fields, "info" and
// "children"; `field` is the node field's index.
enum class ItemPart { Tag, Field, Info, Children };
struct ItemMemberName {
    constexpr ItemMemberName() = default;
    constexpr ItemMemberName(std::string_view n, ItemPart p, std::size_t f)
        : name(n), part(p), field(f), packed(n) {}
    std::string_view name;
    ItemPart part = ItemPart::Tag;
    std::size_t field = 0;
    json::PackedName packed;
};
constexpr auto kItemMembers = [] {
    constexpr std::size_t kFields = kNodeFields.size();
    constexpr auto kOrder = JsonOrder(kNodeFields);
    std::array<ItemMemberName, kFields + 3> members{};
    members[0] = {kTagMember, ItemPart::Tag, 0};
    for (std::size_t i = 0; i < kFields; ++i) {
        members[i + 1] = {kNodeFields[kOrder[i]].name, ItemPart::Field, kOrder[i]};
    }
    members[kFields + 1] = {kInfoMember, ItemPart::Info, 0};
    members[kFields + 2] = {kChildrenMember, ItemPart::Children, 0};
    return members;
}();

template <class R>
void CopyField(const Field<R>& f, const R& from, R& to) {
    if (f.str) to.*f.str = from.*f.str;
    if (f.num) to.*f.num = from.*f.num;
    if (f.colour) to.*f.colour = from.*f.colour;
    if (f.colours) to.*f.colours = from.*f.colours;
}

// Reads a site from the On-Demand parser's document. Containers of items are kept on a stack
// of their own, so that any depth of nesting is read without recursion.
class SiteReader : public json::RecordReader {
  public:
    // `mapping`, when given, holds `text`: what was read of it is handed back as reading goes on.
    SiteReader(std::string_view text, SiteContents& site, MappedFile* mapping, std::int32_t now)
        : RecordReader(text), site_(site), mapping_(mapping), now_(now) {}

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
            int index = -1;
            for (std::size_t k = 0; k < kDocumentMembers.size(); ++k) {
                if (name == kDocumentMembers[k]) index = static_cast<int>(k);
            }
            if (!Member(index, seen)) return false;
            od::value& value = member.value();
            bool ok = true;
            if (index == 0) {
                std::uint32_t given = 0;
                ok = ReadRecord<kPropertyFields>(value, site_.properties, given);
                propertiesRead_ = true;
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

    // After a successful read: the items not finished yet (those read before the document's
    // properties, on which their defaults depend) are finished now.
    void Finish() {
        for (const Pending& p : pending_) FinishItem(p.item, p.present);
    }

  private:
    // What an item does not give takes its default; then the load rules. Done as the item's
    // object ends while its node is still in the cache, once the properties are known.
    void FinishItem(SiteItem* item, std::uint32_t present) {
        CNode& node = *item->Node();
        if (present != kAllPresent) {
            auto& def = defaults_[node.m_nType];
            if (!def) def = NewObjectNode(site_.properties, node.m_nType, 0);
            for (std::size_t i = 0; i < kNodeFields.size(); ++i) {
                if (!(present & (1u << i))) CopyField(kNodeFields[i], *def, node);
            }
            for (std::size_t i = 0; i < kInfoFields.size(); ++i) {
                if (!(present & (1u << (i + kInfoShift)))) {
                    CopyField(kInfoFields[i], def->m_Info, node.m_Info);
                }
            }
        }
        node.ApplyBannerExpiry(now_);
        site_.tree.RefreshImages(item);
    }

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
        std::uint32_t present = 0;   // object: the members given so far
        std::size_t nextMember = 0;  // object: the place in kItemMembers expected next
    };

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
        if (mapping_ && items_ % kReleaseEvery == 0) {
            mapping_->Release(OffsetOf(value.raw_json_token().data()));
        }
        ++items_;
        frames_.push_back(f);
        return true;
    }

    // One member of the item of frame `f`; "children" opens a frame of its own.
    bool ItemMember(Frame& f, od::field& member) {
        // The member the writer puts next, checked in place; any other is looked up by name.
        std::size_t place = f.nextMember < kItemMembers.size() ? f.nextMember : 0;
        if (!KeyIs(member, f.pathMark, kItemMembers[place].name, kItemMembers[place].packed)) {
            std::string_view name;
            if (!Key(member, f.pathMark, name)) return false;
            place = 0;
            while (place < kItemMembers.size() && kItemMembers[place].name != name) ++place;
            if (place == kItemMembers.size()) return Member(-1, f.present);
        }
        f.nextMember = place + 1;
        const ItemMemberName& which = kItemMembers[place];
        std::uint32_t& seen = f.present;
        SiteItem* item = f.owner;
        od::value& value = member.value();
        switch (which.part) {
            case ItemPart::Tag: {
                if (!Member(static_cast<int>(kTagBit), seen)) return false;
                std::string tag;
                if (!String(value, tag)) return false;
                if (tag.find('\0') != std::string::npos) {
                    return Fail("the character U+0000 cannot stand in a tag or a name", 0);
                }
                site_.tree.SetLabel(item, std::move(tag));
                return true;
            }
            case ItemPart::Info: {
                if (!Member(static_cast<int>(kInfoBit), seen)) return false;
                std::uint32_t given = 0;
                if (!ReadRecord<kInfoFields>(value, item->Node()->m_Info, given)) return false;
                seen |= given << kInfoShift;
                return true;
            }
            case ItemPart::Children:
                if (!Member(static_cast<int>(kChildrenBit), seen)) return false;
                return OpenItems(value, item);
            case ItemPart::Field:
                break;
        }
        if (!Member(static_cast<int>(which.field), seen)) return false;
        const Field<CNode>& field = kNodeFields[which.field];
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
                    if (propertiesRead_) {
                        FinishItem(f.owner, f.present);
                    } else {
                        pending_.push_back({f.owner, f.present});
                    }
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

    SiteContents& site_;
    MappedFile* mapping_;
    std::vector<Frame> frames_;
    std::vector<Pending> pending_;  // items read before the properties, to finish at the end
    std::map<std::int32_t, std::unique_ptr<CNode>> defaults_;  // a new object of each kind
    std::int32_t now_;
    std::size_t items_ = 0;
    bool propertiesRead_ = false;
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
        SiteReader reader(json, site, mapping, now);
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
        reader.Finish();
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

}  // namespace folio
