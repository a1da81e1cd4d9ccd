// SPDX-License-Identifier: MIT
#include "ui/menubar/schedule_section_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../engine/engine_fixture.h"

namespace lumeto::testing {
namespace {

using ui::ColorRole;
using ui::DayChip;
using ui::ScheduleInputs;
using ui::ScheduleSection;
using ui::ScheduleSectionModel;

// Joins time and day period with U+202F, the narrow no-break space the en_US texts use; an
// ordinary space would not compare equal.
std::string us(const std::string& time, const std::string& marker) {
    return time + "\u202F" + marker;
}

// Two routes lead to a section here. sectionOf() builds one straight from given inputs, for layout
// and text, while the model reads and edits the running engine, for saving and restarting. Writes
// and log lines recorded by the fixture serve as evidence of what an edit caused.
class ScheduleSectionTest : public EngineTest {
  protected:
    // Logs and writes are cleared last, so that starting the engine and building the model do not
    // count as a restart or a save in the tests.
    void SetUp() override {
        start();
        model = std::make_unique<ScheduleSectionModel>(*engine, formatters, calendar);
        logs.clear();
        defaults.writes.clear();
    }

    // saveSettings() writes every setting; the working days stand for one save.
    int saves() const {
        // Adds up since the writes were last cleared, unlike restarts(), which begins again after
        // each call.
        return static_cast<int>(
            std::count(defaults.writes.begin(), defaults.writes.end(), "workingDays"));
    }
    int restarts() {
        // Taking the lines also empties the log, so each call counts only the restarts since the
        // previous one. That is why a test can expect 1 twice in a row.
        const auto lines = logs.take();
        return static_cast<int>(
            std::count(lines.begin(), lines.end(), info("Background monitoring started")));
    }
    void stopEngine() {
        engine->stopMonitoring();
        logs.clear();
    }
    // How many settings had been written at each of the engine's announcements.
    void recordAnnouncements() {
        // The subscription is kept in a member so that it lasts beyond this function. Call this
        // after any setup edits, or their announcements are recorded too.
        subscription = engine->objectWillChange().subscribe(
            [this] { writesAtAnnouncement.push_back(defaults.writes.size()); });
    }
    // Start and end are minutes since midnight, so 540 is 9:00 and 1020 is 17:00.
    ScheduleInputs workingHours(int start, int end) const {
        ScheduleInputs inputs;
        inputs.useWorkingHours = true;
        inputs.startMinutes = start;
        inputs.endMinutes = end;
        // Weekdays run from 1 for Sunday to 7 for Saturday, so this is Monday to Friday.
        inputs.workingDays = {2, 3, 4, 5, 6};
        return inputs;
    }
    ScheduleSection sectionOf(const ScheduleInputs& inputs) const {
        // The weekday names are default-constructed here, so tests of chip labels and tooltips go
        // through the model instead.
        return ui::makeScheduleSection(inputs, formatters, ui::WeekdayNames{});
    }

