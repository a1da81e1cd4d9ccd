// SPDX-License-Identifier: MIT
#include "app/private_module.h"
#include "app/tray_module.h"

namespace lumeto {

// Loads the tray module, keeps its table and runs it, wrapping the loader's reason in a fuller
// message when loading fails.
int runTrayModule(int& argc, char** argv, std::string& whyNot) {
    const auto* tray = static_cast<const TrayModule*>(
        loadPrivateModule("lumeto-tray.so", "lumeto_tray_module_v1", whyNot));
    if (tray == nullptr) {
        whyNot = "cannot load the tray interface (" + whyNot + ")";
        return trayNotRun;
    }
    return tray->run(argc, argv, whyNot);
}

}  // namespace lumeto
