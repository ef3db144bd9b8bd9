// The only file that includes the system's own headers. The project's headers come first: after
// <windows.h> the names of this layer's constants (ERROR_SUCCESS, REG_SZ, ...) are the system's
// macros with the same values, and the A/W macros that would rename the interface's methods are
// undefined below. Predefined keys are mapped by number, never through the HKEY_ macros.
#include "winsys/Win32WinSystem.h"

#include <cstdint>
#include <map>

#include "platform/CodePage.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first, then what builds on it.
#include <ddeml.h>
#include <objbase.h>
#include <shlobj.h>
#include <winver.h>

#undef GetWindowsDirectory
#undef GetSystemDirectory
#undef GetCurrentDirectory
#undef ExpandEnvironmentStrings
#undef GetFileAttributes
#undef GetFileAttributesEx
#undef SetFileAttributes
#undef CopyFile
#undef DeleteFile
#undef CreateDirectory
#undef RemoveDirectory
#undef MoveFile
#undef MoveFileEx
#undef GetFileVersionInfoSize
#undef GetFileVersionInfo
#undef RegOpenKey
#undef RegCreateKey
#undef RegQueryValue
#undef RegSetValue
#undef RegDeleteKey
#undef RegDeleteValue
#undef WritePrivateProfileString

namespace folio::win {

namespace {

// --- text ---------------------------------------------------------------------------------------

std::wstring Wide(std::string_view cp1252) {
    // Each byte becomes exactly one wide character through Cp1252CodePoint, so the output is as
    // long as the input and can be reserved up front.
    std::wstring out;
    out.reserve(cp1252.size());
    for (const char c : cp1252) {
        out += static_cast<wchar_t>(Cp1252CodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}

// A character Windows-1252 cannot hold becomes '?', as the system's own conversion makes it.
std::string Narrow(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) {
        // A character with no byte in the table becomes '?'.
        const auto byte = Cp1252ByteOf(static_cast<std::uint32_t>(c));
        out += byte ? static_cast<char>(*byte) : '?';
    }
    return out;
}

// When the process's ANSI code page is 1252, the program's bytes are already what the A functions
// expect, so ToAnsi and FromAnsi copy them unchanged.
bool AnsiIsCp1252() { return ::GetACP() == 1252; }

// The program's text in the code page of the process's A functions, and back.
std::string ToAnsi(std::string_view cp1252) {
    if (AnsiIsCp1252()) return std::string(cp1252);
    const std::wstring w = Wide(cp1252);
    if (w.empty()) return {};
    // The first call, with no buffer, returns the byte count needed and the second call fills the
    // buffer. The early return for empty text keeps both calls from getting a zero length.
    const int n = ::WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                          nullptr);
    return out;
}

std::string FromAnsi(std::string_view ansi) {
    // Text goes from the ANSI code page to UTF-16 and then to 1252. Characters 1252 lacks become
    // '?' in Narrow.
    if (AnsiIsCp1252() || ansi.empty()) return std::string(ansi);
    const int n =
        ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), n);
    return Narrow(w);
}

FileTime ToFileTime(const FILETIME& t) {
    // The two 32-bit halves of a FILETIME joined into one 64-bit count, with the high part on top.
    return (static_cast<FileTime>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// --- files --------------------------------------------------------------------------------------

class Handle {
  public:
    // Owns one handle from CreateFileW and closes it when it goes out of scope; copying is deleted
    // so that only one close is made.
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (ok()) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, which is the only value treated as
    // not open.
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }

  private:
    HANDLE h_;
};

// ERROR_CANT_ACCESS_FILE when the open file is a symbolic link (or another reparse point) and
// the caller asked not to follow one.
Dword RefuseReparsePoint(HANDLE h, Dword flags) {
    // Without the flag, the open followed any link, so there is nothing to check. With the flag,
    // the handle is the link itself, and its attributes show the reparse mark.
    if (!(flags & FILE_FLAG_OPEN_REPARSE_POINT)) return ERROR_SUCCESS;
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info)) return ::GetLastError();
    return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ERROR_CANT_ACCESS_FILE
                                                                  : ERROR_SUCCESS;
}

