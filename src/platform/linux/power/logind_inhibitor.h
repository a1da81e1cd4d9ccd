// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <cstdint>
#include <string>

#include "platform/linux/power/assertion_ids.h"
#include "platform/linux/power/inhibitor_bus.h"
#include "platform/power_assertions.h"

namespace lumeto::linux_platform {

// Sleep prevention through systemd-logind on the system bus, for desktops without an
// inhibiting session service: a blocking inhibitor of "idle" for the display assertion and of
// "sleep" for the system assertion, who "Lumeto", why the assertion's name. logind hands back
// a file descriptor; the inhibitor lasts while it is open, so releasing closes it.
// Codes: 0 on success, assertionServiceFailed (-1) when logind refused or could not be reached
// (or the connection cannot carry file descriptors), assertionNotHeld (-2) when release() is
// given an unknown id. The level is not used: an inhibitor is either held or not.
// Destroying the object closes the descriptors still held. Main thread only.
class LogindInhibitor final : public PowerAssertions {
  public:
    explicit LogindInhibitor(QDBusConnection systemBus);
    ~LogindInhibitor() override;
    LogindInhibitor(const LogindInhibitor&) = delete;
    LogindInhibitor& operator=(const LogindInhibitor&) = delete;

    // logind has an owner on the bus.
    bool isAvailable() override;

    AssertionResult create(AssertionType type, int level, const std::string& name) override;
    std::int32_t release(std::uint32_t id) override;

  private:
    InhibitorBus bus_;
    AssertionIds<int> descriptors_;
};

}  // namespace lumeto::linux_platform
