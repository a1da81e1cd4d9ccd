// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/announcer.h"
#include "base/calendar.h"
#include "base/clock.h"
#include "base/defaults_store.h"
#include "base/log.h"
#include "base/main_queue.h"
#include "base/random_source.h"
#include "base/serial_queue.h"
#include "base/settings_keys.h"
#include "engine/nudge_verification.h"
#include "engine/user_activity_status.h"
#include "platform/idle_time_source.h"
#include "platform/input_poster.h"
#include "platform/session_events.h"
#include "platform/workspace.h"
#include "power/sleep_preventer.h"
#include "stats/away_tracker.h"
#include "stats/usage_stats.h"

namespace lumeto {

// What the engine works with. The composition root owns all of it and keeps it alive longer
// than the engine; the simulation queue must be stopped (destroyed) before the engine is.
struct EngineServices {
    const Clock& clock;
    MainQueue& mainQueue;
    SerialQueue& simulationQueue;
    Sleeper& sleeper;
    RandomSource& random;
    Log& log;
    DefaultsStore& defaults;
    const Calendar& calendar;
    IdleTimeSource& idleTime;
    InputPoster& input;
    SessionEvents& sessionEvents;
    Workspace& workspace;
    SleepPreventer& sleepPreventer;
    UsageStats& usageStats;
};

// The activity engine: watches the idle time and keeps the user present within the working
// hours, pauses on request or while the screen is locked, and keeps Teams running.
// Observable: every write of an observable property is announced first. Main thread only,
// except where a member says otherwise.
class ScriptRunner {
  public:
    static constexpr double idleThreshold = 120.0;
    static constexpr double minCheckInterval = 30.0;
    static constexpr double maxCheckInterval = 120.0;
    static constexpr double defaultCheckInterval = 60.0;
    static constexpr double maxJitter = 15.0;
    static constexpr double teamsLaunchCooldown = 60.0;

    static const std::vector<std::string>& teamsBundleIDs();

    // Loads the settings, installs the lock observers and starts monitoring.
    explicit ScriptRunner(EngineServices services);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    Announcer& objectWillChange() { return announcer_; }

    // Observable state.
    bool isRunning() const { return isRunning_; }
    UserActivityStatus currentStatus() const { return currentStatus_; }
    bool keepDisplayOn() const { return keepDisplayOn_; }
    bool useWorkingHours() const { return useWorkingHours_; }
    Date workingHoursStart() const { return workingHoursStart_; }
    Date workingHoursEnd() const { return workingHoursEnd_; }
    std::optional<Date> lastSimulationDate() const { return lastSimulationDate_; }
    // Whether the desktop counted the last nudge whose check has finished.
    const std::optional<NudgeCheck>& lastNudgeCheck() const { return lastNudgeCheck_; }
    double lastIdleTime() const { return lastIdleTime_; }
    double checkInterval() const { return checkInterval_; }
    bool autoLaunchTeams() const { return autoLaunchTeams_; }
    const std::set<int>& workingDays() const { return workingDays_; }
    bool pauseWhenLocked() const { return pauseWhenLocked_; }
    bool isScreenLocked() const { return isScreenLocked_; }
    std::optional<Date> pausedUntil() const { return pausedUntil_; }
    std::optional<Date> lastTeamsLaunchAttempt() const { return lastTeamsLaunchAttempt_; }
    const AwayTracker& awayTracker() const { return awayTracker_; }
    // The statistics the engine records into (the debug window reads the day's counts there).
    const UsageStats& usageStats() const { return services_.usageStats; }

    // Schedule edits from the panel; they announce but do not save: call saveSettings().
    void setUseWorkingHours(bool value) { useWorkingHours_ = value; }
    void setWorkingHoursStart(Date value) { workingHoursStart_ = value; }
    void setWorkingHoursEnd(Date value) { workingHoursEnd_ = value; }
    void setWorkingDays(std::set<int> value) { workingDays_ = std::move(value); }

    // The system's time zone changed; the calendar already reads the new one. The working hours
    // keep their times on the clock (saved), a pause until tomorrow ends at the start of
    // tomorrow in the new zone, and observers are told so that every time they show is read
    // again. One INFO line.
    void timeZoneDidChange(const std::string& previousZoneId);

    // Settings.
    void saveSettings();
    void setCheckInterval(double seconds);
    void toggleKeepDisplayOn();
    void togglePauseWhenLocked();
    void toggleAutoLaunchTeams();