Dword WriteAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a DWORD count, so at most 1 MiB (1 << 20 bytes) goes per call. A partial
        // write only removes what was written, and the rest goes in the next pass.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(h, bytes.data(), chunk, &written, nullptr)) return ::GetLastError();
        bytes.remove_prefix(written);
    }
    return ERROR_SUCCESS;
}

// What Windows refuses by the target's marks, checked here as well: Wine running as root writes
// through a read-only mark (the host's permission bits do not stop root), where Windows gives
// ERROR_ACCESS_DENIED. `marks` are the attributes that refuse the write.
Dword RefuseMarked(const std::wstring& path, DWORD marks) {
    const DWORD a = ::GetFileAttributesW(path.c_str());
    // When the attributes cannot be read (for example, no such file), nothing is refused here and
    // the system call that follows reports the error.
    return a != INVALID_FILE_ATTRIBUTES && (a & marks) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

// The folder part of a path, with its separator ("" for a bare name).
std::wstring FolderOf(const std::wstring& path) {
    // "C:\app\x.lnk" gives "C:\app\" and "C:x" gives "C:". The colon counts as a separator so that
    // a drive-relative name keeps its drive.
    const std::size_t cut = path.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

// --- registry and DDE ---------------------------------------------------------------------------

constexpr std::uint32_t kFirstRoot = 0x80000000u;
// Handles in this range are the four predefined root keys and are passed to the system as they
// are. Every other handle is an id from the State table.
constexpr std::uint32_t kLastRoot = 0x80000003u;

// Text types with one closing NUL. REG_MULTI_SZ is converted too, but its NULs are handled
// separately.
bool IsStringType(Dword type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The client-only DDE instance needs a callback; this one answers every call with no data.
HDDEDATA CALLBACK IgnoreDdeCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
}

// A Win32 HRESULT carries its code in the low 16 bits, so 0x80070005 gives 5. Any other failure
// facility becomes ERROR_GEN_FAILURE.
Dword FromHresult(HRESULT hr) {
    if (SUCCEEDED(hr)) return ERROR_SUCCESS;
    if (HRESULT_FACILITY(hr) == FACILITY_WIN32) return HRESULT_CODE(hr);
    return ERROR_GEN_FAILURE;
}

}  // namespace

// Everything the object opened: registry keys and DDE conversations behind small numeric ids, the
// DDE instance, and the COM state that the destructor undoes.
struct Win32WinSystem::State {
    // True only when this object's CoInitializeEx succeeded, so that the destructor calls
    // CoUninitialize only to balance that call.
    bool comStarted = false;
    std::map<std::uint32_t, HKEY> keys;
    // Ids start at 0x100, far below the predefined range from 0x80000000, and are never reused; a
    // closed key's id then fails lookup with ERROR_INVALID_HANDLE.
    std::uint32_t nextKey = 0x100;
    // Stays 0 until the first DdeConnect, which creates the instance.
    DWORD ddeInstance = 0;
    std::map<Conversation, HCONV> conversations;
    Conversation nextConversation = 1;
    // Counter that makes each temporary file name in WriteFile distinct within this process.
    std::uint32_t nextTemp = 0;

    // The system's handle for one of ours; false for a handle that is not open.
    bool Key(HKey key, HKEY& out) const {
        const auto n = static_cast<std::uint32_t>(key);
        if (n >= kFirstRoot && n <= kLastRoot) {
            // The predefined keys are the sign-extended 32-bit numbers.
            out = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(n)));
            return true;
        }
        const auto it = keys.find(n);
        if (it == keys.end()) return false;
        out = it->second;
        return true;
    }
    HKey Remember(HKEY h) {
        const std::uint32_t n = nextKey++;
        keys[n] = h;
        return static_cast<HKey>(n);
    }
};

