// SPDX-License-Identifier: MIT
#include "ui/menubar/footer_menu_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumeto::testing {
namespace {

using ui::Footer;
using ui::FooterCommand;
using ui::FooterMenuEntry;
using ui::FooterMenuModel;
using ui::UpdateMenuState;
using Kind = ui::FooterMenuEntry::Kind;

// What the application's actions were asked to do, in order.
struct Recorder {
    // The callbacks capture this recorder, so it must outlive any model built from them and must
    // not be moved. Without withDebug the debug callback stays empty, which is how the model
    // learns that no debug entry is offered. The away check is left empty too, and the test that
    // needs it sets it.
    ui::FooterActions actions(bool withDebug) {
        ui::FooterActions made;
        made.onAbout = [this] { calls.push_back("about"); };
        made.onCheckForUpdates = [this] { calls.push_back("check"); };
        if (withDebug) {
            made.onDebug = [this] { calls.push_back("debug"); };
        }
        made.onQuit = [this] { calls.push_back("quit"); };
        made.setChecksAutomatically = [this](bool value) {
            calls.push_back(value ? "automatic on" : "automatic off");
            // Writing the value back makes the recorder act like a real settings store: the next
            // footer shows the new value, so a second choice goes the other way.
            state.checksAutomatically = value;
        };
        return made;
    }
    FooterMenuModel model(bool withDebug) {
        // The model gets a function and not a value, so a test can change `state` after building
        // the model and the next choice follows it.
        return FooterMenuModel(actions(withDebug), [this] { return state; });
    }

    // Configured, not busy, automatic checks off: both update entries start enabled, so a chosen
    // entry reaches its callback.
    UpdateMenuState state{true, true, false};
    std::vector<std::string> calls;
};

// Separators are skipped because their command has no meaning and could match by chance. The
// result refers into the footer, so the footer must outlive it; a temporary one serves only within
// the same expression. A missing entry throws, which GoogleTest reports as a failure of the
// calling test.
const FooterMenuEntry& entryFor(const Footer& footer, FooterCommand command) {
    for (const FooterMenuEntry& entry : footer.menu) {
        if (entry.kind != Kind::separator && entry.command == command) {
            return entry;
        }
    }
    throw std::runtime_error("no such entry");
}

TEST(FooterMenuTest, MenuListsAboutUpdatesAndDebugWhenOffered) {
    const Footer withDebug = ui::makeFooter({.updates = {true, true, true}, .debug = true});
    std::vector<std::string> titles;
    std::vector<Kind> kinds;
    for (const FooterMenuEntry& entry : withDebug.menu) {
        titles.push_back(entry.title);
        kinds.push_back(entry.kind);
    }
    // A separator has an empty title, so the empty strings mark where the menu is divided.
    EXPECT_EQ(titles, (std::vector<std::string>{"About Lumeto", "", "Check for Updates\u2026",
                                                "Check Automatically", "", "Debug\u2026"}));
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::command, Kind::separator, Kind::command,
                                        Kind::checkToggle, Kind::separator, Kind::command}));

    // The separator before the debug entry goes with it: four entries remain and the last one is a
    // real command, not a dangling line.
    const Footer withoutDebug = ui::makeFooter({.updates = {true, true, true}});
    ASSERT_EQ(withoutDebug.menu.size(), 4u);
    EXPECT_EQ(withoutDebug.menu.back().title, "Check Automatically");
}

// An entry is offered when its callback is set. The first half chooses the away check without one
// and expects silence and the plain four entries; the second half sets the callback and expects a
// fifth entry that runs it.
TEST(FooterMenuTest, TheAwayCheckFollowsAboutWhenOfferedAndOpensTheCheck) {
    const Footer footer = ui::makeFooter({.updates = {true, true, true}, .awayCheck = true});
    ASSERT_EQ(footer.menu.size(), 5u);
    EXPECT_EQ(footer.menu[1].title, "Why Do I Still Show Away?");
    EXPECT_EQ(footer.menu[1].command, FooterCommand::awayCheck);
    EXPECT_EQ(footer.menu[2].kind, Kind::separator);

    Recorder recorder;
    ui::FooterActions actions = recorder.actions(false);
    FooterMenuModel without(actions, [&recorder] { return recorder.state; });
    without.choose(FooterCommand::awayCheck);  // not offered: nothing happens
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(without.footer().menu.size(), 4u);

    actions.onAwayCheck = [&recorder] { recorder.calls.push_back("away check"); };
    FooterMenuModel with(actions, [&recorder] { return recorder.state; });
    EXPECT_EQ(with.footer().menu.size(), 5u);
    with.choose(FooterCommand::awayCheck);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"away check"}));
}

