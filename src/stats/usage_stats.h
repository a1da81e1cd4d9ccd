// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <string>

#include "base/announcer.h"
#include "base/calendar.h"
#include "base/clock.h"
#include "base/defaults_store.h"
#include "base/log.h"
#include "base/main_queue.h"
#include "base/settings_keys.h"
#include "stats/away_tracker.h"
#include "stats/usage_totals.h"

namespace lumeto {

// Per-day and lifetime totals of what Lumeto did for the user, kept as JSON data in the
// defaults store. Observable: `days` and `lifetime` announce every change. State lives on the
// main thread; the record operations may be called from any thread.
class UsageStats {
  public:
    using Change = std::function<void(UsageTotals&)>;

    static constexpr int keepDays = 120;

    // Loads what is stored. A stored value that cannot be read is kept aside under
    // "<key>.corrupt-<UTC time of creation>" (one warning line) and the store starts without it.
    UsageStats(DefaultsStore& defaults, const Calendar& calendar, const Clock& clock,
               MainQueue& mainQueue, Log& log);

    // Applies one event under the day of `date`: at once on the main thread, otherwise queued
    // to the main thread with the date captured.
    void record(Date date, Change change);
    void record(const AwayTracker::Delta& delta, Date date);
    void recordNudge(Date date);
    // A nudge the desktop did not count; it was already recorded with recordNudge().
    void recordUnverifiedNudge(Date date);
    void recordTeamsRelaunch(Date date);

    // The field-wise sum of the `lastDays` calendar days ending with the day of `endingAt`.
    UsageTotals totals(int lastDays, Date endingAt) const;
    // "yyyy-mm-dd" of the date in the calendar's time zone.
    std::string dayKey(Date date) const;

    const std::map<std::string, UsageTotals>& days() const { return days_.get(); }
    const UsageTotals& lifetime() const { return lifetime_.get(); }
    Announcer& objectWillChange() { return announcer_; }

  private:
    void load(Date now);
    void keepUnreadableValue(const char* key, const PropertyValue& value, Date now);
    void apply(Date date, const Change& change);
    void prune(Date relativeTo);
    void save();

    DefaultsStore& defaults_;
    const Calendar& calendar_;
    MainQueue& mainQueue_;
    Log& log_;
    Announcer announcer_;
    Published<std::map<std::string, UsageTotals>> days_{announcer_, {}};
    Published<UsageTotals> lifetime_{announcer_, {}};
};

}  // namespace lumeto
