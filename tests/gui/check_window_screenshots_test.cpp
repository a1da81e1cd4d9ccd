// SPDX-License-Identifier: MIT
#include "gui/support/screenshot_desk.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <string>

#include "ui/qt/windows/away_check_window.h"

namespace lumeto::testing {
namespace {

// What the desktop's services say where everything works.
ui::AwayCheckFacts wellDesktop() {
    ui::AwayCheckFacts facts;
    facts.idleSource = "XSync IDLETIME";
    facts.idleReading = IdleReading::value(3.0);
    facts.inputPath = "XTest";
    facts.sleepInhibitor = "logind";
    facts.inhibitorListed = true;
    facts.teams = ui::TeamsClient::teamsForLinux;
    facts.teamsRunning = true;
    return facts;
}

// One row of the table: `arrange` may change both the desk and the facts before the window exists,
// and `amber` and `red` are the exact numbers of rows expected with those marks.
struct CheckCase {
    std::string name;
    std::function<void(Desk&, ui::AwayCheckFacts&)> arrange;
    int amber;
    int red;
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const CheckCase& c) {
    return out << c.name;
}

// Makes one test nudge and lets its check finish; the fake desktop counts it or not.
void nudgeChecked(Desk& desk, bool counted) {
    desk.idle.setIdle(150);
    desk.idle.countsInput = counted;
    desk.engine->testNudge();
    // The two calls alternate for a fixed number of rounds, so work that one leaves for the other
    // still gets its turn.
    for (int turn = 0; turn < 8; ++turn) {
        desk.simulation.runAll();
        desk.settle();
    }
}

class CheckWindowPicture : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckWindowPicture, ShowsEachCauseWithItsMarkAsTheXServerDrawsIt) {
    Desk desk;
    ui::AwayCheckFacts desktop = wellDesktop();
    // The arrangement has to come before the window is made and shown, so that its check starts
    // from the finished state.
    GetParam().arrange(desk, desktop);
    desk.settle();

    // The facts are read through a reference to `desktop`, so `desktop` and `desk` must outlive
    // the window; being declared first, they are destroyed after it.
    ui::AwayCheckWindow window(
        ui::AwayCheckWindowModel::Services{*desk.engine, desk.stats, desk.formatters, desk.loop,
                                           desk.loop, [&desktop] { return desktop; }, "/home/ada"},
        [] {});
    window.show();
    const ui::AwayCheck check = window.model().check();
    int amber = 0;
    int red = 0;
    // Rows with other marks are not counted, which is why "all_green" expects 0 and 0.
    for (const auto& row : check.rows) {
        amber += row.mark == ui::CheckMark::amber ? 1 : 0;
        red += row.mark == ui::CheckMark::red ? 1 : 0;
    }
    EXPECT_EQ(amber, GetParam().amber);
    EXPECT_EQ(red, GetParam().red);

    // The case's name keeps the pictures apart, as in "check_window_one_amber".
    const Shot shot = grabFromServer(window, desk, "check_window_" + GetParam().name);
    EXPECT_EQ(shot.size, QSize(560, 560));
    EXPECT_FALSE(shot.blank) << shot.path;
}

INSTANTIATE_TEST_SUITE_P(
    Marks, CheckWindowPicture,
    ::testing::Values(CheckCase{"all_green",
                                [](Desk& d, ui::AwayCheckFacts&) { nudgeChecked(d, true); }, 0, 0},
                      // Teams installed but not running.
                      CheckCase{"one_amber",
                                [](Desk& d, ui::AwayCheckFacts& facts) {
                                    nudgeChecked(d, true);
                                    facts.teamsRunning = false;
                                },
                                1, 0},
                      // No idle source works on this desktop.
                      CheckCase{"one_red",
                                [](Desk& d, ui::AwayCheckFacts& facts) {
                                    nudgeChecked(d, true);
                                    // Only the source is emptied; the reading of 3.0 stays, and
                                    // the expected result is one red row and no amber one.
                                    facts.idleSource.reset();
                                },
                                0, 1}),
    [](const ::testing::TestParamInfo<CheckCase>& param) { return param.param.name; });

}  // namespace
}  // namespace lumeto::testing