    DisplayFormatters formatters{calendar, loop};
    std::unique_ptr<ScheduleSectionModel> model;
    Subscription subscription;
    std::vector<std::size_t> writesAtAnnouncement;
};

// The value is shown as given, without snapping: 45 stays 45 although the step is 10. From 60 on
// the text switches to minutes, and seconds appear only when some are left over, so 70 reads "1m
// 10s" and 120 reads "2 min".
TEST_F(ScheduleSectionTest, IntervalRowAndSliderShowThePanelsValue) {
    struct Case {
        double interval;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{30, "30s"},
                                           {45, "45s"},
                                           {50, "50s"},
                                           {60, "1 min"},
                                           {70, "1m 10s"},
                                           {120, "2 min"}}) {
        ScheduleInputs inputs;
        inputs.interval = c.interval;
        const ScheduleSection section = sectionOf(inputs);
        EXPECT_EQ(section.intervalRow.valueText, c.text) << c.interval;
        EXPECT_EQ(section.slider.value, c.interval);
        EXPECT_EQ(section.intervalRow.symbol, "timer");
        EXPECT_EQ(section.intervalRow.title, "Interval");
        EXPECT_EQ(section.slider.minimum, 30);
        EXPECT_EQ(section.slider.maximum, 120);
        EXPECT_EQ(section.slider.step, 10);
    }
}

// Values go to the nearest ten with halves rounded up, so 34 gives 30 and 35 gives 40. Results
// stay within 30 to 120, so 0 gives 30 and 500 gives 120.
TEST_F(ScheduleSectionTest, DraggedSliderValuesLieOnTheTenSecondGrid) {
    struct Case {
        double dragged;
        double value;
    };
    for (const Case& c : std::vector<Case>{
             {30, 30}, {34, 30}, {35, 40}, {47, 50}, {120, 120}, {0, 30}, {500, 120}}) {
        EXPECT_EQ(ui::snappedInterval(c.dragged), c.value) << c.dragged;
    }
    // NaN compares false with both limits, so clamping by comparison alone would let it through;
    // the minimum is expected instead.
    EXPECT_EQ(ui::snappedInterval(std::nan("")), 30);
}

TEST_F(ScheduleSectionTest, AnOffGridEngineIntervalShowsUntilTheSliderMoves) {
    engine->setCheckInterval(45);
    // Showing the panel takes over the engine's interval, which was set behind the model's back.
    model->panelShown();
    EXPECT_EQ(model->section().intervalRow.valueText, "45s");
    EXPECT_EQ(model->section().slider.value, 45);

    // 71 snaps to 70 on the way in, so the first drag puts the value back on the grid.
    model->dragInterval(71);
    EXPECT_EQ(model->section().intervalRow.valueText, "1m 10s");
}

TEST_F(ScheduleSectionTest, DraggingChangesOnlyThePanelUntilTheDragEnds) {
    model->panelShown();
    // Cleared again so that the counts below cover the drag alone.
    defaults.writes.clear();
    logs.clear();

    model->dragInterval(90);
    model->dragInterval(100);
    // The engine keeps its 60 seconds through both drags. Saving or restarting on every slider
    // step would repeat that work many times in one gesture.
    EXPECT_EQ(engine->checkInterval(), 60);
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(restarts(), 0);

    // Hands over the last dragged value, 100; the 90 before it never reaches the engine. One drag
    // costs one restart.
    model->endIntervalEditing();
    EXPECT_EQ(engine->checkInterval(), 100);
    EXPECT_EQ(defaults.doubleValue(settings::checkInterval.name), 100);
    EXPECT_EQ(restarts(), 1);
}

TEST_F(ScheduleSectionTest, WorkingHoursRowIsAnOptionRowAndHidesTheEditorWhenOff) {
    const ScheduleSection off = sectionOf(ScheduleInputs{});
    EXPECT_EQ(off.workingHoursRow.symbol, "calendar");
    EXPECT_EQ(off.workingHoursRow.title, "Working hours only");
    EXPECT_EQ(off.workingHoursRow.accessibilityLabel, "Working hours only");
    EXPECT_FALSE(off.workingHoursRow.isOn);
    EXPECT_FALSE(off.timeRange.has_value());
    EXPECT_TRUE(off.weekdays.empty());

    const ScheduleSection on = sectionOf(workingHours(540, 1020));
    EXPECT_TRUE(on.workingHoursRow.isOn);
    // Must hold before the lines below look inside the optional.
    ASSERT_TRUE(on.timeRange.has_value());
    EXPECT_EQ(on.timeRange->start.label, "From");
    EXPECT_EQ(on.timeRange->separator, "to");
    EXPECT_EQ(on.timeRange->end.label, "To");
    // Seven chips for five working days: unselected days get a chip too, or they could not be
    // clicked on.
    EXPECT_EQ(on.weekdays.size(), 7u);
}

// When the end lies before the start, the shift runs over midnight: 1320 to 360 is 22:00 to 6:00,
// and 360 - 1320 + 1440 = 480 minutes, or 8h. Equal times count as an empty shift of 0h, not a
// full day, and show no moon.
TEST_F(ScheduleSectionTest, ShiftLengthShowsTheMoonForOvernightShifts) {
    struct Case {
        int start;
        int end;
        bool moon;
        const char* text;
        const char* tooltip;
    };
    for (const Case& c : std::vector<Case>{
             {1320, 360, true, "8h", "Overnight shift: ends the next day"},
             {540, 1050, false, "8h 30m", "Shift length"},
             {600, 600, false, "0h", "Shift length"},
             {540, 570, false, "30m", "Shift length"},
             {1439, 0, true, "1m", "Overnight shift: ends the next day"},
         }) {
        // Copied by value, since the section it comes from is a temporary that is gone after this
        // statement. The time range is present because workingHours() turns the switch on.
        const ui::ShiftLength shift = sectionOf(workingHours(c.start, c.end)).timeRange->shift;
        EXPECT_EQ(shift.showsMoon, c.moon) << c.start << "-" << c.end;
        EXPECT_EQ(shift.text, c.text) << c.start << "-" << c.end;
        EXPECT_EQ(shift.tooltip, c.tooltip) << c.start << "-" << c.end;
        EXPECT_EQ(shift.moonSymbol, "moon.fill");
    }
}

TEST_F(ScheduleSectionTest, PickersListHalfHoursPlusAnOffGridSelection) {
    const ui::TimeRangeRow range = *sectionOf(workingHours(555, 1020)).timeRange;

    // A day has 48 half hours; 9:15 is not among them, so it is added as a 49th entry to let the
    // picker show its selection.
    ASSERT_EQ(range.start.choices.size(), 49u);
    EXPECT_EQ(range.start.selectedMinutes, 555);
    // On the half-hour grid the index is the minutes divided by 30, so 540 sits at 18. The extra
    // 555 goes in at 19, in time order, and moves 570 from 19 to 20.
    EXPECT_EQ(range.start.choices[18].minutes, 540);
    EXPECT_EQ(range.start.choices[19].minutes, 555);
    EXPECT_EQ(range.start.choices[19].text, us("9:15", "AM"));
    EXPECT_EQ(range.start.choices[20].minutes, 570);
    EXPECT_EQ(range.start.choices.front().text, us("12:00", "AM"));

    // 17:00 is on the grid, so nothing is added: 1020 / 30 = 34, and the last entry is 23:30. The
    // start picker's extra entry does not appear here.
    ASSERT_EQ(range.end.choices.size(), 48u);
    EXPECT_EQ(range.end.selectedMinutes, 1020);
    EXPECT_EQ(range.end.choices[34].text, us("5:00", "PM"));
    EXPECT_EQ(range.end.choices.back().minutes, 1410);
}

TEST_F(ScheduleSectionTest, PickerTextsFollowTheLocale) {
    // The formatters already exist at this point, so this also checks that they follow a later
    // change of locale.
    calendar.setLocale("de_DE");
    const ui::TimeRangeRow range = *sectionOf(workingHours(555, 1020)).timeRange;
    EXPECT_EQ(range.start.choices[19].text, "09:15");
    EXPECT_EQ(range.end.choices[34].text, "17:00");
}

TEST_F(ScheduleSectionTest, DayChipsRunMondayFirstWithTheLocalesNames) {
    struct Case {
        const char* locale;
        std::vector<std::string> labels;
        std::string mondayTooltip;
        std::string sundayTooltip;
    };
    for (const Case& c : std::vector<Case>{
             {"en_US", {"M", "T", "W", "T", "F", "S", "S"}, "Monday", "Sunday"},
             {"de_DE", {"M", "D", "M", "D", "F", "S", "S"}, "Montag", "Sonntag"},
         }) {
        calendar.setLocale(c.locale);
        // Chips exist only while the switch is on. It is set on the engine directly, and the
        // model's next section already reflects it.
        engine->setUseWorkingHours(true);
        const std::vector<DayChip> chips = model->section().weekdays;
        ASSERT_EQ(chips.size(), 7u);
        std::vector<int> order;
        std::vector<std::string> labels;
        for (const DayChip& chip : chips) {
            order.push_back(chip.weekday);
            labels.push_back(chip.label);
        }
        // The same order is expected for both locales, although calendars in the US usually begin
        // the week on Sunday.
        EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 5, 6, 7, 1}));
        EXPECT_EQ(labels, c.labels) << c.locale;
        EXPECT_EQ(chips.front().tooltip, c.mondayTooltip);
        EXPECT_EQ(chips.back().tooltip, c.sundayTooltip);
    }
}

