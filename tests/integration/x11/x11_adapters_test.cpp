// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/random_source.h"
#include "base/thread_serial_queue.h"
#include "engine/activity_simulation.h"
#include "platform/linux/idle/xscreensaver_idle_time_source.h"
#include "platform/linux/idle/xsync_idle_time_source.h"
#include "platform/linux/input/xtest_input_poster.h"
#include "platform/linux/x11/x11_display.h"
#include "support/integration/input_stopwatch.h"
#include "support/integration/spawned_process.h"
#include "support/integration/xvfb_server.h"
#include "support/log_capture.h"
#include "x11_probe.h"

namespace lumeto::testing {
namespace {

using linux_platform::X11Display;
using linux_platform::XScreenSaverIdleTimeSource;
using linux_platform::XSyncIdleTimeSource;
using linux_platform::XTestInputPoster;
using namespace std::chrono_literals;

// The server is started with this size, and the expected heights and edge positions below are
// computed from it.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

// One private X server per test case, with our three adapters on it.
class X11AdaptersTest : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse: the server must be up before the
    // probe and the adapters connect to its display, and it must outlive their connections.
    XvfbServer server{kScreenWidth, kScreenHeight};
    X11Probe probe{server.display()};
    XSyncIdleTimeSource xsync{server.display()};
    XScreenSaverIdleTimeSource screenSaver{server.display()};
    XTestInputPoster input{server.display()};

    // Waits (bounded) until both readers report at least `seconds` of idle time.
    bool waitUntilIdleFor(double seconds) {
        // Each poll reads both counters and needs both to be good and high enough. A failed
        // reading only means another poll, so a reader that stays broken shows up as false after
        // 20 s.
        return waitUntil(
            [&] {
                const IdleReading a = xsync.readIdleTime();
                const IdleReading b = screenSaver.readIdleTime();
                return !a.failed() && !b.failed() && a.seconds >= seconds && b.seconds >= seconds;
            },
            20s);
    }

    // Both readers show input since `sinceInput` started.
    void expectBothResetSince(const InputStopwatch& sinceInput) {
        // Both counters are read before anything is checked. The ASSERTs return from this helper
        // only, so a failed reading marks the test as failed but the caller's next statements
        // still run.
        const IdleReading a = xsync.readIdleTime();
        const IdleReading b = screenSaver.readIdleTime();
        ASSERT_FALSE(a.failed()) << a.error;
        ASSERT_FALSE(b.failed()) << b.error;
        EXPECT_TRUE(sinceInput.covers(a.seconds)) << "XSync IDLETIME reads " << a.seconds;
        EXPECT_TRUE(sinceInput.covers(b.seconds)) << "XScreenSaver reads " << b.seconds;
    }