Win32WinSystem::Win32WinSystem(std::unique_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<Win32WinSystem> Win32WinSystem::Open(std::string& error) {
    auto state = std::make_unique<State>();
    // S_FALSE (COM already running in this mode) counts as success and must still be balanced.
    // RPC_E_CHANGED_MODE means COM runs in another mode on this thread; it stays usable, but this
    // object must not uninitialize it.
    const HRESULT hr = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr) && hr != RPC_E_CHANGED_MODE) {
        error = "COM could not be started (error " + std::to_string(FromHresult(hr)) + ")";
        return nullptr;
    }
    state->comStarted = SUCCEEDED(hr);
    // The shell makes the folders it is asked for; on a system that never showed a Start menu the
    // program folders may not be there yet. A folder the user may not create (the common one,
    // without administrator rights) is left to the install run, which reports it.
    for (const int folder : {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, CSIDL_PROGRAM_FILES}) {
        wchar_t path[MAX_PATH];
        ::SHGetFolderPathW(nullptr, folder | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
    }
    return std::unique_ptr<Win32WinSystem>(new Win32WinSystem(std::move(state)));
}

Win32WinSystem::~Win32WinSystem() {
    // Keys still open are closed, conversations end before their DDE instance is released, and COM
    // goes last because nothing after it uses COM.
    for (const auto& [id, h] : state_->keys) ::RegCloseKey(h);
    if (state_->ddeInstance) {
        for (const auto& [id, conv] : state_->conversations) ::DdeDisconnect(conv);
        ::DdeUninitialize(state_->ddeInstance);
    }
    if (state_->comStarted) ::CoUninitialize();
}

// --- the platform -------------------------------------------------------------------------------

OsKind Win32WinSystem::GetOsKind() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // OsKindOfVersion decides from the platform id and the major version; a failed query gives
    // OS_OTHER.
    if (!::GetVersionExA(&version)) return OS_OTHER;
    return OsKindOfVersion(version.dwPlatformId, version.dwMajorVersion);
}

std::string Win32WinSystem::GetWindowsDirectory() {
    wchar_t path[MAX_PATH];
    const UINT n = ::GetWindowsDirectoryW(path, MAX_PATH);
    // On success n excludes the NUL. A result of MAX_PATH or more is the size that was needed, so
    // a path that is too long also gives an empty string.
    return n && n < MAX_PATH ? Narrow(std::wstring_view(path, n)) : std::string();
}

std::string Win32WinSystem::GetSystemDirectory() {
    wchar_t path[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(path, MAX_PATH);
    return n && n < MAX_PATH ? Narrow(std::wstring_view(path, n)) : std::string();
}

std::string Win32WinSystem::GetCurrentDirectory() {
    // The size query counts the NUL and the fill returns the length without it, so got < n on
    // success. For "C:\x", n is 5 and got is 4; if the directory grew between the calls, the
    // result is empty.
    const DWORD n = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring path(n, L'\0');
    const DWORD got = ::GetCurrentDirectoryW(n, path.data());
    path.resize(got < n ? got : 0);
    return Narrow(path);
}

Dword Win32WinSystem::ExpandEnvironmentStrings(std::string_view text, std::string& out) {
    const std::wstring in = Wide(text);
    // The returned count includes the closing NUL, which is dropped after the fill. A count larger
    // than n means the environment changed between the two calls.
    const DWORD n = ::ExpandEnvironmentStringsW(in.c_str(), nullptr, 0);
    if (!n) return ::GetLastError();
    std::wstring expanded(n, L'\0');
    const DWORD got = ::ExpandEnvironmentStringsW(in.c_str(), expanded.data(), n);
    if (!got || got > n) return ::GetLastError();
    expanded.resize(got - 1);
    out = Narrow(expanded);
    return ERROR_SUCCESS;
}

// --- files --------------------------------------------------------------------------------------

Dword Win32WinSystem::GetFileAttributesEx(std::string_view path, FileInfo& info) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Paths are widened from 1252, so the W functions see the same characters whatever the ANSI
    // code page is.
    if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
        return ::GetLastError();
    }
    info.attributes = data.dwFileAttributes;
    info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.lastWrite = ToFileTime(data.ftLastWriteTime);
    return ERROR_SUCCESS;
}

Dword Win32WinSystem::SetFileAttributes(std::string_view path, Dword attributes) {
    return ::SetFileAttributesW(Wide(path).c_str(), attributes) ? ERROR_SUCCESS : ::GetLastError();
}

