// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/session/linux_session_events.h"
#include "session_bus_helpers.h"

namespace lumeto::testing {
namespace {

using linux_platform::LinuxSessionEvents;
using Events = std::vector<SessionEvent>;

// A desktop session with all three sources present: logind with session c1 on the system
// bus, GNOME's and KDE's screen savers on the session bus.
struct Desktop {
    SessionBuses buses;
    LogindMock logind{buses.system};
    ScreenSaverMock gnome{buses.session, ScreenSaverMock::Kind::gnome};
    ScreenSaverMock freedesktop{buses.session, ScreenSaverMock::Kind::freedesktop};
    QString sessionPath = logind.addSession(QStringLiteral("c1"));

    // Once it listens to logind (it finds our session without waiting for logind).
    std::unique_ptr<LinuxSessionEvents> makeEvents(const QString& sessionId = "c1") {
        auto events = std::make_unique<LinuxSessionEvents>(
            adapterConnection(buses.system), adapterConnection(buses.session), sessionId);
        processEventsUntil([&] { return !events->isFindingLogindSession(); });
        return events;
    }
};

struct SourceCase {
    const char* name;
    std::function<void(Desktop&)> act;
    Events expected;
};

void PrintTo(const SourceCase& c, std::ostream* os) {
    *os << c.name;
}

class SessionSourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SessionSourceTest, EachSourceReachesObserversOnTheMainThread) {
    const SourceCase& c = GetParam();
    Desktop desktop;
    auto events = desktop.makeEvents();
    ASSERT_EQ(events->logindSessionPath(), desktop.sessionPath);
    EventRecorder recorder(*events);

    c.act(desktop);
    EXPECT_TRUE(processEventsUntil([&] { return recorder.seen.size() >= c.expected.size(); }));
    // Nothing more is on its way: not from the other sources, not a second copy.
    settle(adapterConnection(desktop.buses.system));
    settle(adapterConnection(desktop.buses.session));

