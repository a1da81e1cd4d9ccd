#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/doctor_command.h"
#include "app/headless_app.h"
#include "app/single_instance.h"
#include "app/tray_app.h"

namespace {

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return true;
        }
    }
    return false;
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
        case CommandLine::Action::run:
            break;
    }

    std::string whyNot;
    const auto instance = lumeto::SingleInstance::acquire(whyNot);
    if (!instance) {
        std::fprintf(stderr, "lumeto: %s\n", whyNot.c_str());
        return 1;
    }

    if (!command.headless && hasDisplay()) {
        // Qt ends the process when no display can be opened, so ask before it is loaded.
        std::string cannotOpen;
        if (lumeto::canOpenDisplay(cannotOpen)) {
            return lumeto::runTrayApp(argc, argv);
        }
        std::fprintf(stderr, "lumeto: %s; running headless.\n", cannotOpen.c_str());
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumeto"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("lumeto.org"));
    return lumeto::runHeadless();
}
