#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "base/keyed_date_archive.h"
#include "engine/script_runner.h"

namespace lumeto {

void ScriptRunner::loadSettings() {
    DefaultsStore& defaults = services_.defaults;
    useWorkingHours_ = defaults.boolValue(useWorkingHoursKey);
    autoLaunchTeams_ = defaults.boolValue(autoLaunchTeamsKey);
    setPauseWhenLocked(defaults.boolValue(pauseWhenLockedKey));
    loadWorkingDays();
    loadKeepDisplayOn();
    loadCheckInterval();
    workingHoursStart_ = loadTime(workingHoursStartKey, 9, 0);
    workingHoursEnd_ = loadTime(workingHoursEndKey, 17, 0);
}

void ScriptRunner::loadWorkingDays() {
    const auto stored = services_.defaults.value(workingDaysKey);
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

void ScriptRunner::loadKeepDisplayOn() {
    DefaultsStore& defaults = services_.defaults;
    if (defaults.hasValue(keepDisplayOnKey)) {
        keepDisplayOn_ = defaults.boolValue(keepDisplayOnKey);
    } else if (defaults.hasValue(preventSleepKeyLegacy)) {
        // Older versions kept this choice under another name; carry it over once.
        const bool legacy = defaults.boolValue(preventSleepKeyLegacy);
        keepDisplayOn_ = legacy;
        defaults.setBool(keepDisplayOnKey, legacy);
    }
}

void ScriptRunner::loadCheckInterval() {
    const double stored = services_.defaults.doubleValue(checkIntervalKey);
    // NaN compares false and keeps the default.
    if (stored > 0) {
        checkInterval_ = std::clamp(stored, minCheckInterval, maxCheckInterval);
    }
}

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
    defaults.setBool(useWorkingHoursKey, useWorkingHours_);
    defaults.setBool(keepDisplayOnKey, keepDisplayOn_);
    defaults.setDouble(checkIntervalKey, checkInterval_);
    defaults.setBool(autoLaunchTeamsKey, autoLaunchTeams_);
    defaults.setBool(pauseWhenLockedKey, pauseWhenLocked_);
    PropertyArray days;
    for (int day : workingDays_.get()) {  // a std::set iterates in ascending order
        days.emplace_back(day);
    }
    defaults.setValue(workingDaysKey, PropertyValue(std::move(days)));
    saveTime(workingHoursStartKey, workingHoursStart_, "Error saving start time: ");
    saveTime(workingHoursEndKey, workingHoursEnd_, "Error saving end time: ");
}

void ScriptRunner::saveTime(const char* key, Date date, const char* errorPrefix) {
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
    if (isRunning_) {
        startMonitoring();
    }
}

void ScriptRunner::toggleKeepDisplayOn() {
    keepDisplayOn_ = !keepDisplayOn_;
    if (isRunning_) {
        applySleepPrevention();
    }
    saveSettings();
}

}  // namespace lumeto
