// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "app/linux_services.h"
#include "base/export.h"
#include "ui/check/away_check_model.h"

namespace lumeto {

// The check's facts as seen from outside the running Lumeto (`lumeto doctor`): this desktop's
// services, the settings and statistics on disk. The running engine's switch, pauses, working
// hours and inhibitor are not visible from here and stay unknown; the last nudge is the
// caller's to test.
ui::AwayCheckFacts awayCheckFacts(LinuxServices& services, bool lumetoRunning);

// The desktop's part of the check inside the running Lumeto (the check window): the sources
// and the inhibitor it holds now, whether logind still lists that inhibitor, Teams. The engine's
// part is laid over it by the window (ui::withEngineFacts).
LUMETO_EXPORT ui::AwayCheckFacts runningAwayCheckFacts(LinuxServices& services);

// Which Teams client the workspace finds for the Teams identifiers.
ui::TeamsClient installedTeamsClient(Workspace& workspace);
bool isTeamsRunning(Workspace& workspace);

// What the Sleep row names as holding the inhibitor: the service when the preventer holds an
// assertion through it, else the keep-awake process when that runs, else nothing.
std::optional<std::string> heldInhibitor(const SleepPreventer& preventer,
                                         const std::string& serviceName);

}  // namespace lumeto
