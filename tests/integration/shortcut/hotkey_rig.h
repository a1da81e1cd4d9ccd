// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/global_shortcut.h"
#include "support/engine_rig.h"
#include "support/integration/private_bus.h"
#include "ui/menubar/global_hotkey.h"

namespace lumeto::testing {

// Runs the Qt event loop until `done` holds, for at most `timeoutMs`: the adapters hear the
// portal and the X server there.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs = 15'000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// One exchange with the bus, then the events it brought: a signal the bus routed to us before
// has been handled once this returns.
inline void settleBus(const PrivateBus& bus) {
    auto call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    bus.connection().call(call, QDBus::Block, 10'000);
    QCoreApplication::processEvents();
}

// The engine over fakes on virtual time, switched by the global hotkey over a real shortcut.
struct HotkeyOverEngine {
    explicit HotkeyOverEngine(GlobalShortcut& shortcut) {
        rig.start();
        hotkey = std::make_unique<ui::GlobalHotkey>(shortcut, true, *rig.engine, rig.defaults,
                                                    rig.logs.log);
    }
    ScriptRunner& engine() { return *rig.engine; }
    long linesStartingWith(const std::string& prefix) const {
        const auto lines = rig.logs.lines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
    long presses() const { return linesStartingWith("[INFO] Lumeto: Global shortcut pressed"); }

    EngineRig rig;
    std::unique_ptr<ui::GlobalHotkey> hotkey;
};

}  // namespace lumeto::testing
