// SPDX-License-Identifier: MIT
#include "platform/linux/wayland/idle_clock.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace lumeto::testing {
namespace {

using linux_platform::IdleClock;

// One notification event, or a fresh notification, at a moment on the virtual clock.
struct Event {
    enum Kind { Idled, Resumed, Reset } kind;
    double at;
};

struct ClockCase {
    std::string name;
    double timeout;
    std::vector<Event> events;
    double now;
    double expected;
};

class IdleClockTest : public ::testing::TestWithParam<ClockCase> {};

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const ClockCase& c, std::ostream* out) {
    *out << c.name;
}

TEST_P(IdleClockTest, SecondsSinceInput) {
    const ClockCase& c = GetParam();
    IdleClock clock(c.timeout);
    for (const Event& event : c.events) {
        switch (event.kind) {
            case Event::Idled:
                clock.idled(event.at);
                break;
            case Event::Resumed:
                clock.resumed();
                break;
            case Event::Reset:
                clock.reset();
                break;
        }
    }
    EXPECT_DOUBLE_EQ(clock.secondsSinceInput(c.now), c.expected);
    EXPECT_EQ(clock.isIdle(), c.expected > 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Events, IdleClockTest,
    ::testing::Values(
        // Below the timeout nothing has been said yet: active.
        ClockCase{"NeverIdledReadsZero", 1.0, {}, 500.0, 0.0},
        // The last input was one timeout before the event.
        ClockCase{"AtTheEventReadsTheTimeout", 1.0, {{Event::Idled, 100.0}}, 100.0, 1.0},
        ClockCase{"GrowsWithTheClockWhileIdle", 1.0, {{Event::Idled, 100.0}}, 130.5, 31.5},
        ClockCase{"LongerTimeoutCountsItsWholeLength", 5.0, {{Event::Idled, 10.0}}, 12.0, 7.0},
        ClockCase{
            "ResumedReadsZero", 1.0, {{Event::Idled, 100.0}, {Event::Resumed, 140.0}}, 150.0, 0.0},
        ClockCase{"IdleAgainCountsFromTheNewEvent",
                  1.0,
                  {{Event::Idled, 100.0}, {Event::Resumed, 140.0}, {Event::Idled, 200.0}},
                  205.0,
                  6.0},
        // A second "idled" without "resumed" between does not move the last input.
        ClockCase{"RepeatedIdledKeepsTheFirst",
                  1.0,
                  {{Event::Idled, 100.0}, {Event::Idled, 150.0}},
                  160.0,
                  61.0},
        // A clock read that lags the event never reads below the timeout.
        ClockCase{"ClockBehindTheEventReadsTheTimeout", 1.0, {{Event::Idled, 100.0}}, 99.0, 1.0},
        // A fresh notification forgets the old one.
        ClockCase{
            "ResetForgetsIdle", 1.0, {{Event::Idled, 100.0}, {Event::Reset, 120.0}}, 130.0, 0.0}),
    [](const ::testing::TestParamInfo<ClockCase>& param) { return param.param.name; });

}  // namespace
}  // namespace lumeto::testing
