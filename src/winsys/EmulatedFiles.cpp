// The file calls of the emulated system: attributes, copies, deletions, folders, listings, moves
// (now or at the restart), reads, writes and version resources.

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/Host.h"
#include "winsys/EmulatedInternal.h"
#include "winsys/HostFiles.h"
#include "winsys/Registry.h"
#include "winsys/RootState.h"
#include "winsys/VersionInfo.h"

namespace fs = std::filesystem;

namespace folio::win {

using namespace emulated;

namespace {

// These are the attribute bits kept in the root's state. A file's read-only bit comes from the
// host's write permission instead, and the directory and reparse bits are derived.
constexpr Dword kStoredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY;

// Matches case-insensitively in code page 1252, with "?" for one character and "*" for any run,
// backtracking to the last star. For "*.TXT" against "a.b.txt", the star first takes nothing and
// then one more character per retry until ".txt" lines up. The patterns "*" and "*.*" match every
// name, including names without a dot.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*") return true;
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || Cp1252ToLower(static_cast<unsigned char>(pattern[p])) ==
                                      Cp1252ToLower(static_cast<unsigned char>(name[n])))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

// A path with no stored entry defaults to archive for a file and no bits for a folder. A file
// keeps only kStoredBits, gains read-only when the host file is not writable, and becomes
// FILE_ATTRIBUTE_NORMAL when no bits are left. A folder may keep a stored read-only bit.
Dword EmulatedWinSystem::AttributesOf(const Resolved& r, const RootState& state,
                                      FileInfo& info) const {
    os::HostStat st;
    if (const int err = os::StatOf(r.host, st)) return FromErrno(err);
    const bool dir = st.folder;
    const auto it = state.attributes.find(r.win);
    Dword bits = it != state.attributes.end() ? it->second : (dir ? 0 : FILE_ATTRIBUTE_ARCHIVE);
    if (dir) {
        bits = (bits & (kStoredBits | FILE_ATTRIBUTE_READONLY)) | FILE_ATTRIBUTE_DIRECTORY;
    } else {
        bits &= kStoredBits;
        if (!st.writable) bits |= FILE_ATTRIBUTE_READONLY;
        if (bits == 0) bits = FILE_ATTRIBUTE_NORMAL;
    }
    // A host symbolic link is reported as a reparse point.
    if (os::IsLink(r.host)) bits |= FILE_ATTRIBUTE_REPARSE_POINT;
    info.attributes = bits;
    // A folder's size is reported as zero.
    info.size = dir ? 0 : st.size;
    info.lastWrite = ToFileTime(st.modifiedNs);
    return ERROR_SUCCESS;
}

Dword EmulatedWinSystem::GetFileAttributesEx(std::string_view path, FileInfo& info) {
    const Resolved r = Resolve(path);
    if (const Dword e = ErrorForExisting(r)) return e;
    RootState state;
    if (const Dword e = LoadState(state)) return e;
    return AttributesOf(r, state, info);
}

// FILE_ATTRIBUTE_NORMAL counts as no bits. A file's read-only bit goes to the host's write
// permission rather than the state. Archive alone erases the entry, because that is what
// AttributesOf assumes without one. Example: NORMAL stores 0, which reads back as NORMAL;
// ARCHIVE|HIDDEN stores both bits.
Dword EmulatedWinSystem::SetFileAttributes(std::string_view path, Dword attributes) {
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    const Resolved r = Resolve(path);
    if (const Dword e = ErrorForExisting(r)) return e;
    RootState state;
    if (const Dword e = LoadState(state)) return e;
    if (IsDenied(state, r)) return ERROR_ACCESS_DENIED;
    if (attributes == FILE_ATTRIBUTE_NORMAL) attributes = 0;
    if (r.isDir) {
        state.attributes[r.win] = attributes & (kStoredBits | FILE_ATTRIBUTE_READONLY);
    } else {
        const bool writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
        if (const int err = os::SetWritable(r.host, writable)) return FromErrno(err);
        const Dword stored = attributes & kStoredBits;
        if (stored == FILE_ATTRIBUTE_ARCHIVE) {
            state.attributes.erase(r.win);
        } else {
            state.attributes[r.win] = stored;
        }
    }
    return SaveState(state);
}

// A replacement target must be an existing file that is not denied and not read-only. Being in use
// blocks it only when `honourInUse` is set. `info` is filled for the caller.
Dword EmulatedWinSystem::CheckReplaceable(const Resolved& r, const RootState& state,
                                          bool honourInUse, FileInfo& info) const {
    if (const Dword e = AttributesOf(r, state, info)) return e;
    if (r.isDir || IsDenied(state, r) || (info.attributes & FILE_ATTRIBUTE_READONLY)) {
        return ERROR_ACCESS_DENIED;
    }
    if (honourInUse && IsInUse(state, r)) return ERROR_SHARING_VIOLATION;
    return ERROR_SUCCESS;
}

// The source must exist. The destination only needs an existing parent folder.
Dword EmulatedWinSystem::ResolveTransfer(std::string_view from, std::string_view to, Resolved& src,
                                         Resolved& dst, RootState& state) {
    src = Resolve(from);
    if (const Dword e = ErrorForExisting(src)) return e;
    dst = Resolve(to);
    if (dst.error) return dst.error;
    if (!dst.parentExists) return ERROR_PATH_NOT_FOUND;
    return LoadState(state);
}

Dword EmulatedWinSystem::CopyFile(std::string_view from, std::string_view to, bool failIfExists) {
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    Resolved src, dst;
    RootState state;
    if (const Dword e = ResolveTransfer(from, to, src, dst, state)) return e;
    if (src.isDir || IsDenied(state, src)) return ERROR_ACCESS_DENIED;
    FileInfo srcInfo;
    if (const Dword e = AttributesOf(src, state, srcInfo)) return e;
    if (dst.exists) {
        // Copying a file onto itself is refused as a sharing violation before `failIfExists` is
        // looked at.
        if (dst.host == src.host) return ERROR_SHARING_VIOLATION;
        if (failIfExists) return ERROR_FILE_EXISTS;
        FileInfo dstInfo;
        if (const Dword e = CheckReplaceable(dst, state, true, dstInfo)) return e;
        // Replacing a hidden or system file with one that is not fails, as creating it does.
        const Dword guarded = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        // A hidden destination with a plain source gives HIDDEN & ~0, which is nonzero, so the
        // copy is denied. A source that is hidden and system may replace a hidden file.
        if ((dstInfo.attributes & guarded) & ~(srcInfo.attributes & guarded)) {
            return ERROR_ACCESS_DENIED;
        }
    }
    // The disk-full fault applies only to drive C.
    if (dst.drive == 'C' && state.faults.diskFull) return ERROR_DISK_FULL;
    if (const int err = CopyHostFile(src.host, dst.host)) return FromErrno(err);
    // Resolving again after the copy gives the real name of the file that now exists.
    const Resolved made = Resolve(to);
    const auto it = state.attributes.find(src.win);
    // The copy takes the source's stored bits plus archive. A source without an entry clears any
    // entry left by the file that was replaced.
    if (it != state.attributes.end()) {
        state.attributes[made.win] = it->second | FILE_ATTRIBUTE_ARCHIVE;
    } else {
        state.attributes.erase(made.win);
    }
    return SaveState(state);
}

// Deletes without taking the lock, for callers that already hold it, such as DeleteFile and
// Restart. Folders are refused; denied, read-only and in-use files fail through CheckReplaceable.
Dword EmulatedWinSystem::DeleteImpl(std::string_view path) {
    const Resolved r = Resolve(path);
    if (const Dword e = ErrorForExisting(r)) return e;
    if (r.isDir) return ERROR_ACCESS_DENIED;
    RootState state;
    if (const Dword e = LoadState(state)) return e;
    FileInfo info;
    if (const Dword e = CheckReplaceable(r, state, true, info)) return e;
    if (const int err = os::RemoveFile(r.host)) return FromErrno(err);
    // The state is saved only when an attribute entry was actually removed.
    if (state.attributes.erase(r.win)) return SaveState(state);
    return ERROR_SUCCESS;
}

Dword EmulatedWinSystem::DeleteFile(std::string_view path) {
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    return DeleteImpl(path);
}

Dword EmulatedWinSystem::CreateDirectory(std::string_view path) {
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    const Resolved r = Resolve(path);
    if (r.error) return r.error;
    if (!r.parentExists) return ERROR_PATH_NOT_FOUND;
    if (r.exists || r.isDriveRoot) return ERROR_ALREADY_EXISTS;
    // The disk-full fault is looked up only when the state file exists. Without one, the folder is
    // created with no such check.
    if (r.drive == 'C' && fs::exists(root_ / kStateFile)) {
        RootState state;
        if (const Dword e = LoadState(state)) return e;
        if (state.faults.diskFull) return ERROR_DISK_FULL;
    }
    if (const int err = os::MakeFolder(r.host)) return FromErrno(err);
    return ERROR_SUCCESS;
}

Dword EmulatedWinSystem::RemoveDirectory(std::string_view path) {
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    const Resolved r = Resolve(path);
    if (const Dword e = ErrorForExisting(r)) return e;
    if (!r.isDir) return ERROR_DIRECTORY;
    if (r.isDriveRoot) return ERROR_ACCESS_DENIED;
    RootState state;
    if (const Dword e = LoadState(state)) return e;
    if (IsDenied(state, r)) return ERROR_ACCESS_DENIED;
    // The current directory (or one containing it) is in use.
    if (Same(cwd_.substr(0, std::min(cwd_.size(), r.win.size())), r.win) &&
        (cwd_.size() == r.win.size() || cwd_[r.win.size()] == '\\')) {
        return ERROR_SHARING_VIOLATION;
    }
    if (const int err = os::RemoveFolder(r.host)) return FromErrno(err);
    if (state.attributes.erase(r.win)) return SaveState(state);
    return ERROR_SUCCESS;
}

// Splits the pattern at its last slash, or after a bare drive such as "C:"; otherwise it searches
// the current directory. Results list "." and ".." first (except at a drive root), then the
// entries sorted case-insensitively. An entry whose attributes cannot be read is skipped. When
// nothing matches, `out` stays cleared.
Dword EmulatedWinSystem::FindFiles(std::string_view pattern, std::vector<FindData>& out) {
    out.clear();
    const std::size_t slash = pattern.find_last_of("\\/");
    std::string dir;
    std::string_view name;
    if (slash != std::string_view::npos) {
        dir = std::string(pattern.substr(0, slash + 1));
        name = pattern.substr(slash + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        dir = std::string(pattern.substr(0, 2));
        name = pattern.substr(2);
    } else {
        dir = cwd_;
        name = pattern;
    }
    const Resolved r = Resolve(dir);
    if (r.error) return r.error;
    if (!r.exists || !r.isDir) return ERROR_PATH_NOT_FOUND;
    if (!ValidNameChars(name, true)) return ERROR_INVALID_NAME;
    // A pattern ending in a separator, such as "C:\DIR\", has no name to match.
    if (name.empty()) return ERROR_FILE_NOT_FOUND;
    RootState state;
    if (const Dword e = LoadState(state)) return e;
    std::vector<FindData> found;
    auto add = [&](const std::string& entryName, const Resolved& entry) {
        if (!WildcardMatch(name, entryName)) return;
        FileInfo info;
        if (AttributesOf(entry, state, info) != ERROR_SUCCESS) return;
        found.push_back({entryName, info.attributes, info.size, info.lastWrite});
    };
    if (!r.isDriveRoot) {
        for (const char* dot : {".", ".."}) {
            Resolved e = r;
            if (std::string_view(dot) == "..") {
                // "." is the folder itself; ".." is resolved from its parent reference.
                e = Resolve(r.win + "\\..");
            }
            add(dot, e);
        }
    }
    std::vector<std::pair<std::string, Resolved>> entries;
    std::error_code ec;
    for (fs::directory_iterator it(r.host, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entryName;
        // Host names that cannot be converted from UTF-8 are left out of the listing.
        if (!FromUtf8(os::Utf8OfPath(it->path().filename()), entryName)) continue;
        Resolved e = r;
        e.host = it->path();
        // A backslash is added unless `r.win` already ends in one, as a drive root does.
        e.win = r.win + (r.win.back() == '\\' ? "" : "\\") + entryName;
        entries.emplace_back(entryName, e);
    }
    // An error while iterating fails the whole listing.
    if (ec) return FromErrno(ec.value());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return CompareNoCase(a.first, b.first) < 0; });
    for (const auto& [entryName, e] : entries) add(entryName, e);
    if (found.empty()) return ERROR_FILE_NOT_FOUND;
    out = std::move(found);
    return ERROR_SUCCESS;
}

// Moves without taking the lock. `replace` allows overwriting a file, but a folder is never
// replaced. `copyAllowed` lets a file cross drives by copy and delete. `honourInUse` lets in-use
// marks block both the source and the target. A move onto the same host file is a rename that only
// changes case.
Dword EmulatedWinSystem::MoveImpl(std::string_view from, std::string_view to, bool replace,
                                  bool copyAllowed, bool honourInUse) {
    Resolved src, dst;
    RootState state;
    if (const Dword e = ResolveTransfer(from, to, src, dst, state)) return e;
    if (IsDenied(state, src)) return ERROR_ACCESS_DENIED;
    if (honourInUse && IsInUse(state, src)) return ERROR_SHARING_VIOLATION;
    const bool sameFile = dst.exists && dst.host == src.host;
    if (dst.exists && !sameFile) {
        if (!replace || src.isDir) return ERROR_ALREADY_EXISTS;
        if (dst.isDir) return ERROR_ACCESS_DENIED;  // a folder is never replaced
        FileInfo info;
        if (const Dword e = CheckReplaceable(dst, state, honourInUse, info)) return e;
    }
    // A folder cannot cross drives, even when copying is allowed.
    if (src.isDir && dst.drive != src.drive) return ERROR_NOT_SAME_DEVICE;
    fs::path target = dst.host;
    if (sameFile) {
        // A change of case only: the name as given.
        std::string_view last = to.substr(to.find_last_of("\\/:") + 1);
        while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.remove_suffix(1);
        if (!last.empty()) target = dst.host.parent_path() / HostName(last);
    }
    bool copied = false;
    if (dst.drive != src.drive) {
        if (!copyAllowed) return ERROR_NOT_SAME_DEVICE;
        if (dst.drive == 'C' && state.faults.diskFull) return ERROR_DISK_FULL;
        if (const int err = CopyHostFile(src.host, dst.host)) return FromErrno(err);
        copied = true;
    } else if (const int moved = os::RenameOver(src.host, target)) {
        if (moved != EXDEV || src.isDir) return FromErrno(moved);
        if (const int err = CopyHostFile(src.host, dst.host)) return FromErrno(err);
        copied = true;
    }
    // A move copied from the host's own files (Z:) leaves them in place, as a move from
    // read-only media does: the emulation never removes the user's files on its own.
    if (copied && src.drive != 'Z') {
        // When the source cannot be removed, the copy is removed again so the file does not exist
        // twice, and the error is returned.
        if (const int err = os::RemoveFile(src.host)) {
            os::RemoveFile(dst.host);
            return FromErrno(err);
        }
    }
    // Stored attributes follow the file (and, for a directory, everything under it).
    const Resolved made = Resolve(to);
    // Entries for the source, for anything below it and for the destination are removed. Those of
    // the source and below are re-keyed under `made.win`, so a replaced file's old bits do not
    // survive. Example: moving C:\A (HIDDEN) to C:\B gives C:\B HIDDEN, and C:\A\X becomes C:\B\X.
    std::map<std::string, Dword> moved;
    for (auto it = state.attributes.begin(); it != state.attributes.end();) {
        const std::string& p = it->first;
        const bool inside = p.size() > src.win.size() && p[src.win.size()] == '\\' &&
                            Same(std::string_view(p).substr(0, src.win.size()), src.win);
        if (Same(p, src.win) || Same(p, made.win) || inside) {
            if (!Same(p, made.win) || Same(p, src.win)) {
                moved[inside ? made.win + p.substr(src.win.size()) : made.win] = it->second;
            }
            it = state.attributes.erase(it);
        } else {
            ++it;
        }
    }
    // The re-keyed entries are inserted only after the loop, so the loop never visits them again.
    state.attributes.insert(moved.begin(), moved.end());
    // The file has moved: that is what the caller must know. Attributes that could not be saved
    // (a full disk) are a problem of the root's own, reported on their own.
    SaveState(state);
    return ERROR_SUCCESS;
}

// No replacing, crossing drives by copy is allowed, and in-use marks are honoured.
Dword EmulatedWinSystem::MoveFile(std::string_view from, std::string_view to) {
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    return MoveImpl(from, to, false, true, true);
}

Dword EmulatedWinSystem::RecordDelayedMove(std::string_view from, std::string_view to,
                                           bool replace) {
    const Resolved src = Resolve(from);
    if (src.error) return src.error;
    std::string entry = "\\??\\" + src.win;
    entry += '\0';
    if (!to.empty()) {
        const Resolved dst = Resolve(to);
        if (dst.error) return dst.error;
        entry += (replace ? "!\\??\\" : "\\??\\") + dst.win;
    }
    entry += '\0';
    RegistryTree* tree = nullptr;
    if (const Dword e = LoadRegistry(tree)) return e;
    std::vector<std::string> parts;
    SplitKeyPath(kSessionManager, parts);
    RegKeyNode* node = tree->Find(HKEY_LOCAL_MACHINE, parts, true);
    RegValue value{REG_MULTI_SZ, {}};
    if (const RegValue* old = node->FindValue(kPendingValue)) value.data = old->data;
    value.data += entry;
    node->SetValue(kPendingValue, std::move(value));
    return SaveRegistry();
}

Dword EmulatedWinSystem::MoveFileEx(std::string_view from, std::string_view to, Dword flags) {
    // Win95 refuses this before taking the lock.
    if (kind_ == OS_WIN95) return ERROR_CALL_NOT_IMPLEMENTED;
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT) {
        return RecordDelayedMove(from, to, (flags & MOVEFILE_REPLACE_EXISTING) != 0);
    }
    // An empty destination is allowed only for a delayed move, where it means delete at the
    // restart.
    if (to.empty()) return ERROR_INVALID_PARAMETER;
    return MoveImpl(from, to, (flags & MOVEFILE_REPLACE_EXISTING) != 0,
                    (flags & MOVEFILE_COPY_ALLOWED) != 0, true);
}

