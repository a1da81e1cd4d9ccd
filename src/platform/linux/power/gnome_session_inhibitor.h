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
// Codes: 0 on success, assertionServiceFailed (-1) when the session manager refused, could
// not be reached or did not answer in time, assertionNotHeld (-2) when release() is given an
// unknown id. The level is not used: an inhibitor is either held or not. An id whose release
// failed is forgotten all the same. A session manager that restarts has forgotten our
// inhibitors: from its change of owner on, our ids are no longer held. Main thread only.
class GnomeSessionInhibitor final : public PowerAssertions {
  public:
    static constexpr std::uint32_t suspendFlag = 4;
    static constexpr std::uint32_t idleFlag = 8;

    explicit GnomeSessionInhibitor(QDBusConnection sessionBus);

    // The session manager has an owner on the bus.
    bool isAvailable() override;
    std::string mechanismName() const override { return "org.gnome.SessionManager inhibitor"; }

    void create(AssertionType type, int level, const std::string& name, Created done) override;
    void release(std::uint32_t id, Released done) override;
    bool isHeld(std::uint32_t id) const override;

  private:
    struct Cookie {
        std::uint32_t value = 0;
        bool lost = false;
    };

    InhibitorBus bus_;
    AssertionIds<Cookie> cookies_;
};

}  // namespace lumeto::linux_platform
