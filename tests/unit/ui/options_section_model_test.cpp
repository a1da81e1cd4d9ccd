// SPDX-License-Identifier: MIT
#include "ui/menubar/options_section_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../engine/engine_fixture.h"
#include "platform/login_item_service.h"

namespace lumeto::testing {
namespace {

using ui::OptionId;
using ui::OptionRow;
using ui::OptionsInputs;
using ui::OptionsSectionModel;

// Puts an OptionsSectionModel over the base fixture's engine and a LaunchAtLogin backed by a fake
// service. Tests act through turn or panelShown, then compare the row now shown with the engine
// value or stored default behind it.
class OptionsSectionTest : public EngineTest {
  protected:
    void SetUp() override {
        // The engine has to exist before makeModel dereferences it.
        start();
        makeModel();
    }
    void makeModel() {
        // A second call replaces the model, so a test can change the outside state and look at a
        // fresh start. Clearing the writes afterwards makes saves() count from zero once
        // construction is done.
        model = std::make_unique<OptionsSectionModel>(*engine, launchAtLogin);
        defaults.writes.clear();
        logs.clear();
    }
    // Counts saves by a single key: a save writes workingDays even when a different setting
    // changed, so one entry means one save.
    int saves() const {
        return static_cast<int>(
            std::count(defaults.writes.begin(), defaults.writes.end(), "workingDays"));
    }
    // The id's numeric value is the row index, so the section must list its rows in OptionId
    // order. The section is fetched anew on each call, so a row read after a turn shows the new
    // state.
    OptionRow row(OptionId id) const { return model->section().rows[static_cast<std::size_t>(id)]; }

    FakeLoginItemService loginService;
    LaunchAtLogin launchAtLogin{loginService, defaults, logs.log};
    std::unique_ptr<OptionsSectionModel> model;
};

// Feeds makeOptionsSection directly, without the model. The first four flags become the switches
// in row order; the fifth decides the Teams title and whether that row is enabled. The second case
// inverts all five.
TEST_F(OptionsSectionTest, RowsShowSymbolsTitlesAndValues) {
    struct Case {
        OptionsInputs inputs;
        std::vector<bool> on;
        const char* teamsTitle;
        bool teamsEnabled;
    };
    const std::vector<Case> cases{
        {{true, false, true, false, true}, {true, false, true, false}, "Keep Teams open", true},
        {{false, true, false, true, false},
         {false, true, false, true},
         "Keep Teams open (not installed)",
         false},
    };
    for (const Case& c : cases) {
        const auto rows = ui::makeOptionsSection(c.inputs).rows;
        const std::vector<std::string> symbols{"display", "person.2", "lock", "power"};
        const std::vector<std::string> titles{"Keep display on", c.teamsTitle, "Pause while locked",
                                              "Open at login"};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].symbol, symbols[i]);
            EXPECT_EQ(rows[i].title, titles[i]);
            EXPECT_EQ(rows[i].accessibilityLabel, titles[i]);
            EXPECT_EQ(rows[i].isOn, c.on[i]) << i;
            // Row 1 is the Teams row. For the other indexes the left side is true, so they must be
            // enabled in both cases.
            EXPECT_EQ(rows[i].isEnabled, i != 1 || c.teamsEnabled) << i;
        }
    }
}

TEST_F(OptionsSectionTest, EngineRowsFlipTheirSettingOnceAndSaveOnce) {
    struct Case {
        OptionId id;
        bool (ScriptRunner::*value)() const;
    };
    // Must be in place before panelShown looks for Teams; otherwise the Teams row stays dimmed and
    // ignores the turns below.
    workspace.installed["com.microsoft.teams2"] = "/opt/teams";
    model->panelShown();
    for (const Case& c : std::vector<Case>{
             {OptionId::keepDisplayOn, &ScriptRunner::keepDisplayOn},
             {OptionId::keepTeamsOpen, &ScriptRunner::autoLaunchTeams},
             {OptionId::pauseWhenLocked, &ScriptRunner::pauseWhenLocked},
         }) {
        const bool before = ((*engine).*c.value)();
        // Drops the previous row's writes, so the count is 1 after the first turn and 2 after the
        // turn back.
        defaults.writes.clear();
        // The switch asks for the opposite of what it shows; the engine flips its own value.
        model->turn(c.id, !before);
        EXPECT_EQ(((*engine).*c.value)(), !before);
        EXPECT_EQ(row(c.id).isOn, !before);
        EXPECT_EQ(saves(), 1);

        model->turn(c.id, before);
        EXPECT_EQ(((*engine).*c.value)(), before);
        EXPECT_EQ(saves(), 2);
    }
}

