// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "app/cli/cli_command.h"

namespace lumeto::cli {

// Exit statuses of the commands.
inline constexpr int exitDone = 0;
inline constexpr int exitFailed = 1;  // Lumeto refused, or the call failed (stderr says why)
inline constexpr int exitUsage = 2;
inline constexpr int exitNotRunning = 3;

// Carries out one command on the running Lumeto over the session bus and prints what it says.
// Maps no Qt and builds nothing of the engine.
int runCliCommand(const CliCommand& command);

// What became of asking the running Lumeto to show its panel.
enum class ShowPanelOutcome { shown, noAnswer, refused };
// Asks the Lumeto that holds the lock to open its panel, for a second launch of the tray app.
// Keeps asking while the name is not owned yet (the holder may still be starting) and gives up
// after `timeoutMs`; `detail` says what went wrong.
ShowPanelOutcome showRunningPanel(int timeoutMs, std::string& detail);

}  // namespace lumeto::cli
