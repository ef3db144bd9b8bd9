#include "uninstall/Uninstaller.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/FileIo.h"
#include "record/InstallJournal.h"
#include "record/ProgmanClient.h"
#include "record/UninstallLog.h"

namespace folio::uninstall {

using namespace folio::win;
using record::LogLineKind;

namespace {

constexpr Dword kOwnFile = FILE_FLAG_OPEN_REPARSE_POINT;

// Program Manager reports go to the console as they are.
class ConsoleSink : public MessageSink {
  public:
    explicit ConsoleSink(Console& console) : console_(console) {}
    MsgAnswer Show(std::string_view text, std::string_view, MsgIcon, MsgButtons) override {
        console_.Write(text);
        return MsgAnswer::Ok;
    }

  private:
    Console& console_;
};

}  // namespace

UninstallArguments ParseUninstallArguments(const std::vector<std::string>& args) {
    UninstallArguments parsed;
    for (const std::string& arg : args) {
        if (!arg.empty() && arg.front() == '/') {
            if (arg.find('/', 1) == std::string::npos) {
                parsed.unknown.push_back(arg);
                continue;
            }
            parsed.logPath = arg;
            parsed.hostPath = true;
            continue;
        }
        parsed.logPath = arg;
        parsed.hostPath = false;
    }
    return parsed;
}

bool DecrementSharedCount(WinSystem& sys, std::string_view path, bool* deleted) {
    if (deleted) *deleted = false;
    HKey key;
    if (sys.RegOpenKey(HKEY_LOCAL_MACHINE, std::string(kSharedDllsKey) + "\\",
                       KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                       key) != ERROR_SUCCESS) {
        return false;
    }
    RegValue value;
    bool done = true;
    // A value of fewer than four bytes is no counter: read as one it would be taken for 0, and
    // the shared file deleted.
    if (sys.RegQueryValue(key, path, value, 4) == ERROR_SUCCESS && value.data.size() == 4) {
        // A counter already at 0 is one whose file could not be deleted last time: try again.
        const Dword count = value.AsDword() == 0 ? 0 : value.AsDword() - 1;
        if (count > 0) {
            done = sys.RegSetValue(key, path, RegValue::Dw(count)) == ERROR_SUCCESS;
        } else {
            // A file that is already gone needs no counter either.
            const Dword e = sys.DeleteFile(path);
            if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) {
                sys.RegSetValue(key, path, RegValue::Dw(0));
                done = false;
            } else {
                if (deleted) *deleted = e == ERROR_SUCCESS;
                done = sys.RegDeleteValue(key, path) == ERROR_SUCCESS;
            }
        }
    }
    sys.RegCloseKey(key);
    return done;
}

// A copy that was stopped half-way leaves "<file>.~<pid>-<n>.tmp" beside the file; with the
// product they go too.
static void RemoveTemporariesOf(WinSystem& sys, std::string_view file) {
    std::vector<FindData> found;
    if (sys.FindFiles(std::string(file) + ".~*.tmp", found) != ERROR_SUCCESS) return;
    const std::size_t slash = file.rfind('\\');
    const std::string_view folder =
        slash == std::string_view::npos ? "" : file.substr(0, slash + 1);
    const std::string_view name = file.substr(folder.size());
    for (const FindData& f : found) {
        long pid = 0;
        if (!(f.attributes & FILE_ATTRIBUTE_DIRECTORY) && IsTemporaryName(f.name, name, pid)) {
            sys.DeleteFile(std::string(folder) + f.name);
        }
    }
}

