/*
 * Implements a publishing target on a local folder. Each name given to Read, Put, PutBytes,
 * Rename, Remove or Digest first passes through Resolve, which checks that the name is confined
 * and walks its folders without following symbolic links. Writes remove whatever stands at the
 * name, create a new file, and sync it before they report success. Rename records the folders it
 * renamed into since the manifest last went into place, and syncs them just before the manifest
 * does. Remove moves a file into a trash on its volume when one can be used, keeping where it went
 * in lastTrashed_, and otherwise deletes it.
 */
#include "publish/FolderTarget.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

#include "platform/Host.h"
#include "publish/Manifest.h"
#include "publish/Sha256.h"

namespace folio::publish {
namespace fs = std::filesystem;
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::string ErrnoText(int err) { return std::strerror(err); }

// Compares the first entry of the two stamps; a stamp whose first entry is zero never matches, so
// Trash moves on to its next choice.
bool SameVolume(const fs::path& a, const fs::path& b) {
    const os::FileStamp sa = os::StampOf(a);
    const os::FileStamp sb = os::StampOf(b);
    return sa[0] != 0 && sa[0] == sb[0];
}

// A trash info file's Path: the absolute path, its bytes outside the unreserved ones escaped.
std::string TrashInfoPath(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte outside A–Z, a–z, 0–9 and /-_.~ becomes % and two upper-case hex digits: a space
    // (0x20) gives c >> 4 = 2 and c & 15 = 0, so "/a b" becomes "/a%20b".
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Local time to the second with no zone, for the info file's DeletionDate; its 19 characters fit
// the 32-byte buffer.
std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

}  // namespace

FolderTarget::FolderTarget(fs::path root, TrashPlaces trash)
    : root_(std::move(root)), trash_(std::move(trash)) {}

std::optional<fs::path> FolderTarget::Resolve(const std::string& path, bool makeFolders,
                                              std::string& error) const {
    if (!IsConfinedPath(path)) {
        error = "the name " + path + " is not one inside the target";
        return std::nullopt;
    }
    // Checks one folder per slash: for "a/b/c.htm" it checks root/a, then root/a/b, and returns
    // root/a/b/c.htm. The last part is not checked here, so callers look at its own status.
    fs::path at = root_;
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos;
         start = slash + 1) {
        at /= path.substr(start, slash - start);
        std::error_code ec;
        // symlink_status does not follow a link, so a linked folder is refused rather than
        // entered.
        const fs::file_status s = fs::symlink_status(at, ec);
        if (fs::is_symlink(s)) {
            error = "the folder " + path.substr(0, slash) + " is a symbolic link";
            return std::nullopt;
        }
        if (!fs::exists(s)) {
            // Without makeFolders a missing folder ends the walk, because nothing below it can
            // exist; the rest of the name is appended unchecked.
            if (!makeFolders) return at / path.substr(slash + 1);
            // EEXIST is accepted, for a folder that came into being between the check and the
            // call.
            if (const int err = os::MakeFolder(at); err != 0 && err != EEXIST) {
                error = "cannot make the folder " + path.substr(0, slash) + ": " + ErrnoText(err);
                return std::nullopt;
            }
        } else if (!fs::is_directory(s)) {
            error = path.substr(0, slash) + " is not a folder";
            return std::nullopt;
        }
    }
    return at / path.substr(start);
}

bool FolderTarget::List(std::vector<RemoteFile>& files, std::string& error) {
    std::error_code ec;
    // directory_options::none leaves linked folders unentered, and symlink_status below makes them
    // count as entries rather than folders.
    fs::recursive_directory_iterator it(root_, fs::directory_options::none, ec);
    if (ec) {
        error = "cannot list " + os::TextOfName(root_) + ": " + ec.message();
        return false;
    }
    // Any error while stepping makes the whole listing fail, even though the entries already
    // gathered stay in `files`.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            error = "cannot list " + os::TextOfName(root_) + ": " + ec.message();
            return false;
        }
        const fs::file_status s = it->symlink_status(ec);
        if (fs::is_directory(s)) continue;
        // Names are made relative to root_ with forward slashes, the form that Resolve takes.
        const std::string relative = fs::relative(it->path(), root_, ec).generic_string();
        std::uint64_t size = 0;
        if (fs::is_regular_file(s)) size = it->file_size(ec);
        // A link or another kind of file is there, and not ours: listed so nothing is put over it.
        files.push_back({relative, fs::is_regular_file(s) ? size : ~std::uint64_t{0}});
    }
    return true;
}

