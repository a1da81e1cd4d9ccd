// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>

#include "platform/linux/power/gnome_session_inhibitor.h"
#include "platform/linux/power/kde_power_inhibitor.h"
#include "platform/linux/power/logind_inhibitor.h"
#include "power_test_support.h"

// What is particular to each inhibitor; what they all promise is in
// power_assertions_contract_test.cpp.

namespace lumeto::testing {
namespace {

using linux_platform::assertionNotHeld;
using linux_platform::assertionServiceFailed;
using linux_platform::GnomeSessionInhibitor;
using linux_platform::KdePowerInhibitor;
using linux_platform::LogindInhibitor;

// Runs the GNOME, KDE and logind inhibitors against mock services, each test on a private bus of
// its own. A test creates assertions through the inhibitor, reads from the service side what is
// now held, releases by the returned id and reads again. That way both the values sent and the
// effect of a release are seen by the service, not just reported by the inhibitor. The bus is
// declared first, then the mock, then the inhibitor, so that they go away in the reverse order.
constexpr auto display = AssertionType::preventUserIdleDisplaySleep;
constexpr auto system = AssertionType::preventUserIdleSystemSleep;
// These names also serve as the reason text the services are expected to list, which tells the two
// assertions apart.
constexpr const char* displayName = "Lumeto: Preventing display sleep";
constexpr const char* systemName = "Lumeto: Preventing system sleep";

// --- GNOME session manager -----------------------------------------------------------------

TEST(GnomeSessionInhibitorTest, InhibitsIdleAndSuspendAndUninhibitsByCookie) {
    PrivateBus bus;
    DbusMock mock = startGnomeSession(bus);
    GnomeSessionInhibitor inhibitor(adapterBus(bus));
    ASSERT_TRUE(inhibitor.isAvailable());

    const AssertionResult first = createNow(inhibitor, display, displayName);
    const AssertionResult second = createNow(inhibitor, system, systemName);
    ASSERT_EQ(first.code, 0);
    ASSERT_EQ(second.code, 0);

    auto held = gnomeInhibitors(mock);
    // Stops the test before the indexes below if an entry is missing. The entries are expected in
    // the order of creation: display first, as an idle inhibitor, then system, as a suspend
    // inhibitor.
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].appId, "org.lumeto.Lumeto");
    EXPECT_EQ(held[0].toplevelXid, 0u);
    EXPECT_EQ(held[0].reason, displayName);
    EXPECT_EQ(held[0].flags, GnomeSessionInhibitor::idleFlag);
    EXPECT_EQ(held[1].reason, systemName);
    EXPECT_EQ(held[1].flags, GnomeSessionInhibitor::suspendFlag);
    // Copied out because `held` is replaced after the release; the cookie then proves which of the
    // two inhibitors is left.
    const std::uint32_t systemCookie = held[1].cookie;

    // Releasing the display assertion ends that inhibitor only.
    EXPECT_EQ(releaseNow(inhibitor, first.id), 0);
    held = gnomeInhibitors(mock);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].cookie, systemCookie);

    EXPECT_EQ(releaseNow(inhibitor, second.id), 0);
    EXPECT_TRUE(gnomeInhibitors(mock).empty());
}

// The service may hand out 0 as a cookie, while an id of 0 is not acceptable to callers. So the id
// cannot simply be the cookie, and the release still has to send the original 0 for the mock's
// list to become empty.
TEST(GnomeSessionInhibitorTest, ACookieOfZeroIsHeldUnderANonZeroId) {
    PrivateBus bus;
    DbusMock mock = startGnomeSession(bus, R"({"FirstCookie": 0})");
    GnomeSessionInhibitor inhibitor(adapterBus(bus));

    const AssertionResult result = createNow(inhibitor, system, systemName);
    ASSERT_EQ(result.code, 0);
    EXPECT_NE(result.id, 0u);
    ASSERT_EQ(gnomeInhibitors(mock).at(0).cookie, 0u);

    EXPECT_EQ(releaseNow(inhibitor, result.id), 0);
    EXPECT_TRUE(gnomeInhibitors(mock).empty());
}

TEST(GnomeSessionInhibitorTest, AfterARefusalItTriesAgainAndASessionManagerGoneFailsTheRelease) {
    PrivateBus bus;
    // Optional, so that the test can end the session manager midway while the bus and the
    // inhibitor live on.
    std::optional<DbusMock> mock = startGnomeSession(bus, R"({"Refuse": true})");
    GnomeSessionInhibitor inhibitor(adapterBus(bus));
    EXPECT_EQ(createNow(inhibitor, display, displayName).code, assertionServiceFailed);

    // The same inhibitor is used before and after the switch, which shows that one refusal does
    // not put it out of use.
    mock->control(QStringLiteral("org.gnome.SessionManager"),
                  QStringLiteral("/org/gnome/SessionManager"), QStringLiteral("SetRefusing"),
                  {false});
    const AssertionResult held = createNow(inhibitor, display, displayName);
    ASSERT_EQ(held.code, 0);

    EXPECT_TRUE(inhibitor.isHeld(held.id));

    // The session manager goes away, and our inhibitor with it: the id is no longer held, and
    // releasing it only forgets it.
    mock.reset();
    EXPECT_FALSE(inhibitor.isAvailable());
    // The loss is waited for with events running, as the inhibitor may learn of it only when a bus
    // message is delivered.
    EXPECT_TRUE(waitUntilWithEvents([&] { return !inhibitor.isHeld(held.id); }));
    EXPECT_EQ(releaseNow(inhibitor, held.id), 0);
    // The first release removed the id even though no service was there to call, so a second one
    // finds nothing under it.
    EXPECT_EQ(releaseNow(inhibitor, held.id), assertionNotHeld);
    EXPECT_EQ(createNow(inhibitor, system, systemName).code, assertionServiceFailed);
}

