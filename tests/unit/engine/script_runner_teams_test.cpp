// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"

namespace lumeto::testing {
namespace {

using Lines = std::vector<std::string>;

// Tests the keeper that launches Teams when it is not running: which installed application it
// picks, what counts as running, how far apart attempts are, and how a launch's result is logged
// and counted. The workspace records lookups and launches and holds each launch's completion,
// which a test calls itself to play the system's answer. Checks follow the loop's clock, so time
// passes only when a test moves it. Store, workspace and statistics outlive the engine, so tests
// with several cases end the engine and clear the recorded launches between them.
const std::string kNewId = "com.microsoft.teams2";
const std::string kOldId = "com.microsoft.teams";
const std::string kNewLocation = "/usr/share/applications/teams-for-linux.desktop";
const std::string kOldLocation = "/usr/share/applications/teams.desktop";

class TeamsTest : public EngineTest {
  protected:
    // The keeper on, monitoring started: the first check runs the keeper at once.
    void startKeeping() {
        defaults.setBool(settings::autoLaunchTeams.name, true);
        start();
    }
    // The records are cleared after the old engine is gone and before the new one starts, so index
    // 0 is the launch made by the new start. A new engine has no last attempt, so no cooldown
    // carries over. The statistics are not cleared, and callers compare with a count taken
    // beforehand.
    void restartKeeping() {
        engine.reset();
        workspace.launches.clear();
        workspace.lookups.clear();
        startKeeping();
    }
    // Runs the completion of the launch with that index on the calling thread; at() throws if no
    // such launch was made. A failure text marks an error, while a missing app without one is
    // still a success.
    void complete(std::size_t launch, std::optional<LaunchedApplication> app,
                  std::optional<std::string> failure = std::nullopt) {
        workspace.launches.at(launch).completion(std::move(app), std::move(failure));
    }
    std::int64_t relaunchesToday() const {
        const auto found = stats.days().find(stats.dayKey(loop.now()));
        // A day that has no entry in the map counts as zero.
        return found == stats.days().end() ? 0 : found->second.teamsRelaunches;
    }
    Date timeOfDay(int hour, int minute) const {
        return calendar.dateWithTimeOfDay(hour, minute).value();
    }
};

// The new identifier is asked for first and the search stops at the first hit, so the old one is
// looked up only when the new one is absent.
TEST_F(TeamsTest, TheFirstInstalledIdentifierGivesTheLocation) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> installed;
        std::optional<std::string> location;
        std::vector<std::string> lookups;
    };
    const Case cases[] = {
        {"both", {{kNewId, kNewLocation}, {kOldId, kOldLocation}}, kNewLocation, {kNewId}},
        {"new only", {{kNewId, kNewLocation}}, kNewLocation, {kNewId}},
        {"old only", {{kOldId, kOldLocation}}, kOldLocation, {kNewId, kOldId}},
        {"neither", {}, std::nullopt, {kNewId, kOldId}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace.installed = c.installed;
        restartKeeping();
        // Compared before teamsAppURL() is called, so the list holds nothing but the lookups of
        // that check.
        EXPECT_EQ(workspace.lookups, c.lookups);  // the start's check

        EXPECT_EQ(engine->teamsAppURL(), c.location);
        if (c.location) {
            ASSERT_EQ(workspace.launches.size(), 1u);
            EXPECT_EQ(workspace.launches[0].location, *c.location);
        } else {
            EXPECT_TRUE(workspace.launches.empty());
        }
    }
}

// An application that is terminating does not count as running, so a launch follows unless another
// live one is found. Identifiers must match in full: a capital letter or an added ".helper" makes
// a different application.
TEST_F(TeamsTest, EitherTeamsRunningSuppressesTheLaunch) {
    struct Case {
        const char* name;
        std::vector<RunningApplication> running;
        bool teamsRunning;
    };
    const Case cases[] = {
        {"nothing runs", {}, false},
        {"new Teams runs", {{kNewId, false}}, true},
        {"old Teams runs", {{kOldId, false}}, true},
        {"both run", {{kOldId, false}, {kNewId, false}}, true},
        {"new Teams is terminating", {{kNewId, true}}, false},
        {"terminating new, running old", {{kNewId, true}, {kOldId, false}}, true},
        {"apps without identifier are skipped",
         {{std::nullopt, false}, {"org.example.Editor", false}},
         false},
        {"identifiers match exactly",
         {{"com.microsoft.Teams2", false}, {kNewId + ".helper", false}},
         false},
    };
    // Teams is installed in all these cases, so a missing launch can only mean that it was found
    // running.
    workspace.installed = {{kNewId, kNewLocation}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace.running = c.running;
        restartKeeping();
        EXPECT_EQ(engine->isTeamsRunning(), c.teamsRunning);
        EXPECT_EQ(workspace.launches.size(), c.teamsRunning ? 0u : 1u);
        // Finding Teams running is not an attempt: no time is recorded, so no cooldown begins.
        EXPECT_EQ(engine->lastTeamsLaunchAttempt().has_value(), !c.teamsRunning);
    }
}

// Attempts happen at checks and need 60 s since the last one, so the gap is the first multiple of
// the interval that reaches 60. At 45 s the check at 45 is too early and the one at 90 launches;
// at 120 s each check does.
TEST_F(TeamsTest, LaunchAttemptsAreAtLeastAMinuteApartWhateverTheInterval) {
    struct Case {
        double interval;
        std::vector<double> attempts;  // seconds after the start, within 180 s
    };
    const Case cases[] = {
        // At 30 s no two consecutive checks both attempt.
        {30, {0, 60, 120, 180}},
        {45, {0, 90, 180}},
        {60, {0, 60, 120, 180}},
        {120, {0, 120}},
    };
    workspace.installed = {{kNewId, kNewLocation}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        // Stored before the restart, because the interval is loaded when the engine starts.
        defaults.setDouble(settings::checkInterval.name, c.interval);
        restartKeeping();
        const Date begun = loop.now();

        // Every launch succeeds, but Teams never stays up.
        std::vector<double> attempts;
        // Index of the first launch not yet answered. Launches stay in the list, so this keeps an
        // earlier one from being completed twice.
        std::size_t seen = 0;
        for (;;) {
            // The start's own check has already run when this is first reached, which gives the
            // attempt at 0 s.
            for (; seen < workspace.launches.size(); ++seen) {
                attempts.push_back(loop.now() - begun);
                EXPECT_EQ(engine->lastTeamsLaunchAttempt(), loop.now());
                complete(seen, LaunchedApplication{.bundleIdentifier = kNewId});
            }
            // Stops before a step that would pass 180 s: at 45 s the last check is at 180, at 120
            // s it is at 120, since 240 would be too far.
            if (loop.now() - begun + c.interval > 180) {
                break;
            }
            loop.advance(c.interval);
        }
        EXPECT_EQ(attempts, c.attempts);
    }
}

// Finding nothing installed does not count as an attempt, so the 60 s wait never begins and the
// warning comes at 0, 30 and 60 s.
TEST_F(TeamsTest, NotInstalledWarnsAtEveryCheckWithoutCooldown) {
    defaults.setDouble(settings::checkInterval.name, 30.0);
    startKeeping();
    loop.advance(30);
    loop.advance(30);

    const Lines warningAndCheck{
        warning("Auto-launch Teams is on, but Microsoft Teams is not installed"),
        info("User is active (idle: 0s)")};
    const Lines lines = takeEngineLines();
    // Three lines from the start and two for each of three checks make 9, with the pairs beginning
    // at 3, 5 and 7.
    ASSERT_EQ(lines.size(), 9u);
    for (std::size_t first : {3u, 5u, 7u}) {
        EXPECT_EQ(Lines(lines.begin() + static_cast<long>(first),
                        lines.begin() + static_cast<long>(first) + 2),
                  warningAndCheck);
    }
    EXPECT_EQ(engine->lastTeamsLaunchAttempt(), std::nullopt);
    EXPECT_TRUE(workspace.launches.empty());

    // Installed now: the next check launches at once.
    workspace.installed = {{kOldId, kOldLocation}};
    loop.advance(30);
    ASSERT_EQ(workspace.launches.size(), 1u);
    EXPECT_EQ(workspace.launches[0].location, kOldLocation);
}

TEST_F(TeamsTest, ALaunchErrorIsLoggedAndNotCounted) {
    workspace.installed = {{kNewId, kNewLocation}};
    startKeeping();
    const Date attempted = loop.now();
    // Drops the lines of the start, so the next read holds only those of the failure.
    takeLines();

    complete(0, std::nullopt, "No such file or directory");
    loop.runPending();
    EXPECT_EQ(takeLines(), Lines{error("Failed to launch Teams: No such file or directory")});
    EXPECT_EQ(stats.lifetime().teamsRelaunches, 0);
    EXPECT_EQ(relaunchesToday(), 0);
    EXPECT_EQ(engine->lastTeamsLaunchAttempt(), attempted);  // the cooldown still holds

    // At the default interval of 60 s no check is due yet after 59 s. The check at 60 s falls
    // exactly on the end of the cooldown, which then counts as over.
    loop.advance(59);
    EXPECT_EQ(workspace.launches.size(), 1u);
    loop.advance(1);
    EXPECT_EQ(workspace.launches.size(), 2u);
}

TEST_F(TeamsTest, AClockSetBackDoesNotStretchTheCooldown) {
    workspace.installed = {{kNewId, kNewLocation}};
    startKeeping();
    ASSERT_EQ(workspace.launches.size(), 1u);

    // The clock goes back an hour (a corrected time, a resumed virtual machine): the next
    // check may launch again rather than wait for the old attempt's moment to come round.
    loop.setNow(loop.now() - 3600);
    // Called directly, so the result does not depend on when the timer is next due after the jump.
    engine->performCheck();
    EXPECT_EQ(workspace.launches.size(), 2u);
    // The launch just made was recorded at the new, earlier time. This check is 0 s after it and
    // has to wait, so the cooldown works again from the corrected clock.
    engine->performCheck();
    EXPECT_EQ(workspace.launches.size(), 2u);
}

// The line names the first of these that is present: launchedAs, the bundle identifier, the last
// part of the location. A trailing slash is ignored, so "/Applications/Microsoft Teams.app/" gives
// "Microsoft Teams.app", and a location without a slash is shown whole.
TEST_F(TeamsTest, ASuccessIsCountedAndNamesTheApplication) {
    struct Case {
        const char* name;
        std::string location;
        std::optional<LaunchedApplication> app;
        const char* shown;
    };
    const Case cases[] = {
        {"identifier", kNewLocation, LaunchedApplication{.bundleIdentifier = kNewId},
         "com.microsoft.teams2"},
        {"the app's own id", kNewLocation,
         LaunchedApplication{.bundleIdentifier = kNewId, .launchedAs = "teams-for-linux"},
         "teams-for-linux"},
        {"application without identifier", kNewLocation,
         LaunchedApplication{.bundleIdentifier = std::nullopt}, "teams-for-linux.desktop"},
        {"no application", kNewLocation, std::nullopt, "teams-for-linux.desktop"},
        {"location ending in a slash", "/Applications/Microsoft Teams.app/", std::nullopt,
         "Microsoft Teams.app"},
        {"location without folders", "teams.desktop", std::nullopt, "teams.desktop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace.installed = {{kNewId, c.location}};
        // Counts add up over the cases, so each one is measured against the value before it.
        const std::int64_t before = stats.lifetime().teamsRelaunches;
        restartKeeping();
        takeLines();

        // On the main thread the completion is handled at once: line and count are there without a
        // turn of the loop.
        complete(0, c.app);
        EXPECT_EQ(takeLines(),
                  Lines{info(std::string("Teams was not running, launched ") + c.shown)});
        EXPECT_EQ(stats.lifetime().teamsRelaunches, before + 1);
        // No case moves the clock to another day, so the day's count equals the lifetime count.
        EXPECT_EQ(relaunchesToday(), before + 1);
    }
}

TEST_F(TeamsTest, ACompletionOnAnotherThreadIsLoggedAndCountedOnTheMainThread) {
    workspace.installed = {{kNewId, kNewLocation}};
    startKeeping();
    takeLines();

    std::thread system([this] { complete(0, LaunchedApplication{.bundleIdentifier = kNewId}); });
    // Joining here fixes the order: the completion has returned before the log is read, so an
    // empty log means the work was queued, not that the thread was late.
    system.join();
    EXPECT_TRUE(takeLines().empty());  // handed to the main thread
    EXPECT_EQ(stats.lifetime().teamsRelaunches, 0);

    loop.runPending();
    EXPECT_EQ(takeLines(), Lines{info("Teams was not running, launched com.microsoft.teams2")});
    EXPECT_EQ(stats.lifetime().teamsRelaunches, 1);
    EXPECT_EQ(relaunchesToday(), 1);
}

// A launch still under way at quit: its completion comes after the engine is gone, and then
// touches nothing (no line, no count), whether it comes before the main queue's last turn or
// during it.
TEST_F(TeamsTest, ACompletionAfterTheEngineEndedDoesNothing) {
    struct Case {
        const char* name;
        // True queues the result while the engine still lives and lets the loop reach it after the
        // engine is gone; false calls the completion when there is no engine any more.
        bool completedBeforeTheEngineEnds;
    };
    const Case cases[] = {{"completes after the stop", false},
                          {"completed, not handled yet, at the stop", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace.installed = {{kNewId, kNewLocation}};
        restartKeeping();
        takeLines();
        ASSERT_EQ(workspace.launches.size(), 1u);
        const std::int64_t before = stats.lifetime().teamsRelaunches;

        // Empty until one of the two branches below starts the thread; exactly one of them does in
        // each case.
        std::optional<std::thread> system;
        if (c.completedBeforeTheEngineEnds) {
            system.emplace(
                [this] { complete(0, LaunchedApplication{.bundleIdentifier = kNewId}); });
            system->join();
        }
        engine.reset();
        // Drops whatever was logged up to the engine's end, so a line found later can only come
        // from the completion.
        takeLines();
        if (!c.completedBeforeTheEngineEnds) {
            system.emplace(
                [this] { complete(0, LaunchedApplication{.bundleIdentifier = kNewId}); });
            system->join();
        }
        // A queued result gets its turn here, with the engine already destroyed, and has to notice
        // that by itself.
        loop.runPending();
        EXPECT_TRUE(takeLines().empty());
        EXPECT_EQ(stats.lifetime().teamsRelaunches, before);
    }
}

// Switching the option on launches at once only while monitoring runs inside the hours. Otherwise
// the choice is just saved, and the next check inside the hours acts on it.
TEST_F(TeamsTest, TurningTheOptionOnLaunchesOnlyWhileRunningWithinHours) {
    enum class Setup { running, stopped, outsideHours };
    struct Case {
        const char* name;
        Setup setup;
    };
    const Case cases[] = {
        {"running within hours", Setup::running},
        {"stopped", Setup::stopped},
        {"outside working hours", Setup::outsideHours},
    };
    workspace.installed = {{kNewId, kNewLocation}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // restartKeeping() would not do here, since it turns the option on before the start and
        // the toggle below would then switch it off.
        engine.reset();
        workspace.launches.clear();
        defaults.setBool(settings::autoLaunchTeams.name, false);
        start();
        EXPECT_TRUE(workspace.launches.empty());
        if (c.setup == Setup::stopped) {
            engine->stopMonitoring();
            engine->cancelTimedPause();
        }
        if (c.setup == Setup::outsideHours) {
            // Changes made through the setters reach the store, so a row placed after this one
            // would start with working hours on.
            engine->setUseWorkingHours(true);
            engine->setWorkingHoursStart(timeOfDay(11, 0));
            engine->setWorkingHoursEnd(timeOfDay(17, 0));
        }
        takeLines();

        engine->toggleAutoLaunchTeams();
        EXPECT_TRUE(engine->autoLaunchTeams());
        EXPECT_TRUE(defaults.boolValue(settings::autoLaunchTeams.name));
        // A launch is logged when its completion is called, which this test never does, so even
        // the running case stays silent.
        EXPECT_TRUE(takeEngineLines().empty());
        // The clock has not moved since the toggle, so the launch comes from the toggle and not
        // from a timed check.
        EXPECT_EQ(workspace.launches.size(), c.setup == Setup::running ? 1u : 0u);

        // The first check inside hours launches.
        if (c.setup == Setup::stopped) {
            engine->startMonitoring();
        }
        if (c.setup == Setup::outsideHours) {
            // One default interval: a check comes due, but it is before 11:00 and skips the
            // keeper.
            loop.advance(60);
            EXPECT_TRUE(workspace.launches.empty());
            engine->setWorkingHoursStart(timeOfDay(9, 0));
            loop.advance(60);
        }
        EXPECT_EQ(workspace.launches.size(), 1u);

        // Turning it off saves and launches nothing more.
        engine->toggleAutoLaunchTeams();
        EXPECT_FALSE(defaults.boolValue(settings::autoLaunchTeams.name));
        // Three default intervals, well past the 60 s cooldown, so a keeper still switched on
        // would have launched again.
        loop.advance(180);
        EXPECT_EQ(workspace.launches.size(), 1u);
    }
}

}  // namespace
}  // namespace lumeto::testing