std::optional<std::string> FolderTarget::Read(const std::string& path, std::size_t limit,
                                              std::string& error) {
    const std::optional<fs::path> at = Resolve(path, false, error);
    if (!at) return std::nullopt;
    std::error_code ec;
    // A missing file gives nullopt with `error` left as it was, which tells absence apart from a
    // failure, since a failure sets it.
    if (!fs::exists(fs::symlink_status(*at, ec))) return std::nullopt;
    if (!fs::is_regular_file(fs::symlink_status(*at, ec))) {
        error = path + " is not a plain file";
        return std::nullopt;
    }
    File file(os::OpenStream(*at, "rb"), &std::fclose);
    if (!file) {
        error = "cannot read " + path + ": " + ErrnoText(errno);
        return std::nullopt;
    }
    std::string bytes;
    char block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file.get())) > 0;) {
        // Checked before appending, so a file of exactly `limit` bytes is read, while one byte
        // more is refused without holding the rest.
        if (bytes.size() + n > limit) {
            error = path + " is larger than " + std::to_string(limit) + " bytes";
            return std::nullopt;
        }
        bytes.append(block, n);
    }
    return bytes;
}

bool FolderTarget::Put(const std::string& path, const fs::path& source, std::string& error) {
    const std::optional<fs::path> at = Resolve(path, true, error);
    if (!at) return false;
    // The source is opened before anything at the target is removed, so a source that cannot be
    // read leaves the old file in place.
    File from(os::OpenStream(source, "rb"), &std::fclose);
    if (!from) {
        error = "cannot read " + os::TextOfName(source) + ": " + ErrnoText(errno);
        return false;
    }
    // Whatever stands at a part's name is left over from us; never written through.
    os::RemoveFile(*at);
    File to(os::CreateCopyStream(*at, from.get()), &std::fclose);
    if (!to) {
        error = "cannot write " + path + ": " + ErrnoText(errno);
        return false;
    }
    char block[65536];
    // A short write stops the loop; ferror on each stream then tells which side failed.
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, from.get())) > 0;) {
        if (std::fwrite(block, 1, n, to.get()) != n) break;
    }
    const bool readFailed = std::ferror(from.get()) != 0;
    // Flushing and syncing before success puts the bytes on disk before the call reports them
    // written.
    const bool writeFailed = std::ferror(to.get()) != 0 || std::fflush(to.get()) != 0 ||
                             !os::SyncFile(::fileno(to.get()));
    if (readFailed || writeFailed) {
        error = (readFailed ? "cannot read " + os::TextOfName(source) : "cannot write " + path) +
                ": " + ErrnoText(errno ? errno : EIO);
        // The stream is closed before the partial file is removed, so no half-written file stays
        // under the name.
        to.reset();
        os::RemoveFile(*at);
        return false;
    }
    return true;
}

bool FolderTarget::PutBytes(const std::string& path, std::string_view bytes, std::string& error) {
    const std::optional<fs::path> at = Resolve(path, true, error);
    if (!at) return false;
    os::RemoveFile(*at);
    // Creating the file exclusively after the removal means that anything appearing at the name in
    // between makes the write fail instead of being written through.
    File to(os::CreateExclusiveStream(*at), &std::fclose);
    if (!to || std::fwrite(bytes.data(), 1, bytes.size(), to.get()) != bytes.size() ||
        std::fflush(to.get()) != 0 || !os::SyncFile(::fileno(to.get()))) {
        error = "cannot write " + path + ": " + ErrnoText(errno ? errno : EIO);
        to.reset();
        os::RemoveFile(*at);
        return false;
    }
    return true;
}

bool FolderTarget::Rename(const std::string& from, const std::string& to, std::string& error) {
    const std::optional<fs::path> a = Resolve(from, false, error);
    // `to` is resolved, and its folders made, only when `from` resolves, so `error` holds the
    // first failure.
    const std::optional<fs::path> b = a ? Resolve(to, true, error) : std::nullopt;
    if (!b) return false;
    // The manifest lists only files that are there, after a power cut too: the folders that
    // got files are synced before it is renamed into place, once rather than at every file.
    if (to == kManifestName) {
        // Syncing these folders first makes the earlier renames into them durable before the
        // manifest that lists their files replaces the old one.
        for (const fs::path& folder : unsynced_) os::SyncFolder(folder);
        unsynced_.clear();
    }
    if (const int err = os::RenameOver(*a, *b); err != 0) {
        error = "cannot rename " + from + " to " + to + ": " + ErrnoText(err);
        return false;
    }
    // The manifest's own folder is synced at once; any other rename only records its folder for
    // the next manifest.
    if (to == kManifestName) {
        os::SyncFolder(b->parent_path());
    } else {
        unsynced_.insert(b->parent_path());
    }
    return true;
}

