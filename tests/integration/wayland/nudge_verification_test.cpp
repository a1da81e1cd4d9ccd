// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "kwin_desktop_file.h"
#include "platform/linux/idle/mutter_idle_time_source.h"
#include "platform/linux/input/mutter_remote_desktop_input_poster.h"
#include "platform/linux/input/xtest_input_poster.h"
#include "platform/linux/wayland/kwin_fake_input_poster.h"
#include "platform/linux/wayland/wayland_idle_time_source.h"
#include "platform/linux/wayland/wlr_virtual_input_poster.h"
#include "support/integration/real_input_engine.h"
#include "support/integration/wayland_compositor.h"
#include "support/scoped_environment.h"

namespace lumeto::testing {
namespace {

using linux_platform::KWinFakeInputPoster;
using linux_platform::MutterIdleTimeSource;
using linux_platform::MutterRemoteDesktopInputPoster;
using linux_platform::WaylandIdleTimeSource;
using linux_platform::WlrVirtualInputPoster;
using linux_platform::XTestInputPoster;
using ::testing::Contains;
using ::testing::HasSubstr;

// Waits until the compositor has seen no input for two seconds, so that a counted nudge shows
// as a drop below one.
bool waitUntilIdle(IdleTimeSource& idle) {
    // A failed reading counts as "not idle yet" and is read again, so a source that needs a moment
    // to start does not end the wait. The result has to be asserted: after a timeout the idle time
    // may already be low, and a low reading after the nudge would prove nothing.
    return waitUntil(
        [&] {
            const IdleReading reading = idle.readIdleTime();
            return !reading.failed() && reading.seconds >= 2.0;
        },
        std::chrono::seconds(30));
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the helper and the test would go on. Use it before the compositor is constructed, with the
// same options, so that a missing requirement skips the test instead of failing it.
#define SKIP_WITHOUT(kind, options)                                                       \
    if (const std::string missing = HeadlessCompositor::unavailableReason(kind, options); \
        !missing.empty()) {                                                               \
        GTEST_SKIP() << missing;                                                          \
    }

TEST(NudgeVerificationOnCompositors, MutterRemoteDesktopInputIsVerified) {
    const HeadlessCompositor::Options options;
    SKIP_WITHOUT(CompositorKind::Mutter, options);
    HeadlessCompositor mutter(CompositorKind::Mutter, options);
    ASSERT_TRUE(mutter.isRunning()) << mutter.startError();
    MutterIdleTimeSource idle(mutter.sessionBus());
    MutterRemoteDesktopInputPoster poster(QString::fromStdString(mutter.sessionBusAddress()));
    ASSERT_TRUE(idle.isAvailable());
    ASSERT_TRUE(poster.isAvailable());
    // Declared after the idle source and the poster, so it is destroyed before the two objects it
    // was given.
    RealInputEngine rig(idle, poster);

    ASSERT_TRUE(waitUntilIdle(idle));
    const auto check = rig.testNudge();

    // ASSERT, not EXPECT: the lines below dereference the result, so the test must stop here when
    // there is none.
    ASSERT_TRUE(check) << ::testing::PrintToString(rig.logs().lines());
    EXPECT_EQ(check->verdict, NudgeVerdict::counted);
    // The pointer movement was enough, so the check did not have to go on to the key.
    EXPECT_EQ(check->method, NudgeMethod::pointer);
}

// Input into Xwayland reaches the X server only; the check says so, tries the key the same
// way, and ends with the nudge not counted.
TEST(NudgeVerificationOnCompositors, XTestIntoMuttersXwaylandIsDetectedAsNotCounted) {
    HeadlessCompositor::Options options;
    options.xwayland = true;
    SKIP_WITHOUT(CompositorKind::Mutter, options);
    HeadlessCompositor mutter(CompositorKind::Mutter, options);
    ASSERT_TRUE(mutter.isRunning()) << mutter.startError();
    ASSERT_FALSE(mutter.xDisplay().empty());
    // Stands outside the if so that it lives to the end of the test. The variable has to be set
    // before the poster is built, since X clients look up XAUTHORITY when they open the display.
    ScopedEnvironment xauthority;
    if (!mutter.xAuthority().empty()) {
        xauthority.set("XAUTHORITY", mutter.xAuthority());
    }
    XTestInputPoster xtest(mutter.xDisplay());
    ASSERT_TRUE(xtest.isAvailable());
    // The idle time comes from Mutter over D-Bus while the input goes to its X server. This split
    // is what the test is about: the events are posted, yet the clock that is read does not move
    // back.
    MutterIdleTimeSource idle(mutter.sessionBus());
    RealInputEngine rig(idle, xtest);

    ASSERT_TRUE(waitUntilIdle(idle));
    const auto check = rig.testNudge();

    ASSERT_TRUE(check) << ::testing::PrintToString(rig.logs().lines());
    EXPECT_EQ(check->verdict, NudgeVerdict::notCounted);
    EXPECT_EQ(check->method, NudgeMethod::key);
    // The wait above ended at 2.0 or more and idle time grows without input. From 2.1, say, an
    // uncounted nudge leaves it at 2.1 or higher, while a counted one would have pulled it below
    // one.
    EXPECT_GE(check->idleAfter, 2.0);
    const auto lines = rig.logs().lines();
    // Matched up to the bracket because the idle value that follows differs from run to run.
    // Contains accepts a line at any position, so the order of the three lines is not checked.
    EXPECT_THAT(
        lines, Contains(HasSubstr("[WARNING] Lumeto: The desktop did not count the simulated mouse "
                                  "movement (idle still ")));
    EXPECT_THAT(lines, Contains("[INFO] Lumeto: Simulated keystroke (F15)"));
    EXPECT_THAT(lines,
                Contains(HasSubstr("[WARNING] Lumeto: The desktop did not count the simulated F15 "
                                   "keystroke (idle still ")));
}

// KWin's fake input and the wlroots virtual pointer, each checked against the compositor's
// own idle notifications.
class NudgeVerificationOnWayland : public ::testing::TestWithParam<CompositorKind> {};

TEST_P(NudgeVerificationOnWayland, TheCompositorsOwnInputPathIsVerified) {
    const HeadlessCompositor::Options options;
    SKIP_WITHOUT(GetParam(), options);
    // KWin shows its fake input only to a client its desktop files name: this test program.
    std::optional<KWinDesktopFile> desktopFile;
    // Done before the compositor starts, and the optional is declared before it, so the desktop
    // file is there for the compositor's whole life and goes after it.
    if (GetParam() == CompositorKind::Kwin) {
        desktopFile.emplace(KWinDesktopFile::self().string() + " %U", true);
    }
    HeadlessCompositor compositor(GetParam(), options);
    ASSERT_TRUE(compositor.isRunning()) << compositor.startError();
    WaylandIdleTimeSource idle(compositor.socketPath());
    std::unique_ptr<InputPoster> poster;
    // Sway is the one kind tested for; any other falls through to KWin's poster. A kind added to
    // the list at the end needs a branch of its own here.
    if (GetParam() == CompositorKind::Sway) {
        poster = std::make_unique<WlrVirtualInputPoster>(compositor.socketPath());
    } else {
        poster = std::make_unique<KWinFakeInputPoster>(compositor.socketPath());
    }
    RealInputEngine rig(idle, *poster);

    ASSERT_TRUE(waitUntilIdle(idle));
    const auto check = rig.testNudge();

    ASSERT_TRUE(check) << ::testing::PrintToString(rig.logs().lines());
    // Unlike the Mutter test this one leaves the method open: it asks that the nudge counted, not
    // whether the pointer or the key did it.
    EXPECT_EQ(check->verdict, NudgeVerdict::counted)
        << ::testing::PrintToString(rig.logs().lines());
}

// The lambda's text becomes the end of the test's name, so it must be unique for each kind and
// hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Compositors, NudgeVerificationOnWayland,
                         ::testing::Values(CompositorKind::Sway, CompositorKind::Kwin),
                         [](const auto& instance) { return compositorName(instance.param); });

}  // namespace
}  // namespace lumeto::testing