Dword Win32WinSystem::CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
    const std::wstring target = Wide(to);
    // CopyFile refuses a target marked read-only, hidden or system.
    const DWORD marks = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    // With failIfExists, an existing target makes CopyFileW fail anyway, so the marks are checked
    // only when an overwrite is allowed.
    if (!failIfExists) {
        if (const Dword e = RefuseMarked(target, marks)) return e;
    }
    return ::CopyFileW(Wide(from).c_str(), target.c_str(), failIfExists) ? ERROR_SUCCESS
                                                                         : ::GetLastError();
}

Dword Win32WinSystem::DeleteFile(std::string_view path) {
    return ::DeleteFileW(Wide(path).c_str()) ? ERROR_SUCCESS : ::GetLastError();
}

Dword Win32WinSystem::CreateDirectory(std::string_view path) {
    return ::CreateDirectoryW(Wide(path).c_str(), nullptr) ? ERROR_SUCCESS : ::GetLastError();
}

Dword Win32WinSystem::RemoveDirectory(std::string_view path) {
    return ::RemoveDirectoryW(Wide(path).c_str()) ? ERROR_SUCCESS : ::GetLastError();
}

Dword Win32WinSystem::FindFiles(std::string_view pattern, std::vector<FindData>& out) {
    // Cleared first, so a pattern that matches nothing or fails leaves the vector empty.
    out.clear();
    WIN32_FIND_DATAW data;
    const HANDLE h = ::FindFirstFileW(Wide(pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
    do {
        FindData entry;
        entry.name = Narrow(data.cFileName);
        entry.attributes = data.dwFileAttributes;
        entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        entry.lastWrite = ToFileTime(data.ftLastWriteTime);
        out.push_back(std::move(entry));
    } while (::FindNextFileW(h, &data));
    // Read before FindClose, which could change the last error. ERROR_NO_MORE_FILES is the normal
    // end of the listing.
    const DWORD e = ::GetLastError();
    ::FindClose(h);
    return e == ERROR_NO_MORE_FILES ? ERROR_SUCCESS : e;
}

Dword Win32WinSystem::MoveFile(std::string_view from, std::string_view to) {
    return ::MoveFileW(Wide(from).c_str(), Wide(to).c_str()) ? ERROR_SUCCESS : ::GetLastError();
}

Dword Win32WinSystem::MoveFileEx(std::string_view from, std::string_view to, Dword flags) {
    // No target means deletion, which the system does only at the next start.
    if (to.empty() && !(flags & MOVEFILE_DELAY_UNTIL_REBOOT)) return ERROR_INVALID_PARAMETER;
    const std::wstring target = Wide(to);
    // Only an immediate replace is checked; a delayed move happens at the next start, when the
    // target's marks may differ.
    const bool now = !(flags & MOVEFILE_DELAY_UNTIL_REBOOT);
    if (now && (flags & MOVEFILE_REPLACE_EXISTING)) {
        if (const Dword e = RefuseMarked(target, FILE_ATTRIBUTE_READONLY)) return e;
    }
    // An empty target is passed as null, which the system treats as a deletion at restart.
    return ::MoveFileExW(Wide(from).c_str(), to.empty() ? nullptr : target.c_str(), flags)
               ? ERROR_SUCCESS
               : ::GetLastError();
}

Dword Win32WinSystem::ReadFile(std::string_view path, std::string& bytes, Dword flags) {
    // Other processes may go on reading, writing or deleting the file while it is read. The
    // reparse flag is passed through only when the caller gave it.
    const Handle file(::CreateFileW(
        Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | (flags & FILE_FLAG_OPEN_REPARSE_POINT),
        nullptr));
    if (!file.ok()) return ::GetLastError();
    if (const Dword e = RefuseReparsePoint(file.get(), flags)) return e;
    std::string out;
    // Reads in 64 KiB pieces until a read returns zero bytes, which marks the end of the file.
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return ::GetLastError();
        if (got == 0) break;
        out.append(buffer, got);
    }
    // The caller's string is replaced only when the whole file was read.
    bytes = std::move(out);
    return ERROR_SUCCESS;
}

Dword Win32WinSystem::WriteFile(std::string_view path, std::string_view bytes, WriteMode mode,
                                Dword flags) {
    const std::wstring target = Wide(path);
    const bool through = (flags & FILE_FLAG_WRITE_THROUGH) != 0;
    const DWORD openFlags =
        FILE_ATTRIBUTE_NORMAL | (flags & (FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT));
    // Appending opens with FILE_APPEND_DATA and OPEN_ALWAYS, so a missing file is created and each
    // write goes to the end. Appending is not all-or-nothing.
    if (mode == WriteMode::Append) {
        if (const Dword e = RefuseMarked(target, FILE_ATTRIBUTE_READONLY)) return e;
        const Handle file(::CreateFileW(target.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, openFlags, nullptr));
        if (!file.ok()) return ::GetLastError();
        if (const Dword e = RefuseReparsePoint(file.get(), flags)) return e;
        if (const Dword e = WriteAll(file.get(), bytes)) return e;
        return !through || ::FlushFileBuffers(file.get()) ? ERROR_SUCCESS : ::GetLastError();
    }

    // All or nothing: a new file beside the old one, renamed over it when it is complete.
    const DWORD old = ::GetFileAttributesW(target.c_str());
    // A missing target is a new file. Any other failure to read its attributes stops before
    // anything is written.
    if (old == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = ::GetLastError();
        if (e != ERROR_FILE_NOT_FOUND) return e;
    } else if (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
        return ERROR_ACCESS_DENIED;
    } else if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) && (old & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return ERROR_CANT_ACCESS_FILE;
    }
    // The temporary file sits in the target's folder so that the rename stays on one volume.
    // Example: target "C:\app\x.ini", process 1234, first write: "C:\app\~fol1234-0.tmp".
    // CREATE_NEW fails rather than reuse an existing file.
    const std::wstring temp = FolderOf(target) + L"~fol" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(state_->nextTemp++) + L".tmp";
    {
        // Share mode 0 keeps other processes out of the half-written file.
        const Handle file(::CreateFileW(
            temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL | (through ? FILE_FLAG_WRITE_THROUGH : 0), nullptr));
        if (!file.ok()) return ::GetLastError();
        Dword e = WriteAll(file.get(), bytes);
        if (!e && through && !::FlushFileBuffers(file.get())) e = ::GetLastError();
        if (e) {
            ::CloseHandle(file.get());
            ::DeleteFileW(temp.c_str());
            return e;
        }
    }
    // On failure the temporary file is deleted, so the old file is left as it was and no leftover
    // remains.
    if (!::MoveFileExW(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | (through ? MOVEFILE_WRITE_THROUGH : 0))) {
        const DWORD e = ::GetLastError();
        ::DeleteFileW(temp.c_str());
        return e;
    }
    // The replaced file's hidden and system marks stay with the name.
    if (old != INVALID_FILE_ATTRIBUTES &&
        (old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY))) {
        ::SetFileAttributesW(target.c_str(), old & ~FILE_ATTRIBUTE_REPARSE_POINT);
    }
    // Here old holds no read-only or directory mark, since those were refused above. The result of
    // restoring the marks does not change the return value, because the new content is already in
    // place.
    return ERROR_SUCCESS;
}