    void runXdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        SpawnedProcess::Options options;
        // DISPLAY is given to the child process alone; the test's own environment stays as it is,
        // and the adapters got the display name directly.
        options.environment["DISPLAY"] = server.display();
        options.quiet = true;
        SpawnedProcess xdotool(argv, options);
        // Waiting for the exit means xdotool has finished its work before the caller reads the
        // pointer or the idle counters.
        ASSERT_EQ(xdotool.waitForExit(10'000), 0);
    }
};

TEST_F(X11AdaptersTest, AllThreeAreAvailableOnAnXServer) {
    EXPECT_TRUE(xsync.isAvailable());
    EXPECT_TRUE(screenSaver.isAvailable());
    EXPECT_TRUE(input.isAvailable());
}

// The start position is taken before the wait, so the final comparison shows that the jiggle's
// moves cancel out. The log must hold exactly one line, which rules out an extra error or a second
// jiggle message.
TEST_F(X11AdaptersTest, JiggleResetsBothIdleCountersAndReturnsThePointer) {
    const PixelPosition start = probe.pointer();
    ASSERT_TRUE(waitUntilIdleFor(2.0));

    SystemRandomSource random;
    ThreadSleeper sleeper;
    LogCapture capture;
    const InputStopwatch sinceJiggle;
    ASSERT_TRUE(jiggleMouse(input, random, sleeper, capture.log));

    expectBothResetSince(sinceJiggle);
    EXPECT_EQ(probe.pointer(), start);
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(startsWith(lines[0], "[INFO] Lumeto: Mouse jiggle: ")) << lines[0];
}

TEST_F(X11AdaptersTest, F15PressResetsBothIdleCounters) {
    ASSERT_TRUE(waitUntilIdleFor(2.0));

    ThreadSleeper sleeper;
    const InputStopwatch sinceF15;
    ASSERT_TRUE(pressF15(input, sleeper));

    expectBothResetSince(sinceF15);
}

// The move comes from another process with its own connection, so the readers can pass only by
// asking the server, not by noting what our own poster sent.
TEST_F(X11AdaptersTest, ReadersFollowInputFromOtherClients) {
    ASSERT_TRUE(waitUntilIdleFor(2.0));

    const InputStopwatch sinceMove;
    runXdotool({"mousemove", "10", "10"});

    expectBothResetSince(sinceMove);
}

TEST_F(X11AdaptersTest, F15IsTheKeymapsKeyElseEvdevsKeycode) {
    struct Case {
        const char* what;
        std::optional<unsigned> f15On;
        unsigned expectedKeycode;
    };
    // Keycode 200 is the one the probe puts F15 on; 193 is the fallback when no key carries it.
    // The two differ, so a poster that ignored the keymap would fail the first case.
    const Case cases[] = {
        {"F15 in the keymap", 200u, 200u},
        {"F15 on no key", std::nullopt, 193u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The keymap changes over the probe's connection after `input` has already connected, so
        // the poster has to notice a mapping made by another client. The second round also shows
        // that 200 is not kept from the first.
        probe.mapF15To(c.f15On);
        ASSERT_TRUE(input.canPostF15());

        // The key is checked between down and up because the server reports only keys held at that
        // moment. The check after the up shows that the same keycode was released.
        input.postF15(KeyDirection::down);
        EXPECT_TRUE(probe.isKeyDown(c.expectedKeycode));
        input.postF15(KeyDirection::up);
        EXPECT_FALSE(probe.isKeyDown(c.expectedKeycode));
    }
}

TEST_F(X11AdaptersTest, KeyUpReleasesThePressedKeyEvenIfTheKeymapChangedMeanwhile) {
    probe.mapF15To(200u);
    input.postF15(KeyDirection::down);
    ASSERT_TRUE(probe.isKeyDown(200));

    // With F15 gone from the keymap, a fresh lookup would now give 193. The up event must still go
    // to 200, or that key would stay held on the server.
    probe.mapF15To(std::nullopt);
    input.postF15(KeyDirection::up);

    EXPECT_FALSE(probe.isKeyDown(200));
    EXPECT_FALSE(probe.isKeyDown(193));
}

TEST_F(X11AdaptersTest, PointerLocationCountsUpFromTheBottomOfTheRootWindow) {
    runXdotool({"mousemove", "100", "200"});
    ASSERT_EQ(probe.pointer(), (PixelPosition{100, 200}));

    EXPECT_EQ(input.mainScreenHeight(), std::optional<double>(kScreenHeight));
    // X counts y from the top, the poster's location from the bottom: 200 pixels down on the 800
    // high screen gives 800 - 200 = 600. The full height is used, not the last row 799.
    EXPECT_EQ(input.pointerLocation(), (Point{100.0, kScreenHeight - 200.0}));
}

TEST_F(X11AdaptersTest, PostedMotionLandsOnTheRoundedPoint) {
    struct Case {
        Point point;
        PixelPosition expected;
    };
    // Unlike pointerLocation, posted points count y from the top, so nothing is flipped here:
    // 250.6 lands on row 251, and 300.4 rounds down to column 300. The third case is the last
    // pixel, 1279,799.
    const Case cases[] = {
        {{300.4, 250.6}, {300, 251}},
        {{0.0, 0.0}, {0, 0}},
        {{kScreenWidth - 1.0, kScreenHeight - 1.0}, {kScreenWidth - 1, kScreenHeight - 1}},
        // Past the edge the server keeps the pointer on the screen.
        {{-3.0, 10.0}, {0, 10}},
    };
    ASSERT_TRUE(input.openPointerSource().ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.y);
        const InputStatus status = input.postPointerMoved(c.point);
        ASSERT_TRUE(status.ok) << status.failure;
        EXPECT_EQ(probe.pointer(), c.expected);
    }
}

TEST_F(X11AdaptersTest, PointsThatCannotBeSentAreRefusedAndThePointerStays) {
    ASSERT_TRUE(input.postPointerMoved(Point{50.0, 60.0}).ok);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN and infinity have no integer value, and 40,000 and -40,000 do not fit the signed 16-bit
    // coordinates of the X protocol (-32,768 to 32,767). A point such as -3 is off the screen but
    // can be sent, so it is not refused.
    const Point cases[] = {{nan, 10.0}, {10.0, inf}, {40'000.0, 10.0}, {10.0, -40'000.0}};
    for (const Point& point : cases) {
        const InputStatus status = input.postPointerMoved(point);
        EXPECT_FALSE(status.ok);
        EXPECT_EQ(status.failure, "Failed to send XTest pointer motion: point out of range");
        // Checked after each refusal against the known start at 50,60, so a wrapped or truncated
        // coordinate that still reached the server would show.
        EXPECT_EQ(probe.pointer(), (PixelPosition{50, 60}));
    }
}

TEST_F(X11AdaptersTest, ProtocolErrorsAreTrappedAndTheProcessCarriesOn) {
    X11Display display(server.display());
    ASSERT_TRUE(display.isUsable());
    {
        X11Display::ErrorTrap trap(display);
        X11Probe::sendFailingRequest(display);
        EXPECT_FALSE(trap.succeeded());
    }
    {
        // A second trap on the same connection shows that the earlier error does not carry over:
        // its result covers only requests made while it is in place.
        X11Display::ErrorTrap trap(display);
        X11Probe::sendHarmlessRequest(display);
        EXPECT_TRUE(trap.succeeded());
    }
    EXPECT_TRUE(display.isUsable());
}

// The server goes away under open connections: Xlib's default would end the process.
TEST(X11LostServerTest, EverythingFailsWithAClearTextAndNothingExits) {
    // Held in an optional so that reset() can end the server in mid-test while the three adapters
    // keep their connections open.
    std::optional<XvfbServer> server(std::in_place, kScreenWidth, kScreenHeight);
    // Copied out now because the expected error text needs the name after the server object is
    // gone.
    const std::string name = server->display();
    XSyncIdleTimeSource xsync(name);
    XScreenSaverIdleTimeSource screenSaver(name);
    XTestInputPoster input(name);
    ASSERT_TRUE(xsync.isAvailable() && screenSaver.isAvailable() && input.isAvailable());

    server.reset();

    const std::string lost = "Failed to reach the X display " + name + ": the connection was lost";
    EXPECT_EQ(xsync.readIdleTime().error, lost);
    EXPECT_EQ(screenSaver.readIdleTime().error, lost);
    EXPECT_FALSE(xsync.isAvailable());
    EXPECT_FALSE(screenSaver.isAvailable());

    SystemRandomSource random;
    ThreadSleeper sleeper;
    LogCapture capture;
    // The jiggle has to give up on the first failure: one error line is logged, with the same text
    // the readers return, and no success line follows.
    EXPECT_FALSE(jiggleMouse(input, random, sleeper, capture.log));
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"[ERROR] Lumeto: " + lost});
    EXPECT_FALSE(input.isAvailable());
    EXPECT_FALSE(pressF15(input, sleeper));
    // postF15 returns no status, so these two calls check only that posting on a lost connection
    // returns instead of ending the process.
    input.postF15(KeyDirection::down);
    input.postF15(KeyDirection::up);
    EXPECT_EQ(input.mainScreenHeight(), std::nullopt);
}

