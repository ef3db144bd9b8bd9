// The counters of shared files (SharedDLLs): one value per file, raised by every product that
// installs it and lowered by its uninstaller, which deletes the file at 0.
#include "setup/Install.h"

namespace folio::setup {

using namespace folio::win;
using namespace folio::record;

StepResult SetupRun::IncrementSharedCount(std::string_view path) {
    HKey key;
    const Dword e = sys_.RegOpenKey(HKEY_LOCAL_MACHINE, kSharedDllsKey,
                                    KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, key);
    if (e != ERROR_SUCCESS) {
        sink_.Show("Failed to open the registery counter for this shared file. Error = " +
                   std::to_string(e));
        return StepOutcome::Failed;
    }
    RegValue old;
    const bool hadValue = sys_.RegQueryValue(key, path, old) == ERROR_SUCCESS;
    const Dword count = hadValue ? old.AsDword() + 1 : 1;
    // The value before goes into the journal: a counter raised by a run that was stopped before
    // its "inc" line is lowered by the uninstaller only when it still stands one above it.
    JournalGuard guard;
    guard.kind = JournalGuard::Kind::Count;
    if (hadValue) guard.count = old.AsDword();
    const StepResult raised = record_.Change(
        {CounterLine(path), guard},
        [&]() -> RunRecord::Made {
            if (sys_.RegSetValue(key, path, RegValue::Dw(count)) == ERROR_SUCCESS) {
                return StepOutcome::Done;
            }
            // An "inc" line without a counter would leave the file behind at uninstall time.
            return {
                StepOutcome::Failed, [this] {
                    sink_.Show("Failed to increment the registery counter for this shared file.");
                }};
        },
        [&] {
            // The raise cannot be recorded: undo it.
            if (hadValue) {
                sys_.RegSetValue(key, path, old);
            } else {
                sys_.RegDeleteValue(key, path);
            }
        });
    sys_.RegCloseKey(key);
    return raised;
}

}  // namespace folio::setup
