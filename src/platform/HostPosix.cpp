// The host calls on POSIX systems (Linux).
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Host.h"

// The environment of this process; RunAndWait starts each program with a copy of it.
extern char** environ;

namespace folio::os {

const bool kDriveLetters = false;
const bool kNamesIgnoreCase = false;

// The bytes pass through unconverted, and TextOfName gives them back the same, so a name read from
// the site's text and written out again keeps every byte.
std::filesystem::path PathFromText(std::string_view text) { return std::string(text); }

std::string TextOfName(const std::filesystem::path& path) { return path.string(); }

int OpenRead(const std::filesystem::path& path) {
    // O_CLOEXEC closes the descriptor across the exec that RunAndWait's posix_spawn performs, so
    // started programs never inherit it.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int OpenReadNoFollow(const std::filesystem::path& path) {
    // O_NOFOLLOW checks only the last component: links in the folders above it are still followed.
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

int OpenAppend(const std::filesystem::path& path, bool noFollow) {
    return ::open(path.c_str(),
                  O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0), 0644);
}

int CreateExclusive(const std::filesystem::path& path, bool ownerOnly) {
    // O_EXCL with O_CREAT fails with EEXIST even when the name is a dangling symbolic link. 0600
    // keeps everyone else out until TakeOwnerAndMode; 0666 less the umask is what fopen would
    // give.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
}

namespace {

// A stream over a file just opened for writing; the descriptor is closed when none can be made.
std::FILE* WriteStreamOf(int fd) {
    // A failed open passes through as nullptr with its errno untouched.
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        // close() may overwrite errno, so fdopen's reason is saved and restored.
        const int err = errno;
        ::close(fd);
        errno = err;
    }
    return f;
}

}  // namespace

std::FILE* CreateExclusiveStream(const std::filesystem::path& path, bool ownerOnly) {
    return WriteStreamOf(CreateExclusive(path, ownerOnly));
}

