// SPDX-License-Identifier: MIT
// The Qt floor for a command: Qt Core and DBus, one round trip to the running Lumeto on the
// session bus (a peer ping), one line out, exit. footprint.sh times `lumeto status` beside it,
// and `lumeto --headless` beside it up to its first line.
//
//   qt_bus_floor
//
// Exits 0 when the ping was answered, 1 otherwise.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.lumeto.Lumeto"), QStringLiteral("/"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(ping, QDBus::Block, 2'000);
    const bool answered = reply.type() == QDBusMessage::ReplyMessage;
    std::puts(answered ? "answered" : "no answer");
    return answered ? 0 : 1;
}
