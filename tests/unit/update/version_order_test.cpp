// SPDX-License-Identifier: MIT
#include "system/update/version_order.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeto::testing {
namespace {

// Fixes the ordering rules of version strings and which strings count as versions at all. Pairs of
// an older and a newer version run through one parameterised test that compares them in both
// directions, so a comparison that is right only one way round fails. Separate tables cover
// different spellings of the same version and the well-formedness check.
struct OrderCase {
    std::string older;
    std::string newer;
};

class VersionOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VersionOrderTest, OrdersBothWays) {
    const auto& c = GetParam();
    EXPECT_LT(compareVersions(c.older, c.newer), 0) << c.older << " < " << c.newer;
    EXPECT_GT(compareVersions(c.newer, c.older), 0) << c.newer << " > " << c.older;
}

// The two long numbers have 20 and 21 digits, more than 64 bits can hold, so parts have to be
// compared without converting them to a built-in integer. In 1.009 against 1.10 the second parts
// count as 9 and 10.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionOrderTest,
    ::testing::Values(OrderCase{"1.9", "1.10"},        // numbers, not text
                      OrderCase{"9", "10"},            //
                      OrderCase{"1.2", "1.2.1"},       // a missing part is 0
                      OrderCase{"1.0.0", "1.0.0.1"},   //
                      OrderCase{"1.9", "1.beta"},      // text after numbers
                      OrderCase{"1.alpha", "1.beta"},  // text by bytes
                      OrderCase{"2.0", "10.0"},        //
                      OrderCase{"99999999999999999999", "100000000000000000000"},  // no overflow
                      OrderCase{"1.009", "1.10"},  // leading zeros do not count
                      OrderCase{"0.1.0", "0.2"}));

TEST(VersionOrder, EqualSpellings) {
    // Equality has to ignore trailing zero parts, leading zeros and outer spaces; the zero part is
    // ignored after a text part too.
    const std::pair<const char*, const char*> cases[] = {{"1.2", "1.2.0"}, {"1.2", "1.2.0.0"},
                                                         {"01.2", "1.02"}, {" 1.2 ", "1.2"},
                                                         {"7", "7"},       {"1.beta", "1.beta.0"}};
    for (const auto& [a, b] : cases) {
        EXPECT_EQ(compareVersions(a, b), 0) << a << " vs " << b;
        EXPECT_EQ(compareVersions(b, a), 0) << b << " vs " << a;
    }
}

TEST(VersionOrder, WellFormed) {
    // Spaces around a version are accepted, but a space inside it is not. An empty part is refused
    // at the start, in the middle and at the end.
    const std::pair<const char*, bool> cases[] = {
        {"1", true},    {"1.2.3", true}, {" 42 ", true}, {"1.beta", true}, {"", false},
        {"   ", false}, {"1..2", false}, {".1", false},  {"1.", false},    {"1 2", false},
    };
    for (const auto& [version, expected] : cases) {
        EXPECT_EQ(isWellFormedVersion(version), expected) << "'" << version << "'";
    }
}

}  // namespace
}  // namespace lumeto::testing
