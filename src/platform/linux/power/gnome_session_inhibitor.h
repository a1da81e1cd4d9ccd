// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <cstdint>
#include <string>

#include "platform/linux/power/assertion_ids.h"
#include "platform/linux/power/inhibitor_bus.h"
#include "platform/power_assertions.h"

namespace lumeto::linux_platform {

// Sleep prevention through the GNOME session manager on the session bus. The display
// assertion inhibits idle (the screen blanking and the idle action), the system assertion
// inhibits suspend; the assertion's name is the reason the desktop shows.
// Codes: 0 on success, assertionServiceFailed (-1) when the session manager refused or could
// not be reached, assertionNotHeld (-2) when release() is given an unknown id. The level is
// not used: an inhibitor is either held or not. An id whose release failed is forgotten all
// the same. Main thread only.
class GnomeSessionInhibitor final : public PowerAssertions {
  public:
    static constexpr std::uint32_t suspendFlag = 4;
    static constexpr std::uint32_t idleFlag = 8;

    explicit GnomeSessionInhibitor(QDBusConnection sessionBus);

    // The session manager has an owner on the bus.
    bool isAvailable() override;

    AssertionResult create(AssertionType type, int level, const std::string& name) override;
    std::int32_t release(std::uint32_t id) override;

  private:
    InhibitorBus bus_;
    AssertionIds<std::uint32_t> cookies_;
};

}  // namespace lumeto::linux_platform
