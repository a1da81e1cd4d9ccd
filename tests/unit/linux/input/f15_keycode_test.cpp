// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <optional>

#include "platform/linux/input/xtest_input_poster.h"

namespace lumeto::testing {
namespace {

using linux_platform::chooseF15Keycode;

// Checks that chooseF15Keycode returns the keycode found in the keymap if there is one, else 193
// if the server's keycode range includes it, and otherwise nothing.
TEST(ChooseF15KeycodeTest, PrefersTheKeymapThenEvdevsKeycodeWhenInRange) {
    struct Case {
        const char* what;
        std::optional<unsigned> mapped;
        int minKeycode;
        int maxKeycode;
        std::optional<unsigned> expected;
    };
    // Both ends of the range are inclusive: 8 to 193 and 193 to 255 give 193, while 8 to 192 and
    // 194 to 255 give nullopt. The second case shows that a mapped keycode does not depend on 193
    // being in range.
    const Case cases[] = {
        {"mapped keycode wins", 200u, 8, 255, 200u},
        {"mapped keycode wins even where 193 is out of range", 100u, 8, 150, 100u},
        {"no F15 keysym: evdev's keycode", std::nullopt, 8, 255, 193u},
        {"range ending at 193", std::nullopt, 8, 193, 193u},
        {"range starting at 193", std::nullopt, 193, 255, 193u},
        {"range ending just below", std::nullopt, 8, 192, std::nullopt},
        {"range starting just above", std::nullopt, 194, 255, std::nullopt},
        {"empty range", std::nullopt, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseF15Keycode(c.mapped, c.minKeycode, c.maxKeycode), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace lumeto::testing
