// SPDX-License-Identifier: MIT
#include "platform/linux/session/linux_session_events.h"

#include <QtGlobal>
#include <utility>
#include <vector>

#include "platform/linux/session/logind_lock_source.h"
#include "platform/linux/session/screensaver_lock_source.h"

namespace lumeto::linux_platform {

// Merges three independent lock sources into one list of observers. Each source gets the same
// callback, which leads to deliver(), and deliver() runs the handlers registered for that event.
// The sources are not compared with one another, so a lock that two of them report reaches the
// handlers twice. The callback holds a bare pointer to this object; the sources are declared after
// observers_ and so are destroyed before it.
LinuxSessionEvents::LinuxSessionEvents(QDBusConnection systemBus, QDBusConnection sessionBus,
                                       const QString& sessionId) {
    const auto deliverHere = [this](SessionEvent event) { deliver(event); };
    logind_ = std::make_unique<LogindLockSource>(std::move(systemBus), sessionId, deliverHere);
    // The session bus is copied here because the next source takes it by move; swapping the two
    // would leave this one a moved-from connection.
    freedesktop_ = std::make_unique<ScreenSaverLockSource>(
        sessionBus, ScreenSaverLockSource::freedesktop(), deliverHere);
    gnome_ = std::make_unique<ScreenSaverLockSource>(std::move(sessionBus),
                                                     ScreenSaverLockSource::gnome(), deliverHere);
}

LinuxSessionEvents::~LinuxSessionEvents() = default;

QString LinuxSessionEvents::logindSessionPath() const {
    return logind_->sessionPath();
}

bool LinuxSessionEvents::isFindingLogindSession() const {
    return logind_->isFindingSession();
}

QString LinuxSessionEvents::sessionIdFromEnvironment() {
    return qEnvironmentVariable("XDG_SESSION_ID");
}

ObserverToken LinuxSessionEvents::addObserver(SessionEvent event, std::function<void()> handler) {
    // Tokens only grow and the map is sorted by token, so walking it gives the order in which
    // handlers were added.
    const ObserverToken token = nextToken_++;
    observers_.emplace(
        token, Observer{event, std::make_shared<const std::function<void()>>(std::move(handler))});
    return token;
}

void LinuxSessionEvents::removeObserver(ObserverToken token) {
    observers_.erase(token);
}

void LinuxSessionEvents::deliver(SessionEvent event) {
    // The round is fixed before the first handler runs; each handler is looked up again at
    // its turn, so one removed meanwhile is skipped, and a running handler that removes
    // itself keeps its function alive until it returns.
    std::vector<ObserverToken> round;
    for (const auto& [token, observer] : observers_) {
        if (observer.event == event) {
            round.push_back(token);
        }
    }
    for (const ObserverToken token : round) {
        const auto found = observers_.find(token);
        if (found == observers_.end()) {
            continue;
        }
        const auto handler = found->second.handler;
        // Calling an empty std::function would throw, so an observer added without a handler is
        // passed over.
        if (*handler) {
            (*handler)();
        }
    }
}

}  // namespace lumeto::linux_platform
