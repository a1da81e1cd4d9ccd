// SPDX-License-Identifier: MIT
#include "ui/menubar/global_hotkey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/settings_keys.h"
#include "support/engine_rig.h"
#include "ui/menubar/engine_actions.h"

namespace lumeto::testing {
namespace {

using ui::GlobalHotkey;
using ui::HotkeyMenuState;

// The engine on virtual time, a scripted shortcut and the hotkey over both.
struct HotkeyRig {
    // The rig is started first, so the tests find the engine running and the hotkey gets a live
    // engine to switch.
    explicit HotkeyRig(bool available = true) {
        rig.start();
        hotkey = std::make_unique<GlobalHotkey>(shortcut, available, *rig.engine, rig.defaults,
                                                rig.logs.log);
    }

    // A missing key and a value that is not a string both read as "<absent>". The text pointer
    // refers into `value`, so the string is copied out before that local goes away.
    std::string stored() const {
        const auto value = rig.defaults.value(settings::globalShortcut.name);
        const std::string* text = value ? value->as<std::string>() : nullptr;
        return text != nullptr ? *text : std::string("<absent>");
    }
    long errorLines() const {
        const auto lines = rig.logs.lines();
        // rfind with position 0 can match only at the start of the line, so the tag inside a
        // message is not counted.
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("[ERROR] ", 0) == 0;
        });
    }

    EngineRig rig;
    FakeGlobalShortcut shortcut;
    // Declared last and so destroyed first: going away gives up the binding, which needs the
    // shortcut to exist still.
    std::unique_ptr<GlobalHotkey> hotkey;
};

// With no stored keys the shortcut is off. Starting neither binds nor writes anything, yet the
// menu state already carries the suggested keys to display.
TEST(GlobalHotkeyTest, OffByDefaultAndSuggestsItsKeys) {
    HotkeyRig h;
    h.hotkey->start();
    EXPECT_TRUE(h.shortcut.binds.empty());
    EXPECT_EQ(h.stored(), "<absent>");
    const HotkeyMenuState state = h.hotkey->menuState();
    EXPECT_TRUE(state.isAvailable);
    EXPECT_FALSE(state.isOn);
    EXPECT_EQ(state.keys, "Ctrl+Alt+Shift+L");
    EXPECT_EQ(state.failure, "");
}

// The setting holds the keys themselves, so its presence means on and its absence means off.
// Spaces around the stored text are trimmed before binding. The hotkey remembers the last keys in
// memory, which is why turning it on again brings back Super+F9 although the key was removed, and
// why empty keys amount to turning it off.
TEST(GlobalHotkeyTest, TheSettingIsReadAtStartAndWrittenWhenChanged) {
    HotkeyRig h;
    h.rig.defaults.setValue(settings::globalShortcut.name, PropertyValue(" Super+F9 "));
    h.hotkey->start();
    EXPECT_EQ(h.shortcut.binds, (std::vector<std::string>{"Super+F9"}));
    EXPECT_EQ(h.shortcut.lastDescription, "Turn Lumeto's monitoring on or off");
    EXPECT_TRUE(h.hotkey->menuState().isOn);
    EXPECT_EQ(h.hotkey->menuState().keys, "Super+F9");

    // Off removes the key and gives the binding up; on again takes the keys used last.
    h.hotkey->setOn(false);
    EXPECT_EQ(h.stored(), "<absent>");
    EXPECT_EQ(h.shortcut.status().phase, ShortcutStatus::Phase::unbound);
    EXPECT_FALSE(h.hotkey->menuState().isOn);
    EXPECT_EQ(h.hotkey->menuState().keys, "Super+F9");
    h.hotkey->setOn(true);
    EXPECT_EQ(h.stored(), "Super+F9");
    EXPECT_EQ(h.shortcut.binds.back(), "Super+F9");

    // Other keys replace them at once.
    h.hotkey->setKeys("Ctrl+Alt+K");
    EXPECT_EQ(h.stored(), "Ctrl+Alt+K");
    EXPECT_EQ(h.shortcut.binds.back(), "Ctrl+Alt+K");
    h.hotkey->setKeys("");
    EXPECT_EQ(h.stored(), "<absent>");
    EXPECT_EQ(h.shortcut.status().phase, ShortcutStatus::Phase::unbound);
}

TEST(GlobalHotkeyTest, TurningItOnFromTheMenuBindsTheSuggestion) {
    HotkeyRig h;
    h.hotkey->start();
    // Nothing is stored and no keys were used before, so the suggestion is both bound and written
    // to the settings.
    h.hotkey->setOn(true);
    EXPECT_EQ(h.stored(), "Ctrl+Alt+Shift+L");
    EXPECT_EQ(h.shortcut.binds, (std::vector<std::string>{"Ctrl+Alt+Shift+L"}));
    EXPECT_EQ(h.rig.logs.lines().back(),
              "[INFO] Lumeto: Global shortcut: Ctrl+Alt+Shift+L switches monitoring on or off");
}

