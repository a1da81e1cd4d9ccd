// SPDX-License-Identifier: MIT
#include "platform/linux/power/logind_inhibitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDBusUnixFileDescriptor>
#include <QString>
#include <cerrno>
#include <utility>

namespace lumeto::linux_platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");

// Linux closes the descriptor even when close() is interrupted, so EINTR counts as closed.
bool closeDescriptor(int fd) {
    return ::close(fd) == 0 || errno == EINTR;
}

}  // namespace

LogindInhibitor::LogindInhibitor(QDBusConnection systemBus) : bus_(std::move(systemBus)) {}

LogindInhibitor::~LogindInhibitor() {
    for (const auto& [id, fd] : descriptors_.takeAll()) {
        closeDescriptor(fd);
    }
}

bool LogindInhibitor::isAvailable() {
    return bus_.hasOwner(service);
}

AssertionResult LogindInhibitor::create(AssertionType type, int /*level*/,
                                        const std::string& name) {
    if (!bus_.canPassFileDescriptors()) {
        return {assertionServiceFailed, 0};
    }
    const QString what = type == AssertionType::preventUserIdleDisplaySleep
                             ? QStringLiteral("idle")
                             : QStringLiteral("sleep");
    const QDBusMessage reply = bus_.call(
        service, path, interface, QStringLiteral("Inhibit"),
        {what, QStringLiteral("Lumeto"), QString::fromStdString(name), QStringLiteral("block")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QStringLiteral("h")) {
        return {assertionServiceFailed, 0};
    }
    const auto received = reply.arguments().constFirst().value<QDBusUnixFileDescriptor>();
    if (!received.isValid()) {
        return {assertionServiceFailed, 0};
    }
    // Our own copy outlives the reply's. Close-on-exec, so that no child we start (the
    // keep-awake process among them) keeps the inhibitor alive after we release it.
    const int fd = ::fcntl(received.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        return {assertionServiceFailed, 0};
    }
    return {0, descriptors_.add(fd)};
}

std::int32_t LogindInhibitor::release(std::uint32_t id) {
    const auto fd = descriptors_.take(id);
    if (!fd) {
        return assertionNotHeld;
    }
    return closeDescriptor(*fd) ? 0 : assertionServiceFailed;
}

}  // namespace lumeto::linux_platform
