// The calls to the host system that differ between POSIX and Windows (the C run-time that
// mingw-w64 links, MSVCRT), in one place: HostPosix.cpp and HostWindows.cpp implement them, and
// the build picks one. Everything else reaches the host through these or through the C++
// library.
//
// The Windows side mends what compiles cleanly there but goes wrong at run time:
// - stat() reports st_ino 0, so two names of one file are told apart by SameFile();
// - fopen() ignores the "x" mode, so an exclusive create goes through CreateExclusive();
// - a std::filesystem::path made from narrow text reads it in the ANSI code page of the day, so
//   names of the site's Windows-1252 text go through PathFromText() and TextOfName();
// - a path may begin with a drive letter (kDriveLetters).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace folio::os {

// Whether paths of this host begin with a drive letter ("C:\homepage").
extern const bool kDriveLetters;
// Whether the host's file system finds a name whatever its case (and keeps the case it was
// made with).
extern const bool kNamesIgnoreCase;

// A name or path in the site's Windows-1252 text as a path of this host: the bytes as they are
// on POSIX (as the programs always stored them), Windows-1252 on Windows whatever its ANSI code
// page.
std::filesystem::path PathFromText(std::string_view text);
// The other way: a name as Windows-1252 text. A character Windows-1252 lacks becomes "?"; it
// never throws.
std::string TextOfName(const std::filesystem::path& path);

// A path from UTF-8 text and back (the emulated Windows system names its host files so),
// whatever the ANSI code page.
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8OfPath(const std::filesystem::path& path);

// Files by descriptor. Every open is binary and is not inherited by programs started later.
// -1 with errno set on failure.
int OpenRead(const std::filesystem::path& path);
// As OpenRead, failing with ELOOP when `path` is a symbolic link.
int OpenReadNoFollow(const std::filesystem::path& path);
// Opens for appending, creating the file when it is missing; with `noFollow` a symbolic link
// fails with ELOOP.
int OpenAppend(const std::filesystem::path& path, bool noFollow);
// Creates the file, failing with EEXIST when the name is taken. With `ownerOnly` nobody but
// this user may open it until TakeOwnerAndMode() gives it the mode it is to have: the new copy
// of a private file is never readable by others on the way.
int CreateExclusive(const std::filesystem::path& path, bool ownerOnly = false);
// A stream over a new file made by CreateExclusive(); nullptr with errno on failure.
std::FILE* CreateExclusiveStream(const std::filesystem::path& path, bool ownerOnly = false);
// A stream that writes `path` as a copy of the file open as `source`, creating the file or
// emptying the one there: a file it creates gets no permission the source lacks (on POSIX the
// source's read and write bits, less the umask; on Windows the folder's, as for any new file).
// nullptr with errno on failure.
std::FILE* CreateCopyStream(const std::filesystem::path& path, std::FILE* source);
// std::fopen of a path that may hold any character.
std::FILE* OpenStream(const std::filesystem::path& path, const char* mode);
// At most `size` bytes; -1 with errno on failure.
long ReadSome(int fd, void* data, std::size_t size);
long WriteSome(int fd, const void* data, std::size_t size);
int Close(int fd);
// The size of the file open as `fd`; false when it is not a regular file or cannot be asked.
bool RegularFileSize(int fd, std::uint64_t& size);
// Gives the file open as `to` the modification time (and on POSIX the mode) of the one open as
// `from`. 0 or an errno value.
int CopyModeAndTimes(int from, int to);
// Whether the file at `path` is one that a save must not replace: a regular file that is
// read-only (no write permission for anybody, as the read-only attribute of Windows comes out
// here, or none for this user, or on a read-only file system). False when there is none.
bool IsReadOnlyFile(const std::filesystem::path& path);
// Gives the new file open as `fd`, which is to replace the file at `path`, that file's
// permissions and, where this process may, its owner and group (POSIX; nothing to do on
// Windows, whose one mode bit is the read-only one that a save refuses). Where the group cannot
// be kept, the new file gives its own group nothing, rather than the other group's rights.
// 0 or an errno value.
int TakeOwnerAndMode(const std::filesystem::path& path, int fd);
// Flushes the file's data to the disk; false with errno on failure.
bool SyncFile(int fd);
// Flushes a folder's entries (a rename in it) to the disk, where the host can.
void SyncFolder(const std::filesystem::path& folder);
// Whether new files can be made in `folder`; false with errno when not.
bool FolderTakesNewFiles(const std::filesystem::path& folder);
// Whether two paths name one file (hard links included). False when either cannot be asked.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// What shows that a file was replaced or changed: its device (volume), inode (file index),
// size and time. All zero when the file cannot be asked.
using FileStamp = std::array<std::uint64_t, 4>;
FileStamp StampOf(const std::filesystem::path& path);