// --- version information ------------------------------------------------------------------------

Dword Win32WinSystem::GetFileVersionInfoSize(std::string_view path, Dword& size) {
    DWORD ignored = 0;
    // The system ignores the second argument. A zero result can leave the last error at 0, which
    // is mapped to ERROR_RESOURCE_TYPE_NOT_FOUND, the code FindVersionResource uses for "no
    // version resource".
    const DWORD n = ::GetFileVersionInfoSizeW(Wide(path).c_str(), &ignored);
    if (!n) {
        const DWORD e = ::GetLastError();
        return e ? e : ERROR_RESOURCE_TYPE_NOT_FOUND;
    }
    size = n;
    return ERROR_SUCCESS;
}

Dword Win32WinSystem::GetFileVersionInfo(std::string_view path, std::string& block) {
    Dword size = 0;
    if (const Dword e = GetFileVersionInfoSize(path, size)) return e;
    // Sized from the query above; block is replaced only when the fill succeeds.
    std::string data(size, '\0');
    if (!::GetFileVersionInfoW(Wide(path).c_str(), 0, size, data.data())) return ::GetLastError();
    block = std::move(data);
    return ERROR_SUCCESS;
}

// --- registry -----------------------------------------------------------------------------------

Dword Win32WinSystem::RegOpenKey(HKey parent, std::string_view path, Dword access, HKey& key) {
    HKEY p, h;
    // An unknown parent fails without a system call. The A function receives the path in the ANSI
    // code page, and the new system handle is stored in the table while the caller gets only its
    // id.
    if (!state_->Key(parent, p)) return ERROR_INVALID_HANDLE;
    const LONG e = ::RegOpenKeyExA(p, ToAnsi(path).c_str(), 0, access, &h);
    if (e != ERROR_SUCCESS) return static_cast<Dword>(e);
    key = state_->Remember(h);
    return ERROR_SUCCESS;
}

