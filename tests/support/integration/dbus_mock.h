// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariant>
#include <memory>
#include <string>
#include <vector>

#include "support/integration/private_bus.h"
#include "support/integration/spawned_process.h"

namespace lumeto::testing {

// A python-dbusmock peer on a private bus, started for one test and stopped by process id.
// Either a packaged template ("logind", "gnome_screensaver", ...) or one of ours under
// tests/integration/mocks (a path ending in .py), or a bare object (name, path, interface).
class DbusMock {
  public:
    struct Setup {
        std::string templateName;  // or a path to a template file
        std::string parameters;    // "-p" JSON for the template, optional
        bool systemBus = false;    // the mock believes it is on the system bus
        // For a bare mock without template:
        std::string busName;
        std::string objectPath;
        std::string interfaceName;
        // The well-known name to wait for (the template's, when empty and a template is used).
        std::string waitForName;
    };

    DbusMock(const PrivateBus& bus, Setup setup);

    pid_t pid() const { return process_->pid(); }
    // Calls a method on the mock's control interface (org.freedesktop.DBus.Mock) of `path`.
    QVariantList control(const QString& service, const QString& path, const QString& method,
                         const QVariantList& args = {}) const;

  private:
    const PrivateBus& bus_;
    std::unique_ptr<SpawnedProcess> process_;
};

// The folder of our own mock templates.
std::string mockTemplateDir();

}  // namespace lumeto::testing
