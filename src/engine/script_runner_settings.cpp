// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "base/keyed_date_archive.h"
#include "engine/script_runner.h"

namespace lumeto {

// Moves the engine's settings between its properties and the defaults store. Loading replaces
// missing or unusable values with defaults or brings them into range, while saveSettings writes
// the whole set, whichever setting changed. The setters change the property first, then save, and
// pass the change on to a running engine.
void ScriptRunner::loadSettings() {
    DefaultsStore& defaults = services_.defaults;
    useWorkingHours_ = defaults.boolValue(settings::useWorkingHours.name);
    autoLaunchTeams_ = defaults.boolValue(settings::autoLaunchTeams.name);
    setPauseWhenLocked(defaults.boolValue(settings::pauseWhenLocked.name));
    loadWorkingDays();
    keepDisplayOn_ = defaults.boolValue(settings::keepDisplayOn.name);
    loadCheckInterval();
    workingHoursStart_ = loadTime(settings::workingHoursStart.name, 9, 0);
    workingHoursEnd_ = loadTime(settings::workingHoursEnd.name, 17, 0);
}

// The new set is assigned only after the whole array has been read. Whole numbers outside 1 to 7
// are dropped, so 2, 9, 3 loads as 2 and 3, and an empty array leaves no working day at all.
void ScriptRunner::loadWorkingDays() {
    const auto stored = services_.defaults.value(settings::workingDays.name);
    const PropertyArray* array = stored ? stored->as<PropertyArray>() : nullptr;
    if (array == nullptr) {
        return;
    }
    std::set<int> days;
    for (const PropertyValue& element : *array) {
        const auto* day = element.as<std::int64_t>();
        if (day == nullptr) {
            return;  // one element that is not a whole number: keep the default
        }
        if (*day >= 1 && *day <= 7) {
            days.insert(static_cast<int>(*day));
        }
    }
    workingDays_ = std::move(days);
}

void ScriptRunner::loadCheckInterval() {
    const double stored = services_.defaults.doubleValue(settings::checkInterval.name);
    // NaN compares false and keeps the default.
    if (stored > 0) {
        // A stored 10 becomes 30 and a stored 500 becomes 120; zero or less keeps the default of
        // 60.
        checkInterval_ = std::clamp(stored, minCheckInterval, maxCheckInterval);
    }
}

// A missing entry and one that cannot be unarchived are treated alike: the given time of day is
// used, or the current time if the calendar cannot build it.
Date ScriptRunner::loadTime(const char* key, int hour, int minute) const {
    if (const auto data = services_.defaults.dataValue(key)) {
        if (const auto date = unarchiveDate(*data)) {
            return *date;
        }
    }
    return services_.calendar.dateWithTimeOfDay(hour, minute).value_or(services_.clock.now());
}

void ScriptRunner::saveSettings() {
    DefaultsStore& defaults = services_.defaults;
    defaults.setBool(settings::useWorkingHours.name, useWorkingHours_);
    defaults.setBool(settings::keepDisplayOn.name, keepDisplayOn_);
    defaults.setDouble(settings::checkInterval.name, checkInterval_);
    defaults.setBool(settings::autoLaunchTeams.name, autoLaunchTeams_);
    defaults.setBool(settings::pauseWhenLocked.name, pauseWhenLocked_);
    PropertyArray days;
    for (int day : workingDays_.get()) {  // a std::set iterates in ascending order
        days.emplace_back(day);
    }
    defaults.setValue(settings::workingDays.name, PropertyValue(std::move(days)));
    saveTime(settings::workingHoursStart.name, workingHoursStart_, "Error saving start time: ");
    saveTime(settings::workingHoursEnd.name, workingHoursEnd_, "Error saving end time: ");
}

void ScriptRunner::saveTime(const char* key, Date date, const char* errorPrefix) {
    // A time that is not finite is logged and skipped, which leaves the value stored earlier in
    // place.
    if (!std::isfinite(date.secondsSince1970)) {
        services_.log.error(std::string(errorPrefix) + "the time is not a valid instant");
        return;
    }
    services_.defaults.setValue(key, PropertyValue(archiveDate(date)));
}

void ScriptRunner::setCheckInterval(double seconds) {
    if (std::isnan(seconds)) {
        return;  // not a number: nothing sensible to store
    }
    checkInterval_ = std::clamp(seconds, minCheckInterval, maxCheckInterval);
    saveSettings();
    // The running timer keeps the interval it was created with, so monitoring is restarted, which
    // also makes a check at once. When stopped, the next start picks up the new value.
    if (isRunning_) {
        startMonitoring();
    }
}

void ScriptRunner::toggleKeepDisplayOn() {
    // Flipped before applySleepPrevention, because preventionMode() reads it to choose the mode.
    keepDisplayOn_ = !keepDisplayOn_;
    if (isRunning_) {
        applySleepPrevention();
    }
    saveSettings();
}

}  // namespace lumeto