bool FolderTarget::Remove(const std::string& path, std::string& error) {
    const std::optional<fs::path> at = Resolve(path, false, error);
    if (!at) return false;
    std::error_code ec;
    // A name that is already absent counts as removed.
    if (!fs::exists(fs::symlink_status(*at, ec))) return true;
    return Trash(*at, error);
}

bool FolderTarget::Trash(const fs::path& file, std::string& error) {
    // Cleared first, so it stays empty when the file is deleted outright or the removal fails.
    lastTrashed_.clear();
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    // The user's trash when it is on the file's volume; else the volume's own, at its top.
    fs::path trash;
    // The home trash is made when missing, but it is used only when it shares a volume with the
    // file's folder.
    if (!trash_.home.empty()) {
        fs::create_directories(trash_.home, ec);
        if (SameVolume(trash_.home, absolute.parent_path())) trash = trash_.home;
    }
    if (trash.empty() && !trash_.topName.empty()) {
        fs::path top = absolute.parent_path();
        // Climbs while the parent is on the same volume, stopping at the volume's top folder or at
        // the root.
        while (top.has_parent_path() && top.parent_path() != top &&
               SameVolume(top.parent_path(), top)) {
            top = top.parent_path();
        }
        const fs::path candidate = top / trash_.topName;
        // A link at the trash's name is never used; the folder is made owner-only and is taken
        // only if a real folder stands there afterwards.
        if (!fs::is_symlink(candidate, ec)) {
            fs::create_directory(candidate, ec);
            fs::permissions(candidate, fs::perms::owner_all, ec);
            if (fs::is_directory(fs::symlink_status(candidate, ec))) trash = candidate;
        }
    }
    if (!trash.empty()) {
        fs::create_directories(trash / "files", ec);
        fs::create_directories(trash / "info", ec);
        const std::string base = file.filename().string();
        // Names are tried as base, base.2, base.3 and so on up to base.999. An info file already
        // there skips to the next name, and any other failure gives up on the trash.
        for (int n = 1; n < 1000; ++n) {
            const std::string name = n == 1 ? base : base + "." + std::to_string(n);
            // The info file is made first and exclusively: it reserves the name.
            const fs::path info = trash / "info" / (name + ".trashinfo");
            File made(os::CreateExclusiveStream(info, true), &std::fclose);
            if (!made) {
                if (errno == EEXIST) continue;
                break;
            }
            const std::string text = "[Trash Info]\nPath=" + TrashInfoPath(absolute.string()) +
                                     "\nDeletionDate=" + LocalTimeNow() + "\n";
            const bool written =
                std::fwrite(text.data(), 1, text.size(), made.get()) == text.size() &&
                std::fflush(made.get()) == 0;
            made.reset();
            // The file counts as trashed only when the info was written and the file moved;
            // otherwise the info is removed and the file is deleted below.
            if (written && os::RenameOver(file, trash / "files" / name) == 0) {
                lastTrashed_ = trash / "files" / name;
                return true;
            }
            os::RemoveFile(info);
            break;
        }
    }
    // No trash on its file system: the file goes for good, as the folder's owner would remove it.
    if (const int err = os::RemoveFile(file); err != 0) {
        error = "cannot delete " + os::TextOfName(file) + ": " + ErrnoText(err);
        return false;
    }
    return true;
}

std::optional<std::string> FolderTarget::Digest(const std::string& path) {
    std::string error;
    const std::optional<fs::path> at = Resolve(path, false, error);
    std::error_code ec;
    // Any failure, from an unconfined name to a missing, non-plain or unreadable file, gives
    // nullopt, and the error text is dropped.
    if (!at || !fs::is_regular_file(fs::symlink_status(*at, ec))) return std::nullopt;
    std::optional<FileDigest> d = DigestFile(*at, error);
    if (!d) return std::nullopt;
    return std::move(d->sha256);
}

}  // namespace folio::publish