TEST_F(ScheduleSectionTest, SelectedChipsAreFilledWithTheAccentColour) {
    ScheduleInputs inputs = workingHours(540, 1020);
    // With Monday as the only working day, the first two chips show one selected and one
    // unselected look side by side.
    inputs.workingDays = {2};
    const std::vector<DayChip> chips = sectionOf(inputs).weekdays;

    const DayChip& monday = chips[0];
    EXPECT_TRUE(monday.isSelected);
    EXPECT_EQ(monday.textColor, ColorRole::white);
    EXPECT_EQ(monday.fillColor, ColorRole::accent);
    EXPECT_EQ(monday.fillOpacity, 1.0);

    const DayChip& tuesday = chips[1];
    EXPECT_FALSE(tuesday.isSelected);
    EXPECT_EQ(tuesday.textColor, ColorRole::primary);
    EXPECT_EQ(tuesday.fillColor, ColorRole::secondary);
    EXPECT_EQ(tuesday.fillOpacity, 0.15);
}

// An empty optional means "leave the days alone", which is different from an empty set. It is the
// answer when the last day would be removed and when the clicked number is outside 1 to 7. An
// already empty set still accepts a day.
TEST_F(ScheduleSectionTest, ToggledWorkingDaysNeverEmptiesTheSet) {
    struct Case {
        std::set<int> days;
        int clicked;
        std::optional<std::set<int>> result;
    };
    for (const Case& c : std::vector<Case>{
             {{2, 3}, 3, std::set<int>{2}},
             {{2}, 1, std::set<int>{1, 2}},
             {{2}, 2, std::nullopt},
             {{}, 4, std::set<int>{4}},
             {{2, 3}, 0, std::nullopt},
             {{2, 3}, 8, std::nullopt},
         }) {
        EXPECT_EQ(ui::toggledWorkingDays(c.days, c.clicked), c.result) << c.clicked;
    }
}