bool DeleteRegistryKey(WinSystem& sys, std::string_view text) {
    const std::size_t lf = text.find('\n');
    if (lf != std::string_view::npos) text = text.substr(0, lf);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return false;
    const std::string_view rootName = text.substr(0, space);
    HKey root;
    if (rootName == "HKEY_CURRENT_USER") {
        root = HKEY_CURRENT_USER;
    } else if (rootName == "HKEY_CLASSES_ROOT") {
        root = HKEY_CLASSES_ROOT;
    } else if (rootName == "HKEY_LOCAL_MACHINE") {
        root = HKEY_LOCAL_MACHINE;
    } else if (rootName == "HKEY_USERS") {
        root = HKEY_USERS;
    } else {
        return false;
    }
    const std::string_view path = text.substr(space + 1);
    const std::size_t slash = path.rfind('\\');
    // Setup never writes such lines: a path without a parent, or one too long for the buffers.
    if (slash == std::string_view::npos || path.size() > kMaxKeyPath) return false;
    HKey parent;
    if (sys.RegOpenKey(root, path.substr(0, slash + 1), KEY_WRITE, parent) != ERROR_SUCCESS) {
        return false;
    }
    const Dword e = sys.RegDeleteKey(parent, path.substr(slash + 1));
    sys.RegCloseKey(parent);
    return e == ERROR_SUCCESS;
}

bool RemoveProgmanItem(WinSystem& sys, Console& console, std::string_view text) {
    const std::size_t at = text.find(record::kProgmanSeparator);
    if (at == std::string_view::npos) return false;
    const std::string_view group = text.substr(0, at);
    const std::string_view item = text.substr(at + 1);
    ConsoleSink sink(console);
    const bool deleted = record::PmDeleteItem(sys, sink, group, item) != 0;
    if (record::PmGroupIsEmpty(sys, group)) record::PmDeleteGroup(sys, sink, group);
    return deleted;
}

