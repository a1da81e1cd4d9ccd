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
    char dir[] = "/tmp/lumeto-bus-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    configPath_ = std::string(dir) + "/bus.conf";
    std::ofstream(configPath_) << config;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    SpawnedProcess::Options options;
    options.quiet = true;
    options.passFd = fds[1];
    process_ = std::make_unique<SpawnedProcess>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + configPath_, "--nofork",
                                 "--print-address=" + std::to_string(fds[1])},
        options);
    close(fds[1]);
    address_ = readLineFromFd(fds[0], 15'000);
    close(fds[0]);
    if (address_.empty()) {
        throw std::runtime_error("dbus-daemon did not report an address");
    }
    id_ = std::to_string(getpid()) + "-" + std::to_string(counter++);
}

PrivateBus::~PrivateBus() {
    process_.reset();
    std::remove(configPath_.c_str());
    const auto slash = configPath_.rfind('/');
    rmdir(configPath_.substr(0, slash).c_str());
}

QDBusConnection PrivateBus::connection(const QString& name) const {
    const QString full = name + QStringLiteral("-") + QString::fromStdString(id_);
    QDBusConnection existing(full);
    if (existing.isConnected()) {
        return existing;
    }
    return QDBusConnection::connectToBus(QString::fromStdString(address_), full);
}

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