TEST_F(ScheduleSectionTest, ClickingADaySavesAndRestartsWhileRunning) {
    model->clickDay(2);  // Monday off
    // The engine starts out with Monday to Friday, so taking out 2 leaves 3 to 6.
    EXPECT_EQ(engine->workingDays(), (std::set<int>{3, 4, 5, 6}));
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(restarts(), 1);

    model->clickDay(1);  // Sunday on
    EXPECT_EQ(engine->workingDays(), (std::set<int>{1, 3, 4, 5, 6}));
    EXPECT_EQ(saves(), 2);
}

TEST_F(ScheduleSectionTest, ClickingTheOnlyDayChangesNothing) {
    // Setting the days on the engine saves nothing by itself, which is why the count of saves
    // below can still be 0. It comes before recording starts, so its own announcement is not in
    // the list.
    engine->setWorkingDays({4});
    recordAnnouncements();

    model->clickDay(4);

    EXPECT_EQ(engine->workingDays(), (std::set<int>{4}));
    // Not even an announcement: the engine is left untouched rather than given the same set again.
    EXPECT_TRUE(writesAtAnnouncement.empty());
    EXPECT_EQ(saves(), 0);
    EXPECT_EQ(restarts(), 0);
}

TEST_F(ScheduleSectionTest, SwitchWritesThenSavesThenRestarts) {
    // SetUp() cleared the writes, so a recorded 0 means that nothing had been written yet in this
    // test.
    recordAnnouncements();

    model->setUseWorkingHours(true);

    EXPECT_TRUE(engine->useWorkingHours());
    EXPECT_TRUE(defaults.boolValue(settings::useWorkingHours.name));
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(restarts(), 1);
    // The setting is written before anything is saved; the restart comes after the save.
    ASSERT_GE(writesAtAnnouncement.size(), 2u);
    EXPECT_EQ(writesAtAnnouncement[0], 0u);
    EXPECT_GT(writesAtAnnouncement[1], 0u);
}