TEST(GlobalHotkeyTest, EachPressSwitchesMonitoringAsLumetoToggleDoes) {
    HotkeyRig h;
    h.hotkey->setOn(true);
    ScriptRunner& engine = *h.rig.engine;
    ASSERT_TRUE(engine.isRunning());

    struct Step {
        const char* what;
        std::function<void()> before;
        bool runningAfter;
    };
    // The steps run in order and each starts from the state the one before left: running, off,
    // running, running. The last two pause the engine first, and a press then has to resume it and
    // clear the pause instead of turning monitoring off.
    const std::vector<Step> steps{
        {"on: off", {}, false},
        {"off: on", {}, true},
        {"paused: on, and the pause ends",
         [&] { ui::pauseUntil(engine, h.rig.loop.now() + 900.0); }, true},
        {"paused until tomorrow: on", [&] { ui::pauseUntilTomorrow(engine); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // An empty std::function converts to false, so the first two steps go straight to the
        // press.
        if (step.before) {
            step.before();
            ASSERT_FALSE(engine.isRunning());
            ASSERT_TRUE(engine.pausedUntil().has_value());
        }
        // Cleared so that the first line afterwards is the one written by the press.
        h.rig.logs.clear();
        h.shortcut.press();
        EXPECT_EQ(engine.isRunning(), step.runningAfter);
        EXPECT_FALSE(engine.pausedUntil().has_value());
        const auto lines = h.rig.logs.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(),
                  std::string("[INFO] Lumeto: Global shortcut pressed: monitoring ") +
                      (step.runningAfter ? "on" : "off"));
    }

    // Not heard once turned off.
    h.hotkey->setOn(false);
    // The engine is running after the last step, so a press that was still heard would stop it and
    // fail the check.
    h.shortcut.press();
    EXPECT_TRUE(engine.isRunning());
}

TEST(GlobalHotkeyTest, TheMenuShowsTheDesktopsKeysAndFailures) {
    HotkeyRig h;
    int announcements = 0;
    const Subscription subscription = h.hotkey->announcer().subscribe([&] { ++announcements; });

    // The desktop answers later, with keys the user picked in its dialog.
    h.shortcut.answerAtOnce = false;
    h.hotkey->setOn(true);
    EXPECT_EQ(h.hotkey->menuState().keys, "Ctrl+Alt+Shift+L");
    // Turning the shortcut on may announce changes of its own, so the count is taken just before
    // the report.
    const int before = announcements;
    h.shortcut.report({ShortcutStatus::Phase::bound, "Meta+F9", {}});
    EXPECT_GT(announcements, before);
    EXPECT_EQ(h.hotkey->menuState().keys, "Meta+F9");
    EXPECT_EQ(h.stored(), "Ctrl+Alt+Shift+L");  // what we asked for stays the setting

    // A refusal is logged once and shown; the setting stays, so the next start tries again.
    h.shortcut.refuseWith = "Cannot grab Ctrl+Alt+K: another program holds these keys";
    h.hotkey->setKeys("Ctrl+Alt+K");
    EXPECT_EQ(h.errorLines(), 1);
    EXPECT_EQ(h.rig.logs.lines().back(),
              "[ERROR] Lumeto: Cannot grab Ctrl+Alt+K: another program holds these keys");
    const HotkeyMenuState failed = h.hotkey->menuState();
    EXPECT_TRUE(failed.isOn);
    EXPECT_EQ(failed.keys, "Ctrl+Alt+K");
    EXPECT_EQ(failed.failure, "Cannot grab Ctrl+Alt+K: another program holds these keys");
    EXPECT_EQ(h.stored(), "Ctrl+Alt+K");

    // Turned off, the failure is no longer shown.
    h.hotkey->setOn(false);
    EXPECT_EQ(h.hotkey->menuState().failure, "");
    EXPECT_EQ(h.errorLines(), 1);
}

TEST(GlobalHotkeyTest, GoingAwayGivesTheBindingUp) {
    HotkeyRig h;
    h.hotkey->setOn(true);
    // Destroying the hotkey must both unbind the keys and stop listening. The press afterwards
    // would turn the running engine off if the callback were still connected.
    h.hotkey.reset();
    EXPECT_EQ(h.shortcut.status().phase, ShortcutStatus::Phase::unbound);
    h.shortcut.press();  // nothing listens any more
    EXPECT_TRUE(h.rig.engine->isRunning());
}

}  // namespace
}  // namespace lumeto::testing
