// The host calls on Windows, over the C run-time that mingw-w64 links (MSVCRT) and its wide
// functions. See Host.h for what each call mends. A file's identity is asked of the file API
// itself (<fileapi.h>, not the whole of <windows.h>: its macros stay in this file).
#define NOMINMAX
#include <direct.h>
#include <errhandlingapi.h>
#include <fcntl.h>
#include <fileapi.h>
#include <handleapi.h>
#include <io.h>
#include <libloaderapi.h>
#include <process.h>
#include <sys/locking.h>
#include <sys/stat.h>
#include <sys/utime.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <system_error>
#include <thread>

#include "platform/CodePage.h"
#include "platform/Host.h"

namespace folio::os {

namespace {

constexpr int kPermissions = _S_IREAD | _S_IWRITE;

std::wstring Wide(std::string_view text) {
    const std::filesystem::path path = PathFromText(text);
    return path.wstring();
}

}  // namespace

const bool kDriveLetters = true;
const bool kNamesIgnoreCase = true;

std::filesystem::path PathFromText(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    for (const char c : text) {
        wide += static_cast<wchar_t>(Cp1252CodePoint(static_cast<unsigned char>(c)));
    }
    return wide;
}

std::string TextOfName(const std::filesystem::path& path) {
    std::string text;
    const std::wstring& wide = path.native();
    text.reserve(wide.size());
    for (const wchar_t c : wide) {
        const std::optional<unsigned char> byte = Cp1252ByteOf(static_cast<std::uint32_t>(c));
        text += byte ? static_cast<char>(*byte) : '?';
    }
    return text;
}

// Shared for deletion too, as on POSIX: another program may replace the file (an atomic save
// renames over it) while it is read; the C run-time's own opens would make that rename fail.
int OpenRead(const std::filesystem::path& path) {
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // What the C run-time would have said.
        const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
        if (fd >= 0) ::_close(fd);
        if (fd >= 0 || errno == 0) errno = EACCES;
        return -1;
    }
    const int fd =
        ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) ::CloseHandle(handle);
    return fd;
}

int OpenReadNoFollow(const std::filesystem::path& path) {
    if (IsLink(path)) {
        errno = ELOOP;
        return -1;
    }
    return OpenRead(path);
}

int OpenAppend(const std::filesystem::path& path, bool noFollow) {
    if (noFollow && IsLink(path)) {
        errno = ELOOP;
        return -1;
    }
    return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT,
                    kPermissions);
}

// Who may open a file is the folder's access list here, not a mode: `ownerOnly` changes nothing.
int CreateExclusive(const std::filesystem::path& path, bool /*ownerOnly*/) {
    return ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    kPermissions);
}

std::FILE* CreateExclusiveStream(const std::filesystem::path& path, bool ownerOnly) {
    const int fd = CreateExclusive(path, ownerOnly);
    if (fd < 0) return nullptr;
    std::FILE* f = ::_fdopen(fd, "wb");
    if (!f) {
        const int err = errno;
        ::_close(fd);
        errno = err;
    }
    return f;
}

std::FILE* CreateCopyStream(const std::filesystem::path& path, std::FILE*) {
    // A new file takes its folder's permissions: the source's have no say.
    return OpenStream(path, "wb");
}

std::FILE* OpenStream(const std::filesystem::path& path, const char* mode) {
    if (std::string_view(mode) != "rb") return ::_wfopen(path.c_str(), Wide(mode).c_str());
    const int fd = OpenRead(path);
    if (fd < 0) return nullptr;
    std::FILE* f = ::_fdopen(fd, "rb");
    if (!f) ::_close(fd);
    return f;
}

