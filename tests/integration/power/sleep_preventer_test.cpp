// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/clock.h"
#include "platform/linux/event_loop/qt_main_queue.h"
#include "platform/linux/power/gnome_session_inhibitor.h"
#include "platform/linux/power/systemd_inhibit_launcher.h"
#include "power/sleep_preventer.h"
#include "power_test_support.h"
#include "support/log_capture.h"

namespace lumeto::testing {
namespace {

using linux_platform::GnomeSessionInhibitor;
using linux_platform::SystemdInhibitLauncher;

// Starts and runs the event loop until the outcome comes.
bool startAndWait(SleepPreventer& preventer, PreventionMode mode) {
    // Stays empty until the callback runs, so an outcome of false is told apart from no outcome at
    // all.
    std::optional<bool> outcome;
    preventer.start(mode, [&](bool prevented) { outcome = prevented; });
    if (!waitUntilWithEvents([&] { return outcome.has_value(); }, std::chrono::seconds(30))) {
        throw std::runtime_error("start() never came to an outcome");
    }
    return *outcome;
}

// Stops and runs the event loop until the service has answered every release.
void stopAndWait(SleepPreventer& preventer, LogCapture& log, std::size_t lines) {
    preventer.stop();
    // The count covers lines logged since the last take(), so the caller empties the log before
    // stopping. A timeout is not reported here; it shows when the caller compares the lines.
    waitUntilWithEvents([&] { return log.lines().size() >= lines; });
}

// Follows the path where the session manager grants both requests, checking it from three sides:
// the inhibitors the mock holds, the preventer's own state, and the log. The preventer is declared
// last and so is destroyed first, before the objects passed to it.
TEST(LinuxSleepPreventerTest, BothAssertionsAreHeldBySessionManagerCookiesUntilStop) {
    PrivateBus sessionBus;
    DbusMock session = startGnomeSession(sessionBus);
    GnomeSessionInhibitor inhibitor(adapterBus(sessionBus));
    // Nothing may be launched while the session manager grants the assertions.
    SystemdInhibitLauncher launcher({"PATH=/nonexistent"});
    LogCapture log;
    SystemClock clock;
    linux_platform::QtMainQueue mainQueue(clock);
    SleepPreventer preventer(inhibitor, launcher, mainQueue, clock, log.log);

    ASSERT_TRUE(startAndWait(preventer, PreventionMode::both));
    const auto held = gnomeInhibitors(session);
    // An assertion rather than an expectation, because the indexing below needs both entries. The
    // display request is expected first, then the system one.
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].flags, GnomeSessionInhibitor::idleFlag);
    EXPECT_EQ(held[0].reason, "Lumeto: Preventing display sleep");
    EXPECT_EQ(held[1].flags, GnomeSessionInhibitor::suspendFlag);
    EXPECT_EQ(held[1].reason, "Lumeto: Preventing system sleep");
    EXPECT_TRUE(preventer.isActive());
    EXPECT_FALSE(preventer.holdsKeepAwakeProcess());
    // The expected text takes its ids from the preventer, so the test doesn't depend on which
    // numbers were handed out. Taking the lines also empties the log, which lets the count for the
    // stop below begin at zero.
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"Display sleep assertion created successfully (ID: " +
                                            std::to_string(preventer.displayAssertionID()) + ")",
                                        "System sleep assertion created successfully (ID: " +
                                            std::to_string(preventer.systemAssertionID()) + ")",
                                        "Sleep prevention activated successfully (mode: both)"}));

    // Two lines, one for each assertion released. Once both are logged the service has answered,
    // so its list can be read without polling.
    stopAndWait(preventer, log, 2);
    EXPECT_TRUE(gnomeInhibitors(session).empty());
    EXPECT_FALSE(preventer.isActive());
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{"Display sleep assertion released successfully",
                                        "System sleep assertion released successfully"}));
}

