// SPDX-License-Identifier: MIT
#include "ui/check/away_check_window_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "support/engine_rig.h"

namespace lumeto::testing {
namespace {

using ::testing::HasSubstr;
using ui::AwayCheckFacts;
using ui::AwayCheckWindowModel;
using ui::CheckMark;
using ui::NudgeTestPhase;

// What the desktop's services say on a desktop where all is well.
AwayCheckFacts wellDesktop() {
    AwayCheckFacts facts;
    facts.idleSource = "XSync IDLETIME";
    facts.idleReading = IdleReading::value(4.0);
    facts.inputPath = "XTest";
    facts.sleepInhibitor = "logind";
    facts.inhibitorListed = true;
    facts.teams = ui::TeamsClient::teamsForLinux;
    facts.teamsRunning = true;
    return facts;
}

// Returns a reference into check.rows, so the check must outlive its use. A test that reads the
// row in several statements first stores the check in a local.
const ui::AwayCheckRow& row(const ui::AwayCheck& check, const std::string& title) {
    for (const auto& r : check.rows) {
        if (r.title == title) {
            return r;
        }
    }
    // An unmatched title yields this placeholder, so a misspelt title fails the comparison of
    // findings and does not crash. It is static because the function returns a reference to it.
    static const ui::AwayCheckRow missing{.title = "<missing>"};
    return missing;
}

class AwayCheckWindowModelTest : public ::testing::Test, public EngineRig {
  protected:
    // Drains the work queued by start(), so that a test body begins with a settled engine.
    AwayCheckWindowModelTest() {
        start();
        loop.runPending();
    }

    std::unique_ptr<AwayCheckWindowModel> makeModel() {
        // The same fake loop fills two of the services, so a test drives both with one clock.
        return std::make_unique<AwayCheckWindowModel>(
            AwayCheckWindowModel::Services{*engine, stats, formatters, loop, loop,
                                           [this] {
                                               // The count shows how often the model asks for
                                               // facts. The desktop is read afresh on each call, so
                                               // a test can change a fact and see it at the next
                                               // gathering.
                                               ++gathered;
                                               return desktop;
                                           },
                                           "/home/ada"},
            [this] { ++changes; });
    }

    // Lets the nudge on the simulation worker and its check on the main queue run.
    void pumpNudge() {
        // The nudge and its check hop between the worker and the main loop, and each turn lets
        // work posted by one side reach the other. The fixed number of turns ends the pump even if
        // something keeps posting.
        for (int turn = 0; turn < 8; ++turn) {
            simulation.runAll();
            loop.runPending();
        }
    }

