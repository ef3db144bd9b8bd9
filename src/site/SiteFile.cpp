/*
 * Reads and writes a site as a little-endian archive with three parts in order: the properties,
 * then the tree as items separated by navigation opcodes, then the generation values.
 * ArchiveReader reads either from bytes in memory or from a FILE through a refilling buffer. It
 * adds the bytes it has passed over to consumed_, so each ArchiveError carries an offset.
 * ArchiveWriter collects output and hands it in blocks to a sink. Field tables drive records in
 * both directions, so reading visits the same fields in the same order as writing.
 */
#include "site/SiteFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/FileIo.h"
#include "platform/Host.h"
#include "site/SiteIo.h"

namespace folio {
namespace {

// The size of the file reader's first buffer and the writer's flush threshold.
constexpr std::size_t kBlock = 1 << 16;

// Least significant byte first: bytes 01 02 03 04 give 0x04030201.
std::uint32_t LoadLe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void StoreLe32(std::string& out, std::uint32_t v) {
    const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                           static_cast<char>((v >> 16) & 0xFF),
                           static_cast<char>((v >> 24) & 0xFF)};
    out.append(bytes, 4);
}

}  // namespace

// ---- reading

ArchiveReader::ArchiveReader(std::string_view bytes)
    : size_(bytes.size()),
      begin_(bytes.data()),
      pos_(bytes.data()),
      end_(bytes.data() + bytes.size()) {}

