// What one installation run records of its changes: the uninstall log and the journal beside
// it. A change is announced in the journal before it is made (Intend), written to the log after
// (Log), and given up when it was not made after all (GiveUp); Change does the three in their
// order. A copy set aside while its replacement comes in is announced but never logged, and a
// line that goes into the log before its change is not announced: those take the parts alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Messages.h"
#include "record/InstallJournal.h"
#include "record/UninstallLog.h"
#include "setup/StepResult.h"
#include "winsys/WinSystem.h"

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
    // be written: the change must not be made. With a `fullDisk` message, a full disk is Failed
    // instead, after that message, and the run goes on. Without an open log there is nothing to
    // announce to, and no harm: Done without a mark.
    Intent Intend(const record::JournalGuard& guard, const std::string& line,
                  const char* fullDisk = nullptr);
    // Gives up an announcement whose change was not made, or not logged as announced.
    void GiveUp(std::optional<std::uint64_t> mark);

    // A change as the record knows it.
    struct Entry {
        std::string line;  // its log line, which the announcement carries too
        // What the uninstaller checks before it takes back an announced change that never
        // reached the log; none: the change is not announced.
        std::optional<record::JournalGuard> guard = std::nullopt;
        const char* fullDisk = nullptr;  // as Intend takes it
    };
    // What the making of a change answers.
    struct Made {
        Made(StepResult answer, std::function<void()> then = {})
            : result(answer), afterwards(std::move(then)) {}
        Made(StepOutcome outcome, std::function<void()> then = {})
            : Made(StepResult(outcome), std::move(then)) {}
        // Made, but logged as `line` rather than as announced.
        static Made LoggedAs(std::string line) {
            Made made(StepOutcome::Done);
            made.loggedAs = std::move(line);
            return made;
        }

        StepResult result;
        // Not made: what is left to do (a message, above all) once the announcement is given
        // up, so that a message waiting for the user finds the record settled.
        std::function<void()> afterwards;
        std::optional<std::string> loggedAs;
    };
    // Announces `entry`, makes the change with `make` and logs it. `make` answers a Made:
    //   Done: the change is logged; when as `loggedAs`, its announcement is given up after the
    //     line is in the log, so that a stop in between leaves it announced;
    //   Kept or Failed: it was not made: the announcement is given up, then `afterwards` runs;
    //   Stopped: the record takes nothing more, and `undo` takes back what `make` did.
    // A change the journal refuses is not made, and the step answers as Intend did; a change
    // whose line the log refuses is taken back by `undo`, and the step answers as Log did.
    template <class Make, class Undo>
    StepResult Change(const Entry& entry, Make&& make, Undo&& undo) {
        const Intent intent =
            entry.guard ? Intend(*entry.guard, entry.line, entry.fullDisk) : Intent{};
        if (!intent.result) return intent.result;
        const Made made = std::forward<Make>(make)();
        if (made.result.Stopped()) {
            undo();
            return made.result;
        }
        if (!made.result) {
            GiveUp(intent.mark);
            if (made.afterwards) made.afterwards();
            return made.result;
        }
        if (const StepResult logged = Log(made.loggedAs.value_or(entry.line)); !logged) {
            undo();
            return logged;
        }
        if (made.loggedAs) GiveUp(intent.mark);
        return StepOutcome::Done;
    }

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
