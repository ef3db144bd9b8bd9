#include "FileIo.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/Host.h"

namespace folio {

std::string ToTextMode(std::string_view memory) {
    std::string out;
    out.reserve(memory.size() + memory.size() / 16 + 16);
    for (char c : memory) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string FromTextMode(std::string_view disk) {
    std::string out;
    out.reserve(disk.size());
    for (std::size_t i = 0; i < disk.size(); ++i) {
        const char c = disk[i];
        if (c == '\x1a') break;
        if (c == '\r' && i + 1 < disk.size() && disk[i + 1] == '\n') continue;
        out += c;
    }
    return out;
}

std::string FileErrorMessage(const std::filesystem::path& path, int err) {
    return os::TextOfName(path) + ": " + std::strerror(err);
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::string& error) {
    std::FILE* f = os::OpenStream(path, "rb");
    if (!f) {
        error = FileErrorMessage(path, errno);
        return false;
    }
    out.clear();
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const bool bad = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (bad) {
        error = FileErrorMessage(path, err ? err : EIO);
        return false;
    }
    return true;
}

MappedFile::~MappedFile() { os::Unmap({mapping_, mappingLength_}); }

bool MappedFile::Open(const std::filesystem::path& path, std::size_t padding, std::string& error) {
    const int fd = os::OpenRead(path);
    if (fd < 0) {
        error = FileErrorMessage(path, errno);
        return false;
    }
    std::uint64_t size = 0;
    os::Mapping mapping;
    const bool regular = os::RegularFileSize(fd, size);
    if (regular && os::MapFile(fd, static_cast<std::size_t>(size), padding, mapping)) {
        os::Close(fd);
        mapping_ = mapping.base;
        mappingLength_ = mapping.length;
        data_ = static_cast<char*>(mapping.base);
        size_ = static_cast<std::size_t>(size);
        return true;
    }
    const int err = errno;
    os::Close(fd);
    if (regular && err != ENOSYS) {
        // A regular file that could not be mapped: out of address space.
        error = FileErrorMessage(path, err);
        return false;
    }
    if (!ReadWholeFile(path, copy_, error)) return false;
    size_ = copy_.size();
    copy_.append(padding, '\0');
    data_ = copy_.data();
    return true;
}

void MappedFile::Release(std::size_t prefix) {
    if (!mapping_) return;
    const std::size_t page = os::PageSize();
    const std::size_t end = std::min(prefix, size_) / page * page;
    if (end <= released_) return;
    os::ReleasePages({mapping_, mappingLength_}, released_, end);
    released_ = end;
}

bool ReadTextFile(const std::filesystem::path& path, std::string& out, std::string& error) {
    std::string raw;
    if (!ReadWholeFile(path, raw, error)) return false;
    out = FromTextMode(raw);
    return true;
}

bool WriteTextFile(const std::filesystem::path& path, std::string_view text, std::string& error) {
    return WriteWholeFile(path, ToTextMode(text), error);
}

bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
    AtomicFile file;
    if (!file.Open(path, error)) return false;
    file.Write(bytes);
    return file.Commit(error);
}

AtomicFile::~AtomicFile() { Abandon(); }

std::filesystem::path TemporarySibling(const std::filesystem::path& target) {
    // A counter instead of a random number: seeding a random device for every page of a
    // generation cost more than writing some of the pages.
    static std::atomic<unsigned long> counter{0};
    std::filesystem::path temp = target;
    temp += ".~" + std::to_string(os::ProcessId()) + "-" + std::to_string(counter++) + ".tmp";
    return temp;
}

bool IsTemporaryName(std::string_view name, std::string_view targetName, long& pid) {
    if (!name.ends_with(".tmp")) return false;
    const std::size_t mark = name.rfind(".~");
    if (mark == std::string_view::npos ||
        (!targetName.empty() && name.substr(0, mark) != targetName)) {
        return false;
    }
    const std::string_view numbers = name.substr(mark + 2, name.size() - mark - 6);
    const std::size_t dash = numbers.find('-');
    auto digits = [](std::string_view d) {
        return !d.empty() && d.size() < 12 &&
               d.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dash == std::string_view::npos || !digits(numbers.substr(0, dash)) ||
        !digits(numbers.substr(dash + 1))) {
        return false;
    }
    pid = std::stol(std::string(numbers.substr(0, dash)));
    return true;
}

namespace {

void RemoveStale(const std::filesystem::path& folder, std::string_view targetName,
                 std::unordered_set<std::string>* names) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        long pid = 0;
        std::string name = os::TextOfName(it->path().filename());
        if (IsTemporaryName(name, targetName, pid)) {
            os::RemoveIfWriterGone(it->path(), pid);
        } else if (names) {
            names->insert(std::move(name));
        }
    }
}

}  // namespace

void RemoveStaleTemporaries(const std::filesystem::path& target) {
    RemoveStale(target.parent_path(), os::TextOfName(target.filename()), nullptr);
}

void RemoveStaleTemporariesIn(const std::filesystem::path& folder,
                              std::unordered_set<std::string>* names) {
    RemoveStale(folder, {}, names);
}

