// Files as the programs use them: whole-file reads, text mode (CR LF on disk, LF in memory, as
// the C run-time of the original did), and saves that never leave a half-written target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/Host.h"

namespace folio {

// Text-mode conversion on write: every LF becomes CR LF.
std::string ToTextMode(std::string_view memory);
// Text-mode conversion on read: CR LF becomes LF; a Ctrl-Z (0x1A) ends the text.
std::string FromTextMode(std::string_view disk);

// Reads the whole file as bytes. On failure returns false and sets `error` to a message that
// names the file.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out, std::string& error);
// Reads the whole file in text mode.
bool ReadTextFile(const std::filesystem::path& path, std::string& out, std::string& error);
// Writes `text` in text mode through an AtomicFile.
bool WriteTextFile(const std::filesystem::path& path, std::string_view text, std::string& error);
// Writes `bytes` as they are through an AtomicFile.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// What a file held when this program read or wrote it, to tell whether another program has
// changed or replaced it since: its identity (device and inode, or volume and file index), size
// and modification time, and a hash of its bytes for a change that keeps the size and the time
// (a coarse clock, a tool that sets the time back).
struct FileVersion {
    os::FileStamp stamp{};  // all zero: there was no file
    std::uint64_t hash = 0;
    bool operator==(const FileVersion&) const = default;
};

// The version of the file at `path` now (all zero when there is none). False, with `error`
// naming the file, when it exists but cannot be read. The stamp is taken before the bytes are
// read: a file that changes meanwhile gets a version that matches it neither before nor after.
bool ReadFileVersion(const std::filesystem::path& path, FileVersion& version, std::string& error);

// Whether two names name one file: the same path, or two names (links) of one existing file.
bool NamesSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// A file written beside its target under a temporary name and renamed over the target by
// Commit() only when every byte was written. Destroying it uncommitted removes the temporary,
// so the previous target is never damaged by a failed save. A target that is a symbolic link
// is saved through it: the file it names is replaced and the link stays. Unless told that the
// file is easily made again (SetDurable(false), as generated pages are), Commit() flushes the
// data to the disk before the rename and the folder after it, so that a power loss leaves the
// old file or the new one, never an empty one.
//
// A replaced file keeps its permissions, and its owner and group where this process may give
// them (the temporary is private to its owner until then). A read-only target is refused by
// Open(), before anything is written.
class AtomicFile {
  public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Also removes the temporaries that a writer which no longer runs left beside the target,
    // unless told not to (SetCleanStale(false), for a caller that cleans a whole folder once).
    bool Open(const std::filesystem::path& target, std::string& error);
    void SetDurable(bool durable) { durable_ = durable; }
    void SetCleanStale(bool clean) { cleanStale_ = clean; }
    // For a file whose version the caller keeps (a site it saves), before the bytes are
    // written: Commit() replaces the target only while it is still the file of `expected` (not
    // another program's save since this one read or wrote it; none: whatever is there), and
    // reports the version of the file it made.
    void TrackVersion(std::optional<FileVersion> expected);
    // A private file (a cache of what the user asked): readable and writable by its owner only,
    // and a symbolic link at the target is replaced rather than written through. Before Open().
    void SetPrivate(bool isPrivate) { private_ = isPrivate; }
    // Buffered; a failure is remembered and reported by Commit().
    void Write(const void* data, std::size_t size);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

    // What Commit() found and made, for a file whose version is tracked.
    struct CommitReport {
        bool targetChanged = false;  // not the expected file any more: nothing was replaced
        FileVersion written;         // after a commit: the version of the new file
    };
    bool Commit(std::string& error, CommitReport* report = nullptr);
    void Abandon();