// --- KDE: PowerManagement and ScreenSaver --------------------------------------------------

TEST(KdePowerInhibitorTest, SystemGoesToPowerManagementAndDisplayToScreenSaver) {
    PrivateBus bus;
    // One mock serves both interfaces, and each keeps a list of its own that is read by interface
    // name.
    DbusMock mock = startKde(bus);
    KdePowerInhibitor inhibitor(adapterBus(bus));
    ASSERT_TRUE(inhibitor.isAvailable());

    const AssertionResult forDisplay = createNow(inhibitor, display, displayName);
    const AssertionResult forSystem = createNow(inhibitor, system, systemName);
    ASSERT_EQ(forDisplay.code, 0);
    ASSERT_EQ(forSystem.code, 0);
    // Both services start counting at the same cookie; our ids stay apart.
    EXPECT_NE(forDisplay.id, forSystem.id);

    const auto screenSaver = kdeInhibitors(mock, kdeScreenSaverInterface);
    const auto power = kdeInhibitors(mock, kdePowerInterface);
    ASSERT_EQ(screenSaver.size(), 1u);
    ASSERT_EQ(power.size(), 1u);
    EXPECT_EQ(screenSaver[0].application, "Lumeto");
    EXPECT_EQ(screenSaver[0].reason, displayName);
    EXPECT_EQ(power[0].application, "Lumeto");
    EXPECT_EQ(power[0].reason, systemName);
    // Equal cookies give the releases below their value: one sent to the wrong service would match
    // the other assertion's cookie there and end that one instead.
    EXPECT_EQ(screenSaver[0].cookie, power[0].cookie);

    // Each release goes to the service that gave the cookie.
    EXPECT_EQ(releaseNow(inhibitor, forSystem.id), 0);
    EXPECT_TRUE(kdeInhibitors(mock, kdePowerInterface).empty());
    // The display assertion has to survive the release of the system one, despite the shared
    // cookie number.
    EXPECT_EQ(kdeInhibitors(mock, kdeScreenSaverInterface).size(), 1u);
    EXPECT_EQ(releaseNow(inhibitor, forDisplay.id), 0);
    EXPECT_TRUE(kdeInhibitors(mock, kdeScreenSaverInterface).empty());
}

TEST(KdePowerInhibitorTest, AvailableOnlyWithBothServices) {
    PrivateBus bus;
    DbusMock mock = startKde(bus, R"({"ScreenSaver": false})");
    KdePowerInhibitor inhibitor(adapterBus(bus));
    // Availability speaks for the pair, so it is false here although a single kind of assertion
    // can still be created.
    EXPECT_FALSE(inhibitor.isAvailable());
    // The half that is there still works; the other half fails.
    const AssertionResult forSystem = createNow(inhibitor, system, systemName);
    EXPECT_EQ(forSystem.code, 0);
    EXPECT_EQ(createNow(inhibitor, display, displayName).code, assertionServiceFailed);
    EXPECT_EQ(releaseNow(inhibitor, forSystem.id), 0);
}

// --- logind --------------------------------------------------------------------------------

TEST(LogindInhibitorTest, BlocksIdleAndSleepAsLumetoWhileItHoldsTheDescriptor) {
    PrivateBus systemBus;
    DbusMock logind = startLogind(systemBus);
    LogindInhibitor inhibitor(adapterBus(systemBus));
    ASSERT_TRUE(inhibitor.isAvailable());

    const AssertionResult forDisplay = createNow(inhibitor, display, displayName);
    const AssertionResult forSystem = createNow(inhibitor, system, systemName);
    ASSERT_EQ(forDisplay.code, 0);
    ASSERT_EQ(forSystem.code, 0);

    // This list is asked for over the bus. Display sleep is expected as "idle" and system sleep as
    // "sleep", in the order of creation.
    auto listed = logindInhibitors(systemBus);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].what, "idle");
    EXPECT_EQ(listed[0].who, "Lumeto");
    EXPECT_EQ(listed[0].why, displayName);
    EXPECT_EQ(listed[0].mode, "block");
    EXPECT_EQ(listed[1].what, "sleep");
    EXPECT_EQ(listed[1].why, systemName);

    // The inhibitor lives as long as our descriptor: it stays until released.
    EXPECT_EQ(releaseNow(inhibitor, forDisplay.id), 0);
    // Closing a descriptor brings no reply, so logind notices it in its own time and the list has
    // to be polled. The GNOME and KDE lists above are read directly after a release.
    ASSERT_TRUE(waitUntilWithEvents([&] { return logindInhibitors(systemBus).size() == 1; }));
    EXPECT_EQ(logindInhibitors(systemBus).at(0).what, "sleep");

    EXPECT_EQ(releaseNow(inhibitor, forSystem.id), 0);
    EXPECT_TRUE(waitUntilWithEvents([&] { return logindHoldsNothing(systemBus); }));
}

TEST(LogindInhibitorTest, DestroyingTheInhibitorClosesWhatItStillHolds) {
    PrivateBus systemBus;
    DbusMock logind = startLogind(systemBus);
    {
        // The inner scope ends the inhibitor without any release, while the bus and logind stay up
        // to show what becomes of the descriptor.
        LogindInhibitor inhibitor(adapterBus(systemBus));
        ASSERT_EQ(createNow(inhibitor, system, systemName).code, 0);
        // Proves that something was held; without it, the empty list expected below could also
        // come from an inhibitor that never took effect.
        ASSERT_EQ(logindInhibitors(systemBus).size(), 1u);
    }
    EXPECT_TRUE(waitUntilWithEvents([&] { return logindHoldsNothing(systemBus); }));
}

}  // namespace
}  // namespace lumeto::testing
