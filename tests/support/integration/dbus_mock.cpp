// SPDX-License-Identifier: MIT
#include "support/integration/dbus_mock.h"

#include <QDBusMessage>
#include <stdexcept>

namespace lumeto::testing {

// Runs a python-dbusmock process on a private bus and sends it control calls. The constructor
// turns the setup into arguments and environment, starts the process and waits for its bus name,
// so that control() finds a peer. A template without waitForName is not waited for, and a call
// made at once may come too early.
std::string mockTemplateDir() {
    return LUMETO_MOCK_TEMPLATE_DIR;
}

DbusMock::DbusMock(const PrivateBus& bus, Setup setup) : bus_(bus) {
    std::vector<std::string> argv{"/usr/bin/python3", "-m", "dbusmock"};
    SpawnedProcess::Options options;
    options.quiet = true;
    options.unsetEnvironment = {"PYTHONPATH", "PYTHONHOME"};
    // Either way the mock talks to the private bus; only the variable that carries the address
    // differs.
    if (setup.systemBus) {
        argv.emplace_back("--system");
        options.environment["DBUS_SYSTEM_BUS_ADDRESS"] = bus.address();
    } else {
        options.environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    }
    if (!setup.templateName.empty()) {
        argv.emplace_back("--template");
        argv.push_back(setup.templateName);
        if (!setup.parameters.empty()) {
            argv.emplace_back("-p");
            argv.push_back(setup.parameters);
        }
    } else {
        argv.push_back(setup.busName);
        argv.push_back(setup.objectPath);
        argv.push_back(setup.interfaceName);
        // A bare mock is waited for under its own name unless the setup gives another.
        if (setup.waitForName.empty()) {
            setup.waitForName = setup.busName;
        }
    }
    process_ = std::make_unique<SpawnedProcess>(argv, options);
    if (!setup.waitForName.empty() &&
        !bus.waitForService(QString::fromStdString(setup.waitForName))) {
        // process_ is already set here, so unwinding destroys it although the destructor of
        // DbusMock never runs.
        throw std::runtime_error("mock did not take the name " + setup.waitForName);
    }
}

QVariantList DbusMock::control(const QString& service, const QString& path, const QString& method,
                               const QVariantList& args) const {
    auto message = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Mock"), method);
    message.setArguments(args);
    const QDBusMessage reply = bus_.connection(QStringLiteral("control")).call(message);
    // A call that times out or finds no owner of the name also comes back as an error message.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        throw std::runtime_error("mock call " + method.toStdString() +
                                 " failed: " + reply.errorMessage().toStdString());
    }
    return reply.arguments();
}

}  // namespace lumeto::testing