  private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::FILE* file_ = nullptr;
    int errno_ = 0;
    bool durable_ = true;
    bool cleanStale_ = true;
    bool tracking_ = false;
    std::optional<FileVersion> expected_;
    bool private_ = false;
};

// How a file compares with the bytes it should hold.
enum class FileComparison { Missing, Same, Different };
// Compares the file at `path` with `bytes` (a file that cannot be read counts as different).
FileComparison CompareFileWith(const std::filesystem::path& path, std::string_view bytes);
// Whether two files hold the same bytes (false when either cannot be read).
bool SameFileContents(const std::filesystem::path& a, const std::filesystem::path& b);

// Whether the existing file or folder `path` lies inside `folder` (or is it) once both are
// resolved as the host resolves them, symbolic links followed: what keeps a link inside a
// folder from leading a lookup out of it. False when either cannot be resolved.
bool LiesInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

// What a ChangedFileWriter did.
enum class WriteOutcome { Created, Replaced, Unchanged, Failed };

// Puts bytes into a file at the least cost. Open() comes before the bytes are known, so that a
// file that cannot be made is reported before any work is spent on it: a file that does not
// exist is created there and then, exclusively; for one that exists Open() only checks that
// its folder can take a replacement. Finish() then leaves a file that holds the bytes already
// untouched (bytes and modification time stay), writes a new file directly (removing it again
// when the write fails), and replaces any other through an AtomicFile, so that the previous
// file stays whole when something fails.
class ChangedFileWriter {
  public:
    ChangedFileWriter() = default;
    ~ChangedFileWriter();
    ChangedFileWriter(const ChangedFileWriter&) = delete;
    ChangedFileWriter& operator=(const ChangedFileWriter&) = delete;

    // What the caller already knows, from a listing of the folder taken once for many files:
    // that the file exists (no exclusive create is tried first), that its folder takes new
    // files (not checked again). A hint that turns out wrong costs time, never correctness.
    struct Hints {
        bool exists = false;
        bool folderWritable = false;
    };
    bool Open(const std::filesystem::path& path, std::string& error, Hints hints);
    bool Open(const std::filesystem::path& path, std::string& error) {
        return Open(path, error, {});
    }
    WriteOutcome Finish(std::string_view bytes, std::string& error);
    // Whether the file did not exist at Open().
    bool IsNew() const { return fd_ >= 0; }

  private:
    std::filesystem::path path_;
    int fd_ = -1;  // the new file, created by Open()
};

// The name of a temporary file beside `target`: unique within this process, and distinct from
// other processes' by the process id. Callers create it exclusively and try again on a clash.
std::filesystem::path TemporarySibling(const std::filesystem::path& target);

// Whether `name` is a temporary made beside a file called `targetName` (empty: beside any
// file) by TemporarySibling: "<target>.~<pid>-<n>.tmp". Sets `pid` to the writer's process.
bool IsTemporaryName(std::string_view name, std::string_view targetName, long& pid);
// Removes the temporaries beside `target` whose writer no longer runs (a writer that was
// killed leaves them); those of running processes stay.
void RemoveStaleTemporaries(const std::filesystem::path& target);
// The same for the temporaries of every file of `folder`; `names`, when given, receives the
// names of the other entries found there.
void RemoveStaleTemporariesIn(const std::filesystem::path& folder,
                              std::unordered_set<std::string>* names = nullptr);

// A file mapped read-only into memory and followed by at least `padding` readable bytes, for
// parsers that read past the end in blocks. Release() hands back the pages of a prefix that was
// read and is not needed any more: touched again they are read from the file, so the bytes
// stay valid, but they no longer count against the process. A file that cannot be mapped (a
// pipe) is read into memory instead, and Release() does nothing.
class MappedFile {
  public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Open(const std::filesystem::path& path, std::size_t padding, std::string& error);
    std::string_view Bytes() const { return {data_, size_}; }
    void Release(std::size_t prefix);

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    void* mapping_ = nullptr;
    std::size_t mappingLength_ = 0;
    std::size_t released_ = 0;
    std::string copy_;  // a file that could not be mapped
};

// "path: reason" with the reason of a C library errno value.
std::string FileErrorMessage(const std::filesystem::path& path, int err);

}  // namespace folio
