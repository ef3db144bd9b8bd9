// What one installation run records of its changes: the uninstall log and the journal beside
// it. A change is announced in the journal before it is made (Intend), written to the log after
// (Log), and given up when it was not made after all (GiveUp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Messages.h"
#include "winsys/WinSystem.h"
#include "record/InstallJournal.h"
#include "record/UninstallLog.h"
#include "setup/StepResult.h"

namespace folio::setup {

class RunRecord {
  public:
    RunRecord(win::WinSystem& sys, MessageSink& sink) : sys_(sys), sink_(sink) {}

    // Opens the log in `destDir` and the journal beside it. A new log gets its first two lines,
    // the product's name and the destination; a journal left without its log is dropped.
    // Failed (after a message) when the log cannot be created.
    StepResult Open(const std::string& destDir, const std::string& productName);

    // Writes one line of the log. Failed without an open log; Stopped, after a message naming
    // the log, when the line cannot be written.
    StepResult Log(const std::string& line);

    struct Intent {
        StepResult result = StepOutcome::Done;
        std::optional<std::uint64_t> mark;  // what GiveUp takes; none without a journal
    };
    // Announces a change before it is made. Stopped, after a message, when the journal cannot
    // be written: the change must not be made. With `fullDiskFails`, a full disk is Failed
    // instead, without a message, and the run goes on. Without an open log there is nothing to
    // announce to, and no harm: Done without a mark.
    Intent Intend(const record::JournalGuard& guard, const std::string& line,
                  bool fullDiskFails = false);
    // Gives up an announcement whose change was not made, or not logged as announced.
    void GiveUp(std::optional<std::uint64_t> mark);

    // Ends a complete run: unless an earlier, stopped run left an announcement pending, the
    // journal has nothing more to say and is removed.
    void Close();

  private:
    StepResult Stop(const std::string& file, win::Dword error);

    win::WinSystem& sys_;
    MessageSink& sink_;
    std::optional<record::UninstallLogWriter> log_;
    std::optional<record::JournalWriter> journal_;
};

// Whether `path` exists, with its stamp when it does.
record::JournalGuard::Before StampOf(win::WinSystem& sys, std::string_view path,
                                     record::FileStamp& stamp);

}  // namespace folio::setup
