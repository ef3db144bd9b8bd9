#include "setup/RunRecord.h"

namespace folio::setup {

using namespace folio::win;
using namespace folio::record;

StepResult RunRecord::Open(const std::string& destDir, const std::string& productName) {
    log_.emplace(sys_, destDir + "\\" + kLogFileName);
    journal_.emplace(sys_, JournalPathFor(log_->Path()));
    bool empty = false;
    if (log_->Open(empty) != ERROR_SUCCESS) {
        log_.reset();
        journal_.reset();
        sink_.Show("Failed to create Uninstall information file. Install aborted.");
        return StepOutcome::Failed;
    }
    if (!empty) return StepOutcome::Done;
    // A journal without its log belongs to a product that is gone: its records would be read
    // against the new log.
    if (const Dword e = journal_->Reset()) return Stop(journal_->Path(), e);
    const StepResult product = Log(productName);
    return product ? Log(DirLine(destDir)) : product;
}

StepResult RunRecord::Stop(const std::string& file, Dword error) {
    sink_.Show("Failed to write the uninstall information file " + file + " (error " +
               std::to_string(error) + "). Install aborted.");
    return StepOutcome::Stopped;
}

StepResult RunRecord::Log(const std::string& line) {
    if (!log_) return StepOutcome::Failed;
    if (const Dword e = log_->WriteLine(line)) return Stop(log_->Path(), e);
    return StepOutcome::Done;
}

RunRecord::Intent RunRecord::Intend(const JournalGuard& guard, const std::string& line,
                                    const char* fullDisk) {
    if (!log_ || !journal_) return {};  // a single step without a log
    std::uint64_t mark = 0;
    if (const Dword e = journal_->Intend(log_->Size(), guard, line, mark)) {
        if (fullDisk && (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL)) {
            sink_.Show(fullDisk);
            return {StepOutcome::Failed, std::nullopt};
        }
        return {Stop(journal_->Path(), e), std::nullopt};
    }
    return {StepOutcome::Done, mark};
}

void RunRecord::GiveUp(std::optional<std::uint64_t> mark) {
    // Should this fail too, the intent stays; its guard keeps the uninstaller from taking back
    // what was never done.
    if (journal_ && mark) journal_->Cancel(*mark);
}

void RunRecord::Close() {
    // Every intent of a complete run is logged or given up.
    std::string logBytes, journalBytes;
    if (log_ && journal_ && sys_.ReadFile(log_->Path(), logBytes) == ERROR_SUCCESS &&
        sys_.ReadFile(journal_->Path(), journalBytes) == ERROR_SUCCESS &&
        PendingIntents(logBytes, ReadJournal(journalBytes)).empty()) {
        journal_->Remove();
    }
    journal_.reset();
    log_.reset();
}

JournalGuard::Before StampOf(WinSystem& sys, std::string_view path, FileStamp& stamp) {
    FileInfo info;
    const Dword e = sys.GetFileAttributesEx(path, info);
    if (e == ERROR_SUCCESS) {
        stamp = {info.size, info.lastWrite};
        return JournalGuard::Before::Present;
    }
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? JournalGuard::Before::Missing
                                                                  : JournalGuard::Before::Unknown;
}

}  // namespace folio::setup
