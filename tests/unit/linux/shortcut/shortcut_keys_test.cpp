// SPDX-License-Identifier: MIT
#include "platform/linux/shortcut/shortcut_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace lumeto::testing {
namespace {

using linux_platform::parseShortcut;
using linux_platform::ShortcutKeys;

// Checks that parseShortcut turns text into either a ShortcutKeys or a message saying why it
// cannot. Accepted texts are compared in three forms: the settings text, the portal trigger and
// the keysym. The first two rows differ in case, order, spacing and the name of Ctrl, yet give
// identical results.
TEST(ShortcutKeysTest, CombinationsReadInEitherCaseAndOrder) {
    struct Case {
        std::string text;
        std::string settingsForm;
        std::string portalForm;
        unsigned keysym;
    };
    for (const Case& c : std::vector<Case>{
             {"Ctrl+Alt+Shift+L", "Ctrl+Alt+Shift+L", "CTRL+ALT+SHIFT+l", 0x6c},
             {" shift + control + alt + l ", "Ctrl+Alt+Shift+L", "CTRL+ALT+SHIFT+l", 0x6c},
             {"Super+F9", "Super+F9", "LOGO+F9", 0xffc6},
             {"Meta+f9", "Super+F9", "LOGO+F9", 0xffc6},
             {"Pause", "Pause", "Pause", 0xff13},
             {"Ctrl+Alt+space", "Ctrl+Alt+space", "CTRL+ALT+space", 0x20},
         }) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseShortcut(c.text);
        // The message is evaluated only when the check fails, so std::get does not throw on a
        // successful parse.
        ASSERT_TRUE(std::holds_alternative<ShortcutKeys>(parsed)) << std::get<std::string>(parsed);
        const auto& keys = std::get<ShortcutKeys>(parsed);
        EXPECT_EQ(keys.text(), c.settingsForm);
        EXPECT_EQ(keys.portalTrigger(), c.portalForm);
        EXPECT_EQ(keys.keysym, c.keysym);
    }
}

// Each message quotes the whole text first, then the reason. An empty text and a trailing plus
// both lack a key, while Ctrl+Alt is reported as modifiers only.
TEST(ShortcutKeysTest, TextsThatNameNoCombinationSayWhy) {
    struct Case {
        std::string text;
        std::string why;
    };
    for (const Case& c : std::vector<Case>{
             {"", "\"\" is not a key combination: it names no key"},
             {"Ctrl+", "\"Ctrl+\" is not a key combination: it names no key"},
             {"Ctrl+Alt", "\"Ctrl+Alt\" is not a key combination: it names modifiers only"},
             {"Hyper+L",
              "\"Hyper+L\" is not a key combination: \"Hyper\" is not Ctrl, Alt, "
              "Shift or Super"},
             {"Ctrl+Nokey", "\"Ctrl+Nokey\" is not a key combination: there is no key \"Nokey\""},
         }) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseShortcut(c.text);
        // Must stop the test on failure, because std::get below throws if keys are held instead.
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
        EXPECT_EQ(std::get<std::string>(parsed), c.why);
    }
}

}  // namespace
}  // namespace lumeto::testing
