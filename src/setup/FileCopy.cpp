#include <cstdint>

#include "setup/Install.h"
#include "winsys/VersionInfo.h"

namespace folio::setup {

using namespace folio::win;
using namespace folio::record;

namespace {

// The errors that mean a file could not be read at all, as opposed to having no version
// resource.
bool IsReadError(Dword e) {
    switch (e) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_ACCESS_DENIED:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_MORE_FILES:
        case ERROR_SHARING_VIOLATION:
        case ERROR_NETWORK_BUSY:
            return true;
        default:
            return false;
    }
}

bool IsNt(OsKind os) { return os == OS_NT4 || os == OS_NT351; }

constexpr char kNoRoom[] = "The file can not be copied due to insufficient disk space.";

// The fixed file information of a file's version resource; false when it cannot be read.
bool ReadFixedInfo(WinSystem& sys, std::string_view path, VsFixedFileInfo& info) {
    std::string block;
    return sys.GetFileVersionInfo(path, block) == ERROR_SUCCESS &&
           VerQueryFixedFileInfo(block, info);
}

}  // namespace

std::string VifBitNames(Dword bits) {
    static const std::pair<Dword, const char*> kNames[] = {
        {VIF_TEMPFILE, "VIF_TEMPFILE"},
        {VIF_MISMATCH, "VIF_MISMATCH"},
        {VIF_SRCOLD, "VIF_SRCOLD"},
        {VIF_DIFFLANG, "VIF_DIFFLANG"},
        {VIF_DIFFCODEPG, "VIF_DIFFCODEPG"},
        {VIF_DIFFTYPE, "VIF_DIFFTYPE"},
        {VIF_WRITEPROT, "VIF_WRITEPROT"},
        {VIF_FILEINUSE, "VIF_FILEINUSE"},
        {VIF_OUTOFSPACE, "VIF_OUTOFSPACE"},
        {VIF_ACCESSVIOLATION, "VIF_ACCESSVIOLATION"},
        {VIF_SHARINGVIOLATION, "VIF_SHARINGVIOLATION"},
        {VIF_CANNOTCREATE, "VIF_CANNOTCREATE"},
        {VIF_CANNOTDELETECUR, "VIF_CANNOTDELETECUR"},
        {VIF_CANNOTRENAME, "VIF_CANNOTRENAME"},
        {VIF_OUTOFMEMORY, "VIF_OUTOFMEMORY"},
        {VIF_CANNOTREADSRC, "VIF_CANNOTREADSRC"},
        {VIF_BUFFTOOSMALL, "VIF_BUFFTOOSMALL"},
        {VIF_CANNOTREADDST, "VIF_CANNOTREADDST"},
    };
    std::string text;
    for (const auto& [bit, name] : kNames) {
        if (bits & bit) text += name;
    }
    return text;
}

Dword SetupRun::CopyVersionedFile(Dword flags, std::string_view srcName, std::string_view destName,
                                  std::string_view srcDir, std::string_view destDir,
                                  std::string_view curDir, std::string& tmpFile, Dword& tmpLen) {
    (void)tmpFile;
    tmpLen = 0;
    return CopyVersioned(flags, srcName, destName, srcDir, destDir, curDir).bits;
}

