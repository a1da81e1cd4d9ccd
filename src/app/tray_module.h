// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "base/export.h"

namespace lumeto {

// The tray interface (Qt Widgets and Gui) is a module the program loads only when it will show
// the tray: the engine, the bus service and the commands never map those libraries.
struct TrayModule {
    const char* version;  // first, as in every module table
    // Opens the display and runs the tray app until it quits, returning its exit code; when no
    // display can be opened, returns trayNotRun at once and says why in `cannotOpen`.
    int (*run)(int& argc, char** argv, std::string& cannotOpen);
};

inline constexpr int trayNotRun = -1;

// Runs the tray app from its module; trayNotRun with the reason when the module cannot be loaded
// or no display can be opened.
int runTrayModule(int& argc, char** argv, std::string& whyNot);

}  // namespace lumeto

// The module's entry: its table.
extern "C" LUMETO_EXPORT const lumeto::TrayModule* lumeto_tray_module_v1();
