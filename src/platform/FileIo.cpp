#include "FileIo.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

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
    return path.string() + ": " + std::strerror(err);
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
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

MappedFile::~MappedFile() {
    if (mapping_) munmap(mapping_, mappingLength_);
}

bool MappedFile::Open(const std::filesystem::path& path, std::size_t padding, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = FileErrorMessage(path, errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        if (!ReadWholeFile(path, copy_, error)) return false;
        size_ = copy_.size();
        copy_.append(padding, '\0');
        data_ = copy_.data();
        return true;
    }
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::size_t filePages = (size + page - 1) / page * page;
    mappingLength_ = (size + padding + page - 1) / page * page;
    // Zero pages for the whole length, then the file over their start: the padding is the rest
    // of the file's last page and, where that is too short, the zero pages after it.
    void* base = mmap(nullptr, mappingLength_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
        error = FileErrorMessage(path, errno);
        close(fd);
        return false;
    }
    mapping_ = base;
    if (filePages > 0 && mmap(base, filePages, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE,
                              fd, 0) == MAP_FAILED) {
        error = FileErrorMessage(path, errno);
        close(fd);
        return false;
    }
    close(fd);
    data_ = static_cast<char*>(base);
    size_ = size;
    return true;
}

void MappedFile::Release(std::size_t prefix) {
    if (!mapping_) return;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t end = std::min(prefix, size_) / page * page;
    if (end <= released_) return;
    madvise(data_ + released_, end - released_, MADV_DONTNEED);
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
    temp += ".~" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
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

bool ProcessGone(long pid) {
    return pid > 0 && pid != static_cast<long>(::getpid()) &&
           ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void RemoveStale(const std::filesystem::path& folder, std::string_view targetName,
                 std::unordered_set<std::string>* names) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        long pid = 0;
        std::string name = it->path().filename().string();
        if (IsTemporaryName(name, targetName, pid)) {
            if (ProcessGone(pid)) {
                std::error_code ignored;
                std::filesystem::remove(it->path(), ignored);
            }
        } else if (names) {
            names->insert(std::move(name));
        }
    }
}

}  // namespace

void RemoveStaleTemporaries(const std::filesystem::path& target) {
    RemoveStale(target.parent_path(), target.filename().string(), nullptr);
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
    for (int hop = 0; hop < 40 && std::filesystem::is_symlink(target_, ec); ++hop) {
        const std::filesystem::path to = std::filesystem::read_symlink(target_, ec);
        if (ec) break;
        target_ = to.is_absolute() ? to : target_.parent_path() / to;
    }
    if (cleanStale_) RemoveStaleTemporaries(target_);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path temp = TemporarySibling(target_);
        // "x": fail rather than reuse a file somebody else created under that name.
        file_ = std::fopen(temp.c_str(), "wbx");
        if (file_) {
            temp_ = temp;
            return true;
        }
        if (errno != EEXIST) break;
    }
    error = FileErrorMessage(target, errno);
    return false;
}

void AtomicFile::Write(const void* data, std::size_t size) {
    if (!file_ || errno_ || size == 0) return;
    if (std::fwrite(data, 1, size, file_) != size) errno_ = errno ? errno : EIO;
}

bool AtomicFile::Commit(std::string& error) {
    if (!file_) {
        error = FileErrorMessage(target_, EBADF);
        return false;
    }
    if (!errno_ && std::fflush(file_) != 0) errno_ = errno;
    if (!errno_ && durable_ && ::fsync(::fileno(file_)) != 0) errno_ = errno;
    if (std::fclose(file_) != 0 && !errno_) errno_ = errno;
    file_ = nullptr;
    if (errno_) {
        error = FileErrorMessage(target_, errno_);
        Abandon();
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp_, target_, ec);
    if (ec) {
        error = target_.string() + ": " + ec.message();
        Abandon();
        return false;
    }
    temp_.clear();
    if (durable_) {
        // The rename itself lives in the folder: flush that too.
        std::filesystem::path folder = target_.parent_path();
        if (folder.empty()) folder = ".";
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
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
        const ssize_t got = ::read(fd, data + done, size - done);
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
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

FileComparison CompareFileWith(const std::filesystem::path& path, std::string_view bytes) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return errno == ENOENT ? FileComparison::Missing : FileComparison::Different;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) != bytes.size()) {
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
    Fd fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC)), fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat sa {
    }, sb{};
    if (fa.get() < 0 || fb.get() < 0 || ::fstat(fa.get(), &sa) != 0 ||
        ::fstat(fb.get(), &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) ||
        sa.st_size != sb.st_size) {
        return false;
    }
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return true;
    char x[1 << 15], y[1 << 15];
    for (;;) {
        const long gx = ReadFully(fa.get(), x, sizeof x), gy = ReadFully(fb.get(), y, sizeof y);
        if (gx < 0 || gy < 0 || gx != gy) return false;
        if (gx == 0) return true;
        if (std::memcmp(x, y, static_cast<std::size_t>(gx)) != 0) return false;
    }
}

ChangedFileWriter::~ChangedFileWriter() {
    if (fd_ >= 0) {
        // Opened and never finished: the empty new file goes again.
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

bool ChangedFileWriter::Open(const std::filesystem::path& path, std::string& error, Hints hints) {
    path_ = path;
    if (!hints.exists) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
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
            const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (put < 0) {
                if (errno == EINTR) continue;
                err = errno;
                break;
            }
            done += static_cast<std::size_t>(put);
        }
        if (::close(std::exchange(fd_, -1)) != 0 && err == 0) err = errno;
        if (err != 0) {
            // Half a file is worse than none.
            ::unlink(path_.c_str());
            error = FileErrorMessage(path_, err);
            return WriteOutcome::Failed;
        }
        return WriteOutcome::Created;
    }
    const FileComparison now = CompareFileWith(path_, bytes);
    if (now == FileComparison::Same) return WriteOutcome::Unchanged;
    if (now == FileComparison::Missing) {
        // Said to exist, but gone: made as a new file after all.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