Dword Win32WinSystem::RegCreateKey(HKey parent, std::string_view path, Dword access, HKey& key) {
    HKEY p, h;
    if (!state_->Key(parent, p)) return ERROR_INVALID_HANDLE;
    // NON_VOLATILE keeps the key after restart. No disposition is asked for, so callers cannot
    // tell a created key from an existing one.
    const LONG e = ::RegCreateKeyExA(p, ToAnsi(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     access, nullptr, &h, nullptr);
    if (e != ERROR_SUCCESS) return static_cast<Dword>(e);
    key = state_->Remember(h);
    return ERROR_SUCCESS;
}

Dword Win32WinSystem::RegCloseKey(HKey key) {
    const auto n = static_cast<std::uint32_t>(key);
    // Predefined keys are never closed; closing one reports success.
    if (n >= kFirstRoot && n <= kLastRoot) return ERROR_SUCCESS;
    const auto it = state_->keys.find(n);
    if (it == state_->keys.end()) return ERROR_INVALID_HANDLE;
    const LONG e = ::RegCloseKey(it->second);
    // The id is removed even when the system's close fails, so it cannot be closed twice.
    state_->keys.erase(it);
    return static_cast<Dword>(e);
}

Dword Win32WinSystem::RegQueryValue(HKey key, std::string_view name, RegValue& value,
                                    Dword bufferSize) {
    HKEY h;
    if (!state_->Key(key, h)) return ERROR_INVALID_HANDLE;
    const std::string valueName = ToAnsi(name);
    DWORD type = 0;
    DWORD size = 0;
    // A query with no buffer gets only the type and size. A missing value ends here with the
    // system's error.
    LONG e = ::RegQueryValueExA(h, valueName.c_str(), nullptr, &type, nullptr, &size);
    if (e != ERROR_SUCCESS) return static_cast<Dword>(e);
    std::string data;
    do {
        // Two spare bytes give room for closing NULs. If the value grew since the last query,
        // ERROR_MORE_DATA returns the new size and the loop tries again.
        data.assign(size + 2, '\0');
        size = static_cast<DWORD>(data.size());
        e = ::RegQueryValueExA(h, valueName.c_str(), nullptr, &type,
                               reinterpret_cast<BYTE*>(data.data()), &size);
    } while (e == ERROR_MORE_DATA);
    if (e != ERROR_SUCCESS) return static_cast<Dword>(e);
    // size now holds the bytes actually returned.
    data.resize(size);
    RegValue got{type, {}};
    if (IsStringType(type)) {
        // Only the text up to the first NUL is kept.
        got.data = FromAnsi(data.substr(0, data.find('\0')));
    } else if (type == REG_MULTI_SZ) {
        // Every string with its NUL; the list's closing NUL is implied. Empty strings inside the
        // list stay (PendingFileRenameOperations names a deletion by one).
        if (data.size() >= 2 && data.back() == '\0' && data[data.size() - 2] == '\0') {
            // "a\0b\0\0" becomes "a\0b\0", each string with its NUL.
            data.pop_back();
        } else if (data == std::string_view("\0", 1)) {
            // A list that is a single NUL is empty.
            data.clear();
        }
        got.data = FromAnsi(data);
    } else {
        got.data = std::move(data);
    }
    // The limit applies to the converted value's ByteSize. When it is too large, value is left
    // unchanged.
    if (got.ByteSize() > bufferSize) return ERROR_MORE_DATA;
    value = std::move(got);
    return ERROR_SUCCESS;
}

Dword Win32WinSystem::RegSetValue(HKey key, std::string_view name, const RegValue& value) {
    HKEY h;
    if (!state_->Key(key, h)) return ERROR_INVALID_HANDLE;
    std::string data = value.data;
    // One NUL is added: it closes a string, or ends a list whose strings already carry theirs
    // ("a\0b\0" is stored as "a\0b\0\0"). Other types are stored as raw bytes.
    if (IsStringType(value.type) || value.type == REG_MULTI_SZ) data = ToAnsi(data) + '\0';
    return static_cast<Dword>(::RegSetValueExA(h, ToAnsi(name).c_str(), 0, value.type,
                                               reinterpret_cast<const BYTE*>(data.data()),
                                               static_cast<DWORD>(data.size())));
}

Dword Win32WinSystem::RegDeleteKey(HKey key, std::string_view name) {
    HKEY h;
    if (!state_->Key(key, h)) return ERROR_INVALID_HANDLE;
    return static_cast<Dword>(::RegDeleteKeyA(h, ToAnsi(name).c_str()));
}

Dword Win32WinSystem::RegDeleteValue(HKey key, std::string_view name) {
    HKEY h;
    if (!state_->Key(key, h)) return ERROR_INVALID_HANDLE;
    return static_cast<Dword>(::RegDeleteValueA(h, ToAnsi(name).c_str()));
}

Dword Win32WinSystem::RegEnumKeys(HKey key, std::vector<std::string>& names) {
    HKEY h;
    if (!state_->Key(key, h)) return ERROR_INVALID_HANDLE;
    names.clear();
    // Indexes count up until ERROR_NO_MORE_ITEMS. On another error the names read so far stay in
    // the vector.
    for (DWORD i = 0;; ++i) {
        char name[256];
        // 256 bytes hold the longest key name plus its NUL. On return, length excludes the NUL.
        DWORD length = sizeof name;
        const LONG e = ::RegEnumKeyExA(h, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (e == ERROR_NO_MORE_ITEMS) return ERROR_SUCCESS;
        if (e != ERROR_SUCCESS) return static_cast<Dword>(e);
        names.push_back(FromAnsi(std::string_view(name, length)));
    }
}

// --- INI files and shortcuts --------------------------------------------------------------------

Dword Win32WinSystem::WritePrivateProfileString(std::string_view section, std::string_view key,
                                                std::string_view value, std::string_view file) {
    // Empty arguments are passed as empty strings, never as null, so this call never deletes a key
    // or a section.
    return ::WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(),
                                        Wide(value).c_str(), Wide(file).c_str())
               ? ERROR_SUCCESS
               : ::GetLastError();
}

Dword Win32WinSystem::CreateShortcut(std::string_view target, std::string_view shortcut,
                                     std::string_view description, std::string_view workingDir) {
    const std::wstring file = Wide(shortcut);
    const std::wstring folder = FolderOf(file);
    // The shortcut's folder must already exist; otherwise this returns ERROR_PATH_NOT_FOUND before
    // COM is used.
    if (!folder.empty()) {
        const DWORD a = ::GetFileAttributesW(folder.c_str());
        if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
            return ERROR_PATH_NOT_FOUND;
        }
    }
    IShellLinkA* link = nullptr;
    // Needs the COM apartment started in Open.
    HRESULT hr = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    reinterpret_cast<void**>(&link));
    if (FAILED(hr)) return FromHresult(hr);
    hr = link->SetPath(ToAnsi(target).c_str());
    // Each step runs only while the previous one succeeded, and the first failing HRESULT becomes
    // the result.
    if (SUCCEEDED(hr)) hr = link->SetDescription(ToAnsi(description).c_str());
    if (SUCCEEDED(hr)) hr = link->SetWorkingDirectory(ToAnsi(workingDir).c_str());
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(hr)) {
        hr = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
    }
    if (SUCCEEDED(hr)) {
        // The path is passed in UTF-16. TRUE makes the saved file the link's current file.
        hr = persist->Save(file.c_str(), TRUE);
        persist->Release();
    }
    link->Release();
    return FromHresult(hr);
}

