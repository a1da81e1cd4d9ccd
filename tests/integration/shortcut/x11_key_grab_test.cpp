// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hotkey_rig.h"
#include "platform/linux/shortcut/x11_key_grab_shortcut.h"
#include "support/integration/spawned_process.h"
#include "support/integration/xvfb_server.h"

namespace lumeto::testing {
namespace {

using linux_platform::X11KeyGrabShortcut;
using Phase = ShortcutStatus::Phase;

const std::string takenFailure =
    "Cannot grab Ctrl+Alt+Shift+L: another program holds these keys (the X server refused the "
    "grab)";

// A private X server, our key grab on it, and the hotkey over an engine; xdotool presses keys
// as a keyboard would (XTest).
struct X11KeyGrabTest : ::testing::Test {
    void xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        SpawnedProcess::Options options;
        options.environment["DISPLAY"] = server.display();
        options.quiet = true;
        SpawnedProcess process(argv, options);
        ASSERT_EQ(process.waitForExit(10'000), 0);
    }
    // Presses the keys and waits until the hotkey has heard `expected` presses in all.
    bool pressAndWait(const std::string& keys, long expected) {
        xdotool({"key", keys});
        return runUntil([&] { return hotkey.presses() >= expected; });
    }

    XvfbServer server;
    X11KeyGrabShortcut shortcut{server.display()};
    HotkeyOverEngine hotkey{shortcut};
};

TEST_F(X11KeyGrabTest, TheKeysSwitchMonitoringWhateverTheLockKeys) {
    ASSERT_TRUE(shortcut.isAvailable());
    ScriptRunner& engine = hotkey.engine();
    hotkey.hotkey->setOn(true);
    ASSERT_EQ(shortcut.status().phase, Phase::bound) << shortcut.status().failure;
    EXPECT_EQ(shortcut.status().trigger, "Ctrl+Alt+Shift+L");

    // Not ours: without Shift, and Shift+L alone.
    xdotool({"key", "ctrl+alt+l"});
    xdotool({"key", "shift+l"});
    // Ours, plain, then with Caps Lock on, with both locks, with Num Lock alone.
    struct Step {
        const char* what;
        const char* lockKey;  // toggled before pressing; empty: none
        bool runningAfter;
    };
    long pressed = 0;
    for (const Step& step : std::vector<Step>{
             {"plain", "", false},
             {"Caps Lock", "Caps_Lock", true},
             {"Caps Lock and Num Lock", "Num_Lock", false},
             {"Num Lock", "Caps_Lock", true},
         }) {
        SCOPED_TRACE(step.what);
        if (std::string(step.lockKey).size() > 0) {
            xdotool({"key", step.lockKey});
        }
        ASSERT_TRUE(pressAndWait("ctrl+alt+shift+l", ++pressed));
        EXPECT_EQ(engine.isRunning(), step.runningAfter);
    }
    // The presses of other keys came before ours and were not heard.
    EXPECT_EQ(hotkey.presses(), 4);

    // Off: the keys go back to whoever has the focus, and another program can take them.
    hotkey.hotkey->setOn(false);
    X11KeyGrabShortcut other(server.display());
    other.bind("Ctrl+Alt+Shift+L", {});
    EXPECT_EQ(other.status().phase, Phase::bound) << other.status().failure;
}

TEST_F(X11KeyGrabTest, KeysAnotherProgramHoldsAreAnErrorShownInTheMenu) {
    X11KeyGrabShortcut other(server.display());
    other.bind("Ctrl+Alt+Shift+L", {});
    ASSERT_EQ(other.status().phase, Phase::bound);

    hotkey.hotkey->setOn(true);
    EXPECT_EQ(shortcut.status().phase, Phase::failed);
    EXPECT_EQ(shortcut.status().failure, takenFailure);
    EXPECT_EQ(hotkey.hotkey->menuState().failure, takenFailure);
    EXPECT_EQ(hotkey.linesStartingWith("[ERROR] Lumeto: " + takenFailure), 1);
    EXPECT_EQ(hotkey.linesStartingWith("[ERROR]"), 1);

    // The other program's grab still works; ours hears nothing.
    int heard = 0;
    other.setHandlers({[&heard] { ++heard; }, {}});
    xdotool({"key", "ctrl+alt+shift+l"});
    ASSERT_TRUE(runUntil([&] { return heard >= 1; }));
    EXPECT_EQ(hotkey.presses(), 0);

    // Once it lets go, turning ours on again works.
    other.unbind();
    hotkey.hotkey->setOn(false);
    hotkey.hotkey->setOn(true);
    EXPECT_EQ(shortcut.status().phase, Phase::bound) << shortcut.status().failure;
    EXPECT_TRUE(pressAndWait("ctrl+alt+shift+l", 1));
}

TEST_F(X11KeyGrabTest, KeysThatCannotBeGrabbedSayWhy) {
    struct Case {
        std::string keys;
        std::string failure;
    };
    for (const Case& c : std::vector<Case>{
             {"Ctrl+Nokey", "\"Ctrl+Nokey\" is not a key combination: there is no key \"Nokey\""},
             // A keysym the server's keyboard map does not have.
             {"Ctrl+Alt+Thai_kokai",
              "Cannot grab Ctrl+Alt+Thai_kokai: no key of this keyboard gives Thai_kokai"},
         }) {
        SCOPED_TRACE(c.keys);
        hotkey.hotkey->setKeys(c.keys);
        EXPECT_EQ(shortcut.status().phase, Phase::failed);
        EXPECT_EQ(shortcut.status().failure, c.failure);
    }
    X11KeyGrabShortcut nowhere(":2147483");  // no such display
    EXPECT_FALSE(nowhere.isAvailable());
}

}  // namespace
}  // namespace lumeto::testing
