// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace lumeto::testing {

// Runs the Qt event loop until `condition` holds or `timeout` passes; returns whether it held.
// The condition is looked at every few milliseconds and after each wake-up.
inline bool runEventLoopUntil(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    if (condition()) {
        return true;
    }
    const QDeadlineTimer deadline(static_cast<qint64>(timeout.count()));
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (condition() || deadline.hasExpired()) {
            loop.quit();
        }
    });
    tick.start(5);
    loop.exec();
    return condition();
}

// Lets the events already queued run, without waiting for new ones.
inline void drainPostedEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace lumeto::testing