TEST_F(OptionsSectionTest, TeamsRowIsDimmedAndInertUntilTeamsIsFoundWhenShown) {
    model->panelShown();
    EXPECT_FALSE(model->teamsInstalled());
    EXPECT_FALSE(row(OptionId::keepTeamsOpen).isEnabled);
    EXPECT_EQ(row(OptionId::keepTeamsOpen).title, "Keep Teams open (not installed)");

    // A turn on the dimmed row stops short of the engine: the value stays off and nothing is
    // saved.
    model->turn(OptionId::keepTeamsOpen, true);
    EXPECT_FALSE(engine->autoLaunchTeams());
    EXPECT_EQ(saves(), 0);

    // Installed while the panel is open: nothing changes until it is shown again.
    workspace.installed["com.microsoft.teams"] = "/opt/teams-classic";
    EXPECT_FALSE(row(OptionId::keepTeamsOpen).isEnabled);

    // Showing the panel repeats the search. This bundle ID differs from the one in the flip test,
    // and either counts as installed.
    model->panelShown();
    EXPECT_TRUE(row(OptionId::keepTeamsOpen).isEnabled);
    EXPECT_EQ(row(OptionId::keepTeamsOpen).title, "Keep Teams open");
    model->turn(OptionId::keepTeamsOpen, true);
    EXPECT_TRUE(engine->autoLaunchTeams());
}

TEST_F(OptionsSectionTest, NotInstalledRowStillShowsTheStoredValue) {
    // Stored before the engine is rebuilt, so that the new engine starts with the value on. The
    // row's isOn follows that value even though isEnabled is false.
    defaults.setBool(settings::autoLaunchTeams.name, true);
    engine.reset();
    start();
    makeModel();
    model->panelShown();

    EXPECT_FALSE(row(OptionId::keepTeamsOpen).isEnabled);
    EXPECT_TRUE(row(OptionId::keepTeamsOpen).isOn);
}

TEST_F(OptionsSectionTest, LoginSwitchStartsAtTheLoginItemsState) {
    loginService.current = LoginItemStatus::enabled;
    makeModel();
    EXPECT_TRUE(row(OptionId::openAtLogin).isOn);

    // An item still waiting for approval reads as off, just like one that is not registered.
    loginService.current = LoginItemStatus::requiresApproval;
    makeModel();
    EXPECT_FALSE(row(OptionId::openAtLogin).isOn);
}

TEST_F(OptionsSectionTest, LoginSwitchRegistersAndRemovesTheLoginItem) {
    model->turn(OptionId::openAtLogin, true);
    EXPECT_EQ(loginService.registrations, 1);
    EXPECT_TRUE(row(OptionId::openAtLogin).isOn);
    EXPECT_TRUE(defaults.boolValue(settings::launchAtLogin.name));

    model->turn(OptionId::openAtLogin, false);
    EXPECT_EQ(loginService.removals, 1);
    EXPECT_FALSE(row(OptionId::openAtLogin).isOn);
    EXPECT_FALSE(defaults.boolValue(settings::launchAtLogin.name));
}

TEST_F(OptionsSectionTest, FailedLoginChangesSpringBack) {
    loginService.registerError = "Operation not permitted";
    model->turn(OptionId::openAtLogin, true);
    EXPECT_FALSE(row(OptionId::openAtLogin).isOn);
    EXPECT_FALSE(defaults.boolValue(settings::launchAtLogin.name));

    // Registration has to succeed first, so that the failing removal starts from a switch that is
    // on.
    loginService.registerError.reset();
    model->turn(OptionId::openAtLogin, true);
    loginService.unregisterError = "Read-only file system";
    model->turn(OptionId::openAtLogin, false);
    EXPECT_TRUE(row(OptionId::openAtLogin).isOn);
    // The removal failed: the mirror keeps the item's real state.
    EXPECT_TRUE(defaults.boolValue(settings::launchAtLogin.name));
}

}  // namespace
}  // namespace lumeto::testing
