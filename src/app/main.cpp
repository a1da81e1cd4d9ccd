// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cli/cli_client.h"
#include "app/command_line.h"
#include "app/core_entries.h"
#include "app/private_module.h"
#include "app/single_instance.h"
#include "app/tray_module.h"

// The executable reads the command line and carries out the commands itself (sd-bus, no Qt);
// everything else runs in the core library, loaded here only when needed.

namespace {

// How long a second launch waits for the running Lumeto to open its panel.
constexpr int showPanelTimeoutMs = 2'000;

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
}

// A second launch of the tray app: the running Lumeto opens its panel, and this one ends.
int showRunningInstance() {
    std::string detail;
    using lumeto::cli::ShowPanelOutcome;
    switch (lumeto::cli::showRunningPanel(showPanelTimeoutMs, detail)) {
        case ShowPanelOutcome::shown:
            return 0;
        case ShowPanelOutcome::refused:
            std::fprintf(stderr, "lumeto: Lumeto is already running for this user (%s)\n",
                         detail.c_str());
            return 1;
        case ShowPanelOutcome::noAnswer:
            break;
    }
    std::fprintf(stderr,
                 "lumeto: Lumeto is already running for this user but did not answer within "
                 "2 s (%s); not starting a second one\n",
                 detail.c_str());
    return 1;
}

const lumeto::CoreEntries* loadCore() {
    std::string whyNot;
    const auto* core = static_cast<const lumeto::CoreEntries*>(
        lumeto::loadPrivateModule("liblumeto-core.so", "lumeto_core_v1", whyNot));
    if (core == nullptr) {
        std::fprintf(stderr, "lumeto: cannot load the program's core library (%s)\n",
                     whyNot.c_str());
    }
    return core;
}

}  // namespace

int main(int argc, char** argv) {
    using lumeto::CommandLine;
    const CommandLine command =
        lumeto::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (command.action) {
        case CommandLine::Action::help:
            std::fputs(lumeto::usageText().c_str(), stdout);
            return 0;
        case CommandLine::Action::version:
            std::printf("lumeto %s\n", LUMETO_VERSION);
            return 0;
        case CommandLine::Action::fail:
            std::fprintf(stderr, "lumeto: %s\n\n%s", command.error.c_str(),
                         lumeto::usageText().c_str());
            return 2;
        case CommandLine::Action::command:
            return lumeto::cli::runCliCommand(command.command);
        case CommandLine::Action::doctor: {
            const auto* core = loadCore();
            return core == nullptr ? 1 : core->runDoctor(argc, argv);
        }
        case CommandLine::Action::run:
            break;
    }

    std::string whyNot;
    bool heldByAnother = false;
    const auto instance = lumeto::SingleInstance::acquire(whyNot, &heldByAnother);
    if (!instance) {
        if (command.headless || !heldByAnother) {
            std::fprintf(stderr, "lumeto: %s\n", whyNot.c_str());
            return 1;
        }
        return showRunningInstance();
    }

    const auto* core = loadCore();
    if (core == nullptr) {
        return 1;
    }
    if (!command.headless && hasDisplay()) {
        // The tray interface is a module of its own, loaded only here. It asks whether a display
        // opens before Qt's GUI is started (Qt would end the process otherwise).
        std::string cannotOpen;
        const int trayExit = core->runTray(argc, argv, cannotOpen);
        if (trayExit != lumeto::trayNotRun) {
            return trayExit;
        }
        std::fprintf(stderr, "lumeto: %s; running headless.\n", cannotOpen.c_str());
    }
    return core->runHeadless(argc, argv);
}