TEST_F(ScheduleSectionTest, WithMonitoringOffEditsAreSavedButNothingStarts) {
    stopEngine();

    // Switched on first, because the later time edit belongs to a row that exists only while
    // working hours are on.
    model->setUseWorkingHours(true);
    model->clickDay(7);
    model->chooseStart(600);

    EXPECT_FALSE(engine->isRunning());
    // One save per edit: switch, day and time. The stopped engine affects only the restart.
    EXPECT_EQ(saves(), 3);
    EXPECT_EQ(restarts(), 0);
}

TEST_F(ScheduleSectionTest, TurningTheSwitchOffKeepsTimesAndDays) {
    model->setUseWorkingHours(true);
    model->chooseStart(1320);
    model->chooseEnd(360);
    model->clickDay(7);

    // Hides the editor without resetting what was entered; the checks after switching on again
    // depend on that.
    model->setUseWorkingHours(false);
    EXPECT_FALSE(model->section().timeRange.has_value());
    EXPECT_TRUE(model->section().weekdays.empty());

    model->setUseWorkingHours(true);
    const ScheduleSection section = model->section();
    ASSERT_TRUE(section.timeRange.has_value());
    EXPECT_EQ(section.timeRange->start.selectedMinutes, 1320);
    EXPECT_EQ(section.timeRange->end.selectedMinutes, 360);
    EXPECT_TRUE(section.timeRange->shift.showsMoon);
    // Chips run Monday first, so weekday 7 is at index 7 - 2 = 5.
    EXPECT_TRUE(section.weekdays[5].isSelected);  // Saturday
}

TEST_F(ScheduleSectionTest, ChoosingATimeWritesTodayAtThatMinuteThenSavesAndRestarts) {
    model->setUseWorkingHours(true);
    // The switch has already caused a save and a restart of its own, which must not count towards
    // the time edits.
    logs.clear();
    defaults.writes.clear();

    model->chooseStart(555);
    // 555 minutes are 9 hours and 15 minutes, placed on the fixture's current day.
    EXPECT_EQ(engine->workingHoursStart(), utc(2025, 3, 3, 9, 15));
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(restarts(), 1);

    model->chooseEnd(1050);
    EXPECT_EQ(engine->workingHoursEnd(), utc(2025, 3, 3, 17, 30));
    EXPECT_EQ(saves(), 2);
    // Still 1, because the previous call to restarts() emptied the log; the saves above add up to
    // 2 instead.
    EXPECT_EQ(restarts(), 1);

    // The same entry again leaves the value as it is: nothing to save.
    model->chooseEnd(1050);
    EXPECT_EQ(saves(), 2);

    // Not a minute of the day: ignored.
    model->chooseEnd(1440);
    // Minutes of the day run from 0 to 1439, so 1440 is just past the end and -30 before the
    // start. Neither is wrapped round into another time.
    model->chooseStart(-30);
    EXPECT_EQ(engine->workingHoursEnd(), utc(2025, 3, 3, 17, 30));
    EXPECT_EQ(saves(), 2);
}

TEST_F(ScheduleSectionTest, TimesChangedElsewhereAreSavedOnlyWhileTheRowIsShown) {
    model->setUseWorkingHours(true);
    logs.clear();
    defaults.writes.clear();

    // Bypasses the model, so the change is noticed only when refresh() compares the engine's times
    // with those it saw last.
    engine->setWorkingHoursEnd(utc(2025, 3, 3, 18, 0));
    model->refresh();
    EXPECT_EQ(saves(), 1);
    EXPECT_EQ(restarts(), 1);

    model->refresh();  // nothing new
    EXPECT_EQ(saves(), 1);

    // With the row hidden, the move to 19:00 below is not saved, and neither is the switch itself,
    // since it was set on the engine and not through the model.
    engine->setUseWorkingHours(false);
    model->refresh();
    engine->setWorkingHoursEnd(utc(2025, 3, 3, 19, 0));
    model->refresh();
    EXPECT_EQ(saves(), 1);

    // Shown again: the row starts watching from the value it finds.
    engine->setUseWorkingHours(true);
    // Takes 19:00 as the new starting point. Comparing with the 18:00 seen before hiding would
    // report a change and save a second time.
    model->refresh();
    EXPECT_EQ(saves(), 1);
}

}  // namespace
}  // namespace lumeto::testing
