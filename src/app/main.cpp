// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cli/cli_client.h"
#include "app/command_line.h"
#include "app/doctor_command.h"
#include "app/headless_app.h"
#include "app/single_instance.h"
#include "app/tray_module.h"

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
    int argc = 1;
    char name[] = "lumeto";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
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
        case CommandLine::Action::doctor:
            return lumeto::runDoctor(argc, argv);
        case CommandLine::Action::command: {
            // Only Qt Core and the bus: a command builds nothing of the engine or the widgets.
            QCoreApplication app(argc, argv);
            return lumeto::cli::runCliCommand(command.command);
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

    if (!command.headless && hasDisplay()) {
        // The tray interface is a module of its own, loaded only here. It asks whether a display
        // opens before Qt's GUI is started (Qt would end the process otherwise).
        std::string cannotOpen;
        const int trayExit = lumeto::runTrayModule(argc, argv, cannotOpen);
        if (trayExit != lumeto::trayNotRun) {
            return trayExit;
        }
        std::fprintf(stderr, "lumeto: %s; running headless.\n", cannotOpen.c_str());
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumeto"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("lumeto.org"));
    return lumeto::runHeadless();
}
