#include "winsys/HostFiles.h"

#include <cerrno>

#include "platform/CodePage.h"
#include "platform/FileIo.h"
#include "platform/Host.h"

namespace fs = std::filesystem;

namespace folio::win::emulated {

namespace {

constexpr std::uint64_t kEpochDelta = 11644473600ull;  // seconds from 1601 to 1970

// read() that retries when interrupted: bytes read, 0 at the end, -1 with errno set.
long ReadSome(int fd, char* buf, std::size_t size) {
    for (;;) {
        const long n = os::ReadSome(fd, buf, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Writes every byte; returns an errno value.
int WriteAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const long w = os::WriteSome(fd, data + done, size - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(w);
    }
    return 0;
}

}  // namespace

Dword FromErrno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return ERROR_DISK_FULL;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case EBUSY:
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        case EROFS:
            return ERROR_WRITE_PROTECT;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ELOOP:
            return ERROR_CANT_ACCESS_FILE;  // a link that must not be followed
        default:
            return ERROR_GEN_FAILURE;
    }
}

FileTime ToFileTime(std::int64_t nanoseconds) {
    return static_cast<std::uint64_t>(nanoseconds / 100) + kEpochDelta * 10000000ull;
}

// A host file's name: the Windows-1252 name as UTF-8, whatever the host's code page.
fs::path HostName(std::string_view winName) { return os::PathFromUtf8(Cp1252ToUtf8(winName)); }

std::string Utf8(std::string_view cp1252) { return Cp1252ToUtf8(cp1252); }

bool FromUtf8(const std::string& utf8, std::string& out) {
    auto v = Utf8ToCp1252(utf8);
    if (!v) return false;
    out = std::move(*v);
    return true;
}

// Copies a host file's bytes, mode and times to `dst` through a temporary beside it, so a copy
// that fails leaves `dst` as it was. Returns an errno value.
int CopyHostFile(const fs::path& src, const fs::path& dst) {
    const int in = os::OpenRead(src);
    if (in < 0) return errno;
    fs::path temp;
    int out = -1;
    RemoveStaleTemporaries(dst);  // what a killed copy left
    for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
        temp = TemporarySibling(dst);
        out = os::CreateExclusive(temp);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        const int e = errno;
        os::Close(in);
        return e;
    }
    int err = 0;
    char buf[1 << 16];
    for (;;) {
        const long n = ReadSome(in, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0) err = errno;
            break;
        }
        if ((err = WriteAll(out, buf, static_cast<std::size_t>(n))) != 0) break;
    }
    if (!err) err = os::CopyModeAndTimes(in, out);
    os::Close(in);
    if (os::Close(out) != 0 && !err) err = errno;
    if (!err) err = os::RenameOver(temp, dst);
    if (err) os::RemoveFile(temp);
    return err;
}

// Writes bytes to `dst`: appended, or through a temporary renamed over it. Returns errno.
int WriteHostFile(const fs::path& dst, std::string_view bytes, bool append, Dword flags) {
    const bool through = (flags & FILE_FLAG_WRITE_THROUGH) != 0;
    if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) && os::IsLink(dst)) return ELOOP;
    if (append) {
        const int fd = os::OpenAppend(dst, (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0);
        if (fd < 0) return errno;
        int err = WriteAll(fd, bytes.data(), bytes.size());
        if (!err && through && !os::SyncFile(fd)) err = errno;
        if (os::Close(fd) != 0 && !err) err = errno;
        return err;
    }
    std::string error;
    AtomicFile file;
    // The emulated disk's files: whole after a crash of the process is enough unless the
    // caller asks for more; the registry and the root's state are always flushed to the disk.
    file.SetDurable(through);
    if (!file.Open(dst, error)) return errno ? errno : EACCES;
    file.Write(bytes);
    if (!file.Commit(error)) return errno ? errno : EIO;
    return 0;
}

int ReadHostFile(const fs::path& src, std::string& out, bool noFollow) {
    const int fd = noFollow ? os::OpenReadNoFollow(src) : os::OpenRead(src);
    if (fd < 0) return errno;
    out.clear();
    char buf[1 << 16];
    int err = 0;
    for (;;) {
        const ssize_t n = ReadSome(fd, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0) err = errno;
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    os::Close(fd);
    return err;
}

}  // namespace folio::win::emulated
