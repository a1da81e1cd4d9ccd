// SPDX-License-Identifier: MIT
#include "engine/date_description.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine_fixture.h"

namespace lumeto::testing {
namespace {

TEST(DateDescription, WritesTheInstantInUtcWithSecondsTruncated) {
    struct Case {
        Date date;
        const char* expected;
    };
    const Case cases[] = {
        {utc(2025, 3, 7, 15, 10, 0), "2025-03-07 15:10:00 +0000"},
        {Date{0}, "1970-01-01 00:00:00 +0000"},
        // A fraction never rounds up into the next second, minute or year.
        {utc(2025, 3, 7, 15, 10, 0) + 0.999, "2025-03-07 15:10:00 +0000"},
        {utc(2025, 12, 31, 23, 59, 59) + 0.9999, "2025-12-31 23:59:59 +0000"},
        // Leap day and a date far ahead.
        {utc(2024, 2, 29, 12, 0, 5), "2024-02-29 12:00:05 +0000"},
        {utc(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59 +0000"},
        // Before 1970 the wall-clock second is still the one the instant falls in.
        {utc(1969, 7, 20, 20, 17, 40), "1969-07-20 20:17:40 +0000"},
        {Date{-0.5}, "1969-12-31 23:59:59 +0000"},
        {Date{-86400.25}, "1969-12-30 23:59:59 +0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.secondsSince1970);
        EXPECT_EQ(describeDate(c.date), c.expected);
    }
}

TEST(DateDescription, NonFiniteInstantsDoNotCrash) {
    for (double seconds :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(describeDate(Date{seconds}), "(invalid date)");
    }
}

}  // namespace
}  // namespace lumeto::testing