std::FILE* CreateCopyStream(const std::filesystem::path& path, std::FILE* source) {
    struct stat st {};
    if (::fstat(::fileno(source), &st) != 0) return nullptr;
    // A copy may be read by no one the source keeps out: a picture readable by its group only
    // stays so in a destination or cache that others can read.
    const mode_t mode = st.st_mode & 0666;
    // The mode applies only when the file is created; O_TRUNC empties an existing file but keeps
    // its permissions. A source of 0640 under umask 022 gives 0640.
    return WriteStreamOf(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
}

std::FILE* OpenStream(const std::filesystem::path& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

long ReadSome(int fd, void* data, std::size_t size) { return ::read(fd, data, size); }

long WriteSome(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }

int Close(int fd) { return ::close(fd); }

bool RegularFileSize(int fd, std::uint64_t& size) {
    struct stat st {};
    // A pipe or folder gives false, so its st_size is never taken for a length.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

int CopyModeAndTimes(int from, int to) {
    struct stat st {};
    if (::fstat(from, &st) != 0) return errno;
    // 07777 keeps the set-ID and sticky bits along with the permissions and drops the file-type
    // bits.
    if (::fchmod(to, st.st_mode & 07777) != 0) return errno;
    // futimens takes the access time and then the modification time, so both are copied.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return ::futimens(to, times) != 0 ? errno : 0;
}

// Only EACCES or EROFS from the access check counts as read-only; any other failure lets the save
// go on.
bool IsReadOnlyFile(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // No write bit at all is what the read-only attribute becomes here: refused even where
    // this process could write anything (the superuser).
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    // A rename replaces a file that this user may not write, given a folder it may write: the
    // file itself is asked.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EROFS);
}

int TakeOwnerAndMode(const std::filesystem::path& path, int fd) {
    struct stat st {};
    // stat follows a symbolic link, so a link at `path` yields the owner and mode of the file it
    // names.
    if (::stat(path.c_str(), &st) != 0) return errno;
    mode_t mode = st.st_mode & 07777;
    // The owner first: a change of owner clears the set-user-ID bits that the mode then puts
    // back. Only the superuser gives a file away; a member of the group may still keep it.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
        ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // The new file stays in this process's group, so it loses the group bits rather than hand
        // that group the old group's rights: 0664 becomes 0604.
        mode &= static_cast<mode_t>(~(S_IRWXG | S_ISGID));
    }
    return ::fchmod(fd, mode) != 0 ? errno : 0;
}

int StatOf(const std::filesystem::path& path, HostStat& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    out.folder = S_ISDIR(st.st_mode);
    // Only the owner's write bit counts, matching HostStat::writable.
    out.writable = (st.st_mode & S_IWUSR) != 0;
    out.size = static_cast<std::uint64_t>(st.st_size);
    // 1 s and 500000000 ns since 1970 give 1500000000.
    out.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return 0;
}

int SetWritable(const std::filesystem::path& path, bool writable) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    mode_t mode = st.st_mode & 07777;
    if (writable) {
        mode |= S_IWUSR;
    } else {
        // All three write bits go, so IsReadOnlyFile then treats the file as read-only even for
        // the superuser; making it writable again adds only the owner's bit.
        mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    return ::chmod(path.c_str(), mode) != 0 ? errno : 0;
}

int RemoveFile(const std::filesystem::path& path) {
    return ::unlink(path.c_str()) != 0 ? errno : 0;
}

int MakeFolder(const std::filesystem::path& path) {
    return ::mkdir(path.c_str(), 0755) != 0 ? errno : 0;
}

int RemoveFolder(const std::filesystem::path& path) {
    if (::rmdir(path.c_str()) == 0) return 0;
    // rmdir may report a folder that is not empty as EEXIST; callers see ENOTEMPTY in both cases.
    return errno == EEXIST ? ENOTEMPTY : errno;
}

int RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    // rename replaces an existing `to` in one step within one file system and fails with EXDEV
    // across file systems.
    return ::rename(from.c_str(), to.c_str()) != 0 ? errno : 0;
}

int OpenLockFile(const std::filesystem::path& path) {
    // The file is created if missing and never read; only the lock on it matters.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

int LockWhole(int fd) {
    // A signal interrupting the wait gives EINTR and the wait starts again; the lock is held until
    // UnlockWhole or until the descriptor is closed.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

void UnlockWhole(int fd) { ::flock(fd, LOCK_UN); }

bool SyncFile(int fd) { return ::fsync(fd) == 0; }

void SyncFolder(const std::filesystem::path& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened, or an fsync that fails, is passed over silently.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool FolderTakesNewFiles(const std::filesystem::path& folder) {
    // Adding an entry needs both write permission on the folder and search permission to reach
    // into it.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat sa {
    }, sb{};
    // Device and inode together identify a file, and stat follows links, so a link and the file it
    // names compare equal.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

FileStamp StampOf(const std::filesystem::path& path) {
    struct stat st {};
    // The all-zero stamp is what FileVersion reads as "there was no file".
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000ull +
                static_cast<std::uint64_t>(st.st_mtim.tv_nsec)};
}

std::size_t PageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

bool MapFile(int fd, std::size_t size, std::size_t padding, Mapping& mapping) {
    const std::size_t page = PageSize();
    // With 4096-byte pages, a 5000-byte file and 64 bytes of padding give filePages 8192 and
    // length 8192: the padding fits in the tail of the last file page. An 8192-byte file gives
    // length 12288, adding one zero page.
    const std::size_t filePages = (size + page - 1) / page * page;
    const std::size_t length = (size + padding + page - 1) / page * page;
    // Zero pages for the whole length, then the file over their start: the padding is the rest
    // of the file's last page and, where that is too short, the zero pages after it.
    void* base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return false;
    // An empty file maps only zero pages. MAP_FIXED lays the file over the start of the anonymous
    // region, and bytes past the end of the file in its last page read as zero.
    if (filePages > 0 && ::mmap(base, filePages, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE,
                                fd, 0) == MAP_FAILED) {
        const int err = errno;
        ::munmap(base, length);
        errno = err;
        return false;
    }
    mapping = {base, length};
    return true;
}

void Unmap(const Mapping& mapping) {
    if (mapping.base) ::munmap(mapping.base, mapping.length);
}

void ReleasePages(const Mapping& mapping, std::size_t from, std::size_t end) {
    ::madvise(static_cast<char*>(mapping.base) + from, end - from, MADV_DONTNEED);
}

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

std::size_t TerminalColumns(std::FILE* stream) {
    winsize size{};
    // A size of zero columns, or a stream that is not a terminal, falls back to 80.
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

long ProcessId() { return static_cast<long>(::getpid()); }

bool RunsAsSuperuser() { return ::geteuid() == 0; }

void* OpenLibrary(const char* name, std::string& error) {
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        // dlerror may give no message; a fallback then names the library.
        error = reason ? reason : std::string(name) + ": cannot be opened";
    }
    return library;
}

void* LibrarySymbol(void* library, const char* name) { return ::dlsym(library, name); }

void RemoveIfWriterGone(const std::filesystem::path& temp, long writer) {
    // Signal 0 only tests for the process. EPERM means it exists under another user, so only ESRCH
    // counts as gone. A pid of zero or less is never passed to kill(), where it would name a
    // process group rather than one process.
    const bool gone = writer > 0 && writer != ProcessId() &&
                      ::kill(static_cast<pid_t>(writer), 0) != 0 && errno == ESRCH;
    if (!gone) return;
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
}

int RunAndWait(const ProgramRun& run) {
    // posix_spawn, unlike posix_spawnp, does not search PATH, so `program` is used as the path
    // itself.
    std::vector<std::string> argv = {run.program.string()};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    std::vector<char*> rawArgs;
    // rawArgs points into argv's strings, which must not change until the spawn is done.
    for (std::string& a : argv) rawArgs.push_back(a.data());
    rawArgs.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // An inherited variable that run.environment also sets is dropped here and appended below,
        // so the given value wins; an entry without '=' is compared by its whole text.
        for (const auto& [key, value] : run.environment) replaced = replaced || key == name;
        if (!replaced) env.emplace_back(entry);
    }
    for (const auto& [key, value] : run.environment) env.push_back(key + "=" + value);
    std::vector<char*> rawEnv;
    for (std::string& e : env) rawEnv.push_back(e.data());
    rawEnv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!run.workingDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, run.workingDir.c_str());
    }
    pid_t pid = 0;
    const int err =
        ::posix_spawn(&pid, rawArgs[0], &actions, nullptr, rawArgs.data(), rawEnv.data());
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        // posix_spawn returns its error number instead of setting errno.
        errno = err;
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // SIGKILL (9) gives 137; a status that is neither an exit nor a signal gives 1.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}

}  // namespace folio::os
