// SPDX-License-Identifier: MIT
#include "app/logind_inhibitor_list.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QString>
#include <algorithm>

namespace lumeto {

namespace {

// logind answers at once or not at all; the check must not hang on it.
constexpr int callTimeoutMs = 2000;

}  // namespace

// An empty list means logind answered and holds no inhibitor, while nullopt means there was no
// usable answer.
std::optional<std::vector<ListedInhibitor>> listLogindInhibitors(const QDBusConnection& systemBus) {
    if (!systemBus.isConnected()) {
        return std::nullopt;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("ListInhibitors"));
    QDBusConnection bus = systemBus;
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    // The signature is checked before unpacking, because the reads below take four strings and two
    // unsigned integers in exactly that order. An error reply or a timeout ends here too.
    if (reply.type() != QDBusMessage::ReplyMessage ||
        reply.signature() != QStringLiteral("a(ssssuu)") || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    std::vector<ListedInhibitor> listed;
    // Const matters: on a const QDBusArgument beginArray and beginStructure read, while the
    // non-const overloads write.
    const auto array = reply.arguments().constFirst().value<QDBusArgument>();
    array.beginArray();
    while (!array.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0;
        uint pid = 0;
        array.beginStructure();
        array >> what >> who >> why >> mode >> uid >> pid;
        array.endStructure();
        listed.push_back({what.toStdString(), who.toStdString(), why.toStdString(),
                          mode.toStdString(), uid, pid});
    }
    array.endArray();
    return listed;
}

// Both fields must match, so another user's Lumeto does not count, and the name is compared
// exactly, case included.
bool listsLumetoInhibitor(const std::vector<ListedInhibitor>& inhibitors, std::uint32_t uid) {
    return std::any_of(inhibitors.begin(), inhibitors.end(), [uid](const ListedInhibitor& entry) {
        return entry.who == "Lumeto" && entry.uid == uid;
    });
}

}  // namespace lumeto
