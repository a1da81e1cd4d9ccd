// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace lumeto::linux_platform {

// Calls to a service that inhibits sleep, none of which waits: each answer comes later to its
// function, on the thread the object was made on (the main thread), and a peer that never
// answers costs a timeout, not a frozen interface. Answers still due when the object goes are
// dropped.
class InhibitorBus {
  public:
    using Answer = std::function<void(const QDBusMessage& reply)>;

    static constexpr int callTimeoutMs = 5'000;

    explicit InhibitorBus(QDBusConnection connection);
    ~InhibitorBus();
    InhibitorBus(const InhibitorBus&) = delete;
    InhibitorBus& operator=(const InhibitorBus&) = delete;

    // Whether `name` has an owner right now (asks the bus, not the service); never starts an
    // activatable service.
    bool hasOwner(const QString& name) const;
    // Sends the call and returns. `answer` gets the reply, or an error message when the call
    // failed, timed out or the bus is gone.
    void call(const QString& service, const QString& path, const QString& interface,
              const QString& method, const QVariantList& arguments, Answer answer);
    // `changed` runs each time `name` changes hands: its owner goes away, or a new one (a
    // restarted service) takes it. `appeared` says whether it has an owner now.
    void watchOwner(const QString& name, std::function<void(bool appeared)> changed);
    bool canPassFileDescriptors() const;

  private:
    QDBusConnection connection_;
    // Parent of the pending calls and the name watchers; their functions go with it.
    std::unique_ptr<QObject> context_;
};

}  // namespace lumeto::linux_platform
