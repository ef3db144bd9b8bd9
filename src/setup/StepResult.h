// How one step of an installation ended. Every step of the run (the log's opening, a file, a
// counter, a shortcut, a registry entry) answers with one of these, and the run ends at the
// first step that says Stopped.
#pragma once

namespace folio::setup {

enum class StepOutcome {
    Done,     // the change was made and recorded
    Kept,     // nothing was changed and nothing is wrong: the installed copy is newer
    Failed,   // not made (a message told why, where one is due); the run goes on
    Stopped,  // the uninstall log or its journal cannot be written (after a message): the run
              // must end before it changes anything more
};

class [[nodiscard]] StepResult {
  public:
    constexpr StepResult(StepOutcome outcome) : outcome_(outcome) {}
    constexpr StepOutcome Outcome() const { return outcome_; }
    constexpr bool Stopped() const { return outcome_ == StepOutcome::Stopped; }
    // Whether the change was made.
    constexpr explicit operator bool() const { return outcome_ == StepOutcome::Done; }
    constexpr bool operator==(const StepResult&) const = default;

  private:
    StepOutcome outcome_;
};

}  // namespace folio::setup
