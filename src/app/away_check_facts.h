// SPDX-License-Identifier: MIT
#pragma once

#include "app/linux_services.h"
#include "ui/check/away_check_model.h"

namespace lumeto {

// The check's facts as seen from outside the running Lumeto (`lumeto doctor`): this desktop's
// services, the settings and statistics on disk. The running engine's switch, pauses, working
// hours and inhibitor are not visible from here and stay unknown; the last nudge is the
// caller's to test.
ui::AwayCheckFacts awayCheckFacts(LinuxServices& services, bool lumetoRunning);

// Which Teams client the workspace finds for the Teams identifiers.
ui::TeamsClient installedTeamsClient(Workspace& workspace);
bool isTeamsRunning(Workspace& workspace);

}  // namespace lumeto