TEST(FooterMenuTest, UpdateEntriesFollowTheUpdaterState) {
    struct Case {
        UpdateMenuState state;
        bool checkEnabled;
        bool automaticEnabled;
        bool automaticChecked;
    };
    // The fields are configured, able to check, and automatic checks on. Checking needs the first
    // two, the automatic entry is enabled by the first alone, and its tick copies the third even
    // while the entry is disabled, as the second row shows.
    for (const Case& c : std::vector<Case>{
             {{false, false, false}, false, false, false},
             {{false, true, true}, false, false, true},   // not configured: both disabled
             {{true, false, false}, false, true, false},  // busy: only the check waits
             {{true, true, true}, true, true, true},
         }) {
        const Footer footer = ui::makeFooter({.updates = c.state});
        EXPECT_TRUE(entryFor(footer, FooterCommand::about).isEnabled);
        EXPECT_EQ(entryFor(footer, FooterCommand::checkForUpdates).isEnabled, c.checkEnabled);
        const FooterMenuEntry& automatic = entryFor(footer, FooterCommand::checkAutomatically);
        EXPECT_EQ(automatic.isEnabled, c.automaticEnabled);
        EXPECT_EQ(automatic.isChecked, c.automaticChecked);
    }
}

TEST(FooterMenuTest, FooterShowsMoreAndQuit) {
    // Empty options are enough here, since the More button and Quit belong to the footer itself
    // and not to its menu list.
    const Footer footer = ui::makeFooter({});
    EXPECT_EQ(footer.moreSymbol, "ellipsis.circle");
    EXPECT_EQ(footer.moreTooltip, "More");
    EXPECT_EQ(footer.quitTitle, "Quit");
    EXPECT_EQ(footer.quitColor, ui::ColorRole::secondary);
    EXPECT_EQ(footer.quitShortcut.key, 'Q');
}

TEST(FooterMenuTest, ChoosingEntriesRunsTheirActions) {
    Recorder recorder;
    FooterMenuModel model = recorder.model(true);

    model.choose(FooterCommand::about);
    model.choose(FooterCommand::checkForUpdates);
    model.choose(FooterCommand::debug);
    // Quit has its own method, because it is a button beside the menu and not an entry in it.
    model.quit();

    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"about", "check", "debug", "quit"}));
}

// The recorder starts with automatic checks off, so the first choice writes true. That value is
// stored in its state, the model reads it again, and the second choice writes false.
TEST(FooterMenuTest, CheckAutomaticallyWritesTheOppositeOfWhatItShows) {
    Recorder recorder;
    FooterMenuModel model = recorder.model(false);

    model.choose(FooterCommand::checkAutomatically);
    EXPECT_TRUE(entryFor(model.footer(), FooterCommand::checkAutomatically).isChecked);
    model.choose(FooterCommand::checkAutomatically);
    EXPECT_FALSE(entryFor(model.footer(), FooterCommand::checkAutomatically).isChecked);

    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"automatic on", "automatic off"}));
}

// The model tests the enabled state itself when an entry is chosen and does not rely on the menu
// to block the click. While unconfigured, both update commands are dropped; while busy, only the
// check is, so the toggle is the one call recorded.
TEST(FooterMenuTest, DisabledOrAbsentEntriesDoNothing) {
    Recorder recorder;
    recorder.state = {false, true, false};
    FooterMenuModel model = recorder.model(false);

    model.choose(FooterCommand::checkForUpdates);
    model.choose(FooterCommand::checkAutomatically);
    model.choose(FooterCommand::debug);  // no debug window offered
    EXPECT_TRUE(recorder.calls.empty());

    recorder.state = {true, false, false};  // busy
    model.choose(FooterCommand::checkForUpdates);
    model.choose(FooterCommand::checkAutomatically);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"automatic on"}));
}

TEST(FooterMenuTest, WithoutAnUpdaterTheUpdateEntriesAreDisabled) {
    ui::FooterActions actions;
    bool quit = false;
    actions.onQuit = [&quit] { quit = true; };
    // With no state function the model has to act as if no updater were configured. The entries
    // still exist, since entryFor would throw otherwise, but they are disabled.
    FooterMenuModel model(std::move(actions), nullptr);

    const Footer footer = model.footer();
    EXPECT_FALSE(entryFor(footer, FooterCommand::checkForUpdates).isEnabled);
    EXPECT_FALSE(entryFor(footer, FooterCommand::checkAutomatically).isEnabled);
    // Calling an empty std::function throws std::bad_function_call, so the model has to test the
    // callback before running it.
    model.choose(FooterCommand::about);  // no action supplied: nothing to run
    model.quit();
    EXPECT_TRUE(quit);
}

