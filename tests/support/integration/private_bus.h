// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <memory>
#include <string>

#include "support/integration/spawned_process.h"
#include "support/temp_tree.h"

namespace lumeto::testing {

// A private dbus-daemon for one test, standing in for the session bus or the system bus
// (both are given the permissive policy of a session bus). Stopped by process id.
class PrivateBus {
  public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& address() const { return address_; }
    pid_t pid() const { return process_->pid(); }
    // A named Qt connection to this bus (made once per name).
    QDBusConnection connection(const QString& name = QStringLiteral("test")) const;
    // Waits until `service` has an owner on this bus; false after `timeoutMs`.
    bool waitForService(const QString& service, int timeoutMs = 15'000) const;

  private:
    TempTree folder_{"lumeto-bus", "/tmp"};  // the bus's configuration, removed last
    std::string configPath_;
    std::string address_;
    std::string id_;
    std::unique_ptr<SpawnedProcess> process_;
};

}  // namespace lumeto::testing
