// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/calendar.h"
#include "base/date.h"
#include "base/export.h"
#include "engine/script_runner.h"
#include "format/display_formatters.h"
#include "ui/menubar/panel_look.h"

namespace lumeto::ui {

// A row of a symbol, a title, a flexible spacer and a small switch whose accessible name is the
// title. Shared by the schedule and options sections.
struct OptionRow {
    std::string symbol;
    std::string title;
    bool isOn = false;
    bool isEnabled = true;  // false: dimmed as a whole, the switch cannot be turned
    std::string accessibilityLabel;
};

// Spacing, sizes and styles of an option row, in points.
struct OptionRowLayout {
    double spacing = 8;
    double symbolWidth = 18;
    ColorRole symbolColor = ColorRole::secondary;
    TextStyle font = TextStyle::callout;
};

// Sizes and spacings of the schedule section, in points.
struct ScheduleSectionLayout {
    double spacing = 10;
    double padding = 14;
    double intervalRowSpacing = 8;
    double intervalSymbolWidth = 18;
    double dividerPadding = 2;  // above and below the divider under the slider
    double timeRangeSpacing = 6;
    double shiftSpacing = 3;
    double weekdaySpacing = 5;
    double chipSize = 26;                     // width and height of a weekday chip
    double chipUnselectedFillOpacity = 0.15;  // the secondary colour behind an unselected chip
};

// The check interval's slider: 30 ... 120 s in steps of 10.
struct IntervalSlider {
    double minimum = ScriptRunner::minCheckInterval;
    double maximum = ScriptRunner::maxCheckInterval;
    double step = 10;
    double value = ScriptRunner::defaultCheckInterval;
};

struct IntervalRow {
    std::string symbol = "timer";
    std::string title = "Interval";
    std::string valueText;  // monospaced digits, secondary colour
};

struct TimeChoice {
    int minutes = 0;  // minute of day
    std::string text;
};

// A pop-up menu of half-hour times (plus the current one if it lies between them).
struct TimePicker {
    std::string label;  // for accessibility; not shown
    std::vector<TimeChoice> choices;
    int selectedMinutes = 0;
};

// The shift's length after the time pickers, with a moon for an overnight shift.
struct ShiftLength {
    bool showsMoon = false;
    std::string moonSymbol = "moon.fill";
    std::string text;  // monospaced digits
    std::string tooltip;
};

struct TimeRangeRow {
    TimePicker start;
    std::string separator = "to";  // secondary colour
    TimePicker end;
    ShiftLength shift;
};

// One weekday's round button.
struct DayChip {
    int weekday = 0;      // 1 = Sunday ... 7 = Saturday
    std::string label;    // the very short weekday name ("M")
    std::string tooltip;  // the whole weekday name ("Monday")
    TextLook labelLook{.style = TextStyle::caption, .weight = FontWeight::medium};
    bool isSelected = false;
    ColorRole textColor = ColorRole::primary;
    ColorRole fillColor = ColorRole::secondary;
    double fillOpacity = 0.15;
};

struct ScheduleSection {
    ScheduleSectionLayout layout;
    OptionRowLayout optionRowLayout;
    IntervalRow intervalRow;
    IntervalSlider slider;
    OptionRow workingHoursRow;
    std::optional<TimeRangeRow> timeRange;  // only while working hours are used
    std::vector<DayChip> weekdays;          // Monday first; empty while working hours are not used
};

// What the section shows, gathered from the engine and the panel.
struct ScheduleInputs {
    double interval = ScriptRunner::defaultCheckInterval;  // the slider's value
    bool useWorkingHours = false;
    int startMinutes = 9 * 60;
    int endMinutes = 17 * 60;
    std::set<int> workingDays;
};

// The locale's weekday names, index 0 = Sunday.
struct WeekdayNames {
    std::vector<std::string> veryShort;
    std::vector<std::string> full;
};

// Weekday numbers in the order of the chip row: Monday first, Sunday last.
inline constexpr std::array<int, 7> chipWeekdayOrder{2, 3, 4, 5, 6, 7, 1};

ScheduleSection makeScheduleSection(const ScheduleInputs& inputs,
                                    const DisplayFormatters& formatters, const WeekdayNames& names);

// The working days after a click on the chip of `weekday`; empty when nothing changes (the last
// remaining day cannot be cleared, and a number outside 1 ... 7 is no weekday).
std::optional<std::set<int>> toggledWorkingDays(const std::set<int>& days, int weekday);

// The slider's value for a position the user dragged to: within 30 ... 120, on the 10-s grid.
double snappedInterval(double seconds);

// The schedule section of the panel over the engine: shows its settings and writes the user's
// edits into it, saving them and restarting monitoring while it runs. Main thread only.
class LUMETO_EXPORT ScheduleSectionModel {
  public:
    ScheduleSectionModel(ScriptRunner& runner, const DisplayFormatters& formatters,
                         const Calendar& calendar);

    // Each time the panel comes on screen: the slider takes the engine's interval.
    void panelShown();
    // After the engine announced a change and the panel re-reads it. A start or end time that
    // changed while the time-range row is shown (whoever changed it) is saved, and monitoring
    // restarted while it runs.
    void refresh();

    ScheduleSection section() const;
    double interval() const { return interval_; }

    // While the slider is dragged only the panel's value moves; the engine gets it when the drag
    // ends.
    void dragInterval(double seconds);
    void endIntervalEditing();

    void setUseWorkingHours(bool value);
    // A picker entry (minute of day) was chosen: today at that time becomes the start or end. A
    // value outside 0 ... 1439 is ignored.
    void chooseStart(int minutes);
    void chooseEnd(int minutes);
    void clickDay(int weekday);

  private:
    void saveAndApply();

    ScriptRunner& runner_;
    const DisplayFormatters& formatters_;
    const Calendar& calendar_;
    double interval_ = ScriptRunner::defaultCheckInterval;
    // The start and end last seen while the time-range row was shown.
    std::optional<std::pair<Date, Date>> shownTimes_;
};

}  // namespace lumeto::ui