// What the emulated Windows system asks of a host file or folder.
struct HostStat {
    bool folder = false;
    bool writable = true;  // the owner may write it (not read-only)
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;  // since 1970
};
// The calls below return 0 or an errno value.
int StatOf(const std::filesystem::path& path, HostStat& stat);
int SetWritable(const std::filesystem::path& path, bool writable);
int RemoveFile(const std::filesystem::path& path);
int MakeFolder(const std::filesystem::path& path);
int RemoveFolder(const std::filesystem::path& path);
// Renames `from` to `to`, replacing a file `to`.
int RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);
bool IsLink(const std::filesystem::path& path);

// A lock file that programs take in turn: OpenLockFile() gives its descriptor (-1 with errno),
// LockWhole() waits until this process holds it (0 or an errno value).
int OpenLockFile(const std::filesystem::path& path);
int LockWhole(int fd);
void UnlockWhole(int fd);

// A file mapped read-only, followed by zero pages up to `length`; hosts without mappings
// (Windows here) map nothing and the caller reads the file instead.
struct Mapping {
    void* base = nullptr;
    std::size_t length = 0;
};
bool MapFile(int fd, std::size_t size, std::size_t padding, Mapping& mapping);
void Unmap(const Mapping& mapping);
// Hands back the pages of the mapped bytes [0, end) that are not needed any more.
void ReleasePages(const Mapping& mapping, std::size_t from, std::size_t end);
std::size_t PageSize();

// Whether `stream` is a terminal, and how many columns it has (80 when it cannot be asked).
bool IsTerminal(std::FILE* stream);
std::size_t TerminalColumns(std::FILE* stream);

// This process's id, for names that other processes must not take.
long ProcessId();
// Whether this process runs with the superuser's rights (root), where some programs refuse to
// start as they are. Never on Windows, which has no such user.
bool RunsAsSuperuser();

// A shared library opened by name (a soname here, a DLL's name on Windows) and left open for the
// rest of the process, for a facility that few runs use and that costs time to load with the
// program; null, with the reason in `error`, when it cannot be opened. LibrarySymbol() finds a
// function in it (null when it has none of that name).
void* OpenLibrary(const char* name, std::string& error);
void* LibrarySymbol(void* library, const char* name);
// Removes a temporary file left by process `writer` unless that writer still runs. On Windows
// a running writer holds its temporary open, and an open file cannot be removed.
void RemoveIfWriterGone(const std::filesystem::path& temp, long writer);

// A program to start: its arguments (without the program itself), its working folder (empty:
// this one's) and the variables to set in its environment on top of this one's. Arguments and
// values are text as TextOfName gives it: bytes as they are on POSIX, Windows-1252 on Windows.
struct ProgramRun {
    std::filesystem::path program;
    std::vector<std::string> args;
    std::filesystem::path workingDir;
    std::vector<std::pair<std::string, std::string>> environment;
};
// Starts the program and waits for it to end. Its exit status; -1 with errno when it could not
// be started; 128 + the signal's number when a signal ended it.
int RunAndWait(const ProgramRun& run);

// One argument as Windows programs read their command line back: quoted when it holds a space,
// a tab or a quote, with the backslashes before a quote doubled.
std::string QuoteWindowsArgument(std::string_view arg);

}  // namespace folio::os
