// SPDX-License-Identifier: MIT
// The tray module's entry (built into lumeto-tray.so only).
#include "app/tray_module.h"

#include "app/program_version.h"
#include "app/session_modules.h"
#include "app/tray_app.h"

namespace {

// The displays are probed once: the answer both decides and picks Qt's platforms.
int runIfDisplayOpens(int& argc, char** argv, std::string& cannotOpen) {
    const lumeto::DisplayFacts facts = lumeto::probeDisplays(lumeto::loadedSessionModules());
    cannotOpen = lumeto::whyNoDisplayOpens(facts);
    if (!cannotOpen.empty()) {
        return lumeto::trayNotRun;
    }
    return lumeto::runTrayApp(argc, argv, facts);
}

constexpr lumeto::TrayModule trayModule{LUMETO_VERSION, &runIfDisplayOpens};

}  // namespace

extern "C" LUMETO_EXPORT const lumeto::TrayModule* lumeto_tray_module_v1() {
    return &trayModule;
}