namespace {

using record::JournalGuard;

// One step of the replay: a line of the log, or an intent of the journal that a stopped setup
// never logged, with what must be checked before it is taken back.
struct ReplayStep {
    std::string line;
    std::optional<JournalGuard> guard;
    bool inScope = true;  // acts only where setup writes (IntentScope.h)
};

std::optional<Dword> SharedCount(WinSystem& sys, std::string_view path) {
    HKey key;
    if (sys.RegOpenKey(HKEY_LOCAL_MACHINE, kSharedDllsKey, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    RegValue value;
    const Dword e = sys.RegQueryValue(key, path, value, 4);
    sys.RegCloseKey(key);
    if (e != ERROR_SUCCESS || value.data.size() != 4) return std::nullopt;
    return value.AsDword();
}

// The log's lines, last first, with the pending intents at the places their lines would have
// had. A set-aside copy is put back after the removal of the new copy that shares its place,
// never before: the new copy would still be there, and the old one dropped.
std::vector<ReplayStep> ReplayOrder(const record::UninstallLogContents& log,
                                    const std::vector<record::PendingIntent>& pending,
                                    const ScopeVerdicts& verdicts) {
    std::vector<std::size_t> intents;  // indices into `pending`, the last written first
    for (std::size_t i = pending.size(); i-- > 0;) intents.push_back(i);
    auto putBack = [&](std::size_t i) {
        return pending[i].guard.kind == JournalGuard::Kind::Aside;
    };
    std::stable_sort(intents.begin(), intents.end(), [&](std::size_t a, std::size_t b) {
        if (pending[a].afterLine != pending[b].afterLine) {
            return pending[a].afterLine > pending[b].afterLine;
        }
        return !putBack(a) && putBack(b);
    });
    auto intentStep = [&](std::size_t i) {
        return ReplayStep{pending[i].line, pending[i].guard, verdicts.intents[i]};
    };
    std::vector<ReplayStep> steps;
    steps.reserve(log.lines.size() + intents.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < log.lines.size(); ++i) {
        while (next < intents.size() && pending[intents[next]].afterLine >= log.lineNumbers[i]) {
            steps.push_back(intentStep(intents[next]));
            ++next;
        }
        steps.push_back({log.lines[i], std::nullopt, verdicts.lines[i]});
    }
    for (; next < intents.size(); ++next) steps.push_back(intentStep(intents[next]));
    return steps;
}

// What the log and the journal name outside the product's folders is left alone. The console
// says so once: a crafted log may hold thousands of such lines.
void ReportOutside(Console& console, const std::vector<ReplayStep>& replay) {
    const auto outside = [](const ReplayStep& step) { return !step.inScope; };
    const auto count = std::count_if(replay.begin(), replay.end(), outside);
    if (count == 0) return;
    const std::string& first = std::find_if(replay.begin(), replay.end(), outside)->line;
    console.Write(count == 1 ? "A change that the log or its journal names is outside the "
                               "product's folders and is left alone: " +
                                   first + "\n"
                             : std::to_string(count) +
                                   " changes that the log or its journal names are outside the "
                                   "product's folders and are left alone; the first: " +
                                   first + "\n");
}

class Replayer {
  public:
    Replayer(WinSystem& sys, Console& console, record::JournalWriter& journal,
             const record::JournalContents& progress, const IntentScope& scope)
        : sys_(sys), console_(console), journal_(journal), progress_(progress), scope_(scope) {}

    // Carries out step `index`; true when it is finished and need not be tried again.
    bool Run(std::size_t index, const ReplayStep& step) {
        if (step.guard && step.guard->kind == JournalGuard::Kind::Aside) {
            return !step.line.starts_with(record::kAsideKeyword) ||
                   PutBack(IntentTarget(step.line));
        }
        const record::LogLine l = record::ClassifyLogLine(step.line);
        switch (l.kind) {
            case LogLineKind::Counter:
                return l.argument.empty() || Lower(index, step.guard, l.argument);
            case LogLineKind::File: {
                const bool done = DeleteFile(step.guard, l.argument);
                if (step.guard) PutBackWhatTheCopyReplaced(*step.guard, l.argument);
                return done;
            }
            case LogLineKind::Key:
                return DeleteRegistryKey(sys_, l.argument);
            case LogLineKind::Directory:
                if (l.argument.empty()) return false;
                // One in the system folder was there before unless a file the product counted
                // in it has just gone with its counter.
                if (PlaceOf(scope_, l.argument) == Place::SystemFolder &&
                    std::none_of(removedByCounter_.begin(), removedByCounter_.end(),
                                 [&](const std::string& f) { return Below(f, l.argument); })) {
                    return true;
                }
                return sys_.RemoveDirectory(l.argument) == ERROR_SUCCESS;
            case LogLineKind::Progman:
                return RemoveProgmanItem(sys_, console_, l.argument);
            case LogLineKind::None:
                break;
        }
        return true;
    }

  private:
    // A copy that a stopped setup had set aside: back in its place when that is empty (the new
    // copy never came, or was the product's and is gone); otherwise it is no longer needed.
    bool PutBack(std::string_view path) {
        const std::string aside = record::AsideName(path);
        if (sys_.GetFileAttributes(aside) == INVALID_FILE_ATTRIBUTES) return true;
        if (sys_.GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
            return sys_.MoveFile(aside, path) == ERROR_SUCCESS;
        }
        return sys_.DeleteFile(aside) == ERROR_SUCCESS;
    }

    // A copy that replaced a file sets the file aside first. Its guard knows the file's stamp:
    // should the file's place be empty and the copy set aside still have that stamp, it goes
    // back, even when the record of its setting aside was lost.
    void PutBackWhatTheCopyReplaced(const JournalGuard& g, std::string_view argument) {
        if (g.kind != JournalGuard::Kind::Copy || g.before != JournalGuard::Before::Present ||
            argument.size() < record::kFileFlagsLength) {
            return;
        }
        const std::string_view file = record::FilePathPlace(argument);
        const std::string aside = record::AsideName(file);
        FileInfo info;
        if (sys_.GetFileAttributes(file) != INVALID_FILE_ATTRIBUTES ||
            sys_.GetFileAttributesEx(aside, info) != ERROR_SUCCESS ||
            record::FileStamp{info.size, info.lastWrite} != g.old) {
            return;
        }
        sys_.MoveFile(aside, file);
    }

    bool Lower(std::size_t index, const std::optional<JournalGuard>& guard, std::string_view path) {
        const std::optional<Dword> count = SharedCount(sys_, path);
        if (!count) return DecrementSharedCount(sys_, path);  // nothing to lower; retried
        // A raise that a stopped setup announced but never made is not the product's.
        if (guard && *count != (guard->count ? *guard->count + 1 : 1)) return true;
        // A file of the system folder goes only when the log says setup counted it. A journal,
        // which can tell any story, may take back a raise but never the last one: the file
        // would go with it.
        if (*count <= 1 && PlaceOf(scope_, path) == Place::SystemFolder &&
            !LogCounts(scope_, path)) {
            return true;
        }
        // An earlier uninstall was stopped around this very step: the counter is lowered again
        // only when it still stands where it stood then (or at 0, whose file is tried again).
        // A journal with a damaged record may have lost the announcement of a lowering that was
        // made: then only an announced counter is touched, and the others stay raised.
        const auto earlier = progress_.lowered.find(index);
        if (earlier == progress_.lowered.end() && !progress_.malformed.empty()) return true;
        if (earlier != progress_.lowered.end() && *count != earlier->second && *count != 0) {
            return true;
        }
        // Announced first, so that a stop between the two never lowers it twice.
        if (journal_.Lower(index, *count) != ERROR_SUCCESS) return false;
        bool deleted = false;
        const bool done = DecrementSharedCount(sys_, path, &deleted);
        if (deleted) removedByCounter_.emplace_back(path);
        return done;
    }

    bool DeleteFile(const std::optional<JournalGuard>& guard, std::string_view argument) {
        const bool ordinary = record::IsOrdinaryFile(argument);
        if (!ordinary && (!guard || argument.size() < record::kFileFlagsLength)) return true;
        const std::string_view file =
            ordinary ? record::OrdinaryFilePath(argument) : record::FilePathPlace(argument);
        // What a copy stopped half-way left beside the file goes in any case.
        if (guard) RemoveTemporariesOf(sys_, file);
        if (!ordinary) {
            // A shared file whose copy a stopped setup made but never counted: nobody else
            // counts it either, so it goes; but only from the destination. The guard's stamps
            // can be copied from any file: in the system folder only a counter the log names
            // removes one.
            if (PlaceOf(scope_, file) == Place::Destination &&
                guard->before == JournalGuard::Before::Missing &&
                MadeByProduct(sys_, *guard, file) && !SharedCount(sys_, file)) {
                return sys_.DeleteFile(file) == ERROR_SUCCESS;
            }
            return true;
        }
        if (guard && !MadeByProduct(sys_, *guard, file)) {
            FileInfo info;
            // There, but not the product's: it stays. Missing: reported as a logged file is.
            if (sys_.GetFileAttributesEx(file, info) == ERROR_SUCCESS) return true;
        }
        console_.Write("Deleting file " + std::string(file) + " ");
        const bool deleted = sys_.DeleteFile(file) == ERROR_SUCCESS;
        console_.Write(deleted ? " .. Deleted.\n" : " .. Failed to delete file.\n");
        RemoveTemporariesOf(sys_, file);
        return deleted;
    }

    WinSystem& sys_;
    Console& console_;
    record::JournalWriter& journal_;
    const record::JournalContents& progress_;
    const IntentScope& scope_;
    std::vector<std::string> removedByCounter_;  // files this run removed at a zero counter
};

}  // namespace

int RunUninstall(WinSystem& sys, Console& console, const UninstallArguments& args) {
    for (const std::string& arg : args.unknown) console.Write("Unknown argument " + arg + "\n");
    const std::string& path = args.logPath;
    const std::string& logFile = args.hostPath ? args.windowsPath : args.logPath;
    std::string bytes;
    // The log and the journal are opened as files of their own, never through a symbolic link:
    // a link would have the uninstaller cut or append to a file that is not the product's.
    const Dword readError =
        logFile.empty() ? ERROR_FILE_NOT_FOUND : sys.ReadFile(logFile, bytes, kOwnFile);
    if (readError == ERROR_CANT_ACCESS_FILE) {
        console.Write(path + " is a symbolic link and is not opened.\nPress ENTER to exit.");
        console.ReadChar();
        return kExitNoLog;
    }
    if (readError != ERROR_SUCCESS) {
        console.Write("Unable to open " + path + "\nPress ENTER to exit.");
        console.ReadChar();
        return kExitNoLog;
    }
    const record::UninstallLogContents log = record::ReadUninstallLog(FromTextMode(bytes));
    console.Write("This program will uninstall " + log.productLine +
                  "\n\nPress Y and [ENTER] to uninstall or just [ENTER] to abort.");
    const int answer = console.ReadChar();
    if (answer != 'y' && answer != 'Y') return kExitDeclined;
    console.Write(log.productLine + " will now be uninstalled\n\n");
    for (const int lineNo : log.overlong) {
        console.Write("Line " + std::to_string(lineNo) + " of " + path +
                      " is too long and is skipped.\n");
    }

    // The journal: what a stopped setup did without logging it, and how far an earlier,
    // stopped uninstall got.
    record::JournalWriter journal(sys, record::JournalPathFor(logFile));
    std::string journalBytes;
    record::JournalContents progress;
    const Dword journalError = sys.ReadFile(journal.Path(), journalBytes, kOwnFile);
    if (journalError == ERROR_SUCCESS) {
        progress = record::ReadJournal(journalBytes);
    } else if (journalError == ERROR_CANT_ACCESS_FILE) {
        console.Write(journal.Path() + " is a symbolic link and is not used.\n");
    }
    for (const std::uint64_t offset : progress.malformed) {
        console.Write("The record at byte " + std::to_string(offset) + " of " + journal.Path() +
                      " is damaged and is skipped.\n");
    }
    if (!progress.malformed.empty()) {
        console.Write(
            "Counters of shared files that the journal does not name are left as they "
            "are.\n");
    }
    const std::vector<record::PendingIntent> pending = record::PendingIntents(bytes, progress);
    const IntentScope scope = IntentScopeFor(sys, logFile, log);
    const std::vector<ReplayStep> replay =
        ReplayOrder(log, pending, VerdictsOf(sys, scope, log, pending));
    ReportOutside(console, replay);

    // The product's own Uninstall registration (its key, its values, and on NT 3.51 the levels
    // above it that setup made) goes last, just before the log: a product that is half removed
    // still shows in the Add/Remove list and can be removed from there again.
    auto oneLine = [](std::string_view text) { return text.substr(0, text.find('\n')); };
    const std::string registration = "HKEY_LOCAL_MACHINE " + std::string(kUninstallKey) + "\\" +
                                     std::string(oneLine(log.productLine));
    auto isRegistration = [&](const ReplayStep& step) {
        const record::LogLine l = record::ClassifyLogLine(step.line);
        if (l.kind != LogLineKind::Key) return false;
        const std::string_view key = oneLine(l.argument);
        auto under = [](std::string_view inner, std::string_view outer) {
            return inner.starts_with(outer) &&
                   (inner.size() == outer.size() || inner[outer.size()] == '\\');
        };
        return under(key, registration) || under(registration, key);
    };
    std::vector<const ReplayStep*> order;
    order.reserve(replay.size());
    for (const ReplayStep& step : replay) {
        if (!isRegistration(step)) order.push_back(&step);
    }
    for (const ReplayStep& step : replay) {
        if (isRegistration(step)) order.push_back(&step);
    }

    Replayer replayer(sys, console, journal, progress, scope);
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (!order[i]->inScope) continue;
        if (progress.done.count(i)) continue;  // finished by an earlier run
        if (replayer.Run(i, *order[i])) journal.Done(i);
    }

    // The log goes last. Emptied of its steps first, so that a run stopped from here on finds
    // nothing to repeat, whether the journal is still there or not.
    const std::string header = ToTextMode(log.productLine);
    // A journal that is a link is left alone, as it was found.
    auto removeJournal = [&] {
        if (journalError != ERROR_CANT_ACCESS_FILE) journal.Remove();
    };
    if (sys.WriteFile(logFile, header, WinSystem::WriteMode::Replace, kOwnFile) == ERROR_SUCCESS) {
        removeJournal();
        sys.DeleteFile(logFile);
    } else if (sys.DeleteFile(logFile) == ERROR_SUCCESS) {
        removeJournal();
    }
    console.Write("Done. Press [ENTER] to exit.");
    console.DiscardInput();
    console.ReadChar();
    return kExitDone;
}

}  // namespace folio::uninstall
