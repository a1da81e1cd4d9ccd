// SPDX-License-Identifier: MIT
#include "platform/linux/wayland/wayland_idle_time_source.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <string>

#include "support/integration/wait_with_events.h"
#include "support/integration/wayland_compositor.h"

namespace lumeto::testing {
namespace {

using linux_platform::WaylandIdleTimeSource;
using namespace std::chrono_literals;

constexpr const char* lostText = "Lost the connection to the Wayland compositor";

// A virtual clock that also counts how often the source looked at it: the source looks only
// when it dates an idle event.
struct VirtualClock {
    double now = 0.0;
    int reads = 0;
    WaylandIdleTimeSource::Clock function() {
        return [this] {
            ++reads;
            return now;
        };
    }
};

struct IdleCase {
    CompositorKind kind;
    const char* protocol;
};

void PrintTo(const IdleCase& param, std::ostream* out) {
    *out << compositorName(param.kind);
}

class WaylandIdleTest : public ::testing::TestWithParam<IdleCase> {
  protected:
    void SetUp() override {
        const std::string missing = HeadlessCompositor::unavailableReason(GetParam().kind);
        if (!missing.empty()) {
            GTEST_SKIP() << missing;
        }
        compositor = std::make_unique<HeadlessCompositor>(GetParam().kind);
        ASSERT_TRUE(compositor->isRunning()) << compositor->startError();
    }

    std::unique_ptr<HeadlessCompositor> compositor;
};

// Nobody touches the headless seat: the compositor's clock grows, and our reading with it.
TEST_P(WaylandIdleTest, ReadingGrowsWhileNobodyTouches) {
    WaylandIdleTimeSource source(compositor->socketPath());
    ASSERT_TRUE(source.isAvailable());
    EXPECT_EQ(source.protocolName(), GetParam().protocol);

    double last = -1.0;
    const bool grew = waitUntilWithEvents([&] {
        const IdleReading reading = source.readIdleTime();
        EXPECT_FALSE(reading.failed()) << reading.error;
        EXPECT_GE(reading.seconds, last) << "the idle time went back without input";
        last = reading.seconds;
        return reading.seconds >= 2.0;
    });
    EXPECT_TRUE(grew) << "last reading " << last;
}

// The idle event is dated when it arrives, by the event loop, not when we next read.
TEST_P(WaylandIdleTest, IdleEventIsDatedWhenItArrives) {
    VirtualClock clock;
    clock.now = 50.0;
    WaylandIdleTimeSource source(compositor->socketPath(), clock.function());
    ASSERT_TRUE(source.isAvailable());

    ASSERT_TRUE(waitUntilWithEvents([&] { return clock.reads > 0; })) << "no idle event arrived";
    clock.now = 80.0;

    const IdleReading reading = source.readIdleTime();
    ASSERT_FALSE(reading.failed()) << reading.error;
    EXPECT_DOUBLE_EQ(reading.seconds,
                     80.0 - 50.0 + WaylandIdleTimeSource::notificationTimeoutMs / 1000.0);
}

// The compositor goes away: one reading says so, the next ones fail while it is gone, and once
// it is back the readings work again from a fresh notification.
TEST_P(WaylandIdleTest, ReconnectsAfterTheCompositorRestarts) {
    VirtualClock clock;
    WaylandIdleTimeSource source(compositor->socketPath(), clock.function());
    ASSERT_TRUE(source.isAvailable());
    ASSERT_FALSE(source.readIdleTime().failed());

    compositor->stop();

    IdleReading afterStop;
    ASSERT_TRUE(waitUntilWithEvents([&] {
        afterStop = source.readIdleTime();
        return afterStop.failed();
    }));
    EXPECT_EQ(afterStop.error, lostText);
    const IdleReading whileGone = source.readIdleTime();
    EXPECT_EQ(whileGone.error, lostText);
    EXPECT_EQ(source.protocolName(), "");

    ASSERT_TRUE(compositor->restart()) << compositor->startError();
    const IdleReading back = source.readIdleTime();
    ASSERT_FALSE(back.failed()) << back.error;
    EXPECT_EQ(back.seconds, 0.0) << "a fresh notification knows no idle time yet";
    EXPECT_EQ(source.protocolName(), GetParam().protocol);

    const int readsBefore = clock.reads;
    clock.now = 1'000.0;
    ASSERT_TRUE(waitUntilWithEvents([&] { return clock.reads > readsBefore; }))
        << "the new notification never idled";
    clock.now = 1'010.0;
    EXPECT_DOUBLE_EQ(source.readIdleTime().seconds,
                     10.0 + WaylandIdleTimeSource::notificationTimeoutMs / 1000.0);
}

INSTANTIATE_TEST_SUITE_P(
    Compositors, WaylandIdleTest,
    ::testing::Values(IdleCase{CompositorKind::Sway, WaylandIdleTimeSource::kdeProtocol},
                      IdleCase{CompositorKind::Kwin, WaylandIdleTimeSource::extProtocol}),
    [](const ::testing::TestParamInfo<IdleCase>& param) {
        return std::string(compositorName(param.param.kind));
    });

// Mutter has no idle notification protocol (its idle time is on D-Bus): not available here,
// and a reading says why.
TEST(WaylandIdleUnsupportedTest, MutterOffersNoIdleNotification) {
    const std::string missing = HeadlessCompositor::unavailableReason(CompositorKind::Mutter);
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    HeadlessCompositor mutter(CompositorKind::Mutter);
    ASSERT_TRUE(mutter.isRunning()) << mutter.startError();
    WaylandIdleTimeSource source(mutter.socketPath());

    EXPECT_FALSE(source.isAvailable());
    EXPECT_EQ(source.protocolName(), "");
    EXPECT_EQ(source.readIdleTime().error,
              "Failed to find an idle notification on the Wayland compositor");
}

TEST(WaylandIdleUnsupportedTest, NoCompositorIsAFailedReading) {
    WaylandIdleTimeSource source("/nonexistent/wayland-0");

    EXPECT_FALSE(source.isAvailable());
    EXPECT_EQ(source.readIdleTime().error, "Failed to connect to the Wayland compositor");
}

}  // namespace
}  // namespace lumeto::testing
