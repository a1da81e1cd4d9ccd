// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <cstdint>
#include <string>

#include "platform/linux/power/assertion_ids.h"
#include "platform/linux/power/inhibitor_bus.h"
#include "platform/power_assertions.h"

namespace lumeto::linux_platform {

// Sleep prevention through the freedesktop services that KDE Plasma (and a few other
// desktops) offer on the session bus: the system assertion is a PowerManagement inhibitor
// (no suspend), the display assertion a ScreenSaver inhibitor (no blanking or locking on
// idle); the assertion's name is the reason the desktop shows.
// Codes: 0 on success, assertionServiceFailed (-1) when the service refused or could not be
// reached or did not answer in time, assertionNotHeld (-2) when release() is given an unknown
// id. The level is not used: an inhibitor is either held or not. An id whose release failed is
// forgotten all the same. A service that restarts has forgotten our inhibitors: from its change
// of owner on, the ids it gave are no longer held. Main thread only.
class KdePowerInhibitor final : public PowerAssertions {
  public:
    explicit KdePowerInhibitor(QDBusConnection sessionBus);

    // Both services have an owner on the bus.
    bool isAvailable() override;

    std::string mechanismName() const override {
        return "org.freedesktop.PowerManagement inhibitor";
    }

    void create(AssertionType type, int level, const std::string& name, Created done) override;
    void release(std::uint32_t id, Released done) override;
    bool isHeld(std::uint32_t id) const override;

  private:
    struct Cookie {
        AssertionType type;
        std::uint32_t value;
        bool lost = false;
    };

    void loseAll(AssertionType type);

    InhibitorBus bus_;
    AssertionIds<Cookie> cookies_;
};

}  // namespace lumeto::linux_platform
