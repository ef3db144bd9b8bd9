// Win32WinSystem: the file calls, through the wide functions.
#include <algorithm>
#include <cstdint>

#include "winsys/win32/Win32Internal.h"

namespace folio::win {

using namespace win32;

namespace {

FileTime ToFileTime(const FILETIME& t) {
    // The two 32-bit halves become one 64-bit count. For example, high 1 and low 2 give
    // 0x100000002.
    return (static_cast<FileTime>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Closes the handle it holds when it goes out of scope, unless it holds INVALID_HANDLE_VALUE,
// which is what CreateFileW returns on failure. Copying is deleted, so each handle is closed by
// one owner only.
class Handle {
  public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (ok()) ::CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }

  private:
    HANDLE h_;
};

// ERROR_CANT_ACCESS_FILE when the open file is a symbolic link (or another reparse point) and
// the caller asked not to follow one.
Dword RefuseReparsePoint(HANDLE h, Dword flags) {
    // Without the flag, a reparse point is followed and nothing is checked.
    if (!(flags & FILE_FLAG_OPEN_REPARSE_POINT)) return ERROR_SUCCESS;
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info)) return ::GetLastError();
    return (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ERROR_CANT_ACCESS_FILE
                                                                  : ERROR_SUCCESS;
}

Dword WriteAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        // At most 1 MiB (1<<20 bytes) goes to each WriteFile call, and the view moves on by the
        // bytes actually written. A 2.5 MiB buffer therefore takes at least three calls.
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
    // A path whose attributes cannot be read, for example one that does not exist, passes this
    // check, so the call that follows reports its own error.
    return a != INVALID_FILE_ATTRIBUTES && (a & marks) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

}  // namespace

namespace win32 {

std::wstring FolderOf(const std::wstring& path) {
    // The cut falls after the last backslash, slash or colon. "C:\WIN\a.ini" gives "C:\WIN\",
    // "C:a.txt" gives "C:", and "a.txt" gives "".
    const std::size_t cut = path.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

}  // namespace win32

Dword Win32WinSystem::GetFileAttributesEx(std::string_view path, FileInfo& info) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
        return ::GetLastError();
    }
    // `info` is only written when the call succeeded.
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
    if (!failIfExists) {
        // With failIfExists set, an existing target already makes CopyFileW fail, so the marks are
        // checked only when an overwrite is allowed.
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
    // `out` is cleared first, so it is empty after a failure. A pattern that matches nothing
    // returns FindFirstFileW's error.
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
    // The loop ends when FindNextFileW fails. Its error is read before FindClose can replace it;
    // ERROR_NO_MORE_FILES is the normal end of the list.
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
    const bool now = !(flags & MOVEFILE_DELAY_UNTIL_REBOOT);
    if (now && (flags & MOVEFILE_REPLACE_EXISTING)) {
        // Only a replacement carried out now is checked for a read-only target. A delayed move is
        // registered without the check.
        if (const Dword e = RefuseMarked(target, FILE_ATTRIBUTE_READONLY)) return e;
    }
    // An empty target is passed as null, which registers a deletion at the next start.
    return ::MoveFileExW(Wide(from).c_str(), to.empty() ? nullptr : target.c_str(), flags)
               ? ERROR_SUCCESS
               : ::GetLastError();
}

Dword Win32WinSystem::ReadFile(std::string_view path, std::string& bytes, Dword flags) {
    // All three share modes let a file that others have open still be read. The caller's reparse
    // flag is passed through so that a link is opened itself and can then be refused.
    const Handle file(::CreateFileW(
        Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | (flags & FILE_FLAG_OPEN_REPARSE_POINT),
        nullptr));
    if (!file.ok()) return ::GetLastError();
    if (const Dword e = RefuseReparsePoint(file.get(), flags)) return e;
    std::string out;
    char buffer[65536];
    // The file is read in 64 KiB pieces until a read returns zero bytes. `bytes` is assigned only
    // after the whole file is read, so the caller's buffer stays as it was after any failure.
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return ::GetLastError();
        if (got == 0) break;
        out.append(buffer, got);
    }
    bytes = std::move(out);
    return ERROR_SUCCESS;
}

Dword Win32WinSystem::WriteFile(std::string_view path, std::string_view bytes, WriteMode mode,
                                Dword flags) {
    const std::wstring target = Wide(path);
    const bool through = (flags & FILE_FLAG_WRITE_THROUGH) != 0;
    const DWORD openFlags =
        FILE_ATTRIBUTE_NORMAL | (flags & (FILE_FLAG_WRITE_THROUGH | FILE_FLAG_OPEN_REPARSE_POINT));
    if (mode == WriteMode::Append) {
        // In append mode, a read-only target is refused first. OPEN_ALWAYS creates a missing file,
        // and FILE_APPEND_DATA puts every write at the end.
        if (const Dword e = RefuseMarked(target, FILE_ATTRIBUTE_READONLY)) return e;
        const Handle file(::CreateFileW(target.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, openFlags, nullptr));
        if (!file.ok()) return ::GetLastError();
        if (const Dword e = RefuseReparsePoint(file.get(), flags)) return e;
        if (const Dword e = WriteAll(file.get(), bytes)) return e;
        // The flush runs only when write-through was asked for.
        return !through || ::FlushFileBuffers(file.get()) ? ERROR_SUCCESS : ::GetLastError();
    }

    // All or nothing: a new file beside the old one, renamed over it when it is complete.
    const DWORD old = ::GetFileAttributesW(target.c_str());
    // A missing target is fine and gets created. Any other failure to read its attributes is
    // returned.
    if (old == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = ::GetLastError();
        if (e != ERROR_FILE_NOT_FOUND) return e;
    } else if (old & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
        return ERROR_ACCESS_DENIED;
    } else if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) && (old & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return ERROR_CANT_ACCESS_FILE;
    }
    // The temporary file sits in the target's own folder, so the rename below stays within one
    // folder. For example, process 412 with counter 0 gives "C:\WIN\~fol412-0.tmp". The counter in
    // the state keeps names apart across writes from one process, and CREATE_NEW fails rather than
    // reuse an existing file.
    const std::wstring temp = FolderOf(target) + L"~fol" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(state_->nextTemp++) + L".tmp";
    {
        const Handle file(::CreateFileW(
            temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL | (through ? FILE_FLAG_WRITE_THROUGH : 0), nullptr));
        if (!file.ok()) return ::GetLastError();
        Dword e = WriteAll(file.get(), bytes);
        if (!e && through && !::FlushFileBuffers(file.get())) e = ::GetLastError();
        // On a write or flush error, the partial temporary file is removed and the target is left
        // untouched.
        if (e) {
            ::CloseHandle(file.get());
            ::DeleteFileW(temp.c_str());
            return e;
        }
    }
    // If the rename fails, the temporary file is deleted and the old target stays whole.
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
    return ERROR_SUCCESS;
}

}  // namespace folio::win