long ReadSome(int fd, void* data, std::size_t size) {
    return ::_read(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

long WriteSome(int fd, const void* data, std::size_t size) {
    return ::_write(fd, data, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

int Close(int fd) { return ::_close(fd); }

bool RegularFileSize(int fd, std::uint64_t& size) {
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// The read-only bit is the only mode Windows has, and it is set by name (SetWritable).
int CopyModeAndTimes(int from, int to) {
    struct _stat64 st {};
    if (::_fstat64(from, &st) != 0) return errno;
    __utimbuf64 times{st.st_atime, st.st_mtime};
    return ::_futime64(to, &times) != 0 ? errno : 0;
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
    struct _stat64 st {};
    return ::_wstat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG &&
           (st.st_mode & _S_IWRITE) == 0;
}

int TakeOwnerAndMode(const std::filesystem::path&, int) { return 0; }

int StatOf(const std::filesystem::path& path, HostStat& out) {
    struct _stat64 st {};
    if (::_wstat64(path.c_str(), &st) != 0) return errno;
    out.folder = (st.st_mode & _S_IFMT) == _S_IFDIR;
    out.writable = (st.st_mode & _S_IWRITE) != 0;
    out.size = static_cast<std::uint64_t>(st.st_size);
    // The time to 100 nanoseconds, as Windows keeps it; stat gives whole seconds.
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    out.modifiedNs = ec ? static_cast<std::int64_t>(st.st_mtime) * 1000000000
                        : std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::file_clock::to_sys(time).time_since_epoch())
                              .count();
    return 0;
}

int SetWritable(const std::filesystem::path& path, bool writable) {
    return ::_wchmod(path.c_str(), writable ? _S_IREAD | _S_IWRITE : _S_IREAD) != 0 ? errno : 0;
}

int RemoveFile(const std::filesystem::path& path) {
    return ::_wunlink(path.c_str()) != 0 ? errno : 0;
}

int MakeFolder(const std::filesystem::path& path) {
    return ::_wmkdir(path.c_str()) != 0 ? errno : 0;
}

int RemoveFolder(const std::filesystem::path& path) {
    if (::_wrmdir(path.c_str()) == 0) return 0;
    return errno == EEXIST ? ENOTEMPTY : errno;
}

// MSVCRT's rename refuses an existing target; the C++ library replaces it (MoveFileEx). A
// target that another program holds open cannot be replaced on Windows: the rename is tried
// again for a while, as that program (a reader of the registry, say) closes it soon.
int RenameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::rename(from, to, ec);
        if (ec != std::errc::permission_denied) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ec ? ec.value() : 0;
}

int OpenLockFile(const std::filesystem::path& path) {
    return ::_wopen(path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, kPermissions);
}

// The first byte, locked from the start of the file; _LK_LOCK gives up after ten seconds, so
// it is asked again while another program holds it.
int LockWhole(int fd) {
    for (;;) {
        if (::_lseek(fd, 0, SEEK_SET) != 0) return errno;
        if (::_locking(fd, _LK_LOCK, 1) == 0) return 0;
        if (errno != EDEADLOCK && errno != EACCES) return errno;
    }
}

void UnlockWhole(int fd) {
    if (::_lseek(fd, 0, SEEK_SET) == 0) ::_locking(fd, _LK_UNLCK, 1);
}

bool SyncFile(int fd) { return ::_commit(fd) == 0; }

// Windows writes a folder's entries with the rename itself.
void SyncFolder(const std::filesystem::path&) {}

bool FolderTakesNewFiles(const std::filesystem::path& folder) {
    // Read-only folders do not refuse new files on Windows: only a missing folder does.
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    errno = ENOENT;
    return false;
}

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    // The C++ library asks Windows for the volume and the file index; stat's st_ino is 0.
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// The volume, the file's index on it (what st_ino would be), its size and its time to 100
// nanoseconds: stat gives no index and whole seconds.
// The file is opened for no access and shared for everything, so that another program can
// replace it meanwhile (the C run-time's opens refuse a rename over the open file).
FileStamp StampOf(const std::filesystem::path& path) {
    const HANDLE handle =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    if (!ok) return {};
    auto wide = [](DWORD high, DWORD low) {
        return static_cast<std::uint64_t>(high) << 32 | static_cast<std::uint64_t>(low);
    };
    return {static_cast<std::uint64_t>(info.dwVolumeSerialNumber) + 1,
            wide(info.nFileIndexHigh, info.nFileIndexLow),
            wide(info.nFileSizeHigh, info.nFileSizeLow),
            wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

std::size_t PageSize() { return 4096; }

bool MapFile(int, std::size_t, std::size_t, Mapping&) {
    errno = ENOSYS;
    return false;
}

void Unmap(const Mapping&) {}

void ReleasePages(const Mapping&, std::size_t, std::size_t) {}

bool IsTerminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

// The console's width needs the console functions of <windows.h>, which stay with the Win32
// backend: a bar of 80 columns fits the console Windows opens.
std::size_t TerminalColumns(std::FILE*) { return 80; }

long ProcessId() { return static_cast<long>(::_getpid()); }

bool RunsAsSuperuser() { return false; }

void* OpenLibrary(const char* name, std::string& error) {
    HMODULE library = ::LoadLibraryA(name);
    if (!library) {
        error = std::string(name) + ": cannot be opened (error " +
                std::to_string(::GetLastError()) + ")";
    }
    return reinterpret_cast<void*>(library);
}

void* LibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

void RemoveIfWriterGone(const std::filesystem::path& temp, long writer) {
    if (writer == ProcessId()) return;
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
}

int RunAndWait(const ProgramRun& run) {
    std::vector<std::wstring> args = {Wide(QuoteWindowsArgument(TextOfName(run.program)))};
    for (const std::string& a : run.args) args.push_back(Wide(QuoteWindowsArgument(a)));
    std::vector<const wchar_t*> rawArgs;
    for (const std::wstring& a : args) rawArgs.push_back(a.c_str());
    rawArgs.push_back(nullptr);

    std::vector<std::wstring> env;
    ::_wgetenv(L"PATH");  // makes _wenviron in a program whose main is narrow
    for (wchar_t** e = _wenviron; e && *e; ++e) {
        const std::wstring_view entry(*e);
        const std::wstring_view name = entry.substr(0, entry.find(L'=', 1));
        bool replaced = false;
        for (const auto& [key, value] : run.environment) {
            replaced = replaced || _wcsicmp(Wide(key).c_str(), std::wstring(name).c_str()) == 0;
        }
        if (!replaced) env.emplace_back(entry);
    }
    for (const auto& [key, value] : run.environment) env.push_back(Wide(key + "=" + value));
    std::vector<const wchar_t*> rawEnv;
    for (const std::wstring& e : env) rawEnv.push_back(e.c_str());
    rawEnv.push_back(nullptr);

    // The spawn functions start the child in this process's folder: move there for the call.
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    if (!run.workingDir.empty()) {
        std::filesystem::current_path(run.workingDir, ec);
        if (ec) {
            errno = ec.value();
            return -1;
        }
    }
    const std::intptr_t status =
        ::_wspawnve(_P_WAIT, run.program.c_str(), rawArgs.data(), rawEnv.data());
    const int err = errno;
    if (!run.workingDir.empty()) std::filesystem::current_path(here, ec);
    errno = err;
    return status < 0 ? -1 : static_cast<int>(status);
}

}  // namespace folio::os
