// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "updater_fixture.h"

namespace lumeto::testing {
namespace {

// Drives automatic update checks through virtual time and counts the requests that reach the fake
// transport. A test seeds the defaults store, starts an updater, moves the loop to one second
// before a check is due and then onto it, and answers the request by hand with a feed or a
// failure. The stored time of the last check links one check to the next, so a test that wants a
// certain due time must store it before start(). Dialogs, log lines and announcements then show
// how much of a check becomes visible.
constexpr double kDay = 86400.0;
constexpr double kHour = 3600.0;

class UpdaterScheduleTest : public UpdaterTest {
  protected:
    // Reads the raw stored seconds, so they compare directly with the loop's clock.
    double lastCheck() const { return defaults.doubleValue(settings::updateLastCheckTime.name); }
    Date now() const { return loop.now(); }
};

// The store is empty, so there is no last check to wait from and the first one is due without any
// time passing.
TEST_F(UpdaterScheduleTest, FirstRunChecksAtOnceThenDaily) {
    Updater& u = make();
    u.start();
    loop.runPending();
    ASSERT_EQ(transport.pendingCount(), 1u);
    EXPECT_FALSE(u.canCheckForUpdates()) << "an automatic check also counts as running";
    // The time is already stored while the request is still unanswered, so a check that later
    // fails counts as well.
    EXPECT_EQ(lastCheck(), now().secondsSince1970);
    transport.answerBody(feedWith({}));
    EXPECT_TRUE(dialog.shown.empty()) << "automatic: up to date shows nothing";
    EXPECT_TRUE(u.canCheckForUpdates());

    // 86399 seconds bring nothing; the one second after that completes the 86400 of the default
    // interval.
    loop.advance(kDay - 1);
    EXPECT_EQ(transport.requests.size(), 1u);
    loop.advance(1);
    EXPECT_EQ(transport.requests.size(), 2u);
    EXPECT_EQ(lastCheck(), now().secondsSince1970);
}

TEST_F(UpdaterScheduleTest, WaitsForTheStoredIntervalAfterTheLastCheck) {
    struct Case {
        const char* name;
        std::optional<double> interval;
        double lastCheckAgo;
        double dueIn;
    };
    // The wait is the interval less the time since the last check: 24 h - 20 h = 4 h, and 7 days -
    // 1 day = 6 days. A stored interval of 60 s is raised to one hour. Three days against a
    // one-day interval is past due, so the wait is 0.
    const Case cases[] = {
        {"default day, checked 20 h ago", std::nullopt, 20 * kHour, 4 * kHour},
        {"week, checked a day ago", 7 * kDay, kDay, 6 * kDay},
        {"below the floor", 60.0, 0.0, kHour},
        {"overdue", std::nullopt, 3 * kDay, 0.0},
    };
    for (const auto& c : cases) {
        // The transport and the store outlive the updater of the previous case; without clearing,
        // its request and its interval would leak into this one.
        transport.requests.clear();
        defaults.values.clear();
        if (c.interval) {
            defaults.setDouble(settings::updateCheckInterval.name, *c.interval);
        }
        // Counted back from the present virtual time, because the clock keeps moving from case to
        // case.
        defaults.setDouble(settings::updateLastCheckTime.name,
                           now().secondsSince1970 - c.lastCheckAgo);
        make().start();
        if (c.dueIn > 0) {
            loop.advance(c.dueIn - 1);
            EXPECT_TRUE(transport.requests.empty()) << c.name;
            loop.advance(1);
        } else {
            // An overdue check needs only the queued work to run, with no time passing.
            loop.runPending();
        }
        EXPECT_EQ(transport.requests.size(), 1u) << c.name;
        transport.answerBody(feedWith({}));
        // Ends the updater with its next timer, which could otherwise send a request while the
        // next case advances the loop.
        updater.reset();
    }
}

TEST_F(UpdaterScheduleTest, AutomaticCheckShowsAnUpdateUnlessSkipped) {
    Updater& u = make();
    u.start();
    loop.runPending();
    transport.answerBody(goodFeed());
    ASSERT_EQ(dialog.kinds(), std::vector<Kind>{Kind::updateAvailable}) << "no checking dialog";
    // The skip applies to build 200 only: the same feed is silent a day later, while build 300 is
    // shown the day after that.
    dialog.choose(UpdateChoice::skipThisVersion);

    dialog.shown.clear();
    loop.advance(kDay);
    transport.answerBody(goodFeed());
    EXPECT_TRUE(dialog.shown.empty()) << "skipped version stays quiet";

    // A copy of 2.0 with other version fields still carries the signed data of the old archive.
    // That is enough here, because the test stops at the offer and downloads nothing.
    FeedItem newer = release();
    newer.version = "300";
    newer.shortVersion = "3.0";
    loop.advance(kDay);
    // The feed lists both releases, so the skipped 200 must not hide the 300 beside it.
    transport.answerBody(feedWith({newer, release()}));
    ASSERT_EQ(dialog.kinds(), std::vector<Kind>{Kind::updateAvailable}) << "a newer one shows";
    EXPECT_EQ(dialog.last().offer.version, "300");
    EXPECT_TRUE(warnings().empty());
}

TEST_F(UpdaterScheduleTest, AnOfferStillOpenIsNotShownAgain) {
    make().start();
    loop.runPending();
    transport.answerBody(goodFeed());
    ASSERT_EQ(dialog.shown.size(), 1u);
    // The second check does go out and finds the same release, but the dialog from the first day
    // has not been answered yet.
    loop.advance(kDay);
    transport.answerBody(goodFeed());
    EXPECT_EQ(dialog.shown.size(), 1u);
    dialog.choose(UpdateChoice::later);  // the first offer still answers
    EXPECT_EQ(dialog.last().kind, Kind::closed);
}

// A failed transfer and an unreadable feed must end alike: no dialog, exactly one warning, and the
// updater ready for another check.
TEST_F(UpdaterScheduleTest, FailedAutomaticCheckOnlyLogs) {
    struct Case {
        const char* name;
        FetchResult answer;
    };
    const Case cases[] = {
        {"dead server", FetchResult::failure("The server did not answer.")},
        {"malformed feed", FetchResult::success("<rss")},
    };
    for (const auto& c : cases) {
        logs.clear();
        // Removes the last check time stored by the previous case, so the check is due at once
        // again.
        defaults.values.clear();
        Updater& u = make();
        u.start();
        loop.runPending();
        transport.answer(c.answer);
        EXPECT_TRUE(dialog.shown.empty()) << c.name;
        const auto lines = logs.lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        // Only the fixed start is compared, since the reason after it differs between the cases.
        EXPECT_EQ(lines[0].rfind("[WARNING] Lumeto: Automatic update check failed: ", 0), 0u)
            << lines[0];
        EXPECT_TRUE(u.canCheckForUpdates()) << c.name;
        updater.reset();
    }
}

TEST_F(UpdaterScheduleTest, TheSwitchStopsAndRestartsChecks) {
    Updater& u = make();
    EXPECT_TRUE(u.checksAutomatically());
    u.start();
    loop.runPending();
    transport.answerBody(feedWith({}));

    // Taken after the first check, because running a check may announce changes too; only the
    // switch itself is measured from here.
    const int before = announcements;
    u.setChecksAutomatically(false);
    EXPECT_EQ(announcements, before + 1);
    EXPECT_FALSE(u.checksAutomatically());
    EXPECT_EQ(defaults.value(settings::updateChecksAutomatically.name), PropertyValue(false));
    // Ten intervals pass, and the only request is still the one from the first run.
    loop.advance(10 * kDay);
    EXPECT_EQ(transport.requests.size(), 1u);

    u.setChecksAutomatically(true);  // long overdue: checks at once
    EXPECT_EQ(announcements, before + 2);
    EXPECT_EQ(defaults.value(settings::updateChecksAutomatically.name), PropertyValue(true));
    loop.runPending();
    EXPECT_EQ(transport.requests.size(), 2u);
}

TEST_F(UpdaterScheduleTest, SwitchedOffInTheStoreMeansNoChecks) {
    defaults.setBool(settings::updateChecksAutomatically.name, false);
    Updater& u = make();
    u.start();
    // The stored false is in place before the updater exists, so not even the check of a first run
    // goes out.
    loop.advance(30 * kDay);
    EXPECT_FALSE(u.checksAutomatically());
    EXPECT_TRUE(transport.requests.empty());
}

TEST_F(UpdaterScheduleTest, UserCheckRestartsTheInterval) {
    Updater& u = make();
    // Stored after construction but before start(), so the updater has to read the time no earlier
    // than start().
    defaults.setDouble(settings::updateLastCheckTime.name, now().secondsSince1970);
    u.start();
    loop.advance(20 * kHour);
    u.checkNow();
    EXPECT_EQ(lastCheck(), now().secondsSince1970);
    transport.answerBody(feedWith({}));
    // The user's check at hour 20 moves the next automatic one from hour 24 to hour 44. The clock
    // now stands one second short of that.
    loop.advance(kDay - 1);
    EXPECT_EQ(transport.requests.size(), 1u);
    loop.advance(1);
    EXPECT_EQ(transport.requests.size(), 2u);
}

TEST_F(UpdaterScheduleTest, DueDuringADownloadWaitsAnInterval) {
    defaults.setDouble(settings::updateLastCheckTime.name, now().secondsSince1970);
    Updater& u = make();
    u.start();
    // The user's check starts 10 s before the automatic one is due and sends the first request;
    // the download sends the second.
    loop.advance(kDay - 10);
    u.checkNow();
    transport.answerBody(goodFeed());
    dialog.choose(UpdateChoice::download);
    loop.advance(2 * kDay);  // the archive never arrives; the automatic check came due
    EXPECT_EQ(transport.requests.size(), 2u) << "no check while downloading";
    transport.answerBody(archive);
    EXPECT_EQ(dialog.last().kind, Kind::downloaded);
    // With the download finished, the next interval brings the postponed check as the third
    // request.
    loop.advance(kDay);
    EXPECT_EQ(transport.requests.size(), 3u);
}

TEST_F(UpdaterScheduleTest, DestroyedUpdaterLeavesNoTimer) {
    // The first check is due at once but the loop has not run yet, so destruction must also cancel
    // a check that is already waiting.
    make().start();
    EXPECT_EQ(loop.activeTimerCount(), 1u);
    updater.reset();
    EXPECT_EQ(loop.activeTimerCount(), 0u);
    loop.advance(2 * kDay);
    EXPECT_TRUE(transport.requests.empty());
}

}  // namespace
}  // namespace lumeto::testing
