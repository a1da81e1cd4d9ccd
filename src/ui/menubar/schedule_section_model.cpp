// SPDX-License-Identifier: MIT
#include "ui/menubar/schedule_section_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumeto::ui {

namespace {

// Builds the schedule section from the engine's settings and writes the user's edits back. The
// free functions compute plain values, while the model holds two pieces of state: the slider's
// interval, which reaches the engine when a drag ends, and the start and end times last seen. Time
// edits set the engine and leave saving to refresh(), which compares against those remembered
// times; the switch and the day chips save directly.
bool isMinuteOfDay(int minutes) {
    return minutes >= 0 && minutes < 24 * 60;
}

std::string nameAt(const std::vector<std::string>& names, int weekday) {
    // Weekday 1 is index 0. Weekday 0 gives -1, which the cast turns into a huge index, so the
    // single upper bound also rejects numbers that are too low.
    const auto index = static_cast<std::size_t>(weekday - 1);
    return index < names.size() ? names[index] : std::string();
}

TimePicker makePicker(std::string label, int selected, const DisplayFormatters& formatters) {
    TimePicker picker;
    picker.label = std::move(label);
    picker.selectedMinutes = selected;
    for (int minutes : formatters.timeChoices(selected)) {
        picker.choices.push_back({minutes, formatters.timeOfDayText(minutes)});
    }
    return picker;
}

ShiftLength makeShift(int start, int end, const DisplayFormatters& formatters) {
    ShiftLength shift;
    // An end before the start lies on the next day: 22:00 to 06:00 is 1320 and 360, so the moon
    // shows. Equal times do not count as overnight.
    shift.showsMoon = end < start;
    shift.text = formatters.shiftLengthText(start, end);
    shift.tooltip = shift.showsMoon ? "Overnight shift: ends the next day" : "Shift length";
    return shift;
}

DayChip makeChip(int weekday, bool selected, const WeekdayNames& names, double unselectedOpacity) {
    DayChip chip;
    chip.weekday = weekday;
    chip.label = nameAt(names.veryShort, weekday);
    chip.tooltip = nameAt(names.full, weekday);
    chip.isSelected = selected;
    chip.textColor = selected ? ColorRole::white : ColorRole::primary;
    chip.fillColor = selected ? ColorRole::accent : ColorRole::secondary;
    chip.fillOpacity = selected ? 1.0 : unselectedOpacity;
    return chip;
}

}  // namespace

ScheduleSection makeScheduleSection(const ScheduleInputs& inputs,
                                    const DisplayFormatters& formatters,
                                    const WeekdayNames& names) {
    ScheduleSection section;
    section.intervalRow.valueText = formatters.intervalText(inputs.interval);
    section.slider.value = inputs.interval;

    section.workingHoursRow.symbol = "calendar";
    section.workingHoursRow.title = "Working hours only";
    section.workingHoursRow.accessibilityLabel = section.workingHoursRow.title;
    section.workingHoursRow.isOn = inputs.useWorkingHours;

    // The interval and switch rows are filled by now; leaving here keeps timeRange and weekdays
    // empty, which marks them as hidden.
    if (!inputs.useWorkingHours) {
        return section;
    }
    TimeRangeRow range;
    range.start = makePicker("From", inputs.startMinutes, formatters);
    range.end = makePicker("To", inputs.endMinutes, formatters);
    range.shift = makeShift(inputs.startMinutes, inputs.endMinutes, formatters);
    section.timeRange = std::move(range);
    for (int weekday : chipWeekdayOrder) {
        section.weekdays.push_back(makeChip(weekday, inputs.workingDays.count(weekday) != 0, names,
                                            section.layout.chipUnselectedFillOpacity));
    }
    return section;
}

std::optional<std::set<int>> toggledWorkingDays(const std::set<int>& days, int weekday) {
    if (weekday < 1 || weekday > 7) {
        return std::nullopt;
    }
    std::set<int> changed = days;
    if (changed.count(weekday) != 0) {
        // The clicked day is in the set, so a size of 1 means it is the last one: {2} stays as it
        // is, while {2, 3} becomes {3}.
        if (changed.size() == 1) {
            return std::nullopt;
        }
        changed.erase(weekday);
    } else {
        changed.insert(weekday);
    }
    return changed;
}