    AwayCheckFacts desktop = wellDesktop();
    DisplayFormatters formatters{calendar, loop};
    int gathered = 0;
    int changes = 0;
};

// The engine's part of the facts, one change at a time from a well desktop.
TEST_F(AwayCheckWindowModelTest, TheEnginesStateDecidesTheMonitoringAndSleepRows) {
    struct Case {
        const char* name;
        // Receives the engine as an argument because the table is built before the loop below
        // calls start() again for each case.
        std::function<void(ScriptRunner&)> arrange;
        const char* title;
        CheckMark mark;
        const char* finding;
    };
    // The clock stands at 10:00, so a pause of 3600 s ends at 11:00. The text has a narrow
    // no-break space (U+202F) before AM, which an ordinary space would not match.
    const Case cases[] = {
        {"off", [](ScriptRunner& e) { e.stopMonitoring(); }, "Monitoring", CheckMark::red,
         "Monitoring is off."},
        {"timed pause", [&](ScriptRunner& e) { e.pause(loop.now() + 3600.0); }, "Monitoring",
         CheckMark::amber, "Lumeto is paused until 11:00\u202FAM."},
        {"locked",
         [&](ScriptRunner& e) {
             // Locking alone does not pause, so the setting is switched on before the lock event
             // arrives.
             e.togglePauseWhenLocked();
             session.deliver(SessionEvent::screenLocked);
         },
         "Monitoring", CheckMark::amber, "Lumeto is paused while the screen is locked."},
        {"outside hours",
         [](ScriptRunner& e) {
             e.setUseWorkingHours(true);
             // Working hours from 13:00 to 17:00 leave the clock's 10:00 outside them.
             e.setWorkingHoursStart(utc(2025, 3, 3, 13, 0));
             e.setWorkingHoursEnd(utc(2025, 3, 3, 17, 0));
         },
         "Monitoring", CheckMark::amber,
         "It is outside your working hours, when Lumeto lets you go Away."},
        // A paused Lumeto lets go of the inhibitor on purpose: that is no fault.
        {"timed pause, nothing held", [&](ScriptRunner& e) { e.pause(loop.now() + 60.0); }, "Sleep",
         CheckMark::amber, "Nothing keeps this computer from sleeping."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        loop.runPending();
        // Restores any fact that an earlier case cleared, so the order of the table does not
        // matter.
        desktop = wellDesktop();
        // The pause changes only the engine, while the inhibitor facts come from the desktop
        // member. The Sleep finding therefore needs both cleared here.
        if (std::string(c.title) == "Sleep") {
            desktop.sleepInhibitor.reset();
            desktop.inhibitorListed.reset();
        }
        c.arrange(*engine);
        loop.runPending();
        // The model is a temporary that is never shown, so the desktop and the engine must be in
        // their final state before this line. The check is kept as a copy that outlives it.
        const ui::AwayCheck check = makeModel()->check();
        EXPECT_EQ(row(check, c.title).mark, c.mark);
        EXPECT_EQ(row(check, c.title).finding, c.finding);
        // In four of the five cases the tested row is only amber, and that must still not pass as
        // all well.
        EXPECT_FALSE(check.allWell());
    }
}

TEST_F(AwayCheckWindowModelTest, TheLastNudgeAndTheWeeksIgnoredNudgesComeFromTheEngine) {
    auto model = makeModel();
    EXPECT_EQ(row(model->check(), "Nudges").mark, CheckMark::amber);  // none checked yet
    EXPECT_TRUE(row(model->check(), "Nudges").offersTest);

    // One ignored nudge lies two days back and one is from now, which gives 1 today and 2 in the
    // last 7 days.
    stats.recordUnverifiedNudge(loop.now() - 2 * 86400.0);
    stats.recordUnverifiedNudge(loop.now());
    // The nudge needs an idle time that can visibly fall, because a counted nudge is told from an
    // ignored one by the idle reading afterwards.
    idle.setIdle(150);
    // Goes straight to the engine and not through the model's testNow(), which shows that the row
    // reads the engine's own last check.
    engine->testNudge();
    pumpNudge();

    const ui::AwayCheckWindowContent content = model->content();
    EXPECT_EQ(row(content.check, "Nudges").mark, CheckMark::green);
    EXPECT_THAT(row(content.check, "Nudges").finding,
                HasSubstr("; 2 nudges of the last 7 days did not count"));
    EXPECT_EQ(content.unverifiedText, "Nudges your desktop ignored: 1 today, 2 in the last 7 days");
    // Ignored nudges of past days are mentioned in the finding but do not spoil the result: the
    // last nudge counted, so the row is green.
    EXPECT_TRUE(content.check.allWell());
}

// Walks one test through its phases: a countdown of three seconds on the loop's clock, then a
// nudge on the worker, then the verdict. The two cases differ only in whether the fake desktop
// counts input.
TEST_F(AwayCheckWindowModelTest, TestNowCountsDownThenNudgesAndShowsTheOutcome) {
    struct Case {
        const char* name;
        bool desktopCounts;
        NudgeVerdict verdict;
        const char* text;
        CheckMark nudgesMark;
    };
    const Case cases[] = {
        {"counted", true, NudgeVerdict::counted, "Test: your desktop counted the pointer nudge.",
         CheckMark::green},
        {"ignored", false, NudgeVerdict::notCounted,
         "Test: your desktop ignored the nudge (idle still 3 s).", CheckMark::red},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        loop.runPending();
        idle.countsInput = c.desktopCounts;
        // The fake input is shared by the cases, so moves left by the first would break the check
        // below that nothing moved during the countdown.
        input.moves.clear();
        auto model = makeModel();
        model->appear();
        // Taken after appear(), which gathers once itself, so that the later comparison sees only
        // further gatherings.
        const int gatheredBefore = gathered;

        model->testNow();
        EXPECT_EQ(model->content().testText, "Keep still\u2026 3");
        EXPECT_FALSE(model->content().testButtonEnabled);
        loop.advance(1.0);
        EXPECT_EQ(model->content().testText, "Keep still\u2026 2");
        model->testNow();  // pressed again while it runs: nothing new starts
        loop.advance(1.0);
        EXPECT_EQ(model->content().testText, "Keep still\u2026 1");
        EXPECT_TRUE(input.moves.empty());  // nothing moved while the user keeps still

        // Set before the third second passes, because that tick ends the countdown. The ignored
        // case quotes this value as "idle still 3 s".
        idle.setIdle(3);  // the user kept still
        loop.advance(1.0);
        EXPECT_EQ(model->test().phase, NudgeTestPhase::checking);
        EXPECT_EQ(model->content().testText, "Checking\u2026");

        // Until the worker is pumped the nudge has not run, which is why the phase above is still
        // checking.
        pumpNudge();
        const ui::AwayCheckWindowContent content = model->content();
        EXPECT_EQ(content.test.phase, NudgeTestPhase::finished);
        // Stops the test here if there is no outcome, since the next line dereferences it.
        ASSERT_TRUE(content.test.outcome);
        EXPECT_EQ(content.test.outcome->verdict, c.verdict);
        EXPECT_EQ(content.testText, c.text);
        EXPECT_TRUE(content.testButtonEnabled);
        EXPECT_EQ(row(content.check, "Nudges").mark, c.nudgesMark);
        EXPECT_GT(gathered, gatheredBefore);    // the reading after the nudge is shown
        EXPECT_EQ(stats.lifetime().nudges, 0);  // a test is not counted as a nudge
    }
}

TEST_F(AwayCheckWindowModelTest, ATestWhoseCheckNeverComesBackSaysSo) {
    auto model = makeModel();
    model->testNow();
    // Skips the whole countdown in one step. The deadline for the answer counts from here, when
    // checking begins.
    loop.advance(AwayCheckWindowModel::keepStillSeconds);
    ASSERT_EQ(model->test().phase, NudgeTestPhase::checking);
    // The simulation worker never runs.
    loop.advance(AwayCheckWindowModel::answerDeadlineSeconds - 1.0);
    EXPECT_EQ(model->test().phase, NudgeTestPhase::checking);
    loop.advance(1.0);
    EXPECT_EQ(model->test().phase, NudgeTestPhase::noAnswer);
    EXPECT_EQ(model->content().testText,
              "The test got no answer; Lumeto's log says what happened.");
    // A test without an answer must not leave the button disabled, or the user could not try
    // again.
    EXPECT_TRUE(model->content().testButtonEnabled);
}

TEST_F(AwayCheckWindowModelTest, DesktopFactsAreGatheredWhileShownOnly) {
    auto model = makeModel();
    // A baseline is used because creating the model may itself gather facts.
    const int atStart = gathered;
    loop.advance(AwayCheckWindowModel::refreshSeconds * 3);
    EXPECT_EQ(gathered, atStart);

    model->appear();
    EXPECT_EQ(gathered, atStart + 1);
    // Changed between two gatherings, so the 17 s can only appear if the periodic refresh asks
    // again.
    desktop.idleReading = IdleReading::value(17.0);
    loop.advance(AwayCheckWindowModel::refreshSeconds);
    EXPECT_EQ(gathered, atStart + 2);
    EXPECT_EQ(row(model->check(), "Idle time").finding,
              "XSync IDLETIME reads 17 s since the last input.");

    model->disappear();
    loop.advance(AwayCheckWindowModel::refreshSeconds * 3);
    EXPECT_EQ(gathered, atStart + 2);
}

TEST_F(AwayCheckWindowModelTest, TheReportIsTheDoctorsTextWithTheHomeFolderShortened) {
    // Three rows end up not green: the missing idle source, the missing Teams client, and Nudges,
    // because no nudge has been checked yet. That is the 3 in the report.
    desktop.idleSource.reset();  // one red row
    desktop.teams = ui::TeamsClient::none;
    auto model = makeModel();
    EXPECT_TRUE(model->content().copiedText.empty());
    const int before = changes;

    const std::string report = model->copyReport();
    EXPECT_EQ(report, ui::awayCheckReport(model->check(), "/home/ada"));
    EXPECT_THAT(report, HasSubstr("PROBLEM  Idle time\n"));
    EXPECT_THAT(report, HasSubstr("3 things to look at."));
    EXPECT_EQ(model->content().copiedText, "Copied to the clipboard.");
    // Copying must announce a change, or the window would not redraw with the confirmation text.
    EXPECT_GT(changes, before);
}

TEST(NudgeTestText, SaysWhatTheTestIsDoingAndWhatItFound) {
    const Date at{};
    struct Case {
        ui::NudgeTest test;
        const char* text;
    };
    // The seconds matter only while keeping still. The idle reading is cut to whole seconds, so
    // 121.7 is shown as 121, and it is left out when the nudge counted.
    const Case cases[] = {
        {{}, ""},
        {{NudgeTestPhase::keepingStill, 2, std::nullopt}, "Keep still\u2026 2"},
        {{NudgeTestPhase::checking, 0, std::nullopt}, "Checking\u2026"},
        {{NudgeTestPhase::finished, 0,
          NudgeCheck{NudgeMethod::key, NudgeVerdict::counted, 0.2, at}},
         "Test: your desktop counted the F15 key press."},
        {{NudgeTestPhase::finished, 0,
          NudgeCheck{NudgeMethod::pointer, NudgeVerdict::notCounted, 121.7, at}},
         "Test: your desktop ignored the nudge (idle still 121 s)."},
        {{NudgeTestPhase::finished, 0,
          NudgeCheck{NudgeMethod::pointer, NudgeVerdict::cannotVerify, 0.0, at}},
         "Test: the idle source cannot show whether the pointer nudge counted."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::nudgeTestText(c.test), c.text);
    }
}

TEST(CheckMarkColour, GreenAmberRed) {
    EXPECT_EQ(ui::markColor(CheckMark::green), ui::ColorRole::green);
    EXPECT_EQ(ui::markColor(CheckMark::amber), ui::ColorRole::orange);
    EXPECT_EQ(ui::markColor(CheckMark::red), ui::ColorRole::red);
}

}  // namespace
}  // namespace lumeto::testing
