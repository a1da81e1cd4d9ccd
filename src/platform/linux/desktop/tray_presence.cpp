// SPDX-License-Identifier: MIT
#include "platform/linux/desktop/tray_presence.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QTimer>
#include <utility>

#include "platform/linux/dbus/name_owner.h"
#include "platform/linux/desktop/xembed_tray_watch.h"

namespace lumeto::linux_platform {

namespace {

// Follows two sources of a system tray, the StatusNotifierWatcher on D-Bus and the XEmbed tray on
// X11, and keeps a flag for each. The constructor reads both once; afterwards D-Bus signals and
// the X11 socket drive the updates. Changes go through setWatcher and readX11, which call
// onChange_ only when the overall answer differs. D-Bus answers arrive later, so askRound_ numbers
// the questions and outdated replies are dropped.
const QString statusNotifierWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
constexpr int askAttempts = 10;
constexpr int askRetryMs = 200;

// Properties.Get wraps the value in a variant, which is why the readers of the reply unwrap it
// with variant() before toBool().
QDBusMessage hostRegisteredQuestion() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        statusNotifierWatcherName, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    call << statusNotifierWatcherName << QStringLiteral("IsStatusNotifierHostRegistered");
    return call;
}

}  // namespace

TrayPresence::TrayPresence(QDBusConnection sessionBus, std::unique_ptr<XEmbedTrayWatch> xembedTray,
                           std::function<void()> onChange, QObject* parent)
    : QObject(parent),
      onChange_(std::move(onChange)),
      bus_(std::move(sessionBus)),
      x11_(std::move(xembedTray)) {
    if (bus_.isConnected()) {
        watcher_ = new QDBusServiceWatcher(statusNotifierWatcherName, bus_,
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& newOwner) {
                    // Makes replies and retries still pending for the former owner void, whichever
                    // way the owner changed.
                    ++askRound_;
                    if (newOwner.isEmpty()) {
                        setWatcher(false);
                    } else {
                        askWatcher(askAttempts);
                    }
                });
        bus_.connect(statusNotifierWatcherName, watcherPath, statusNotifierWatcherName,
                     QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
        // Asked after the watch is set, so that a watcher starting meanwhile is not missed; at
        // the start the answer is waited for, so that the first decision is right.
        if (hasOwner(bus_, statusNotifierWatcherName)) {
            const QDBusReply<QDBusVariant> reply = bus_.call(hostRegisteredQuestion());
            // Set directly, not through setWatcher, so this first answer doesn't trigger
            // onChange_.
            statusNotifierWatcher_ = reply.isValid() && reply.value().variant().toBool();
            // The watcher owns its name but may not answer yet, so the question is repeated
            // without blocking.
            if (!reply.isValid()) {
                askWatcher(askAttempts);
            }
        }
    }
    if (x11_ && x11_->isOpen()) {
        // The initial state is stored silently, but the readX11 call below can already run
        // onChange_, so the callback must be usable before the constructor returns.
        xembedTray_ = x11_->hasOwner();
        x11Notifier_ = new QSocketNotifier(x11_->fileDescriptor(), QSocketNotifier::Read, this);
        connect(x11Notifier_, &QSocketNotifier::activated, this, [this] { readX11(); });
        // Events that came with the first requests are already read off the socket.
        readX11();
    }
}

TrayPresence::~TrayPresence() = default;

void TrayPresence::hostRegistered() {
    // A question asked before this signal could still bring the old answer, so it is voided and a
    // new one gets the full number of attempts.
    ++askRound_;
    askWatcher(askAttempts);
}

void TrayPresence::askWatcher(int attemptsLeft) {
    // Kept by value for comparison: if round 3 is pending and the owner changes, askRound_ becomes
    // 4 and the reply to round 3 is ignored.
    const int round = askRound_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(hostRegisteredQuestion()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this, pending, round, attemptsLeft] {
                pending->deleteLater();
                if (round != askRound_) {
                    return;  // the owner changed meanwhile; a newer question is on its way
                }
                const QDBusPendingReply<QDBusVariant> reply = *pending;
                if (reply.isValid()) {
                    setWatcher(reply.value().variant().toBool());
                } else if (attemptsLeft > 1) {
                    QTimer::singleShot(askRetryMs, this, [this, round, attemptsLeft] {
                        // Checked again because the round may have changed during the pause.
                        if (round == askRound_) {
                            askWatcher(attemptsLeft - 1);
                        }
                    });
                }
            });
}

void TrayPresence::setWatcher(bool present) {
    if (present == statusNotifierWatcher_) {
        return;
    }
    // Compared before and after, as a changed flag need not change the overall answer while the
    // other source also counts.
    const bool before = isAvailable();
    statusNotifierWatcher_ = present;
    if (isAvailable() != before && onChange_) {
        onChange_();
    }
}

// Needs a non-null x11_, which the constructor ensures before connecting the notifier.
void TrayPresence::readX11() {
    if (!x11_->processEvents()) {
        return;
    }
    const bool before = isAvailable();
    xembedTray_ = x11_->hasOwner();
    // A closed socket keeps reporting itself as readable, so an enabled notifier would fire over
    // and over.
    if (!x11_->isOpen() && x11Notifier_ != nullptr) {
        x11Notifier_->setEnabled(false);  // the display is gone; nothing more will come
    }
    if (isAvailable() != before && onChange_) {
        onChange_();
    }
}

}  // namespace lumeto::linux_platform
