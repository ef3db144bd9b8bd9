// setup with its windows: the startup dialog, the wizard, the progress dialog and every
// message as a message box over the window of the moment.
#pragma once

#include "winsys/WinSystem.h"

namespace folio::setup {

// Runs the whole installation on `sys` with windows; a QApplication must exist. Returns 0 when
// the installation completed, 1 when it ended early (Cancel in the wizard included, which
// leaves the system as it was).
int RunSetupWithWindows(win::WinSystem& sys);

}  // namespace folio::setup