// The buffer starts empty (begin_ == pos_ == end_), so the first read goes through Need and fills
// it from the file.
ArchiveReader::ArchiveReader(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {
    buffer_.resize(kBlock);
    begin_ = pos_ = end_ = buffer_.data();
}

// Makes sure n bytes are buffered at pos_. With 3 bytes unread and n=4 in a 65536-byte buffer,
// those 3 bytes move to the front and up to 65533 more are read behind them.
void ArchiveReader::Need(std::size_t n, const char* what) {
    if (static_cast<std::size_t>(end_ - pos_) >= n) return;
    if (Remaining() < n) {
        throw ArchiveError(Offset(), std::string("unexpected end of file in ") + what);
    }
    if (!file_) throw ArchiveError(Offset(), std::string("unexpected end of data in ") + what);
    // Keep the unread tail and refill behind it.
    const std::size_t tail = static_cast<std::size_t>(end_ - pos_);
    consumed_ += static_cast<std::uint64_t>(pos_ - begin_);
    // Grows the buffer so that a request larger than one block still fits whole.
    if (buffer_.size() < n) buffer_.resize(n);
    std::memmove(buffer_.data(), pos_, tail);
    const std::size_t want = buffer_.size() - tail;
    const std::size_t got = std::fread(buffer_.data() + tail, 1, want, file_);
    begin_ = pos_ = buffer_.data();
    end_ = buffer_.data() + tail + got;
    // A short read leaves fewer than n bytes. The message uses the system error when the stream
    // reports one, and end of file otherwise.
    if (tail + got < n) {
        throw ArchiveError(Offset(), std::string(std::ferror(file_) ? std::strerror(errno)
                                                                    : "unexpected end of file") +
                                         " in " + what);
    }
}

void ArchiveReader::ReadBytes(void* out, std::size_t n, const char* what) {
    Need(n, what);
    std::memcpy(out, pos_, n);
    pos_ += n;
}

std::int32_t ArchiveReader::ReadInt() {
    unsigned char b[4];
    ReadBytes(b, 4, "a 32-bit value");
    return static_cast<std::int32_t>(LoadLe32(b));
}

// The length prefix is one byte below 0xFF. After FF, two more bytes hold it, so FF 2C 01 means
// 300. After FF FF FF, four bytes hold it. FF FE FF marks a wide string, which is refused.
std::string ArchiveReader::ReadString() {
    const std::uint64_t start = Offset();
    unsigned char b[4];
    ReadBytes(b, 1, "a string length");
    std::uint64_t length = b[0];
    if (length == 0xFF) {
        ReadBytes(b, 2, "a string length");
        length = static_cast<std::uint64_t>(b[0] | b[1] << 8);
        if (length == 0xFFFE) {
            throw ArchiveError(start, "wide-character string (prefix FF FE FF) is not supported");
        }
        if (length == 0xFFFF) {
            ReadBytes(b, 4, "a string length");
            length = LoadLe32(b);
        }
    }
    // The length is checked against what remains before resizing, so a damaged prefix cannot ask
    // for more memory than the file could fill.
    if (length > Remaining()) {
        throw ArchiveError(start, "string of " + std::to_string(length) + " bytes, but only " +
                                      std::to_string(Remaining()) + " bytes remain");
    }
    std::string text;
    text.resize(static_cast<std::size_t>(length));
    std::size_t done = 0;
    // Copies whatever is buffered, then refills. With nothing left unread, Need(1) reads a whole
    // buffer's worth behind an empty tail.
    while (done < text.size()) {
        // Large strings are copied block by block, never needing a buffer as large as they are.
        if (pos_ == end_) Need(1, "a string");
        const std::size_t chunk =
            std::min(text.size() - done, static_cast<std::size_t>(end_ - pos_));
        std::memcpy(text.data() + done, pos_, chunk);
        pos_ += chunk;
        done += chunk;
    }
    return text;
}

// ---- writing

ArchiveWriter::ArchiveWriter(Sink sink) : sink_(std::move(sink)) { buffer_.reserve(kBlock + 8); }

ArchiveWriter::~ArchiveWriter() = default;

// Flushes once the buffer reaches kBlock, so the buffer grows past it by at most one value.
void ArchiveWriter::WriteInt(std::int32_t value) {
    StoreLe32(buffer_, static_cast<std::uint32_t>(value));
    if (buffer_.size() >= kBlock) Flush();
}

// Mirrors ReadString's prefix, so 300 is written as FF 2C 01. A length of 0xFFFE takes the
// four-byte form, so it is never read back as the wide-string marker.
std::string StringPrefix(std::size_t length) {
    std::string p;
    if (length < 0xFF) {
        p += static_cast<char>(length);
    } else if (length < 0xFFFE) {
        p += '\xFF';
        p += static_cast<char>(length & 0xFF);
        p += static_cast<char>((length >> 8) & 0xFF);
    } else {
        p += "\xFF\xFF\xFF";
        StoreLe32(p, static_cast<std::uint32_t>(length));
    }
    return p;
}

// The prefix is appended before any flush, so it always precedes its text. A text of a block or
// more goes straight to the sink after the buffer is flushed, which keeps the bytes in order
// without copying the text.
void ArchiveWriter::WriteString(std::string_view text) {
    buffer_ += StringPrefix(text.size());
    if (buffer_.size() + text.size() >= kBlock) {
        Flush();
        if (text.size() >= kBlock) {
            sink_(text);
            return;
        }
    }
    buffer_.append(text);
}

// Without this final call, the last partial block would stay in the buffer and never reach the
// sink.
void ArchiveWriter::Flush() {
    if (buffer_.empty()) return;
    sink_(buffer_);
    buffer_.clear();
}

// ---- records

namespace {

// Applies each field through its member pointer. A Flag is stored as an int, and Colours writes
// every entry in array order. ReadFields must visit the same table in the same order.
template <class R, std::size_t N>
void WriteFields(ArchiveWriter& ar, const std::array<Field<R>, N>& fields, const R& record) {
    for (const Field<R>& f : fields) {
        switch (f.kind) {
            case FieldKind::String:
                ar.WriteString(record.*f.str);
                break;
            case FieldKind::Int:
            case FieldKind::Flag:
                ar.WriteInt(record.*f.num);
                break;
            case FieldKind::Colour:
                ar.WriteInt(static_cast<std::int32_t>(record.*f.colour));
                break;
            case FieldKind::Colours:
                for (COLORREF c : record.*f.colours) ar.WriteInt(static_cast<std::int32_t>(c));
                break;
        }
    }
}

template <class R, std::size_t N>
void ReadFields(ArchiveReader& ar, const std::array<Field<R>, N>& fields, R& record) {
    for (const Field<R>& f : fields) {
        switch (f.kind) {
            case FieldKind::String:
                record.*f.str = ar.ReadString();
                break;
            case FieldKind::Int:
            case FieldKind::Flag:
                record.*f.num = ar.ReadInt();
                break;
            case FieldKind::Colour:
                record.*f.colour = static_cast<COLORREF>(ar.ReadInt());
                break;
            case FieldKind::Colours:
                for (COLORREF& c : record.*f.colours) c = static_cast<COLORREF>(ar.ReadInt());
                break;
        }
    }
}

}  // namespace

void WriteProperties(ArchiveWriter& ar, const CDocProperties& p) {
    WriteFields(ar, kPropertyFields, p);
}

void ReadProperties(ArchiveReader& ar, CDocProperties& p) { ReadFields(ar, kPropertyFields, p); }

// The node's own fields come first and its m_Info fields second. ReadNode reads them back in that
// order.
void WriteNode(ArchiveWriter& ar, const CNode& n) {
    WriteFields(ar, kNodeFields, n);
    WriteFields(ar, kInfoFields, n.m_Info);
}

void ReadNode(ArchiveReader& ar, CNode& n, std::int32_t now) {
    ReadFields(ar, kNodeFields, n);
    ReadFields(ar, kInfoFields, n.m_Info);
    // Called once both field groups are read, with the caller's time.
    n.ApplyBannerExpiry(now);
}

namespace {

// Writes the node, then the label, then two image numbers. ReadTree reads them back in this order
// and discards the numbers.
void WriteItem(ArchiveWriter& ar, const SiteItem* item) {
    WriteNode(ar, *item->Node());
    ar.WriteString(item->Label());
    ar.WriteInt(item->Image());
    ar.WriteInt(item->SelectedImage());
}

}  // namespace

// A preorder walk that writes an opcode before each item. A root R with children a and b gives
// ROOT R CHILD a NEXT b UP UP END. It writes one UP for each level climbed, and the UP that climbs
// above the top is followed by END. An empty tree gives ROOT END.
void WriteTree(ArchiveWriter& ar, const SiteTree& tree) {
    ar.WriteInt(TREE_ROOT);
    const SiteItem* item = tree.Root();
    if (!item) {
        ar.WriteInt(TREE_END);
        return;
    }
    for (;;) {
        WriteItem(ar, item);
        if (item->FirstChild()) {
            ar.WriteInt(TREE_CHILD);
            item = item->FirstChild();
            continue;
        }
        if (item->Next()) {
            ar.WriteInt(TREE_NEXT);
            item = item->Next();
            continue;
        }
        for (;;) {
            item = item->Parent();
            ar.WriteInt(TREE_UP);
            if (!item) {
                ar.WriteInt(TREE_END);
                return;
            }
            if (item->Next()) {
                ar.WriteInt(TREE_NEXT_AFTER_UP);
                item = item->Next();
                break;
            }
        }
    }
}

// Each item is inserted under parent at where, and where then becomes "after this item". CHILD
// makes the last item the parent, and UP moves both last and parent up one level. The item after
// an UP is appended at the end of parent's children, after the ancestor it climbed to.
void ReadTree(ArchiveReader& ar, SiteTree& tree, const CDocProperties& defaults, std::int32_t now) {
    SiteItem* parent = nullptr;  // null: the top level
    InsertWhere where = InsertWhere::AtFirst();
    SiteItem* last = nullptr;
    for (;;) {
        const std::int32_t op = ar.ReadInt();
        switch (op) {
            case TREE_END:
                return;
            case TREE_ROOT:
                parent = nullptr;
                where = InsertWhere::AtFirst();
                break;
            case TREE_CHILD:
                parent = last;
                where = InsertWhere::AtFirst();
                break;
            case TREE_UP:
                if (last) {
                    last = last->Parent();
                    if (last) parent = last->Parent();
                }
                where = InsertWhere::AtLast();
                continue;
            default:  // TREE_NEXT, TREE_NEXT_AFTER_UP and any other value
                break;
        }
        // Each node starts from the document's property defaults before its fields are read over
        // it.
        CNode node(defaults, false);
        ReadNode(ar, node, now);
        std::string label = ar.ReadString();
        ar.ReadInt();  // the image numbers are derived from the kind instead
        ar.ReadInt();
        // The item and its node in one allocation; the strings are moved, not copied.
        last = tree.Insert(parent, where, std::move(label), std::move(node));
        where = InsertWhere::AfterItem(last);
    }
}

// The order here must match ReadSite. The closing Flush hands the last partial block to the sink.
void WriteSite(ArchiveWriter& ar, const CDocProperties& properties, const SiteTree& tree,
               std::string_view destDir, std::string_view spare) {
    WriteProperties(ar, properties);
    WriteTree(ar, tree);
    for (std::string_view value : GenerateValues(destDir, spare)) ar.WriteString(value);
    ar.Flush();
}

void ReadSite(ArchiveReader& ar, SiteContents& site, std::int32_t now) {
    ReadProperties(ar, site.properties);
    // Kept so that the empty-tree error points at where the tree's opcodes begin.
    const std::uint64_t treeStart = ar.Offset();
    ReadTree(ar, site.tree, site.properties, now);
    // The writer announces the root with its first opcode, so a site without items could be
    // saved but never opened again: refuse it here rather than produce such a file later.
    if (!site.tree.Root()) {
        throw ArchiveError(treeStart, "the site has no items; a site needs at least its root page");
    }
    ReadFields(ar, kGenerateFields, site);
}

// The sink appends each block to out, and WriteSite's closing Flush means out holds the whole file
// when it is returned.
std::string SiteToBytes(const CDocProperties& properties, const SiteTree& tree,
                        std::string_view destDir, std::string_view spare) {
    std::string out;
    ArchiveWriter ar([&out](std::string_view block) { out.append(block); });
    WriteSite(ar, properties, tree, destDir, spare);
    return out;
}

// The file's size goes to the reader for its bounds checks. Only ArchiveError and bad_alloc are
// turned into error text. For example, a truncated file reports "path: offset 12: unexpected end
// of file in a string".
bool LoadSiteFile(const std::filesystem::path& path, SiteContents& site, std::int32_t now,
                  std::string& error) {
    std::FILE* f = os::OpenStream(path, "rb");
    if (!f) {
        error = FileErrorMessage(path, errno);
        return false;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        std::fclose(f);
        error = path.string() + ": " + ec.message();
        return false;
    }
    bool ok = true;
    try {
        ArchiveReader ar(f, size);
        ReadSite(ar, site, now);
    } catch (const ArchiveError& e) {
        error = path.string() + ": offset " + std::to_string(e.Offset()) + ": " + e.what();
        ok = false;
    } catch (const std::bad_alloc&) {
        error = path.string() + ": not enough memory to read the site";
        ok = false;
    }
    std::fclose(f);
    return ok;
}

// Delegates to SaveSite in the Fol format and returns true only when the outcome is Saved.
bool SaveSiteFile(const std::filesystem::path& path, const CDocProperties& properties,
                  const SiteTree& tree, std::string_view destDir, std::string_view spare,
                  std::string& error) {
    return SaveSite(path, SiteFormat::Fol, properties, tree, destDir, spare, {}, error) ==
           SaveOutcome::Saved;
}

}  // namespace folio
