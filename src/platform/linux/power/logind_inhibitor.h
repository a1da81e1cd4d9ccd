// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QString>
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
// Codes: 0 on success, assertionServiceFailed (-1) when logind refused, could not be reached or
// did not answer in time (or the connection cannot carry file descriptors), assertionNotHeld
// (-2) when release() is given an unknown id. The level is not used: an inhibitor is either
// held or not. When logind changes owner (a restart), its list of inhibitors says which of ours
// survived (logind keeps them across its own restarts; a stand-in may not): those it no longer
// lists are no longer held. Destroying the object closes the descriptors still held. Main
// thread only.
class LogindInhibitor final : public PowerAssertions {
  public:
    explicit LogindInhibitor(QDBusConnection systemBus);
    ~LogindInhibitor() override;
    LogindInhibitor(const LogindInhibitor&) = delete;
    LogindInhibitor& operator=(const LogindInhibitor&) = delete;

    // logind has an owner on the bus.
    bool isAvailable() override;

    std::string mechanismName() const override { return "logind inhibitor"; }

    void create(AssertionType type, int level, const std::string& name, Created done) override;
    void release(std::uint32_t id, Released done) override;
    bool isHeld(std::uint32_t id) const override;

  private:
    struct Held {
        int fd = -1;
        QString what;
        QString why;
        bool lost = false;
    };

    // Asks logind which inhibitors it holds and marks ours that it no longer lists as lost.
    void checkListed();

    InhibitorBus bus_;
    AssertionIds<Held> held_;
};

}  // namespace lumeto::linux_platform
