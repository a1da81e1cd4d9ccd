// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "base/export.h"

namespace lumeto {

// The runs that need the engine, the bus service or Qt live in the core library, which the
// `lumeto` executable loads only for them: the commands (`lumeto status`, `lumeto pause 15m`)
// and --help or --version map none of it.
struct CoreEntries {
    const char* version;  // first, as in every module table
    // `lumeto doctor`.
    int (*runDoctor)(int argc, char** argv);
    // The tray app from its module, until it quits; trayNotRun, with the reason in
    // `cannotOpen`, when the module cannot be loaded or no display opens.
    int (*runTray)(int& argc, char** argv, std::string& cannotOpen);
    // The engine without the tray interface, until a termination signal.
    int (*runHeadless)(int& argc, char** argv);
};

}  // namespace lumeto

// The core's entry: its table.
extern "C" LUMETO_EXPORT const lumeto::CoreEntries* lumeto_core_v1();
