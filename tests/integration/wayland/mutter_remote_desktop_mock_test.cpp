// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/input/mutter_remote_desktop_input_poster.h"
#include "remote_input_helpers.h"

namespace lumeto::testing {
namespace {

using linux_platform::MutterRemoteDesktopInputPoster;
using Strings = std::vector<std::string>;

// Taken from the poster's own constants, so the mock claims exactly the name that the poster
// calls.
const QString service = QString::fromLatin1(MutterRemoteDesktopInputPoster::service);
const QString mainPath = QString::fromLatin1(MutterRemoteDesktopInputPoster::path);

// Returned by pointer so that a test can drop the compositor with reset() and start another while
// the bus and the poster live on. The parameters are JSON text that makes the mock refuse chosen
// calls.
std::unique_ptr<DbusMock> startMutter(const PrivateBus& bus, const std::string& parameters = {}) {
    return std::make_unique<DbusMock>(
        bus, mockFromTemplate("mutter_remote_desktop.py", service.toStdString(), parameters));
}

// Returns everything recorded since this mock started, and reading does not clear it. A second
// jiggle therefore adds to the first one's entries, while a restarted mock begins with none.
Strings notifications(const DbusMock& mutter) {
    return textsFrom(mutter, service, mainPath, QStringLiteral("GetNotifications"));
}

// Paths of the sessions that were asked to stop, again counted from the start of this mock.
Strings stopped(const DbusMock& mutter) {
    return textsFrom(mutter, service, mainPath, QStringLiteral("GetStopped"));
}

QString addressOf(const PrivateBus& bus) {
    return QString::fromStdString(bus.address());
}

TEST(MutterRemoteDesktopMockTest, JigglesAndKeysGoThroughOneSessionStartedAtTheFirstJiggle) {
    // Declared first, so the bus outlives the mock and the poster that use it.
    PrivateBus bus;
    auto mutter = startMutter(bus);
    MutterRemoteDesktopInputPoster poster(addressOf(bus));

    // Asking whether it can serve creates nothing.
    EXPECT_TRUE(poster.isAvailable());
    // An empty path shows that no session exists yet.
    EXPECT_TRUE(poster.sessionPath().isEmpty());

    LogCapture log;
    // A distance of 4 in 2 steps is 2 per step, then -4 back to the start.
    ASSERT_TRUE(jiggleOnWorker(poster, log, 4.0, 2)) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(poster.sessionPath().toStdString(), "/org/gnome/Mutter/RemoteDesktop/Session/u1");
    // Out in two steps along x, then straight back: the moves sum to nothing.
    EXPECT_EQ(notifications(*mutter), (Strings{"motion 2 0", "motion 2 0", "motion -4 0"}));

    // A distance of 3 in 3 steps is 1 per step and -3 back. The list below still opens with the
    // three moves of the first jiggle, and F15 adds a press (1) and a release (0) of one key code.
    ASSERT_TRUE(jiggleOnWorker(poster, log, 3.0, 3));
    ASSERT_TRUE(pressF15OnWorker(poster));
    EXPECT_EQ(notifications(*mutter),
              (Strings{"motion 2 0", "motion 2 0", "motion -4 0", "motion 1 0", "motion 1 0",
                       "motion 1 0", "motion -3 0", "key 185 1", "key 185 0"}));
    // The same session served all of it.
    EXPECT_EQ(poster.sessionPath().toStdString(), "/org/gnome/Mutter/RemoteDesktop/Session/u1");
    EXPECT_FALSE(poster.refusesSessions());
}

TEST(MutterRemoteDesktopMockTest, ThePosterStopsItsSessionWhenItGoes) {
    PrivateBus bus;
    auto mutter = startMutter(bus);
    {
        // The inner block ends the poster's life while the mock is still there to record the stop.
        MutterRemoteDesktopInputPoster poster(addressOf(bus));
        LogCapture log;
        ASSERT_TRUE(jiggleOnWorker(poster, log));
        // The session stays open after a jiggle instead of being stopped each time.
        EXPECT_TRUE(stopped(*mutter).empty());
    }
    EXPECT_EQ(stopped(*mutter), (Strings{"/org/gnome/Mutter/RemoteDesktop/Session/u1"}));
}

TEST(MutterRemoteDesktopMockTest, RefusedSessionsFailTheJiggleAndTellTheSelector) {
    struct Case {
        const char* name;
        const char* parameters;
        const char* failure;
        // True for AccessDenied and NotSupported; a general Failed error makes the jiggle fail too
        // but does not count as a refusal.
        bool refuses;
        // Depends on how far the start got: a refused CreateSession leaves nothing to stop, while
        // a refused Start leaves u1, which the poster must stop itself.
        Strings stoppedSessions;
    };
    const Case cases[] = {
        {"CreateSession denied",
         R"({"RefuseCreate": "org.freedesktop.DBus.Error.AccessDenied"})",
         "Failed to start a GNOME remote desktop session "
         "(org.freedesktop.DBus.Error.AccessDenied)",
         true,
         {}},
        // The created session that would not start is not left behind.
        {"Start denied",
         R"({"RefuseStart": "org.freedesktop.DBus.Error.AccessDenied"})",
         "Failed to start a GNOME remote desktop session "
         "(org.freedesktop.DBus.Error.AccessDenied)",
         true,
         {"/org/gnome/Mutter/RemoteDesktop/Session/u1"}},
        {"Start not supported",
         R"({"RefuseStart": "org.freedesktop.DBus.Error.NotSupported"})",
         "Failed to start a GNOME remote desktop session "
         "(org.freedesktop.DBus.Error.NotSupported)",
         true,
         {"/org/gnome/Mutter/RemoteDesktop/Session/u1"}},
        // A failure that is no refusal leaves the selector's choice alone.
        {"CreateSession failed",
         R"({"RefuseCreate": "org.freedesktop.DBus.Error.Failed"})",
         "Failed to start a GNOME remote desktop session (org.freedesktop.DBus.Error.Failed)",
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateBus bus;
        auto mutter = startMutter(bus, c.parameters);
        MutterRemoteDesktopInputPoster poster(addressOf(bus));

        // Still true, because the refusal only shows once a session is asked for.
        EXPECT_TRUE(poster.isAvailable());
        LogCapture log;
        EXPECT_FALSE(jiggleOnWorker(poster, log));
        // Comparing the whole log also proves that the failure is reported once.
        EXPECT_EQ(log.lines(), (Strings{std::string("[ERROR] Lumeto: ") + c.failure}))
            << ::testing::PrintToString(log.lines());
        EXPECT_EQ(poster.refusesSessions(), c.refuses);
        EXPECT_EQ(stopped(*mutter), c.stoppedSessions);
        // With the session still refused, the key press fails as well, and nothing reaches the
        // mock.
        EXPECT_FALSE(pressF15OnWorker(poster));
        EXPECT_TRUE(notifications(*mutter).empty());
        EXPECT_TRUE(poster.sessionPath().isEmpty());
    }
}

TEST(MutterRemoteDesktopMockTest, AvailabilityNeedsTheServiceWithItsInterface) {
    {
        SCOPED_TRACE("no service");
        PrivateBus bus;
        MutterRemoteDesktopInputPoster poster(addressOf(bus));
        EXPECT_FALSE(poster.isAvailable());
        LogCapture log;
        EXPECT_FALSE(jiggleOnWorker(poster, log));
        EXPECT_EQ(log.lines(),
                  (Strings{"[ERROR] Lumeto: Failed to start a GNOME remote desktop session "
                           "(org.freedesktop.DBus.Error.ServiceUnknown)"}));
        // A missing service is a failure but not a refusal.
        EXPECT_FALSE(poster.refusesSessions());
    }
    {
        SCOPED_TRACE("the name, but another interface");
        PrivateBus bus;
        // Owns the right name and path but offers a different interface, so finding the name on
        // the bus is not enough for the poster to be available.
        DbusMock::Setup setup;
        setup.busName = service.toStdString();
        setup.objectPath = mainPath.toStdString();
        setup.interfaceName = "org.example.NotRemoteDesktop";
        DbusMock other(bus, setup);
        MutterRemoteDesktopInputPoster poster(addressOf(bus));
        EXPECT_FALSE(poster.isAvailable());
    }
}

TEST(MutterRemoteDesktopMockTest, ARestartedCompositorGetsANewSession) {
    // Restarted between two jiggles (seen when the source opens), or in the middle of one
    // (seen when a move fails): either way the poster starts a new session and goes on.
    for (const bool midJiggle : {false, true}) {
        SCOPED_TRACE(midJiggle ? "restart during a jiggle" : "restart between jiggles");
        PrivateBus bus;
        auto mutter = startMutter(bus);
        MutterRemoteDesktopInputPoster poster(addressOf(bus));
        LogCapture log;
        ASSERT_TRUE(jiggleOnWorker(poster, log));

        if (midJiggle) {
            // Opens the source before the restart, so the loss can only be noticed by the move
            // that follows.
            ASSERT_TRUE(onWorker<bool>([&] { return poster.openPointerSource().ok; }));
        }
        // The old mock has to go first. Assigning directly would start the new one while the old
        // one still held the bus name.
        mutter.reset();
        mutter = startMutter(bus);
        if (midJiggle) {
            // The target is a point, while the mock records steps: {1.0, 1000.0} must arrive as
            // "motion 1 0", one to the right with no change in height. The move that hit the lost
            // session is repeated on the new one, so the caller sees success.
            const InputStatus moved = onWorker<InputStatus>([&] {
                return poster.postPointerMoved({1.0, 1000.0});
            });
            EXPECT_TRUE(moved.ok) << moved.failure;
            EXPECT_EQ(notifications(*mutter), (Strings{"motion 1 0"}));
        } else {
            ASSERT_TRUE(jiggleOnWorker(poster, log));
            // Only the second jiggle appears, because the new mock started with an empty record.
            EXPECT_EQ(notifications(*mutter), (Strings{"motion 2 0", "motion 2 0", "motion -4 0"}));
        }
        // The path is u1 again although the session is new, since the restarted mock counts from
        // the beginning.
        EXPECT_EQ(poster.sessionPath().toStdString(), "/org/gnome/Mutter/RemoteDesktop/Session/u1");
    }
}

TEST(MutterRemoteDesktopMockTest, ASessionTheCompositorEndedIsReplacedOnce) {
    PrivateBus bus;
    auto mutter = startMutter(bus);
    MutterRemoteDesktopInputPoster poster(addressOf(bus));
    LogCapture log;
    ASSERT_TRUE(jiggleOnWorker(poster, log));

    // Ends the sessions while the service keeps its name, so the same mock goes on counting and
    // the replacement is u2.
    mutter->control(service, mainPath, QStringLiteral("DropSessions"));
    ASSERT_TRUE(jiggleOnWorker(poster, log)) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(poster.sessionPath().toStdString(), "/org/gnome/Mutter/RemoteDesktop/Session/u2");
    // Three moves for each jiggle: none was lost or sent twice when the session was replaced.
    EXPECT_EQ(notifications(*mutter), (Strings{"motion 2 0", "motion 2 0", "motion -4 0",
                                               "motion 2 0", "motion 2 0", "motion -4 0"}));
}

TEST(MutterRemoteDesktopMockTest, AGoneCompositorFailsTheStepWithTheReason) {
    PrivateBus bus;
    auto mutter = startMutter(bus);
    MutterRemoteDesktopInputPoster poster(addressOf(bus));
    // The source opens while the compositor is still there, so the failure has to come from the
    // move.
    ASSERT_TRUE(onWorker<bool>([&] { return poster.openPointerSource().ok; }));

    // Nothing takes the name this time, so the poster's attempt at a new session fails.
    mutter.reset();
    const InputStatus moved = onWorker<InputStatus>([&] {
        return poster.postPointerMoved({1.0, 1000.0});
    });
    EXPECT_FALSE(moved.ok);
    // The reason comes back in the status, with the same wording as the log line for a missing
    // service but without the level and prefix.
    EXPECT_EQ(moved.failure,
              "Failed to start a GNOME remote desktop session "
              "(org.freedesktop.DBus.Error.ServiceUnknown)");
}

}  // namespace
}  // namespace lumeto::testing
