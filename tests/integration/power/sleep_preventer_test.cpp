// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/power/gnome_session_inhibitor.h"
#include "platform/linux/power/systemd_inhibit_launcher.h"
#include "power/sleep_preventer.h"
#include "power_test_support.h"
#include "support/log_capture.h"

namespace lumeto::testing {
namespace {

using linux_platform::GnomeSessionInhibitor;
using linux_platform::SystemdInhibitLauncher;

TEST(LinuxSleepPreventerTest, BothAssertionsAreHeldBySessionManagerCookiesUntilStop) {
    PrivateBus sessionBus;
    DbusMock session = startGnomeSession(sessionBus);
    GnomeSessionInhibitor inhibitor(adapterBus(sessionBus));
    // Nothing may be launched while the session manager grants the assertions.
    SystemdInhibitLauncher launcher({"PATH=/nonexistent"});
    LogCapture log;
    SleepPreventer preventer(inhibitor, launcher, log.log);

    ASSERT_TRUE(preventer.start(PreventionMode::both));
    const auto held = gnomeInhibitors(session);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].flags, GnomeSessionInhibitor::idleFlag);
    EXPECT_EQ(held[0].reason, "Lumeto: Preventing display sleep");
    EXPECT_EQ(held[1].flags, GnomeSessionInhibitor::suspendFlag);
    EXPECT_EQ(held[1].reason, "Lumeto: Preventing system sleep");
    EXPECT_TRUE(preventer.isActive());
    EXPECT_FALSE(preventer.holdsKeepAwakeProcess());
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"Display sleep assertion created successfully (ID: " +
                                            std::to_string(preventer.displayAssertionID()) + ")",
                                        "System sleep assertion created successfully (ID: " +
                                            std::to_string(preventer.systemAssertionID()) + ")",
                                        "Sleep prevention activated successfully (mode: both)"}));

    EXPECT_TRUE(preventer.stop());
    EXPECT_TRUE(gnomeInhibitors(session).empty());
    EXPECT_FALSE(preventer.isActive());
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"Display sleep assertion released successfully",
                                        "System sleep assertion released successfully"}));
}

TEST(LinuxSleepPreventerTest, RefusedAssertionsFallBackToSystemdInhibit) {
    PrivateBus sessionBus;
    PrivateBus systemBus;
    DbusMock session = startGnomeSession(sessionBus, R"({"Refuse": true})");
    DbusMock logind = startLogind(systemBus);
    GnomeSessionInhibitor inhibitor(adapterBus(sessionBus));
    SystemdInhibitLauncher launcher(
        {"PATH=/usr/bin:/bin", "DBUS_SYSTEM_BUS_ADDRESS=" + systemBus.address()});
    LogCapture log;
    SleepPreventer preventer(inhibitor, launcher, log.log);

    ASSERT_TRUE(preventer.start(PreventionMode::systemOnly));
    EXPECT_TRUE(preventer.holdsKeepAwakeProcess());
    EXPECT_EQ(log.take(), (std::vector<std::string>{
                              "Failed to create system sleep assertion: -1",
                              "IOKit assertion failed, trying caffeinate as backup",
                              "Started caffeinate process with args: -i",
                              "Sleep prevention activated successfully (mode: systemOnly)"}));
    ASSERT_TRUE(eventually([&] { return logindInhibitors(systemBus).size() == 1; }));
    EXPECT_EQ(logindInhibitors(systemBus).at(0).what, "sleep");
    EXPECT_TRUE(preventer.isActive());

    EXPECT_TRUE(preventer.stop());
    EXPECT_EQ(log.take(), std::vector<std::string>{"Terminated caffeinate process"});
    EXPECT_TRUE(eventually([&] { return logindHoldsNothing(systemBus); }));
}

}  // namespace
}  // namespace lumeto::testing