bool AtomicFile::Open(const std::filesystem::path& target, std::string& error) {
    Abandon();
    target_ = target;
    errno_ = 0;
    // Through links to the file they name (which need not exist yet), as far as a system
    // follows a chain of them.
    std::error_code ec;
    for (int hop = 0; hop < 40 && !private_ && std::filesystem::is_symlink(target_, ec); ++hop) {
        const std::filesystem::path to = std::filesystem::read_symlink(target_, ec);
        if (ec) break;
        target_ = to.is_absolute() ? to : target_.parent_path() / to;
    }
    if (cleanStale_) RemoveStaleTemporaries(target_);
    // A rename would replace a file that may not be written: refused before a byte is spent.
    if (os::IsReadOnlyFile(target_)) {
        error = os::TextOfName(target) + ": the file is read-only; it was not changed";
        errno = EACCES;
        return false;
    }
    const bool replaces = std::filesystem::is_regular_file(target_, ec);
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
        const std::filesystem::path temp = TemporarySibling(target_);
        // Exclusive: fail rather than reuse a file somebody else created under that name.
        // A private file is made owner-only before a byte is in it, and stays so.
        file_ = os::CreateExclusiveStream(temp, replaces || private_);
        if (file_) temp_ = temp;
        if (!file_ && errno != EEXIST) break;
    }
    if (!file_) {
        error = FileErrorMessage(target, errno);
        return false;
    }
    // ENOENT: the file it replaces went meanwhile, and the new one stays private to its owner.
    const int err = replaces && !private_ ? os::TakeOwnerAndMode(target_, ::fileno(file_)) : 0;
    if (err != 0 && err != ENOENT) {
        error = FileErrorMessage(target, err);
        Abandon();
        errno = err;
        return false;
    }
    return true;
}

void AtomicFile::TrackVersion(std::optional<FileVersion> expected) {
    tracking_ = true;
    expected_ = expected;
}

void AtomicFile::Write(const void* data, std::size_t size) {
    if (!file_ || errno_ || size == 0) return;
    if (std::fwrite(data, 1, size, file_) != size) errno_ = errno ? errno : EIO;
}

bool AtomicFile::Commit(std::string& error, CommitReport* report) {
    if (!file_) {
        error = FileErrorMessage(target_, EBADF);
        return false;
    }
    if (!errno_ && std::fflush(file_) != 0) errno_ = errno;
    if (!errno_ && durable_ && !os::SyncFile(::fileno(file_))) errno_ = errno;
    if (std::fclose(file_) != 0 && !errno_) errno_ = errno;
    file_ = nullptr;
    if (errno_) {
        error = FileErrorMessage(target_, errno_);
        Abandon();
        return false;
    }
    FileVersion written;
    if (tracking_) {
        // As late as can be: another program's save between this look and the rename would
        // still be lost, but not one made while this one wrote. The bytes are read only when
        // identity, size and time say nothing changed.
        bool changed = expected_ && os::StampOf(target_) != expected_->stamp;
        if (expected_ && !changed) {
            FileVersion now;
            if (!ReadFileVersion(target_, now, error)) {
                Abandon();
                return false;
            }
            changed = now != *expected_;
        }
        if (changed) {
            if (report) report->targetChanged = true;
            error = os::TextOfName(target_) +
                    ": another program changed the file since it was read or saved here; it "
                    "was not overwritten";
            Abandon();
            return false;
        }
        // Of the temporary, which nobody else writes: the rename keeps its identity, size and
        // time.
        if (!ReadFileVersion(temp_, written, error)) {
            Abandon();
            return false;
        }
    }
    if (const int err = os::RenameOver(temp_, target_)) {
        error = FileErrorMessage(target_, err);
        Abandon();
        return false;
    }
    temp_.clear();
    if (report) report->written = written;
    if (durable_) {
        // The rename itself lives in the folder: flush that too.
        std::filesystem::path folder = target_.parent_path();
        if (folder.empty()) folder = ".";
        os::SyncFolder(folder);
    }
    return true;
}

void AtomicFile::Abandon() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
        temp_.clear();
    }
}

namespace {

// Reads up to `size` bytes, going on after short reads. -1 on an error.
long ReadFully(int fd, char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const long got = os::ReadSome(fd, data + done, size - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) os::Close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// A hash of a file's bytes, to tell two states of one file apart: FNV-1a's step taken a word
// at a time, several times as fast as byte by byte. Each step is a bijection of the state, so
// two files of one size that differ in one word never hash alike. Blocks other than the last
// are whole words, so the result does not depend on how the bytes were read.
std::uint64_t HashBlock(std::string_view bytes, std::uint64_t hash) {
    constexpr std::uint64_t kPrime = 1099511628211ull;
    std::size_t at = 0;
    for (; at + sizeof(std::uint64_t) <= bytes.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        hash = (hash ^ word) * kPrime;
    }
    for (; at < bytes.size(); ++at) hash = (hash ^ static_cast<unsigned char>(bytes[at])) * kPrime;
    return hash;
}

}  // namespace

bool ReadFileVersion(const std::filesystem::path& path, FileVersion& version, std::string& error) {
    version = {};
    const os::FileStamp stamp = os::StampOf(path);
    Fd fd(os::OpenRead(path));
    if (fd.get() < 0) {
        if (errno == ENOENT) return true;
        error = FileErrorMessage(path, errno);
        return false;
    }
    std::uint64_t hash = 14695981039346656037ull;
    char buffer[1 << 16];
    for (;;) {
        const long got = ReadFully(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            error = FileErrorMessage(path, errno);
            return false;
        }
        if (got == 0) break;
        hash = HashBlock({buffer, static_cast<std::size_t>(got)}, hash);
    }
    version = {stamp, hash};
    return true;
}

bool NamesSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code errorA, errorB;
    const std::filesystem::path fullA = std::filesystem::absolute(a, errorA).lexically_normal();
    const std::filesystem::path fullB = std::filesystem::absolute(b, errorB).lexically_normal();
    return (!errorA && !errorB && fullA == fullB) || os::SameFile(a, b);
}

