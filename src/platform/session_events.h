// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

namespace lumeto {

// Screen-lock and session notifications. Each kind is kept apart.
enum class SessionEvent {
    screenLocked,
    screenUnlocked,
    sessionBecameActive,
    sessionResignedActive,
};

using ObserverToken = std::uint64_t;

class SessionEvents {
  public:
    virtual ~SessionEvents() = default;
    // The handler runs on the main thread for every occurrence of the event.
    virtual ObserverToken addObserver(SessionEvent event, std::function<void()> handler) = 0;
    virtual void removeObserver(ObserverToken token) = 0;
};

}  // namespace lumeto