// Uses two private buses: the refusing session manager lives on one, and logind on the other,
// where the real systemd-inhibit takes its lock. One request is refused, the launcher steps in,
// and logind's list confirms that the lock exists.
TEST(LinuxSleepPreventerTest, RefusedAssertionsFallBackToSystemdInhibit) {
    PrivateBus sessionBus;
    PrivateBus systemBus;
    DbusMock session = startGnomeSession(sessionBus, R"({"Refuse": true})");
    DbusMock logind = startLogind(systemBus);
    GnomeSessionInhibitor inhibitor(adapterBus(sessionBus));
    // These variables let the launched program be found and point it at the private system bus, so
    // it talks to the mocked logind and not the machine's own.
    SystemdInhibitLauncher launcher(
        {"PATH=/usr/bin:/bin", "DBUS_SYSTEM_BUS_ADDRESS=" + systemBus.address()});
    LogCapture log;
    SystemClock clock;
    linux_platform::QtMainQueue mainQueue(clock);
    SleepPreventer preventer(inhibitor, launcher, mainQueue, clock, log.log);

    // The lines name what this desktop really uses.
    ASSERT_TRUE(startAndWait(preventer, PreventionMode::systemOnly));
    EXPECT_TRUE(preventer.holdsKeepAwakeProcess());
    // systemd-inhibit holds its lock for as long as the command it runs. Here that is a tail that
    // never reaches an end, and --pid makes it quit once this test process is gone, so the lock
    // can't outlive its owner.
    EXPECT_EQ(log.take(),
              (std::vector<std::string>{
                  "Failed to create system sleep assertion: -1",
                  "org.gnome.SessionManager inhibitor failed, trying systemd-inhibit as backup",
                  "Started systemd-inhibit process with args: --what=sleep --mode=block "
                  "--who=Lumeto --why=Keeping the computer awake tail -f /dev/null --pid=" +
                      std::to_string(getpid()),
                  "Sleep prevention activated successfully (mode: systemOnly)"}));
    // The child registers with logind on its own schedule, so the list is polled. The assertion
    // also guarantees the element that at(0) reads next.
    ASSERT_TRUE(waitUntilWithEvents([&] { return logindInhibitors(systemBus).size() == 1; }));
    EXPECT_EQ(logindInhibitors(systemBus).at(0).what, "sleep");
    EXPECT_TRUE(preventer.isActive());

    preventer.stop();
    // The termination line is there as soon as stop() returns, whereas logind drops the inhibitor
    // only after it notices the closed descriptor, hence the wait that follows.
    EXPECT_EQ(log.take(), std::vector<std::string>{"Terminated systemd-inhibit process"});
    EXPECT_TRUE(waitUntilWithEvents([&] { return logindHoldsNothing(systemBus); }));
}

// Without logind, the real systemd-inhibit gives up at once: a failure, not a success, and no
// second process until the back-off has passed.
TEST(LinuxSleepPreventerTest, SystemdInhibitEndingAtOnceWithoutLogindIsAFailure) {
    PrivateBus sessionBus;
    PrivateBus systemBus;  // no logind on it
    DbusMock session = startGnomeSession(sessionBus, R"({"Refuse": true})");
    GnomeSessionInhibitor inhibitor(adapterBus(sessionBus));
    SystemdInhibitLauncher launcher(
        {"PATH=/usr/bin:/bin", "DBUS_SYSTEM_BUS_ADDRESS=" + systemBus.address()});
    LogCapture log;
    SystemClock clock;
    linux_platform::QtMainQueue mainQueue(clock);
    SleepPreventer preventer(inhibitor, launcher, mainQueue, clock, log.log);

    EXPECT_FALSE(startAndWait(preventer, PreventionMode::systemOnly));
    const std::vector<std::string> lines = log.take();
    // Guards the indexing below. The first two lines are counted but not compared.
    ASSERT_EQ(lines.size(), 5u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // the result is 0 on a match and npos otherwise.
    EXPECT_EQ(lines[2].rfind("Started systemd-inhibit process with args: --what=sleep", 0), 0u);
    EXPECT_EQ(lines[3], "Failed to start systemd-inhibit: it ended within its first second");
    EXPECT_EQ(lines[4], "All sleep prevention methods failed!");
    EXPECT_FALSE(preventer.isActive());
    EXPECT_TRUE(preventer.isBackingOff());
    // Zombies would be listed too, so an empty result shows that the ended helper was reaped as
    // well as that no second one is running.
    EXPECT_TRUE(childrenNamed("systemd-inhibit").empty());
}

}  // namespace
}  // namespace lumeto::testing