    EXPECT_EQ(recorder.events(), c.expected);
    EXPECT_TRUE(recorder.allOnMainThread());
}

const QString c1 = QStringLiteral("c1");

INSTANTIATE_TEST_SUITE_P(
    Sources, SessionSourceTest,
    ::testing::Values(
        SourceCase{"LogindLockedHint",
                   [](Desktop& d) {
                       d.logind.setLockedHint(c1, true);
                       d.logind.setLockedHint(c1, false);
                   },
                   {SessionEvent::screenLocked, SessionEvent::screenUnlocked}},
        SourceCase{"LogindActive",
                   [](Desktop& d) {
                       d.logind.setActive(c1, false);
                       d.logind.setActive(c1, true);
                   },
                   {SessionEvent::sessionResignedActive, SessionEvent::sessionBecameActive}},
        // Back on a session whose lock screen is up (a switch of terminal or user): the session
        // is active again but still locked, so no unlock is reported until LockedHint clears.
        SourceCase{"LogindActiveWhileStillLocked",
                   [](Desktop& d) {
                       d.logind.setLockedHint(c1, true);
                       d.logind.setActive(c1, false);
                       d.logind.setActive(c1, true);
                       d.logind.setLockedHint(c1, false);
                   },
                   {SessionEvent::screenLocked, SessionEvent::sessionResignedActive,
                    SessionEvent::screenUnlocked}},
        // Unlocked on another seat's terminal while switched away: still locked to us.
        SourceCase{"LogindUnlockWhileInactive",
                   [](Desktop& d) {
                       d.logind.setActive(c1, false);
                       d.logind.setLockedHint(c1, true);
                       d.logind.setLockedHint(c1, false);
                       d.logind.setActive(c1, true);
                   },
                   {SessionEvent::sessionResignedActive, SessionEvent::screenLocked,
                    SessionEvent::sessionBecameActive}},
        // Only named as invalidated: the value is fetched, and reported once it arrives.
        SourceCase{"LogindInvalidatedLockedHint",
                   [](Desktop& d) { d.logind.invalidateLockedHint(c1, true); },
                   {SessionEvent::screenLocked}},
        // KDE emits each change on /org/freedesktop/ScreenSaver and again on /ScreenSaver.
        SourceCase{"FreedesktopActiveChanged",
                   [](Desktop& d) {
                       d.freedesktop.setActive(true);
                       d.freedesktop.setActive(false);
                   },
                   {SessionEvent::screenLocked, SessionEvent::screenUnlocked}},
        // A report repeated by the service itself still counts; only the echo is dropped.
        SourceCase{"FreedesktopRepeatedReport",
                   [](Desktop& d) {
                       d.freedesktop.setActive(true);
                       d.freedesktop.setActive(true);
                   },
                   {SessionEvent::screenLocked, SessionEvent::screenLocked}},
        SourceCase{"GnomeActiveChanged",
                   [](Desktop& d) {
                       d.gnome.setActive(true);
                       d.gnome.setActive(false);
                   },
                   {SessionEvent::screenLocked, SessionEvent::screenUnlocked}}),
    [](const ::testing::TestParamInfo<SourceCase>& row) { return std::string(row.param.name); });

TEST(LinuxSessionEventsTest, InvalidatedLockedHintIsFetchedEachTime) {
    Desktop desktop;
    auto events = desktop.makeEvents();
    EventRecorder recorder(*events);

    desktop.logind.invalidateLockedHint(c1, true);
    ASSERT_TRUE(processEventsUntil([&] { return recorder.seen.size() == 1; }));
    desktop.logind.invalidateLockedHint(c1, false);
    ASSERT_TRUE(processEventsUntil([&] { return recorder.seen.size() == 2; }));

    EXPECT_EQ(recorder.events(),
              (Events{SessionEvent::screenLocked, SessionEvent::screenUnlocked}));
}

// A session that is already locked and switched away from when we start: coming back to it
// is no unlock; clearing the lock is.
TEST(LinuxSessionEventsTest, ASessionLockedBeforeStartIsNotUnlockedByBecomingActive) {
    Desktop desktop;
    desktop.logind.setLockedHint(c1, true);
    desktop.logind.setActive(c1, false);
    auto events = desktop.makeEvents();
    EventRecorder recorder(*events);

    desktop.logind.setActive(c1, true);
    settle(adapterConnection(desktop.buses.system));
    EXPECT_TRUE(recorder.events().empty());

    desktop.logind.setLockedHint(c1, false);
    ASSERT_TRUE(processEventsUntil([&] { return recorder.seen.size() == 1; }));
    EXPECT_EQ(recorder.events(), Events{SessionEvent::screenUnlocked});
}

// A logind that does not answer (stopped: its name stays on the bus) holds nothing up: the
// adapter is made at once and listens once logind answers after all.
TEST(LinuxSessionEventsTest, AFrozenLogindHoldsNothingUp) {
    Desktop desktop;
    ASSERT_EQ(kill(desktop.logind.pid(), SIGSTOP), 0);
    LinuxSessionEvents events(adapterConnection(desktop.buses.system),
                              adapterConnection(desktop.buses.session), c1);
    EXPECT_TRUE(events.isFindingLogindSession());
    EXPECT_TRUE(events.logindSessionPath().isEmpty());
    kill(desktop.logind.pid(), SIGCONT);

    ASSERT_TRUE(processEventsUntil([&] { return !events.isFindingLogindSession(); }));
    EXPECT_EQ(events.logindSessionPath(), desktop.sessionPath);
    EventRecorder recorder(events);
    desktop.logind.setLockedHint(c1, true);
    ASSERT_TRUE(processEventsUntil([&] { return recorder.seen.size() == 1; }));
    EXPECT_EQ(recorder.events(), Events{SessionEvent::screenLocked});
}

// Without a usable XDG_SESSION_ID, the session is the one logind picks for us, listened to at
// its real path (logind's change signals never carry the "auto" alias).
TEST(LinuxSessionEventsTest, SessionFoundThroughLogindsAliasWhenTheIdIsMissingOrUnknown) {
    for (const QString& sessionId : {QString(), QStringLiteral("gone")}) {
        SCOPED_TRACE(sessionId.toStdString());
        SessionBuses buses;
        LogindMock logind(buses.system);
        const QString path = logind.addSession(QStringLiteral("c7"));
        logind.aliasAutoTo(QStringLiteral("c7"));

        LinuxSessionEvents events(adapterConnection(buses.system), adapterConnection(buses.session),
                                  sessionId);
        ASSERT_TRUE(processEventsUntil([&] { return !events.isFindingLogindSession(); }));
        EXPECT_EQ(events.logindSessionPath(), path);

        EventRecorder recorder(events);
        logind.setLockedHint(QStringLiteral("c7"), true);
        EXPECT_TRUE(processEventsUntil([&] { return recorder.seen.size() == 1; }));
        EXPECT_EQ(recorder.events(), Events{SessionEvent::screenLocked});
    }
}

TEST(LinuxSessionEventsTest, WithoutLogindTheScreenSaversStillReport) {
    struct Case {
        const char* name;
        bool logindRunning;  // but knows no session of ours
    };
    for (const Case& c : {Case{"no logind", false}, Case{"no session", true}}) {
        SCOPED_TRACE(c.name);
        SessionBuses buses;
        std::optional<LogindMock> logind;
        if (c.logindRunning) {
            logind.emplace(buses.system);
        }
        ScreenSaverMock gnome(buses.session, ScreenSaverMock::Kind::gnome);

        LinuxSessionEvents events(adapterConnection(buses.system), adapterConnection(buses.session),
                                  QStringLiteral("c1"));
        ASSERT_TRUE(processEventsUntil([&] { return !events.isFindingLogindSession(); }));
        EXPECT_TRUE(events.logindSessionPath().isEmpty());

        EventRecorder recorder(events);
        gnome.setActive(true);
        EXPECT_TRUE(processEventsUntil([&] { return recorder.seen.size() == 1; }));
        EXPECT_EQ(recorder.events(), Events{SessionEvent::screenLocked});
    }
}

TEST(LinuxSessionEventsTest, ObserversRemovedDuringARoundAreSkipped) {
    SessionBuses buses;
    ScreenSaverMock gnome(buses.session, ScreenSaverMock::Kind::gnome);
    LinuxSessionEvents events(adapterConnection(buses.system), adapterConnection(buses.session),
                              QString());

    std::vector<std::string> calls;
    ObserverToken first = 0;
    ObserverToken second = 0;
    first = events.addObserver(SessionEvent::screenLocked, [&] {
        calls.emplace_back("first");
        // Removes itself while running, and the next one before its turn.
        events.removeObserver(first);
        events.removeObserver(second);
        // Added during the round: heard from the next occurrence on.
        events.addObserver(SessionEvent::screenLocked, [&] { calls.emplace_back("late"); });
    });
    second = events.addObserver(SessionEvent::screenLocked, [&] { calls.emplace_back("second"); });
    events.addObserver(SessionEvent::screenLocked, [&] { calls.emplace_back("third"); });
    events.addObserver(SessionEvent::screenUnlocked, [&] { calls.emplace_back("unlocked"); });
    events.removeObserver(9999);  // unknown: nothing happens

    gnome.setActive(true);
    ASSERT_TRUE(processEventsUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));

    calls.clear();
    gnome.setActive(false);
    gnome.setActive(true);
    ASSERT_TRUE(processEventsUntil([&] { return calls.size() == 3; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"unlocked", "third", "late"}));
}

TEST(LinuxSessionEventsTest, NothingIsDeliveredAfterTheAdapterIsGone) {
    Desktop desktop;
    int heard = 0;
    {
        auto events = desktop.makeEvents();
        events->addObserver(SessionEvent::screenLocked, [&] { ++heard; });
        desktop.gnome.setActive(true);
        ASSERT_TRUE(processEventsUntil([&] { return heard == 1; }));
    }
    desktop.gnome.setActive(false);
    desktop.gnome.setActive(true);
    desktop.freedesktop.setActive(true);
    desktop.logind.setLockedHint(c1, true);
    desktop.logind.invalidateLockedHint(c1, false);
    settle(adapterConnection(desktop.buses.system));
    settle(adapterConnection(desktop.buses.session));
    EXPECT_EQ(heard, 1);
}

}  // namespace
}  // namespace lumeto::testing