SetupRun::CopyAnswer SetupRun::CopyVersioned(Dword flags, std::string_view srcName,
                                             std::string_view destName, std::string_view srcDir,
                                             std::string_view destDir, std::string_view curDir) {
    if (curDir.find('\\') == std::string_view::npos) curDir = {};
    const std::string src = std::string(srcDir) + "\\" + std::string(srcName);
    const std::string cur = std::string(curDir) + "\\" + std::string(destName);
    FileInfo srcInfo;
    if (sys_.GetFileAttributesEx(src, srcInfo) != ERROR_SUCCESS) return {VIF_CANNOTREADSRC};

    FileInfo curInfo;
    if (!curDir.empty() && !(flags & VIFF_FORCEINSTALL) &&
        sys_.GetFileAttributesEx(cur, curInfo) == ERROR_SUCCESS) {
        if (srcInfo.lastWrite <= curInfo.lastWrite) return {VIF_SRCOLD};
        Dword size = 0;
        Dword e = sys_.GetFileVersionInfoSize(src, size);
        const bool srcHasVersion = e == ERROR_SUCCESS && size != 0;
        if (!srcHasVersion && IsReadError(e)) return {VIF_CANNOTREADSRC};
        if (srcHasVersion) {
            VsFixedFileInfo srcVer, curVer;
            if (!ReadFixedInfo(sys_, src, srcVer)) return {VIF_CANNOTREADSRC};
            size = 0;
            e = sys_.GetFileVersionInfoSize(cur, size);
            const bool curHasVersion = e == ERROR_SUCCESS && size != 0;
            if (!curHasVersion && IsReadError(e)) return {VIF_CANNOTREADDST};
            if (curHasVersion) {
                if (!ReadFixedInfo(sys_, cur, curVer)) return {VIF_CANNOTREADSRC};
                const auto version = [](const VsFixedFileInfo& v) {
                    return (std::uint64_t{v.fileVersionMS} << 32) | v.fileVersionLS;
                };
                if (version(curVer) >= version(srcVer)) return {VIF_MISMATCH | VIF_SRCOLD};
            }
        }
    }

    std::optional<std::string> aside;
    std::optional<std::uint64_t> asideMark;
    if (!curDir.empty() && !(flags & VIFF_DONTDELETEOLD)) {
        Dword attrError = ERROR_SUCCESS;
        const Dword attrs = sys_.GetFileAttributes(cur, &attrError);
        const bool readable = attrs != INVALID_FILE_ATTRIBUTES;
        // A copy whose attributes are missing because it, or its directory, does not exist
        // is not there to delete; the copy below reports what stands in the way.
        const bool absent =
            !readable && (attrError == ERROR_FILE_NOT_FOUND || attrError == ERROR_PATH_NOT_FOUND);
        if (readable && (attrs & FILE_ATTRIBUTE_READONLY)) {
            if (!(flags & VIFF_FORCEINSTALL)) return {VIF_WRITEPROT};
            sys_.SetFileAttributes(cur, attrs & ~FILE_ATTRIBUTE_READONLY);
        }
        // The existing copy is set aside rather than deleted, and dropped once the new one is
        // in place: a copy that fails puts it back, and so does the uninstaller when the run
        // is stopped in between. A deletion's errors are a move's.
        Dword e = ERROR_FILE_NOT_FOUND;
        if (!absent) {
            if (readable && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
                e = ERROR_ACCESS_DENIED;
            } else {
                JournalGuard guard;
                guard.kind = JournalGuard::Kind::Aside;
                const RunRecord::Intent intent = record_.Intend(guard, AsideLine(cur));
                if (intent.result.Stopped()) return {VIF_CANNOTDELETE, intent.result};
                asideMark = intent.mark;
                aside = AsideName(cur);
                sys_.DeleteFile(*aside);  // left by a stopped run whose copy was done
                e = sys_.MoveFile(cur, *aside);
                if (e != ERROR_SUCCESS) {
                    record_.GiveUp(asideMark);
                    aside.reset();
                }
            }
        }
        if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) {
            if (!readable || (attrs & FILE_ATTRIBUTE_SYSTEM)) return {VIF_FILEINUSE};
            switch (e) {
                case ERROR_PATH_NOT_FOUND:
                case ERROR_TOO_MANY_OPEN_FILES:
                case ERROR_OUTOFMEMORY:
                case ERROR_NO_MORE_FILES:
                case ERROR_SHARING_VIOLATION:
                case ERROR_NETWORK_BUSY:
                    return {VIF_CANNOTDELETE};
                case ERROR_ACCESS_DENIED:
                    return {VIF_CANNOTDELETE | VIF_FILEINUSE | VIF_SRCOLD | VIF_TEMPFILE};
                default:
                    break;
            }
        }
    }

    const std::string dest = std::string(destDir) + "\\" + std::string(destName);
    const Dword e = sys_.CopyFile(src, dest, false);
    if (aside) {
        const Dword done =
            e == ERROR_SUCCESS ? sys_.DeleteFile(*aside) : sys_.MoveFile(*aside, cur);
        if (done == ERROR_SUCCESS) record_.GiveUp(asideMark);
    }
    if (e == ERROR_SUCCESS) return {};
    sink_.Show("Copy failed.");
    switch (e) {
        case ERROR_FILE_NOT_FOUND:
            return {VIF_CANNOTREADSRC};
        case ERROR_ACCESS_DENIED:
            return {VIF_ACCESSVIOLATION};
        case ERROR_SHARING_VIOLATION:
            return {VIF_SHARINGVIOLATION | VIF_FILEINUSE};
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            // As the system's version installer reports a full disk.
            return {VIF_OUTOFSPACE};
        default:
            return {VIF_CANNOTCREATE};
    }
}

