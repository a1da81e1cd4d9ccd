// SPDX-License-Identifier: MIT
#pragma once

#include "base/date.h"
#include "engine/script_runner.h"

namespace lumeto::ui {

// The engine calls behind the user's on/off, pause and resume choices, one place for every
// front end (the panel, the D-Bus service), so that each choice takes the same path and logs
// the same lines wherever it was made.

// On starts monitoring (which also ends any pause); off stops it and then clears a timed pause.
void switchMonitoring(ScriptRunner& runner, bool on);
// Pauses until `until`, replacing a running pause.
void pauseUntil(ScriptRunner& runner, Date until);
// Pauses until the start of tomorrow.
void pauseUntilTomorrow(ScriptRunner& runner);
// Starts monitoring, which also ends the pause (even if monitoring was off before it).
void resumeMonitoring(ScriptRunner& runner);

}  // namespace lumeto::ui
