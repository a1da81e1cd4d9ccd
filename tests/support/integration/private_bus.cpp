// SPDX-License-Identifier: MIT
#include "support/integration/private_bus.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusConnectionInterface>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace lumeto::testing {

namespace {

// Runs a dbus-daemon on a configuration written to a temporary folder and hands out Qt connections
// to it. The constructor blocks until the daemon has reported its address, which connection() and
// waitForService() then use. Qt keeps connection names process-wide, so each bus draws a number
// from the shared counter and connection() appends it to the name.
constexpr const char* config =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

std::atomic<int> counter{0};

}  // namespace

PrivateBus::PrivateBus() {
    configPath_ = folder_.path("bus.conf");
    std::ofstream(configPath_) << config;

    ReportingProcess daemon = spawnReporting([this](int fd) {
        return std::vector<std::string>{"dbus-daemon", "--config-file=" + configPath_, "--nofork",
                                        "--print-address=" + std::to_string(fd)};
    });
    // Moved into the member before the address check: if the constructor throws, the members
    // already built are destroyed, and that stops the daemon.
    process_ = std::move(daemon.process);
    address_ = daemon.report;
    if (address_.empty()) {
        throw std::runtime_error("dbus-daemon did not report an address");
    }
    id_ = std::to_string(getpid()) + "-" + std::to_string(counter++);
}

PrivateBus::~PrivateBus() {
    process_.reset();
}

// With process id 4242 and the first bus, "test" becomes "test-4242-0". A connection that has
// dropped is not reused; connectToBus is called again.
QDBusConnection PrivateBus::connection(const QString& name) const {
    const QString full = name + QStringLiteral("-") + QString::fromStdString(id_);
    QDBusConnection existing(full);
    if (existing.isConnected()) {
        return existing;
    }
    return QDBusConnection::connectToBus(QString::fromStdString(address_), full);
}

// With a timeout of 0 or less the loop body never runs and the result is false, even if the
// service is there.
bool PrivateBus::waitForService(const QString& service, int timeoutMs) const {
    auto bus = connection(QStringLiteral("waiter"));
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
        if (bus.interface() != nullptr && bus.interface()->isServiceRegistered(service).value()) {
            return true;
        }
        // A started service takes its name when it is ready; there is nothing to wait on.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace lumeto::testing