    // Makes one nudge now and checks it as after an idle check, whether or not monitoring is
    // on; the outcome lands in lastNudgeCheck. For "Test now": not counted in the statistics.
    void testNudge();

    // The loop.
    void startMonitoring();
    void stopMonitoring();
    void performCheck();

    // Pauses.
    void pause(Date until);
    void pauseUntilTomorrow();
    void cancelTimedPause();
    bool isPausedForLock() const { return pauseWhenLocked_ && isScreenLocked_; }
    void handleScreenLockChange(bool locked);

    // Schedule.
    bool isWithinWorkingHours() const;

    // Teams.
    std::optional<std::string> teamsAppURL() const;
    bool isTeamsRunning() const;

  private:
    void loadSettings();
    void loadWorkingDays();
    void loadCheckInterval();
    Date loadTime(const char* key, int hour, int minute) const;
    void saveTime(const char* key, Date date, const char* errorPrefix);

    void checkActivity();
    void scheduleSimulation(double idleBefore);
    // A nudge on its way through its check: the reading before it, and whether it belongs in
    // the statistics (a test from the check window does not).
    struct NudgeInFlight {
        IdleReading before;
        bool recorded = true;
    };
    void simulateActivity(const NudgeInFlight& nudge);
    void scheduleNudgeVerification(NudgeMethod method, const NudgeInFlight& nudge);
    void verifyNudge(NudgeMethod method, const NudgeInFlight& nudge);
    void retryNudgeWithKey(const NudgeInFlight& nudge, double idleAfterPointer);
    void finishNudgeCheck(NudgeMethod method, NudgeVerdict verdict, double idleAfter,
                          bool recorded);
    bool workerMayNudge() const { return runningForWorker_ && !pausedForLockForWorker_; }
    void applySleepPrevention();
    void refreshSleepPrevention();
    PreventionMode preventionMode() const;

    void installLockObservers();
    void removeLockObservers();
    void ensureTeamsRunning();
    // Sets the end of a timed pause and its resume timer, replacing any earlier one.
    void scheduleResume(Date until);
    Date startOfTheDayAfter(Date moment) const;
    // On the main thread, while the engine lives: what a launch's completion reported.
    void finishTeamsLaunch(const std::optional<LaunchedApplication>& app,
                           const std::optional<std::string>& error,
                           const std::string& fallbackName);

    void setIsRunning(bool value);
    void setIsScreenLocked(bool value);
    void setPauseWhenLocked(bool value);

    EngineServices services_;
    // Closures hold this weakly: once the engine is gone, late timers and work do nothing.
    std::shared_ptr<ScriptRunner*> self_;
    Announcer announcer_;

    Published<bool> isRunning_{announcer_, false};
    Published<UserActivityStatus> currentStatus_{announcer_, UserActivityStatus::unknown};
    Published<bool> keepDisplayOn_{announcer_, false};
    Published<bool> useWorkingHours_{announcer_, false};
    Published<Date> workingHoursStart_;
    Published<Date> workingHoursEnd_;
    Published<std::optional<Date>> lastSimulationDate_{announcer_, std::nullopt};
    Published<std::optional<NudgeCheck>> lastNudgeCheck_{announcer_, std::nullopt};
    Published<double> lastIdleTime_{announcer_, 0.0};
    Published<double> checkInterval_{announcer_, defaultCheckInterval};
    Published<bool> autoLaunchTeams_{announcer_, false};
    Published<std::set<int>> workingDays_{announcer_, {2, 3, 4, 5, 6}};
    Published<bool> pauseWhenLocked_{announcer_, false};
    Published<bool> isScreenLocked_{announcer_, false};
    Published<std::optional<Date>> pausedUntil_{announcer_, std::nullopt};

    std::shared_ptr<Timer> resumeTimer_;
    // When a pause until tomorrow was asked for, while it lasts.
    std::optional<Date> pausedUntilTomorrowFrom_;
    std::shared_ptr<Timer> timer_;
    std::vector<ObserverToken> lockObservers_;
    std::optional<Date> lastTeamsLaunchAttempt_;
    AwayTracker awayTracker_;

    // Copies of isRunning and isPausedForLock for the simulation worker to read.
    std::atomic<bool> runningForWorker_{false};
    std::atomic<bool> pausedForLockForWorker_{false};
};

}  // namespace lumeto
