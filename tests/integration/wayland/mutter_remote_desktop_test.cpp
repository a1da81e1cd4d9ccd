// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/idle/mutter_idle_time_source.h"
#include "platform/linux/input/mutter_remote_desktop_input_poster.h"
#include "platform/linux/input/xtest_input_poster.h"
#include "remote_input_helpers.h"
#include "support/integration/input_stopwatch.h"
#include "support/integration/spawned_process.h"
#include "support/integration/wayland_compositor.h"
#include "support/scoped_environment.h"

namespace lumeto::testing {
namespace {

using linux_platform::MutterIdleTimeSource;
using linux_platform::MutterRemoteDesktopInputPoster;
using linux_platform::XTestInputPoster;

// The compositor's idle clock is "idle" once it passes this, and "reset" while below 1 s.
constexpr double idleSeconds = 1.5;

double idleNow(MutterIdleTimeSource& idle) {
    const IdleReading reading = idle.readIdleTime();
    EXPECT_FALSE(reading.failed()) << reading.error;
    return reading.seconds;
}

// Waits until the compositor has seen no input for a while.
bool waitUntilIdle(MutterIdleTimeSource& idle) {
    return waitUntil([&] { return idleNow(idle) >= idleSeconds; }, remoteInputWait);
}

// The compositor's clock went back after `nudge`: a reading shows no more than the time since
// the nudge began, however slow a loaded machine makes it (without a reset it would read that
// time plus what it read before). Mutter takes the event in on its own time, after the call has
// returned, so the reset may show only in a later reading.
template <typename Nudge>
::testing::AssertionResult resetsTheClock(MutterIdleTimeSource& idle, Nudge nudge) {
    const InputStopwatch sinceNudge;
    if (!nudge()) {
        return ::testing::AssertionFailure() << "the nudge failed";
    }
    double last = 0;
    if (waitUntil(
            [&] {
                last = idleNow(idle);
                return sinceNudge.covers(last);
            },
            remoteInputWait)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "idle still reads " << last << " s, " << sinceNudge.elapsedSeconds()
           << " s after the nudge began";
}

std::string skipReason(const HeadlessCompositor::Options& options) {
    return HeadlessCompositor::unavailableReason(CompositorKind::Mutter, options);
}

TEST(MutterRemoteDesktopTest, TheJiggleAndF15EachResetTheCompositorsIdleClock) {
    const HeadlessCompositor::Options options;
    if (const std::string missing = skipReason(options); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    HeadlessCompositor mutter(CompositorKind::Mutter, options);
    ASSERT_TRUE(mutter.isRunning()) << mutter.startError();
    MutterIdleTimeSource idle(mutter.sessionBus());
    MutterRemoteDesktopInputPoster poster(QString::fromStdString(mutter.sessionBusAddress()));
    ASSERT_TRUE(idle.isAvailable());
    ASSERT_TRUE(poster.isAvailable());

    // Nobody touches a headless compositor: its clock only grows.
    const double first = idleNow(idle);
    ASSERT_TRUE(waitUntilIdle(idle));
    EXPECT_GT(idleNow(idle), first);

    LogCapture log;
    EXPECT_TRUE(resetsTheClock(idle, [&] { return jiggleOnWorker(poster, log); }))
        << ::testing::PrintToString(log.lines());

    ASSERT_TRUE(waitUntilIdle(idle));
    EXPECT_TRUE(resetsTheClock(idle, [&] { return pressF15OnWorker(poster); }));
    EXPECT_FALSE(poster.refusesSessions());
}

TEST(MutterRemoteDesktopTest, AfterTheCompositorRestartsTheNudgeWorksAgain) {
    const HeadlessCompositor::Options options;
    if (const std::string missing = skipReason(options); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    HeadlessCompositor mutter(CompositorKind::Mutter, options);
    ASSERT_TRUE(mutter.isRunning()) << mutter.startError();
    MutterRemoteDesktopInputPoster poster(QString::fromStdString(mutter.sessionBusAddress()));
    LogCapture log;
    ASSERT_TRUE(jiggleOnWorker(poster, log));

    // A new mutter on the same session bus, as after a crash of the desktop's compositor.
    mutter.stop();
    SpawnedProcess::Options spawn;
    spawn.quiet = true;
    spawn.environment = {{"XDG_RUNTIME_DIR", mutter.runtimeDir()},
                         {"DBUS_SESSION_BUS_ADDRESS", mutter.sessionBusAddress()},
                         {"GSETTINGS_BACKEND", "memory"}};
    spawn.unsetEnvironment = {"WAYLAND_DISPLAY", "DISPLAY", "XDG_SESSION_TYPE"};
    SpawnedProcess again(
        {"mutter", "--headless", "--wayland", "--no-x11", "--wayland-display=wayland-again"},
        spawn);
    QDBusConnection bus = mutter.sessionBus(QStringLiteral("restart-watch"));
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const char* name :
                 {MutterRemoteDesktopInputPoster::service, MutterIdleTimeSource::service}) {
                if (!bus.interface()->isServiceRegistered(QString::fromLatin1(name)).value()) {
                    return false;
                }
            }
            return true;
        },
        remoteInputWait));

    MutterIdleTimeSource idle(mutter.sessionBus());
    ASSERT_TRUE(waitUntilIdle(idle));
    EXPECT_TRUE(resetsTheClock(idle, [&] { return jiggleOnWorker(poster, log); }))
        << ::testing::PrintToString(log.lines());
}

TEST(MutterRemoteDesktopTest, XTestIntoXwaylandLeavesTheCompositorsClockRunning) {
    HeadlessCompositor::Options options;
    options.xwayland = true;
    if (const std::string missing = skipReason(options); !missing.empty()) {
        GTEST_SKIP() << missing;
    }
    HeadlessCompositor mutter(CompositorKind::Mutter, options);
    ASSERT_TRUE(mutter.isRunning()) << mutter.startError();
    ASSERT_FALSE(mutter.xDisplay().empty());
    // Xlib finds the server's cookie through the environment; put back after.
    ScopedEnvironment xauthority;
    if (!mutter.xAuthority().empty()) {
        xauthority.set("XAUTHORITY", mutter.xAuthority());
    }
    XTestInputPoster xtest(mutter.xDisplay());
    ASSERT_TRUE(xtest.isAvailable());
    MutterIdleTimeSource idle(mutter.sessionBus());

    ASSERT_TRUE(waitUntilIdle(idle));
    const double before = idleNow(idle);
    LogCapture log;
    ASSERT_TRUE(jiggleOnWorker(xtest, log)) << ::testing::PrintToString(log.lines());
    ASSERT_TRUE(pressF15OnWorker(xtest));
    // The X server took the input; the compositor's clock went on as if nothing happened.
    EXPECT_GE(idleNow(idle), before);

    // Our own path on the same compositor does reset it.
    MutterRemoteDesktopInputPoster poster(QString::fromStdString(mutter.sessionBusAddress()));
    EXPECT_TRUE(resetsTheClock(idle, [&] { return jiggleOnWorker(poster, log); }));
}

}  // namespace
}  // namespace lumeto::testing