std::vector<std::string> titlesOf(const Footer& footer) {
    std::vector<std::string> titles;
    for (const FooterMenuEntry& entry : footer.menu) {
        titles.push_back(entry.title);
    }
    return titles;
}

TEST(FooterMenuTest, TheGlobalShortcutEntryFollowsItsState) {
    const std::string help =
        "For a shortcut, bind \u201Clumeto toggle\u201D in the keyboard settings";
    struct Case {
        const char* what;
        ui::HotkeyMenuState hotkey;
        std::vector<std::string> shortcutEntries;  // after the update entries' separator
        bool checked;
    };
    // The fields are available, on, keys and failure. Where a shortcut can be bound, the entry
    // shows the keys, and a failure adds a second line while the tick stays. Where it can't, one
    // disabled help line replaces everything, even if the setting is on and a failure is present.
    for (const Case& c : std::vector<Case>{
             {"off",
              {true, false, "Ctrl+Alt+Shift+L", ""},
              {"Global Shortcut (Ctrl+Alt+Shift+L)"},
              false},
             {"on", {true, true, "Meta+F9", ""}, {"Global Shortcut (Meta+F9)"}, true},
             {"refused",
              {true, true, "Ctrl+Alt+Shift+L", "Cannot grab Ctrl+Alt+Shift+L: taken"},
              {"Global Shortcut (Ctrl+Alt+Shift+L)", "Cannot grab Ctrl+Alt+Shift+L: taken"},
              true},
             {"no way to bind one here", {false, false, "Ctrl+Alt+Shift+L", ""}, {help}, false},
             {"set, but no way here",
              {false, true, "Ctrl+Alt+Shift+L", "Cannot bind Ctrl+Alt+Shift+L: none"},
              {help},
              false},
         }) {
        SCOPED_TRACE(c.what);
        const Footer footer =
            ui::makeFooter({.updates = {true, true, true}, .debug = true, .hotkey = c.hotkey});
        std::vector<std::string> expected{"About Lumeto", "", "Check for Updates\u2026",
                                          "Check Automatically", ""};
        expected.insert(expected.end(), c.shortcutEntries.begin(), c.shortcutEntries.end());
        expected.insert(expected.end(), {"", "Debug\u2026"});
        EXPECT_EQ(titlesOf(footer), expected);

        // Index 5 follows about, separator, check, automatic and separator. The failure text, if
        // there is one, comes next at 6.
        const FooterMenuEntry& first = footer.menu.at(5);
        EXPECT_EQ(first.kind, c.hotkey.isAvailable ? Kind::checkToggle : Kind::command);
        EXPECT_EQ(first.isEnabled, c.hotkey.isAvailable);
        EXPECT_EQ(first.isChecked, c.checked);
        if (c.shortcutEntries.size() > 1) {
            EXPECT_FALSE(footer.menu.at(6).isEnabled);  // the reason is text, not a command
        }
    }
}

TEST(FooterMenuTest, ChoosingTheGlobalShortcutTurnsItTheOtherWay) {
    Recorder recorder;
    ui::HotkeyMenuState hotkey{true, false, "Ctrl+Alt+Shift+L", ""};
    std::vector<bool> asked;
    ui::FooterActions actions = recorder.actions(false);
    actions.setHotkeyOn = [&](bool on) {
        asked.push_back(on);
        // Stored so that the model sees the new state at the next choice: the first one asks for
        // true, the second for false.
        hotkey.isOn = on;
    };
    FooterMenuModel model(
        std::move(actions), [&recorder] { return recorder.state; }, [&hotkey] { return hotkey; });

    model.choose(FooterCommand::globalShortcut);
    model.choose(FooterCommand::globalShortcut);
    model.choose(FooterCommand::globalShortcutNote);  // text only
    // With the state now off, a choice that got through would append a third value, true, to
    // `asked`.
    hotkey.isAvailable = false;
    model.choose(FooterCommand::globalShortcut);  // not offered here
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));

    // Without the shortcut's state the menu has no entry for it.
    const Footer plain = recorder.model(false).footer();
    // recorder.model passes no shortcut function, so just the about entry, one separator and the
    // two update entries remain.
    EXPECT_EQ(titlesOf(plain).size(), 4u);
}

}  // namespace
}  // namespace lumeto::testing
