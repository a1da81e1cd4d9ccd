// SPDX-License-Identifier: MIT
#include "app/core_entries.h"

#include <QCoreApplication>

#include "app/doctor_command.h"
#include "app/headless_app.h"
#include "app/program_version.h"
#include "app/tray_module.h"

namespace {

int runHeadlessProgram(int& argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumeto"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("lumeto.org"));
    return lumeto::runHeadless();
}

constexpr lumeto::CoreEntries entries{
    .version = LUMETO_VERSION,
    .runDoctor = &lumeto::runDoctor,
    .runTray = &lumeto::runTrayModule,
    .runHeadless = &runHeadlessProgram,
};

}  // namespace

const lumeto::CoreEntries* lumeto_core_v1() {
    return &entries;
}
