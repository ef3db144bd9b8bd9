// Writing a site as JSON: each record's members in their JSON order from the field tables,
// the item tree without recursion, in blocks handed to a sink.
#include <algorithm>
#include <charconv>

#include "platform/CodePage.h"
#include "site/JsonText.h"
#include "site/SiteIo.h"
#include "site/SiteJson.h"
#include "site/SiteRecords.h"

namespace folio {
namespace {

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
    w.Key(level + 1, kTagMember, true);
    w.String(item->Label());
    w.Members<kNodeFields>(level + 1, node, false);
    w.Key(level + 1, kInfoMember, false);
    w.Raw("{");
    w.Members<kInfoFields>(level + 2, node.m_Info, true);
    w.NewLine(level + 1);
    w.Raw("}");
    w.Key(level + 1, kChildrenMember, false);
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
    w.Key(1, kDocumentMembers[0], true);
    w.Raw("{");
    w.Members<kPropertyFields>(2, properties, true);
    w.NewLine(1);
    w.Raw("}");
    w.Key(1, kDocumentMembers[1], false);
    WriteItems(w, tree);
    w.Key(1, kDocumentMembers[2], false);
    w.Raw("{");
    const auto values = GenerateValues(destDir, spare);
    static constexpr auto kOrder = JsonOrder(kGenerateFields);
    for (std::size_t index : kOrder) {
        w.Key(2, kGenerateFields[index].name, index == kOrder[0]);
        w.String(values[index]);
    }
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

bool SaveSiteJsonFile(const std::filesystem::path& path, const CDocProperties& properties,
                      const SiteTree& tree, std::string_view destDir, std::string_view spare,
                      std::string& error) {
    return SaveSite(path, SiteFormat::Json, properties, tree, destDir, spare, {}, error) ==
           SaveOutcome::Saved;
}

}  // namespace folio
