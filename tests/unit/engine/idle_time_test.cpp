// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "engine/idle_time.h"
#include "engine/user_activity_status.h"
#include "support/fake_platform.h"
#include "support/log_capture.h"

namespace lumeto::testing {
namespace {

// Pins the two inputs to the engine's active or idle decision: a good idle reading passes through
// as fractional seconds without a log line, while a failed one becomes 0.0 plus an error line. The
// status tests fix the raw strings, the lookup back from them and the hash.
TEST(IdleTime, ReadsSecondsAndTurnsFailuresIntoZeroWithOneErrorEachTime) {
    FakeIdleTimeSource source;
    LogCapture logs;

    source.setIdle(125.0);
    EXPECT_DOUBLE_EQ(readSystemIdleSeconds(source, logs.log), 125.0);
    // A value this close to 120 becomes 120.0 if it is rounded or narrowed to float, which would
    // make an active user idle.
    source.setIdle(119.999999999);
    EXPECT_LT(readSystemIdleSeconds(source, logs.log), 120.0);
    EXPECT_TRUE(logs.take().empty());

    source.next = IdleReading::failure("No idle time source available");
    EXPECT_EQ(readSystemIdleSeconds(source, logs.log), 0.0);
    EXPECT_EQ(readSystemIdleSeconds(source, logs.log), 0.0);
    EXPECT_EQ(logs.take(),
              (std::vector<std::string>{"[ERROR] Lumeto: No idle time source available",
                                        "[ERROR] Lumeto: No idle time source available"}));
}

TEST(UserActivityStatus, RawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(rawValue(UserActivityStatus::active), "Active");
    EXPECT_EQ(rawValue(UserActivityStatus::idle), "Idle");
    EXPECT_EQ(rawValue(UserActivityStatus::unknown), "Unknown");
    EXPECT_EQ(userActivityStatusFromRawValue("Idle"), UserActivityStatus::idle);
    EXPECT_EQ(userActivityStatusFromRawValue("active"), std::nullopt);
    EXPECT_EQ(userActivityStatusFromRawValue(""), std::nullopt);
    // The status hashes as its raw text does.
    EXPECT_EQ(std::hash<UserActivityStatus>{}(UserActivityStatus::active),
              std::hash<std::string_view>{}("Active"));
}

}  // namespace
}  // namespace lumeto::testing