// --- Program Manager over DDE -------------------------------------------------------------------

Dword Win32WinSystem::DdeConnect(std::string_view service, std::string_view topic,
                                 Conversation& conv) {
    // The DDE instance is created on the first connect and kept for the object's lifetime. It is
    // client-only and all notifications are skipped.
    if (!state_->ddeInstance) {
        DWORD instance = 0;
        const UINT e = ::DdeInitializeA(&instance, IgnoreDdeCallback,
                                        APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0);
        if (e != DMLERR_NO_ERROR) return e;
        state_->ddeInstance = instance;
    }
    const DWORD inst = state_->ddeInstance;
    // A failed handle is null, so no connection is tried and the instance's last error is used.
    const HSZ s = ::DdeCreateStringHandleA(inst, ToAnsi(service).c_str(), CP_WINANSI);
    const HSZ t = ::DdeCreateStringHandleA(inst, ToAnsi(topic).c_str(), CP_WINANSI);
    const HCONV h = s && t ? ::DdeConnect(inst, s, t, nullptr) : nullptr;
    // The error is read before the string handles are freed. When there is no error code,
    // DMLERR_NO_CONV_ESTABLISHED is returned.
    const UINT e = h ? DMLERR_NO_ERROR : ::DdeGetLastError(inst);
    if (s) ::DdeFreeStringHandle(inst, s);
    if (t) ::DdeFreeStringHandle(inst, t);
    if (!h) return e ? e : DMLERR_NO_CONV_ESTABLISHED;
    // Conversation ids start at 1 and are never reused.
    conv = state_->nextConversation++;
    state_->conversations[conv] = h;
    return DMLERR_NO_ERROR;
}

