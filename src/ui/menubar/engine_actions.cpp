// SPDX-License-Identifier: MIT
#include "ui/menubar/engine_actions.h"

namespace lumeto::ui {

// Forwards the user's choices to the runner and keeps no state of its own. Switching off takes two
// calls, so that a timed pause is cleared as well.
void switchMonitoring(ScriptRunner& runner, bool on) {
    if (on) {
        runner.startMonitoring();
        return;
    }
    runner.stopMonitoring();
    runner.cancelTimedPause();
}

void pauseUntil(ScriptRunner& runner, Date until) {
    runner.pause(until);
}

void pauseUntilTomorrow(ScriptRunner& runner) {
    runner.pauseUntilTomorrow();
}

void resumeMonitoring(ScriptRunner& runner) {
    runner.startMonitoring();
}

}  // namespace lumeto::ui