StepResult SetupRun::InstallFile(const SetupModule& m, const SetupFile& f) {
    existingDir_.clear();
    sourceDir_ = sys_.GetCurrentDirectory();
    const std::string name(FileNamePart(f.target));
    const std::string srcName(FileNamePart(f.source));
    const std::size_t slash = f.target.rfind('\\');
    const std::string sub = slash == std::string::npos ? "" : f.target.substr(0, slash + 1);
    const std::string what = "the file " + f.target;

    if (m.system) {
        std::string text = "Warning. Multiple copies of the shared file " + name +
                           " is found in the following paths:";
        int count = 0;
        const std::pair<std::string, std::string> places[] = {
            {windowsDir_ + "\\" + name, windowsDir_},
            {windowsDir_ + "\\System\\" + name, windowsDir_ + "\\system"},
            {windowsDir_ + "\\System32\\" + name, windowsDir_ + "\\system32"},
        };
        for (const auto& [path, dir] : places) {
            if (!Compose(path, what)) return StepOutcome::Failed;
            if (sys_.GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) {
                existingDir_ = dir;
                text += "\r\n" + path;
                ++count;
            }
        }
        if (count > 1) {
            text +=
                "\r\nThis can cause problems with this and other programs. Please consider "
                "appropriate actions to resolve this possible problem.";
            sink_.Show(text);
        }
    }

    fileDir_ = m.system ? systemDir_ : destDir_;
    if (!sub.empty()) {
        if (fileDir_.empty() || fileDir_.back() != '\\') fileDir_ += '\\';
        fileDir_ += sub;
        fileDir_.pop_back();
    }
    const std::string src = sourceDir_ + "\\" + srcName;
    const auto dest = Compose(fileDir_ + "\\" + name, what);
    if (!dest || !Compose(src, what)) return StepOutcome::Failed;
    if (!sub.empty()) {
        // A folder that is there already is not this run's to log, nor to announce: were it
        // announced and the run stopped, the uninstaller would remove it when empty.
        FileStamp unused;
        if (StampOf(sys_, fileDir_, unused) != JournalGuard::Before::Present) {
            bool created = false;
            const StepResult folder = record_.Change(
                {DirLine(fileDir_), JournalGuard{}},
                [&] {
                    created = sys_.CreateDirectory(fileDir_) == ERROR_SUCCESS;
                    return created ? StepOutcome::Done : StepOutcome::Failed;
                },
                [&] { sys_.RemoveDirectory(fileDir_); });
            // A folder that cannot be made ends nothing by itself: the copy into it tells what
            // stands in the way.
            if (folder.Stopped() || (created && !folder)) return folder;
        }
    }
    if (existingDir_.empty()) existingDir_ = fileDir_;

    const bool counted = IsNt(os_) && (m.shared || m.system);
    const bool existedBefore = counted && sys_.GetFileAttributes(*dest) != INVALID_FILE_ATTRIBUTES;
    // The copy is announced with what tells it apart from what was there: the target's stamp
    // before and the source's, which the copy keeps.
    JournalGuard guard;
    guard.kind = JournalGuard::Kind::Copy;
    guard.before = StampOf(sys_, *dest, guard.old);
    FileStamp source;
    if (StampOf(sys_, src, source) == JournalGuard::Before::Present) guard.source = source;
    bool copied = false;  // in place now, rather than at the next start
    const StepResult installed = record_.Change(
        // No room for a line of the journal is no room for the file either.
        {FileLine(m.shared, m.system, *dest), guard, kNoRoom},
        [&]() -> RunRecord::Made {
            CopyAnswer copy = CopyVersioned(0, srcName, name, sourceDir_, fileDir_, existingDir_);
            if (copy.step.Stopped()) return copy.step;
            // The installed copy is newer: kept, which is no failure.
            if (copy.bits & VIF_SRCOLD) return StepOutcome::Kept;
            if (copy.bits & VIF_OUTOFSPACE) {
                return {StepOutcome::Failed, [this] { sink_.Show(kNoRoom); }};
            }
            if (copy.bits != 0) {
                copy = CopyVersioned(VIFF_FORCEINSTALL, srcName, name, sourceDir_, fileDir_,
                                     existingDir_);
                if (copy.step.Stopped()) return copy.step;
            }
            const Dword r = copy.bits;
            copied = r == 0;
            if (r & (VIF_FILEINUSE | VIF_OUTOFMEMORY)) {
                if (RunRecord::Made scheduled = ScheduleReplacement(src, *dest, what);
                    !scheduled.result) {
                    return scheduled;
                }
            } else if (r != 0) {
                return {StepOutcome::Failed, [this, r, src, target = *dest] {
                            sink_.Show("Failed to install file: " + src + " --> " + target +
                                       "\r\nFlags = " + VifBitNames(r));
                        }};
            }
            if (counted) {
                const StepResult raised = IncrementSharedCount(*dest);
                if (raised.Stopped()) return raised;
                if (!raised && !existedBefore && !m.system) {
                    // Uncounted, the file would be left behind by the uninstaller; nobody else
                    // can be using a copy that this run put in the destination first, so it is
                    // logged as an ordinary file. One in the system folder is not: there the
                    // uninstaller takes back only what a counter shows, and the log, which
                    // anyone can write, is no proof of who put a file there.
                    return RunRecord::Made::LoggedAs(FileLine(0, 0, *dest));
                }
            }
            return StepOutcome::Done;
        },
        [&] {
            if (copied) sys_.DeleteFile(*dest);
        });
    if (!installed) return installed;
    if (f.linkKind != 0) {
        // A shortcut that cannot be made is told and no failure of the file.
        if (const StepResult shortcut = InstallShortcut(f, *dest); shortcut.Stopped()) {
            return shortcut;
        }
    }
    return StepOutcome::Done;
}

RunRecord::Made SetupRun::ScheduleReplacement(const std::string& src, const std::string& dest,
                                              std::string_view what) {
    if (IsNt(os_)) {
        if (sys_.MoveFileEx(src, dest,
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED |
                                MOVEFILE_DELAY_UNTIL_REBOOT) != ERROR_SUCCESS) {
            sink_.Show("MoveFileEx() failed.");
        } else {
            rebootNeeded_ = true;
        }
        return StepOutcome::Done;
    }
    // The new copy waits beside the target; WININIT.INI renames it at the next start.
    const auto pending = Compose(dest + ".tmp", what);
    if (!pending) return StepOutcome::Failed;
    if (sys_.CopyFile(src, *pending, false) != ERROR_SUCCESS ||
        sys_.WritePrivateProfileString("rename", dest, *pending, "wininit.ini") != ERROR_SUCCESS) {
        return {StepOutcome::Failed, [this, pending = *pending, dest] {
                    sys_.DeleteFile(pending);
                    sink_.Show("Failed to schedule the replacement of " + dest +
                               " for the next restart.");
                }};
    }
    rebootNeeded_ = true;
    return StepOutcome::Done;
}

}  // namespace folio::setup