Dword Win32WinSystem::DdeExecute(Conversation conv, std::string_view command, Dword timeoutMs) {
    const auto it = state_->conversations.find(conv);
    if (it == state_->conversations.end()) return DMLERR_INVALIDPARAMETER;
    // The command goes as given; DDEML's text ends at a NUL, which is added when the caller's
    // bytes do not end with one.
    std::string data = ToAnsi(command);
    // "[ShowGroup(X,1)]" is sent with one NUL appended; a command that already ends in NUL is not
    // given a second one, and an empty command becomes a single NUL.
    if (data.empty() || data.back() != '\0') data += '\0';
    DWORD result = 0;
    const HDDEDATA done = ::DdeClientTransaction(reinterpret_cast<BYTE*>(data.data()),
                                                 static_cast<DWORD>(data.size()), it->second,
                                                 nullptr, 0, XTYP_EXECUTE, timeoutMs, &result);
    return done ? DMLERR_NO_ERROR : ::DdeGetLastError(state_->ddeInstance);
}

Dword Win32WinSystem::DdeRequest(Conversation conv, std::string_view item, Dword timeoutMs,
                                 std::string& reply) {
    const auto it = state_->conversations.find(conv);
    if (it == state_->conversations.end()) return DMLERR_INVALIDPARAMETER;
    const DWORD inst = state_->ddeInstance;
    const HSZ name = ::DdeCreateStringHandleA(inst, ToAnsi(item).c_str(), CP_WINANSI);
    if (!name) return ::DdeGetLastError(inst);
    DWORD result = 0;
    const HDDEDATA data = ::DdeClientTransaction(nullptr, 0, it->second, name, CF_TEXT,
                                                 XTYP_REQUEST, timeoutMs, &result);
    ::DdeFreeStringHandle(inst, name);
    if (!data) return ::DdeGetLastError(inst);
    // A first call with no buffer returns the data's size. The reply is cut at the first NUL and
    // converted from the ANSI code page.
    std::string text(::DdeGetData(data, nullptr, 0, 0), '\0');
    ::DdeGetData(data, reinterpret_cast<BYTE*>(text.data()), static_cast<DWORD>(text.size()), 0);
    ::DdeFreeDataHandle(data);
    reply = FromAnsi(text.substr(0, text.find('\0')));
    return DMLERR_NO_ERROR;
}

Dword Win32WinSystem::DdeDisconnect(Conversation conv) {
    const auto it = state_->conversations.find(conv);
    if (it == state_->conversations.end()) return DMLERR_INVALIDPARAMETER;
    const bool ok = ::DdeDisconnect(it->second);
    // The id is removed even when the disconnect fails.
    state_->conversations.erase(it);
    return ok ? DMLERR_NO_ERROR : ::DdeGetLastError(state_->ddeInstance);
}

}  // namespace folio::win