FileComparison CompareFileWith(const std::filesystem::path& path, std::string_view bytes) {
    Fd fd(os::OpenRead(path));
    if (fd.get() < 0) return errno == ENOENT ? FileComparison::Missing : FileComparison::Different;
    std::uint64_t size = 0;
    if (!os::RegularFileSize(fd.get(), size) || size != bytes.size()) {
        return FileComparison::Different;
    }
    // The size matches: reading that many bytes settles it, without a read to the end.
    char buffer[1 << 16];
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t want = std::min(sizeof buffer, bytes.size() - at);
        const long got = ReadFully(fd.get(), buffer, want);
        if (got != static_cast<long>(want) || std::memcmp(buffer, bytes.data() + at, want) != 0) {
            return FileComparison::Different;
        }
        at += want;
    }
    return FileComparison::Same;
}

bool SameFileContents(const std::filesystem::path& a, const std::filesystem::path& b) {
    Fd fa(os::OpenRead(a)), fb(os::OpenRead(b));
    std::uint64_t sizeA = 0, sizeB = 0;
    if (fa.get() < 0 || fb.get() < 0 || !os::RegularFileSize(fa.get(), sizeA) ||
        !os::RegularFileSize(fb.get(), sizeB) || sizeA != sizeB) {
        return false;
    }
    if (os::SameFile(a, b)) return true;
    char x[1 << 15], y[1 << 15];
    for (;;) {
        const long gx = ReadFully(fa.get(), x, sizeof x), gy = ReadFully(fb.get(), y, sizeof y);
        if (gx < 0 || gy < 0 || gx != gy) return false;
        if (gx == 0) return true;
        if (std::memcmp(x, y, static_cast<std::size_t>(gx)) != 0) return false;
    }
}

bool LiesInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::path root =
        std::filesystem::canonical(folder.empty() ? std::filesystem::path(".") : folder, ec);
    if (ec) return false;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    if (ec) return false;
    return std::mismatch(root.begin(), root.end(), real.begin(), real.end()).first == root.end();
}

ChangedFileWriter::~ChangedFileWriter() {
    if (fd_ >= 0) {
        // Opened and never finished: the empty new file goes again.
        os::Close(fd_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

bool ChangedFileWriter::Open(const std::filesystem::path& path, std::string& error, Hints hints) {
    path_ = path;
    if (!hints.exists) {
        fd_ = os::CreateExclusive(path);
        if (fd_ >= 0) return true;
        if (errno != EEXIST) {
            error = FileErrorMessage(path, errno);
            return false;
        }
    }
    if (hints.folderWritable) return true;
    // It exists: a replacement is made beside it, which needs a folder that takes new files.
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    if (!os::FolderTakesNewFiles(folder)) {
        error = FileErrorMessage(folder, errno);
        return false;
    }
    return true;
}

WriteOutcome ChangedFileWriter::Finish(std::string_view bytes, std::string& error) {
    if (fd_ >= 0) {
        std::size_t done = 0;
        int err = 0;
        while (done < bytes.size()) {
            const long put = os::WriteSome(fd_, bytes.data() + done, bytes.size() - done);
            if (put < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            done += static_cast<std::size_t>(put);
        }
        if (os::Close(std::exchange(fd_, -1)) != 0 && err == 0) err = errno;
        if (err != 0) {
            // Half a file is worse than none.
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
            error = FileErrorMessage(path_, err);
            return WriteOutcome::Failed;
        }
        return WriteOutcome::Created;
    }
    const FileComparison now = CompareFileWith(path_, bytes);
    if (now == FileComparison::Same) return WriteOutcome::Unchanged;
    if (now == FileComparison::Missing) {
        // Said to exist, but gone: made as a new file after all.
        fd_ = os::CreateExclusive(path_);
        if (fd_ >= 0) return Finish(bytes, error);
    }
    AtomicFile file;
    file.SetDurable(false);     // a page is made again by the next run
    file.SetCleanStale(false);  // the generator cleans the folder once a run
    if (!file.Open(path_, error)) return WriteOutcome::Failed;
    file.Write(bytes);
    return file.Commit(error) ? WriteOutcome::Replaced : WriteOutcome::Failed;
}

}  // namespace folio
