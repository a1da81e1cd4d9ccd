// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "platform/linux/idle/xsync_idle_time_source.h"
#include "platform/linux/input/xtest_input_poster.h"
#include "support/integration/input_stopwatch.h"
#include "support/integration/real_input_engine.h"
#include "support/integration/xvfb_server.h"

namespace lumeto::testing {
namespace {

using linux_platform::XSyncIdleTimeSource;
using linux_platform::XTestInputPoster;

// XTest input on a private Xvfb, checked by the engine against the server's own idle counter.
TEST(NudgeVerificationOnXvfb, XTestInputIsVerified) {
    XvfbServer server;
    XSyncIdleTimeSource idle(server.display());
    XTestInputPoster input(server.display());
    ASSERT_TRUE(idle.isAvailable());
    ASSERT_TRUE(input.isAvailable());
    RealInputEngine rig(idle, input);

    // At least 2 s of idle time must build up first, or a low reading after the nudge would prove
    // nothing. A failed reading counts as not idle yet, so the wait goes on until its 30 s limit.
    ASSERT_TRUE(waitUntil(
        [&] {
            const IdleReading reading = idle.readIdleTime();
            return !reading.failed() && reading.seconds >= 2.0;
        },
        std::chrono::seconds(30)));
    // Started before the nudge, so the idle time since that input cannot exceed the stopwatch's.
    // If the input lands 0.1 s in and is read at 0.5 s, idle is 0.4 s; an unreset counter would
    // show at least 2.5 s.
    const InputStopwatch sinceNudge;
    const auto check = rig.testNudge();

    ASSERT_TRUE(check) << ::testing::PrintToString(rig.logs().lines());
    EXPECT_EQ(check->verdict, NudgeVerdict::counted);
    EXPECT_EQ(check->method, NudgeMethod::pointer);
    EXPECT_TRUE(sinceNudge.covers(check->idleAfter))
        << "idle reads " << check->idleAfter << " s after a nudge that began "
        << sinceNudge.elapsedSeconds() << " s ago";
}

}  // namespace
}  // namespace lumeto::testing