Dword EmulatedWinSystem::ReadFile(std::string_view path, std::string& bytes, Dword flags) {
    const Resolved r = Resolve(path);
    if (const Dword e = ErrorForExisting(r)) return e;
    if (r.isDir) return ERROR_ACCESS_DENIED;
    RootState state;
    if (const Dword e = LoadState(state)) return e;
    if (IsDenied(state, r)) return ERROR_ACCESS_DENIED;
    // Reads without taking the lock. The reparse-point flag is passed on to the host read.
    return FromErrno(ReadHostFile(r.host, bytes, (flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0));
}

Dword EmulatedWinSystem::WriteFile(std::string_view path, std::string_view bytes, WriteMode mode,
                                   Dword flags) {
    LockGuard lock(*this);
    if (lock.error()) return lock.error();
    const Resolved r = Resolve(path);
    if (r.error) return r.error;
    if (!r.parentExists) return ERROR_PATH_NOT_FOUND;
    RootState state;
    if (const Dword e = LoadState(state)) return e;
    // An existing file must be replaceable. A new file only needs its parent folder.
    if (r.exists) {
        FileInfo info;
        if (const Dword e = CheckReplaceable(r, state, true, info)) return e;
    }
    // The disk-full fault is checked after the replace checks, so those errors come first.
    if (r.drive == 'C' && state.faults.diskFull) return ERROR_DISK_FULL;
    return FromErrno(WriteHostFile(r.host, bytes, mode == WriteMode::Append, flags));
}

Dword EmulatedWinSystem::GetFileVersionInfoSize(std::string_view path, Dword& size) {
    std::string block;
    const Dword e = GetFileVersionInfo(path, block);
    // The size is the length of the whole version block found.
    if (e == ERROR_SUCCESS) size = static_cast<Dword>(block.size());
    return e;
}

Dword EmulatedWinSystem::GetFileVersionInfo(std::string_view path, std::string& block) {
    std::string image;
    if (const Dword e = ReadFile(path, image)) return e;
    // Reads the whole file and searches its bytes for the version resource.
    return FindVersionResource(image, block);
}

}  // namespace folio::win
