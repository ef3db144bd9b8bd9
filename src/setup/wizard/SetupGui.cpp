/*
 * Drives setup through its three windows in turn: the startup dialog while the run prepares, then
 * the wizard, then the progress dialog during the install. The one message sink is moved to
 * whichever window is showing.
 */
#include "setup/wizard/SetupGui.h"

#include <QApplication>

#include "qt/MessageBoxSink.h"
#include "setup/wizard/SetupWindows.h"

namespace folio::setup {

int RunSetupWithWindows(win::WinSystem& sys) {
    StartupDialog startup;
    MessageBoxSink messages(&startup, QStringLiteral("Lark Install"));
    ProgressDialog progress;
    SetupRun run(sys, messages, &progress);

    startup.show();
    // Lets the startup dialog paint before Prepare, which runs on this thread without returning to
    // the event loop.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool prepared = static_cast<bool>(run.Prepare());
    if (!prepared) return 1;
    const WizardDefaults defaults = run.Defaults();
    startup.hide();

    // The destination is checked as the user leaves its page, not after Finish.
    InstallSheet sheet(defaults, nullptr, [&run, &messages](const std::string& dest) {
        const std::string problem = run.DestinationProblem(dest);
        if (!problem.empty()) messages.Show(problem, {}, MsgIcon::Exclamation, MsgButtons::Ok);
        return problem.empty();
    });
    messages.SetParent(&sheet);
    if (sheet.exec() != QDialog::Accepted) return 1;  // Cancel: nothing was changed
    const InstallChoices choices = sheet.Choices();
    sheet.hide();

    progress.show();
    progress.activateWindow();
    messages.SetParent(&progress);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool complete = run.Install(choices) == InstallOutcome::Complete;
    // 0 only when the install completed and no file failed.
    return complete && run.FailedFiles() == 0 ? 0 : 1;
}

}  // namespace folio::setup