double snappedInterval(double seconds) {
    const IntervalSlider slider;
    // NaN would pass through the clamp and the rounding and end up as the slider's value.
    if (std::isnan(seconds)) {
        return slider.minimum;
    }
    const double clamped = std::clamp(seconds, slider.minimum, slider.maximum);
    // Steps are counted from the minimum: 47 is 1.7 steps above 30, rounds to 2 and gives 50.
    return slider.minimum + std::round((clamped - slider.minimum) / slider.step) * slider.step;
}

ScheduleSectionModel::ScheduleSectionModel(ScriptRunner& runner,
                                           const DisplayFormatters& formatters,
                                           const Calendar& calendar)
    : runner_(runner), formatters_(formatters), calendar_(calendar) {
    // Only records the current times, if working hours are on; with nothing remembered yet,
    // nothing is saved.
    refresh();
}

void ScheduleSectionModel::panelShown() {
    // refresh() leaves interval_ alone, so an engine change cannot move the slider in the middle
    // of a drag.
    interval_ = runner_.checkInterval();
    refresh();
}

void ScheduleSectionModel::refresh() {
    if (!runner_.useWorkingHours()) {
        // Forgetting them makes the next showing start from a new baseline, so times altered
        // meanwhile do not count as a change.
        shownTimes_.reset();  // the row is hidden: nothing watches the times
        return;
    }
    const std::pair<Date, Date> times{runner_.workingHoursStart(), runner_.workingHoursEnd()};
    const bool changed = shownTimes_.has_value() && *shownTimes_ != times;
    // Stored before saving, so a further refresh() set off by the save finds equal times and does
    // not save again.
    shownTimes_ = times;
    if (changed) {
        saveAndApply();
    }
}

ScheduleSection ScheduleSectionModel::section() const {
    ScheduleInputs inputs;
    inputs.interval = interval_;
    inputs.useWorkingHours = runner_.useWorkingHours();
    inputs.startMinutes = formatters_.minutesOfDay(runner_.workingHoursStart());
    inputs.endMinutes = formatters_.minutesOfDay(runner_.workingHoursEnd());
    inputs.workingDays = runner_.workingDays();
    const WeekdayNames names{calendar_.veryShortWeekdaySymbols(), calendar_.weekdaySymbols()};
    return makeScheduleSection(inputs, formatters_, names);
}

void ScheduleSectionModel::dragInterval(double seconds) {
    interval_ = snappedInterval(seconds);
}

void ScheduleSectionModel::endIntervalEditing() {
    runner_.setCheckInterval(interval_);
}

void ScheduleSectionModel::setUseWorkingHours(bool value) {
    runner_.setUseWorkingHours(value);
    // refresh() looks only at the times, so the switch must be saved here.
    saveAndApply();
    refresh();
}

void ScheduleSectionModel::chooseStart(int minutes) {
    if (!isMinuteOfDay(minutes)) {
        return;
    }
    // Saving is left to refresh(), which compares whole dates rather than minutes of the day.
    runner_.setWorkingHoursStart(formatters_.dateToday(minutes));
    refresh();
}

void ScheduleSectionModel::chooseEnd(int minutes) {
    if (!isMinuteOfDay(minutes)) {
        return;
    }
    runner_.setWorkingHoursEnd(formatters_.dateToday(minutes));
    refresh();
}

void ScheduleSectionModel::clickDay(int weekday) {
    auto days = toggledWorkingDays(runner_.workingDays(), weekday);
    if (!days) {
        return;
    }
    runner_.setWorkingDays(std::move(*days));
    // Working days are not among the remembered times, so refresh() would not notice this edit.
    saveAndApply();
}

void ScheduleSectionModel::saveAndApply() {
    runner_.saveSettings();
    // Without this check, editing the schedule would switch on monitoring that the user had turned
    // off.
    if (runner_.isRunning()) {
        runner_.startMonitoring();
    }
}

}  // namespace lumeto::ui
