// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <functional>

namespace lumeto::linux_platform {

// Listens for one D-Bus signal and hands every occurrence to a function. The function runs on
// the thread the relay was made on (the main thread, for our adapters). The subscription ends
// with the relay.
class DbusSignalRelay final : public QObject {
    Q_OBJECT

  public:
    using Handler = std::function<void(const QDBusMessage&)>;

    struct Match {
        QString service;  // a well-known name: only its current owner is heard
        QString path;
        QString interface;
        QString name;
    };

    DbusSignalRelay(QDBusConnection connection, Match match, Handler handler);
    ~DbusSignalRelay() override;
    DbusSignalRelay(const DbusSignalRelay&) = delete;
    DbusSignalRelay& operator=(const DbusSignalRelay&) = delete;

    // False when the bus refused the subscription (not connected, malformed match).
    bool isListening() const { return listening_; }

  private Q_SLOTS:
    void deliver(const QDBusMessage& message);

  private:
    QDBusConnection connection_;
    Match match_;
    Handler handler_;
    bool listening_ = false;
};

}  // namespace lumeto::linux_platform
