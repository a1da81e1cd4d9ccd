// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/screenshots.h"
#include "support/widgets/panel_rig.h"
#include "ui/menubar/global_hotkey.h"
#include "ui/qt/panel/footer_view.h"
#include "ui/qt/panel/option_row.h"
#include "ui/qt/panel/options_view.h"
#include "ui/qt/panel/panel_controls.h"
#include "ui/qt/panel/schedule_view.h"
#include "ui/qt/widgets/toggle_switch.h"
#include "unit/engine/engine_fixture.h"

namespace lumeto::testing {
namespace {

// Drives the schedule, options and footer sections of the panel through clicks and key presses on
// child widgets found by object name, then checks both what the widget shows and what reached the
// engine or the callbacks. The views are built over one lazily made panel context, so whatever a
// view reads while it is built has to be set first. A user's own action is saved at once, while a
// change made directly on the engine shows only after loop.runPending(). Saves and monitoring
// starts are counted from recorded writes and log lines, so a count is relative to the last
// forget().
std::string us(const std::string& time, const std::string& marker) {
    // U+202F is a narrow no-break space. The comparison is exact, so an ordinary space between
    // time and marker would fail it.
    return time + "\u202F" + marker;
}

// Searches the whole subtree by object name. A missing child is recorded as a failure but does not
// stop the test, because the ASSERT macros need a void function. Callers that dereference the
// result directly rely on the name being present.
template <typename T>
T* child(const QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Gives an empty string when the label is missing; child() has already recorded that failure.
QString labelText(const QWidget& parent, const char* name) {
    const auto* label = child<QLabel>(parent, name);
    return label != nullptr ? label->text() : QString();
}

// Clicks the middle of the widget, which also hits round controls. The ASSERT leaves only this
// helper, so the calling test carries on after a null widget.
void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The sections over the engine on its fakes, on virtual time. Monitoring runs.
class PanelSectionsTest : public ::testing::Test, public PanelRig {
  protected:
    void SetUp() override {
        // Work queued by start() has to finish before forget(); otherwise its writes and log lines
        // would be counted as the test's own.
        start();
        loop.runPending();
        forget();
    }

    // Builds the context on first use and hands out the same one afterwards. The lambda reads
    // updates whenever it is called, so a test may change that state while a view is already using
    // the context.
    ui::PanelContext& context() {
        if (!context_) {
            context_ = std::make_unique<ui::PanelContext>(
                panelContext(actions, [this] { return updates; }));
        }
        return *context_;
    }
    void forget() {
        defaults.writes.clear();
        logs.clear();
    }
    // saveSettings() writes every setting; the working days stand for one save.
    int saves() const { return writesOf(settings::workingDays.name); }
    // Counts write calls for this exact key, so storing the same value twice counts as two.
    int writesOf(const std::string& key) const {
        return static_cast<int>(std::count(defaults.writes.begin(), defaults.writes.end(), key));
    }
    // A restart is recognised by the log line that monitoring writes when it starts. A plain first
    // start looks the same, which is why SetUp clears the log after starting.
    int restarts() {
        const auto lines = logs.take();
        return static_cast<int>(
            std::count(lines.begin(), lines.end(), info("Background monitoring started")));
    }
    // Minutes since midnight, so 9:30 in the morning is 570. The date part is dropped here and has
    // to be compared separately where it matters.
    int startMinutes() const { return formatters.minutesOfDay(engine->workingHoursStart()); }
    int endMinutes() const { return formatters.minutesOfDay(engine->workingHoursEnd()); }

    ui::FooterActions actions;
    ui::UpdateMenuState updates;
    // Resetting this makes the next context() call build a new one from the current actions.
    std::unique_ptr<ui::PanelContext> context_;
};

// ---- Schedule ---------------------------------------------------------------------------------

class ScheduleViewTest : public PanelSectionsTest {
  protected:
    // The width is fixed so that height differences come from rows appearing or disappearing.
    // Nothing is forgotten here, so writes or log lines from building the view would show up in
    // the counts.
    void build() {
        view = std::make_unique<ui::ScheduleView>(context());
        view->setFixedWidth(310);
        view->panelShown();
        view->show();
    }
    // Sets the option through the engine, lets the announcement run and then clears the records,
    // so the test's own counts start at zero.
    void useWorkingHours() {
        engine->setUseWorkingHours(true);
        loop.runPending();
        forget();
    }
    QSlider* slider() const { return child<QSlider>(*view, "intervalSlider"); }
    QString intervalText() const { return labelText(*view, "intervalValue"); }
    ui::ToggleSwitch* workingHoursSwitch() const {
        return child<ui::OptionRowView>(*view, "workingHoursRow")->toggle();
    }
    QWidget* timeRangeRow() const { return child<QWidget>(*view, "timeRangeRow"); }
    QWidget* weekdayRow() const { return child<QWidget>(*view, "weekdayRow"); }
    QComboBox* startPicker() const { return child<QComboBox>(*view, "startPicker"); }
    QComboBox* endPicker() const { return child<QComboBox>(*view, "endPicker"); }
    // Weekdays are numbered from 1 for Sunday to 7 for Saturday, so Monday's chip is dayChip2. The
    // name is kept in a local string because c_str() must stay valid during the lookup.
    QAbstractButton* chip(int weekday) const {
        const std::string name = "dayChip" + std::to_string(weekday);
        return child<QAbstractButton>(*view, name.c_str());
    }
    // Finds the icon by its symbol. Hidden widgets are found too, so a result does not mean the
    // moon is showing; callers check isVisible() for that.
    const ui::SymbolLabel* moon() const {
        for (const ui::SymbolLabel* symbol : view->findChildren<ui::SymbolLabel*>()) {
            if (symbol->symbol() == "moon.fill") {
                return symbol;
            }
        }
        return nullptr;
    }

    // Being a member of the derived fixture, the view is destroyed before the context held by the
    // base class.
    std::unique_ptr<ui::ScheduleView> view;
};

TEST_F(ScheduleViewTest, SliderDragMovesOnlyThePanelUntilReleased) {
    // 45 lies inside the range of 30 to 120 but between two steps of ten, so it shows whether
    // building the view alone would round the engine's value.
    engine->setCheckInterval(45);
    forget();
    build();

    // An engine value off the ten-second grid shows as it is until the slider moves.
    EXPECT_EQ(intervalText(), "45s");
    EXPECT_EQ(slider()->value(), 45);
    EXPECT_EQ(slider()->minimum(), 30);
    EXPECT_EQ(slider()->maximum(), 120);
    EXPECT_EQ(slider()->singleStep(), 10);

    slider()->setSliderDown(true);
    // While the knob is held, a position goes to the nearest ten: 87 becomes 90, shown as 1m 30s,
    // and 71 becomes 70, shown as 1m 10s.
    slider()->setSliderPosition(87);
    EXPECT_EQ(intervalText(), "1m 30s");
    EXPECT_EQ(slider()->value(), 90);  // the knob keeps to the grid
    slider()->setSliderPosition(71);
    EXPECT_EQ(intervalText(), "1m 10s");
    // The engine still holds 45 in the middle of the drag. Committing every move would write the
    // setting and restart monitoring again and again.
    EXPECT_EQ(engine->checkInterval(), 45);
    EXPECT_EQ(writesOf(settings::checkInterval.name), 0);
    EXPECT_EQ(restarts(), 0);

    // Letting go is what commits: the last position, 70, is written once and monitoring restarts
    // once.
    slider()->setSliderDown(false);
    EXPECT_EQ(engine->checkInterval(), 70);
    EXPECT_EQ(writesOf(settings::checkInterval.name), 1);
    EXPECT_EQ(restarts(), 1);
    // The engine's own announcement comes back to the view here. It must not be taken for a new
    // user change, so the write count stays at one.
    loop.runPending();
    EXPECT_EQ(intervalText(), "1m 10s");
    EXPECT_EQ(writesOf(settings::checkInterval.name), 1);
}

TEST_F(ScheduleViewTest, SliderKeysCommitAtOnceOnTheGrid) {
    struct Case {
        Qt::Key key;
        double expected;
        const char* text;
    };
    engine->setCheckInterval(45);
    forget();
    build();
    // The cases run in sequence, each from the value the last one left. Right takes 45 to 55,
    // which rounds up to 60; Page Down then goes to 50; End and Home jump to the limits 120 and
    // 30.
    for (const Case& c : std::vector<Case>{{Qt::Key_Right, 60, "1 min"},
                                           {Qt::Key_PageDown, 50, "50s"},
                                           {Qt::Key_End, 120, "2 min"},
                                           {Qt::Key_Home, 30, "30s"}}) {
        SCOPED_TRACE(c.text);
        // Cleared for each key so that exactly one write can be expected every time.
        forget();
        QTest::keyClick(slider(), c.key);
        EXPECT_EQ(engine->checkInterval(), c.expected);
        EXPECT_EQ(intervalText(), c.text);
        EXPECT_EQ(writesOf(settings::checkInterval.name), 1);
    }
}

TEST_F(ScheduleViewTest, WorkingHoursSwitchShowsTheEditorAndSaves) {
    build();
    EXPECT_TRUE(saveScreenshot(*view, "schedule_off.png"));
    EXPECT_FALSE(workingHoursSwitch()->isChecked());
    EXPECT_EQ(workingHoursSwitch()->accessibleName(), "Working hours only");
    EXPECT_FALSE(timeRangeRow()->isVisible());
    EXPECT_FALSE(weekdayRow()->isVisible());
    // The height without the editor rows is kept to prove that switching on makes the view grow
    // and switching off gives all the space back.
    const int offHeight = view->sizeHint().height();

    click(workingHoursSwitch());
    EXPECT_TRUE(engine->useWorkingHours());
    EXPECT_TRUE(workingHoursSwitch()->isChecked());
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(restarts(), 1);
    EXPECT_TRUE(timeRangeRow()->isVisible());
    EXPECT_TRUE(weekdayRow()->isVisible());
    EXPECT_GT(view->sizeHint().height(), offHeight);

    // A schedule unlike the default, 22:00 to 6:00 on Monday and Wednesday, so that finding it
    // again later cannot be confused with a reset to defaults.
    engine->setWorkingDays({2, 4});
    engine->setWorkingHoursStart(formatters.dateToday(1320));
    engine->setWorkingHoursEnd(formatters.dateToday(360));
    loop.runPending();
    // Removes the saves caused by the direct engine changes, so the next click accounts for
    // exactly one.
    forget();

    click(workingHoursSwitch());
    EXPECT_FALSE(engine->useWorkingHours());
    EXPECT_EQ(saves(), 1);
    EXPECT_FALSE(timeRangeRow()->isVisible());
    EXPECT_FALSE(weekdayRow()->isVisible());
    EXPECT_EQ(view->sizeHint().height(), offHeight);

    // The stored schedule comes back with the switch.
    click(workingHoursSwitch());
    EXPECT_EQ(startPicker()->currentData().toInt(), 1320);
    EXPECT_EQ(endPicker()->currentData().toInt(), 360);
    EXPECT_TRUE(chip(2)->isChecked());
    EXPECT_FALSE(chip(3)->isChecked());
    EXPECT_TRUE(chip(4)->isChecked());
}

TEST_F(ScheduleViewTest, WithMonitoringOffTheSwitchSavesWithoutStarting) {
    // Stopped before the view is built. Changing the option is still saved, but it must not bring
    // monitoring back to life.
    engine->stopMonitoring();
    build();
    forget();

    click(workingHoursSwitch());
    EXPECT_TRUE(engine->useWorkingHours());
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(restarts(), 0);
    EXPECT_FALSE(engine->isRunning());
}

TEST_F(ScheduleViewTest, EngineChangesShowAfterTheAnnouncementAndRefitTheWindow) {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    view = std::make_unique<ui::ScheduleView>(context(), &window);
    box->addWidget(view.get());
    window.setFixedWidth(310);
    window.show();
    // Fits the window to its content first, so that the starting height is a true baseline. After
    // this the test never resizes the window; the view has to cause the refit itself.
    window.adjustSize();
    const int offHeight = window.height();

    engine->setUseWorkingHours(true);
    EXPECT_FALSE(timeRangeRow()->isVisible());  // nothing is read while the engine announces
    loop.runPending();
    EXPECT_TRUE(workingHoursSwitch()->isChecked());
    EXPECT_TRUE(timeRangeRow()->isVisible());
    EXPECT_GT(window.height(), offHeight);

    engine->setUseWorkingHours(false);
    loop.runPending();
    EXPECT_FALSE(weekdayRow()->isVisible());
    EXPECT_EQ(window.height(), offHeight);
    // The window is the view's parent and would delete it on leaving this scope, after which the
    // fixture's unique_ptr would delete it again. Resetting first removes the view from the window
    // and leaves a single owner.
    view.reset();
}

TEST_F(ScheduleViewTest, PickingATimeWritesTodayAtThatTime) {
    useWorkingHours();
    build();
    EXPECT_EQ(startPicker()->currentText().toStdString(), us("9:00", "AM"));
    EXPECT_EQ(startPicker()->accessibleName(), "From");
    EXPECT_EQ(endPicker()->accessibleName(), "To");
    // One entry for each half hour of the day: 24 times 2.
    EXPECT_EQ(startPicker()->count(), 48);

    // Down selects the next entry, half an hour later: 540 becomes 570 minutes.
    QTest::keyClick(startPicker(), Qt::Key_Down);
    EXPECT_EQ(startMinutes(), 570);
    // Compares the whole date as well as the minutes, so a right time on the wrong day would fail.
    EXPECT_EQ(engine->workingHoursStart(), formatters.dateToday(570));
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(restarts(), 1);
    EXPECT_EQ(startPicker()->currentText().toStdString(), us("9:30", "AM"));

    // Up selects the entry before, so the end moves from 17:00 to 16:30, which is 990 minutes.
    QTest::keyClick(endPicker(), Qt::Key_Up);
    EXPECT_EQ(endMinutes(), 990);
    EXPECT_EQ(engine->workingHoursEnd(), formatters.dateToday(990));
    EXPECT_EQ(saves(), 2);

    // The relay's later re-read sees nothing new and saves nothing more.
    loop.runPending();
    EXPECT_EQ(saves(), 2);
    EXPECT_TRUE(saveScreenshot(*view, "schedule_on.png"));
}

TEST_F(ScheduleViewTest, ShiftLengthFollowsTheStoredTimes) {
    struct Case {
        int start;
        int end;
        bool moon;
        const char* text;
        const char* tooltip;
    };
    useWorkingHours();
    build();
    // A running total, since the records are not cleared between cases.
    int expectedSaves = 0;
    // An end before the start wraps past midnight: 360 + 1440 - 1320 is 480 minutes, or 8h, with
    // the moon. From 540 to 1050 is 510 minutes, or 8h 30m. Equal times count as 0h, not as a full
    // day, and show no moon.
    for (const Case& c : std::vector<Case>{
             {1320, 360, true, "8h", "Overnight shift: ends the next day"},
             {540, 1050, false, "8h 30m", "Shift length"},
             {600, 600, false, "0h", "Shift length"},
         }) {
        SCOPED_TRACE(c.text);
        // Changed from elsewhere while the row is shown: shown, and saved.
        engine->setWorkingHoursStart(formatters.dateToday(c.start));
        engine->setWorkingHoursEnd(formatters.dateToday(c.end));
        // Both setters have run by now, and together they lead to one save, not two.
        loop.runPending();
        ++expectedSaves;
        EXPECT_EQ(saves(), expectedSaves);
        ASSERT_NE(moon(), nullptr);
        EXPECT_EQ(moon()->isVisible(), c.moon);
        EXPECT_EQ(labelText(*child<QWidget>(*view, "shiftLength"), "").toStdString(), c.text);
        EXPECT_EQ(child<QWidget>(*view, "shiftLength")->toolTip().toStdString(), c.tooltip);
        EXPECT_EQ(startPicker()->currentData().toInt(), c.start);
        EXPECT_EQ(endPicker()->currentData().toInt(), c.end);
        if (c.moon) {
            EXPECT_TRUE(saveScreenshot(*view, "schedule_overnight.png"));
        }
    }
}

TEST_F(ScheduleViewTest, OffGridStartIsListedBetweenItsNeighboursAndSelected) {
    // 555 is 9:15, between the entries 540 and 570. It is set before useWorkingHours() so that the
    // view finds it when it is built.
    engine->setWorkingHoursStart(formatters.dateToday(555));
    useWorkingHours();
    build();

    // The odd time is added as one extra entry, 48 + 1. The end picker is on the grid and keeps
    // its 48.
    ASSERT_EQ(startPicker()->count(), 49);
    const int index = startPicker()->currentIndex();
    EXPECT_EQ(startPicker()->currentData().toInt(), 555);
    EXPECT_EQ(startPicker()->currentText().toStdString(), us("9:15", "AM"));
    EXPECT_EQ(startPicker()->itemData(index - 1).toInt(), 540);
    EXPECT_EQ(startPicker()->itemData(index + 1).toInt(), 570);
    EXPECT_EQ(endPicker()->count(), 48);
}

TEST_F(ScheduleViewTest, ChipsRunMondayFirstAndToggleDays) {
    useWorkingHours();
    build();

    // The layout starts with Monday although Sunday has the lowest number, so 1 comes last. T and
    // S each appear twice as labels, which is why the chips are matched by number and the tooltips
    // are checked too.
    const std::vector<int> order{2, 3, 4, 5, 6, 7, 1};
    const std::vector<std::string> labels{"M", "T", "W", "T", "F", "S", "S"};
    QLayout* row = weekdayRow()->layout();
    for (std::size_t i = 0; i < order.size(); ++i) {
        QWidget* shown = row->itemAt(static_cast<int>(i))->widget();
        ASSERT_EQ(shown, chip(order[i])) << i;
        EXPECT_EQ(chip(order[i])->text().toStdString(), labels[i]);
        EXPECT_EQ(chip(order[i])->size(), QSize(26, 26));
        // The default working days are Monday to Friday, numbers 2 to 6.
        EXPECT_EQ(chip(order[i])->isChecked(), order[i] >= 2 && order[i] <= 6);
    }
    EXPECT_EQ(chip(2)->toolTip(), "Monday");
    EXPECT_EQ(chip(1)->toolTip(), "Sunday");

    click(chip(2));
    EXPECT_EQ(engine->workingDays(), (std::set<int>{3, 4, 5, 6}));
    EXPECT_FALSE(chip(2)->isChecked());
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(restarts(), 1);

    click(chip(1));
    EXPECT_EQ(engine->workingDays(), (std::set<int>{1, 3, 4, 5, 6}));
    EXPECT_TRUE(chip(1)->isChecked());
    EXPECT_EQ(saves(), 2);

    // The corner of the square frame lies outside the circle.
    QTest::mouseClick(chip(3), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(engine->workingDays(), (std::set<int>{1, 3, 4, 5, 6}));
    EXPECT_EQ(saves(), 2);
}

TEST_F(ScheduleViewTest, TheLastWorkingDayCannotBeCleared) {
    // With a single day left, clearing it would leave no working day at all. The click is refused:
    // the chip stays checked, and there is neither a save nor a restart.
    engine->setWorkingDays({4});
    useWorkingHours();
    build();

    click(chip(4));
    EXPECT_EQ(engine->workingDays(), (std::set<int>{4}));
    EXPECT_TRUE(chip(4)->isChecked());
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(restarts(), 0);
}

// ---- Options ----------------------------------------------------------------------------------

class OptionsViewTest : public PanelSectionsTest {
  protected:
    // Installed apps are looked up in panelShown(), so a test that needs Teams fills
    // workspace.installed before calling this. Records are cleared last, leaving the counts at
    // zero.
    void build() {
        view = std::make_unique<ui::OptionsView>(context());
        view->setFixedWidth(310);
        view->panelShown();
        view->show();
        forget();
    }
    ui::OptionRowView* row(const char* name) const { return child<ui::OptionRowView>(*view, name); }

    std::unique_ptr<ui::OptionsView> view;
};

TEST_F(OptionsViewTest, EngineSwitchesFlipTheirSettingOnceEach) {
    struct Case {
        const char* row;
        const char* title;
        // A pointer to the engine's getter, so one loop can check a different setting for each
        // row.
        bool (ScriptRunner::*value)() const;
    };
    // Without an installed Teams its row is disabled, and the click in the loop would change
    // nothing.
    workspace.installed["com.microsoft.teams2"] = "/opt/teams";
    build();
    EXPECT_TRUE(saveScreenshot(*view, "options.png"));
    for (const Case& c : std::vector<Case>{
             {"keepDisplayOnRow", "Keep display on", &ScriptRunner::keepDisplayOn},
             {"keepTeamsOpenRow", "Keep Teams open", &ScriptRunner::autoLaunchTeams},
             {"pauseWhenLockedRow", "Pause while locked", &ScriptRunner::pauseWhenLocked},
         }) {
        SCOPED_TRACE(c.row);
        ui::ToggleSwitch* toggle = row(c.row)->toggle();
        EXPECT_EQ(toggle->accessibleName(), c.title);
        // Taken from the engine so the test does not depend on the defaults. The second click puts
        // the value back, so a case leaves no changed setting behind.
        const bool before = ((*engine).*c.value)();
        EXPECT_EQ(toggle->isChecked(), before);
        forget();

        click(toggle);
        EXPECT_EQ(((*engine).*c.value)(), !before);
        EXPECT_EQ(toggle->isChecked(), !before);
        EXPECT_EQ(saves(), 1);

        click(toggle);
        EXPECT_EQ(((*engine).*c.value)(), before);
        EXPECT_EQ(toggle->isChecked(), before);
        EXPECT_EQ(saves(), 2);
    }
}

TEST_F(OptionsViewTest, TeamsRowIsDisabledUntilTeamsIsFoundWhenShown) {
    build();
    ui::OptionRowView* teams = row("keepTeamsOpenRow");
    EXPECT_TRUE(saveScreenshot(*view, "options_teams_missing.png"));
    EXPECT_FALSE(teams->isEnabled());
    EXPECT_EQ(teams->row().title, "Keep Teams open (not installed)");
    EXPECT_EQ(teams->toggle()->accessibleName(), "Keep Teams open (not installed)");

    // The row is disabled, so the click must reach neither the engine nor the stored settings.
    click(teams->toggle());
    EXPECT_FALSE(engine->autoLaunchTeams());
    EXPECT_FALSE(teams->toggle()->isChecked());
    EXPECT_EQ(saves(), 0);

    // The stored value still shows on the dimmed row.
    engine->toggleAutoLaunchTeams();
    loop.runPending();
    EXPECT_TRUE(teams->toggle()->isChecked());
    EXPECT_FALSE(teams->isEnabled());

    // A different identifier from the one in the switches test; either one makes the row
    // available.
    workspace.installed["com.microsoft.teams"] = "/opt/teams-classic";
    loop.runPending();
    EXPECT_FALSE(teams->isEnabled());  // looked for only when the panel is shown
    view->panelShown();
    EXPECT_TRUE(teams->isEnabled());
    EXPECT_EQ(teams->row().title, "Keep Teams open");
}

TEST_F(OptionsViewTest, LoginSwitchSpringsBackWhenTheLoginItemIsRefused) {
    // The switch has to show whether the login item really exists, not what was last clicked.
    build();
    ui::ToggleSwitch* login = row("openAtLoginRow")->toggle();
    EXPECT_FALSE(login->isChecked());

    loginService.registerError = "Operation not permitted";
    click(login);
    // The fake counts attempts, so the refused one is included and the retry below brings the
    // number to two.
    EXPECT_EQ(loginService.registrations, 1);
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(defaults.boolValue(settings::launchAtLogin.name));

    loginService.registerError.reset();
    click(login);
    EXPECT_EQ(loginService.registrations, 2);
    EXPECT_TRUE(login->isChecked());

    // The same rule in the other direction: when removal fails the item is still there, so the
    // switch stays on.
    loginService.unregisterError = "Read-only file system";
    click(login);
    EXPECT_EQ(loginService.removals, 1);
    EXPECT_TRUE(login->isChecked());
}

// ---- Footer -----------------------------------------------------------------------------------

class FooterViewTest : public PanelSectionsTest {
  protected:
    void SetUp() override {
        // The base fixture starts the engine but makes no context, so the actions filled in below
        // are in place when a test first asks for one. onDebug is left out because its presence
        // alone adds a menu entry.
        PanelSectionsTest::SetUp();
        actions.onAbout = [this] { ++abouts; };
        actions.onCheckForUpdates = [this] { ++checks; };
        actions.onQuit = [this] { ++quits; };
        // Records the request and also updates the state, as an updater would, so the next time
        // the menu opens it shows the new check mark.
        actions.setChecksAutomatically = [this](bool value) {
            automaticSettings.push_back(value);
            updates.checksAutomatically = value;
        };
    }
    // Emits the signal that makes the footer refill its menu, without putting a popup on the
    // screen. Entries are looked up again afterwards, since the earlier ones may have been
    // replaced.
    QMenu* openMenu(const ui::FooterView& footer) const {
        auto* menu = child<QMenu>(footer, "moreMenu");
        if (menu != nullptr) {
            Q_EMIT menu->aboutToShow();
        }
        return menu;
    }
    // Matches the whole title, including the single ellipsis character some entries end with. A
    // missing entry is recorded as a failure and gives null.
    QAction* entry(QMenu* menu, const QString& title) const {
        for (QAction* action : menu->actions()) {
            if (action->text() == title) {
                return action;
            }
        }
        ADD_FAILURE() << title.toStdString();
        return nullptr;
    }

    int abouts = 0;
    int checks = 0;
    int debugs = 0;
    int quits = 0;
    std::vector<bool> automaticSettings;
};

// One entry as the menu shows it: title ("-" for a separator), enabled, check mark.
struct Shown {
    std::string title;
    bool enabled = true;
    bool checked = false;
    // Lets whole vectors be compared, so order, separators and surplus entries are all checked at
    // once.
    bool operator==(const Shown&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print readable entries when a
// comparison fails.
void PrintTo(const Shown& shown, std::ostream* out) {
    *out << shown.title << (shown.enabled ? " on" : " off") << (shown.checked ? " checked" : "");
}

TEST_F(FooterViewTest, MenuEntriesFollowTheUpdaterAndTheDebugAction) {
    struct Case {
        const char* name;
        ui::UpdateMenuState state;
        bool offersDebug;
        std::vector<Shown> expected;
    };
    // The first case says a check is possible but no updater is configured, and that alone
    // disables both update entries while the check mark stays. A busy updater disables only the
    // manual check. The debug entry brings its own separator.
    const std::vector<Case> cases{
        {"not configured",
         {.isConfigured = false, .canCheckForUpdates = true, .checksAutomatically = true},
         false,
         {{"About Lumeto"},
          {"-", false},
          {"Check for Updates\u2026", false},
          {"Check Automatically", false, true}}},
        {"updater busy",
         {.isConfigured = true, .canCheckForUpdates = false, .checksAutomatically = false},
         false,
         {{"About Lumeto"},
          {"-", false},
          {"Check for Updates\u2026", false},
          {"Check Automatically", true, false}}},
        {"ready, with debug",
         {.isConfigured = true, .canCheckForUpdates = true, .checksAutomatically = true},
         true,
         {{"About Lumeto"},
          {"-", false},
          {"Check for Updates\u2026", true},
          {"Check Automatically", true, true},
          {"-", false},
          {"Debug\u2026", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        updates = c.state;
        // An empty function means that no debug entry is offered.
        actions.onDebug = c.offersDebug ? std::function<void()>([this] { ++debugs; }) : nullptr;
        // Without this the next footer would get the context of the previous case. The previous
        // footer is already gone at this point, as it lives only within one pass of the loop.
        context_.reset();
        ui::FooterView footer(context());
        QMenu* menu = openMenu(footer);
        ASSERT_NE(menu, nullptr);
        std::vector<Shown> shown;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                shown.push_back({"-", false});
            } else {
                shown.push_back(
                    {action->text().toStdString(), action->isEnabled(), action->isChecked()});
            }
        }
        EXPECT_EQ(shown, c.expected);
    }
}

TEST_F(FooterViewTest, MenuIsRebuiltEachTimeItOpensAndRunsTheActions) {
    actions.onDebug = [this] { ++debugs; };
    updates = {.isConfigured = true, .canCheckForUpdates = false, .checksAutomatically = false};
    ui::FooterView footer(context());
    QMenu* menu = openMenu(footer);
    EXPECT_FALSE(entry(menu, "Check for Updates\u2026")->isEnabled());

    // Changed while the footer exists, so the new state can only appear if the menu asks for it
    // again on opening.
    updates.canCheckForUpdates = true;
    menu = openMenu(footer);
    EXPECT_TRUE(entry(menu, "Check for Updates\u2026")->isEnabled());

    entry(menu, "About Lumeto")->trigger();
    entry(menu, "Check for Updates\u2026")->trigger();
    entry(menu, "Debug\u2026")->trigger();
    // Triggering a checkable entry flips it, so the callback receives the new value, true. After
    // the menu is reopened the entry is checked, and a second trigger reports false.
    entry(menu, "Check Automatically")->trigger();
    EXPECT_EQ(abouts, 1);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(debugs, 1);
    EXPECT_EQ(automaticSettings, (std::vector<bool>{true}));

    menu = openMenu(footer);
    EXPECT_TRUE(entry(menu, "Check Automatically")->isChecked());
    entry(menu, "Check Automatically")->trigger();
    EXPECT_EQ(automaticSettings, (std::vector<bool>{true, false}));
    EXPECT_EQ(quits, 0);
}

TEST_F(FooterViewTest, TheGlobalShortcutEntryTurnsItOnAndFollowsTheDesktop) {
    FakeGlobalShortcut shortcut;
    shortcut.answerAtOnce = false;  // the desktop answers later
    // Declared before the footer and therefore destroyed after it, as the footer reads the
    // hotkey's state and listens to its announcer.
    ui::GlobalHotkey hotkey(shortcut, true, *engine, defaults, logs.log);
    hotkey.start();
    actions.setHotkeyOn = [&hotkey](bool on) { hotkey.setOn(on); };
    ui::PanelContext& panel = context();
    panel.hotkey = [&hotkey] { return hotkey.menuState(); };
    // Through the announcer an open menu learns of a change; reading menuState() on opening would
    // not redraw it.
    panel.hotkeyAnnouncer = &hotkey.announcer();
    ui::FooterView footer(panel);

    QMenu* menu = openMenu(footer);
    QAction* shortcutEntry = entry(menu, "Global Shortcut (Ctrl+Alt+Shift+L)");
    ASSERT_NE(shortcutEntry, nullptr);
    EXPECT_TRUE(shortcutEntry->isCheckable());
    EXPECT_FALSE(shortcutEntry->isChecked());
    shortcutEntry->trigger();
    // Switching on only asks for the default keys. The desktop's answer comes through report() and
    // may name others.
    EXPECT_EQ(shortcut.binds, (std::vector<std::string>{"Ctrl+Alt+Shift+L"}));

    // The desktop binds other keys; the open menu is redrawn with them.
    shortcut.report({ShortcutStatus::Phase::bound, "Meta+F9", {}});
    // The report reaches the menu through the loop. The entry is then looked up again under its
    // new title.
    loop.runPending();
    shortcutEntry = entry(menu, "Global Shortcut (Meta+F9)");
    ASSERT_NE(shortcutEntry, nullptr);
    EXPECT_TRUE(shortcutEntry->isChecked());

    // A refusal shows under it, as text.
    shortcut.report({ShortcutStatus::Phase::failed, {}, "Cannot grab: taken"});
    loop.runPending();
    QAction* reason = entry(menu, "Cannot grab: taken");
    ASSERT_NE(reason, nullptr);
    EXPECT_FALSE(reason->isEnabled());

    entry(menu, "Global Shortcut (Ctrl+Alt+Shift+L)")->trigger();
    EXPECT_EQ(hotkey.keys(), "");
}

TEST_F(FooterViewTest, WithoutGlobalShortcutsTheMenuSaysWhereToBindOne) {
    FakeGlobalShortcut shortcut;
    ui::GlobalHotkey hotkey(shortcut, false, *engine, defaults, logs.log);
    ui::PanelContext& panel = context();
    panel.hotkey = [&hotkey] { return hotkey.menuState(); };
    // The hotkey is never started here; its menu state is enough for the footer to show a disabled
    // note in place of a switch.
    ui::FooterView footer(panel);
    QAction* note =
        entry(openMenu(footer),
              "For a shortcut, bind \u201Clumeto toggle\u201D in the keyboard settings");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isEnabled());
}

TEST_F(FooterViewTest, MoreButtonIsABorderlessMenuWithoutArrow) {
    ui::FooterView footer(context());
    auto* more = child<QToolButton>(footer, "moreButton");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->toolTip(), "More");
    EXPECT_TRUE(more->autoRaise());
    // InstantPopup opens the menu on a plain press, with no delay and no separate arrow to hit.
    EXPECT_EQ(more->popupMode(), QToolButton::InstantPopup);
    EXPECT_TRUE(more->styleSheet().contains("menu-indicator"));
    EXPECT_EQ(more->menu(), child<QMenu>(footer, "moreMenu"));
    EXPECT_FALSE(more->icon().isNull());
}

TEST_F(FooterViewTest, QuitButtonAndCtrlQQuit) {
    QWidget window;
    auto* box = new QVBoxLayout(&window);
    box->setContentsMargins(0, 0, 0, 0);
    auto* field = new QLineEdit(&window);
    box->addWidget(field);
    auto* footer = new ui::FooterView(context(), &window);
    box->addWidget(footer);
    window.setFixedWidth(310);
    window.show();
    // Window shortcuts are delivered only in the active window, so this is checked before any key
    // is sent.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    ASSERT_EQ(QApplication::activeWindow(), &window);

    // The shortcut works from anywhere in the window, not only on the button.
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    // The text field has the focus, yet Ctrl+Q must leave no letter in it. The plain Q that
    // follows belongs to the field and must not quit.
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClick(field, Qt::Key_Q);
    EXPECT_EQ(quits, 1);

    auto* quit = child<QAbstractButton>(*footer, "quitButton");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), "Quit");
    click(quit);
    EXPECT_EQ(quits, 2);

    EXPECT_TRUE(saveScreenshot(*footer, "footer.png"));
    QMenu* menu = child<QMenu>(*footer, "moreMenu");
    // popup() returns at once, where exec() would block the test until someone closed the menu.
    menu->popup(footer->mapToGlobal(QPoint(14, footer->height())));
    EXPECT_TRUE(saveScreenshot(*menu, "more_menu.png"));
    menu->hide();
    // Opening and closing the menu must not run any of its entries.
    EXPECT_EQ(abouts, 0);
}

}  // namespace
}  // namespace lumeto::testing
