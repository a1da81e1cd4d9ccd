// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <functional>
#include <thread>

#include "support/wait_until.h"

namespace lumeto::testing {

// waitUntil, letting Qt deliver the events that arrived between two looks (D-Bus replies and
// signals, socket notifiers), for conditions this process's event loop brings about.
inline bool waitUntilWithEvents(const std::function<bool()>& condition,
                                std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return waitUntil(condition, timeout, [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    });
}

}  // namespace lumeto::testing