// Restores $DISPLAY when the test ends.
class DisplayVariable {
  public:
    DisplayVariable() {
        // The value is copied because a later setenv or unsetenv may invalidate the pointer from
        // getenv. An unset variable leaves `saved_` empty, which keeps it apart from one set to an
        // empty text.
        if (const char* value = std::getenv("DISPLAY")) {
            saved_ = value;
        }
    }
    ~DisplayVariable() {
        if (saved_) {
            setenv("DISPLAY", saved_->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;

  private:
    std::optional<std::string> saved_;
};

TEST(X11NoDisplayTest, NothingIsAvailableAndEveryCallFailsCleanly) {
    DisplayVariable restore;
    const std::string closed = closedDisplayName();
    struct Case {
        std::optional<std::string> display;
        std::string expectedError;
    };
    // One case names a display that nobody listens on, the other has no DISPLAY at all; each must
    // give its own error text.
    const Case cases[] = {
        {closed, "Failed to open the X display " + closed},
        {std::nullopt, "Failed to open the X display: DISPLAY is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectedError);
        if (c.display) {
            setenv("DISPLAY", c.display->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
        // Built anew in each round, after DISPLAY has been changed, because without an argument
        // the adapters take the display name from the environment.
        XSyncIdleTimeSource xsync;
        XScreenSaverIdleTimeSource screenSaver;
        XTestInputPoster input;

        EXPECT_FALSE(xsync.isAvailable());
        EXPECT_FALSE(screenSaver.isAvailable());
        EXPECT_FALSE(input.isAvailable());
        EXPECT_EQ(xsync.readIdleTime().error, c.expectedError);
        EXPECT_EQ(screenSaver.readIdleTime().error, c.expectedError);

        // These two calls have no error text to return: the location falls back to a default Point
        // and the height to an empty optional.
        EXPECT_EQ(input.pointerLocation(), Point{});
        EXPECT_EQ(input.mainScreenHeight(), std::nullopt);
        EXPECT_EQ(input.openPointerSource().failure, c.expectedError);
        EXPECT_EQ(input.postPointerMoved(Point{1.0, 1.0}).failure, c.expectedError);
        EXPECT_FALSE(input.canPostF15());
        input.postF15(KeyDirection::down);
        input.postF15(KeyDirection::up);

        SystemRandomSource random;
        ThreadSleeper sleeper;
        LogCapture capture;
        EXPECT_FALSE(jiggleMouse(input, random, sleeper, capture.log));
        EXPECT_EQ(capture.lines(), std::vector<std::string>{"[ERROR] Lumeto: " + c.expectedError});
        EXPECT_FALSE(pressF15(input, sleeper));
    }
}

}  // namespace
}  // namespace lumeto::testing
