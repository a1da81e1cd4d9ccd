// SPDX-License-Identifier: MIT
#include "ui/debug/debug_info_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../engine/engine_fixture.h"

namespace lumeto::testing {
namespace {

using ui::DebugEngineValues;
using ui::DebugInfoPair;
using ui::DebugSystemFacts;

// Returns a copy, so the row may belong to a temporary. The first pair with the label wins, and a
// missing one gives a marker text that tests can expect, as they do for the App pair.
std::string valueOf(const std::vector<DebugInfoPair>& row, const std::string& label) {
    for (const auto& pair : row) {
        if (pair.label == label) {
            return pair.value;
        }
    }
    return "<absent>";
}

// Keeps the order of the row, so comparing the result checks both which pairs are present and
// where they stand.
std::vector<std::string> labels(const std::vector<DebugInfoPair>& row) {
    std::vector<std::string> result;
    for (const auto& pair : row) {
        result.push_back(pair.label);
    }
    return result;
}

// A complete set of facts. Tests copy it and remove or replace one value, so a changed row can be
// traced to that value.
DebugSystemFacts macFacts() {
    DebugSystemFacts facts;
    facts.systemName = "macOS";
    facts.majorVersion = 14;
    facts.minorVersion = 5;
    facts.mainScreen = DebugSystemFacts::ScreenSize{1512.0, 982.0};
    facts.shortVersion = "1.2";
    facts.buildVersion = "34";
    return facts;
}

TEST(RelativeAgoTextTest, BoundariesOfSecondsMinutesAndHours) {
    const Date now{1'000'000.0};
    struct Case {
        double elapsed;
        std::string text;
    };
    // Values are cut, not rounded: 59.999 stays at 59s, and 7199 s is 1h because 7199 / 3600 is
    // just under 2. There is no unit above hours, so 90000 s is 25h. A date in the future is below
    // the 60 s limit and stays in seconds however far off it is: -5.2 becomes -5s and -0.5 becomes
    // 0s.
    const std::vector<Case> cases{
        {0.0, "0s ago"},      {42.9, "42s ago"},   {59.0, "59s ago"},  {59.999, "59s ago"},
        {60.0, "1m ago"},     {3599.0, "59m ago"}, {3600.0, "1h ago"}, {7199.0, "1h ago"},
        {90000.0, "25h ago"}, {-0.5, "0s ago"},    {-5.2, "-5s ago"},  {-7200.0, "-7200s ago"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::relativeAgoText(now - c.elapsed, now), c.text) << c.elapsed;
    }
}

TEST(MajorMinorVersionTest, TakesTheFirstTwoNumbers) {
    struct Case {
        std::string release;
        std::pair<int, int> version;
    };
    // Reading a number stops at the first character that is not a digit, so "6.8-rc1" gives 8 as
    // the minor number. Further numbers are ignored, and a missing or unreadable one counts as 0,
    // as with "15" and "abc".
    const std::vector<Case> cases{
        {"14.5.1", {14, 5}},    {"6.1.0-18-amd64", {6, 1}},
        {"15", {15, 0}},        {"6.8-rc1", {6, 8}},
        {"", {0, 0}},           {"abc", {0, 0}},
        {"5.15.0.91", {5, 15}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::majorMinorVersion(c.release), c.version) << c.release;
    }
}

TEST(DebugInfoTest, RowsInOrderWithEveryValue) {
    const Date now{2'000'000.0};
    // The last nudge lies 42 s before the fixed now, which gives "42s ago" without a real clock.
    const DebugEngineValues engine{.isRunning = true,
                                   .checkInterval = 60.0,
                                   .lastSimulationDate = now - 42.0,
                                   .keepDisplayOn = true,
                                   .useWorkingHours = true,
                                   .isWithinWorkingHours = true,
                                   .isScreenLocked = false,
                                   .pauseWhenLocked = true,
                                   .unverifiedNudgesToday = 3};
    const auto info = ui::debugInfo(engine, true, macFacts(), now);
    EXPECT_EQ(info.heading, "Debug");
    // Whole vectors are compared, so a pair that is added, dropped or moved fails here even if its
    // value is right.
    EXPECT_EQ(info.firstRow, (std::vector<DebugInfoPair>{{"Running", "Yes"},
                                                         {"Interval", "60s"},
                                                         {"Last jiggle", "42s ago"},
                                                         {"Display", "On"},
                                                         {"Unverified", "3 today"}}));
    // Pausing when locked is switched on above, yet the row says plain "No", because the screen is
    // not locked.
    EXPECT_EQ(info.secondRow, (std::vector<DebugInfoPair>{{"Hours", "In"},
                                                          {"Locked", "No"},
                                                          {"Accessibility", "OK"},
                                                          {"macOS", "14.5"},
                                                          {"Screen", "1512x982"},
                                                          {"App", "1.2 (34)"}}));
    EXPECT_EQ(info.closeButtonTitle, "Close");
    // The colon is added by labelText() and is not part of the stored label, so lookups by label
    // go without it.
    EXPECT_EQ(info.firstRow[2].labelText(), "Last jiggle:");
}

TEST(DebugInfoTest, EngineValuesInEachForm) {
    const Date now{2'000'000.0};
    struct Case {
        std::string name;
        DebugEngineValues engine;
        bool accessibility;
        std::vector<std::string> first;   // Running, Interval, Last jiggle, Display
        std::vector<std::string> second;  // Hours, Locked, Accessibility
    };
    const std::nullopt_t never = std::nullopt;
    // running, interval, last jiggle, display, hours on, within hours, locked, pause when locked
    const std::vector<Case> cases{
        {"all off",
         {false, 0.0, never, false, false, false, false, false},
         false,
         {"No", "0s", "never", "Off"},
         {"Off", "No", "No"}},
        {"schedule off whatever the time",
         {true, 60.0, never, true, false, false, false, false},
         false,
         {"Yes", "60s", "never", "On"},
         {"Off", "No", "No"}},
        {"outside the hours",
         {false, 119.9, never, false, true, false, false, false},
         false,
         {"No", "119s", "never", "Off"},
         {"Out", "No", "No"}},
        {"locked without pausing",
         {false, 30.0, never, false, false, true, true, false},
         false,
         {"No", "30s", "never", "Off"},
         {"Off", "Yes", "No"}},
        {"locked and paused",
         {true, 45.5, now - 3600.0, false, false, true, true, true},
         true,
         {"Yes", "45s", "1h ago", "Off"},
         {"Off", "Yes (paused)", "OK"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = ui::debugInfo(c.engine, c.accessibility, macFacts(), now);
        // Looks pairs up by label, so this test does not depend on their order, which the test
        // above pins down.
        EXPECT_EQ(valueOf(info.firstRow, "Running"), c.first[0]);
        EXPECT_EQ(valueOf(info.firstRow, "Interval"), c.first[1]);
        EXPECT_EQ(valueOf(info.firstRow, "Last jiggle"), c.first[2]);
        EXPECT_EQ(valueOf(info.firstRow, "Display"), c.first[3]);
        EXPECT_EQ(valueOf(info.secondRow, "Hours"), c.second[0]);
        EXPECT_EQ(valueOf(info.secondRow, "Locked"), c.second[1]);
        EXPECT_EQ(valueOf(info.secondRow, "Accessibility"), c.second[2]);
    }
}

TEST(DebugInfoTest, SystemFactsAndTheOptionalAppPair) {
    struct Case {
        std::string name;
        DebugSystemFacts facts;
        std::vector<std::string> labels;
        std::string system;
        std::string screen;
        std::string app;
    };
    auto noShort = macFacts();
    // The App pair needs both the version and the build. Without either one the whole pair is left
    // out, not shown half filled.
    noShort.shortVersion.reset();
    auto noBuild = macFacts();
    noBuild.buildVersion.reset();
    auto noScreen = macFacts();
    // Unlike the App pair, the Screen pair stays when its fact is missing and shows 0x0.
    noScreen.mainScreen.reset();
    auto fractional = macFacts();
    // Chosen to tell cutting from rounding: 1439.75 by 899.5 must give 1439x899, where rounding
    // would give 1440x900.
    fractional.mainScreen = DebugSystemFacts::ScreenSize{1439.75, 899.5};
    DebugSystemFacts linux;
    linux.systemName = "Linux";
    linux.majorVersion = 6;
    linux.minorVersion = 1;
    linux.mainScreen = DebugSystemFacts::ScreenSize{1920.0, 1080.0};
    linux.shortVersion = "0.9.0";
    linux.buildVersion = "120";

    const std::vector<std::string> withApp{"Hours", "Locked", "Accessibility",
                                           "macOS", "Screen", "App"};
    const std::vector<std::string> withoutApp{"Hours", "Locked", "Accessibility", "macOS",
                                              "Screen"};
    const std::vector<Case> cases{
        {"no short version", noShort, withoutApp, "14.5", "1512x982", "<absent>"},
        {"no build version", noBuild, withoutApp, "14.5", "1512x982", "<absent>"},
        {"no screen", noScreen, withApp, "14.5", "0x0", "1.2 (34)"},
        {"fractional screen", fractional, withApp, "14.5", "1439x899", "1.2 (34)"},
        {"linux",
         linux,
         {"Hours", "Locked", "Accessibility", "Linux", "Screen", "App"},
         "6.1",
         "1920x1080",
         "0.9.0 (120)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Default engine values and an empty date are enough, because only the second row is
        // examined.
        const auto info = ui::debugInfo({}, false, c.facts, Date{});
        EXPECT_EQ(labels(info.secondRow), c.labels);
        // The system's name is itself the label of the version pair, so the lookup uses the name
        // from the facts.
        EXPECT_EQ(valueOf(info.secondRow, c.facts.systemName), c.system);
        EXPECT_EQ(valueOf(info.secondRow, "Screen"), c.screen);
        EXPECT_EQ(valueOf(info.secondRow, "App"), c.app);
    }
}

TEST(LinuxSystemFactsTest, NamesTheKernelWithItsMajorAndMinorNumbers) {
    struct Case {
        std::string name;
        std::string kernelName;
        std::string release;
        std::optional<DebugSystemFacts::ScreenSize> screen;
        ui::BuildVersion version;
        std::vector<std::string> labels;
        std::string system;
        std::string screenText;
        std::string app;
    };
    const std::vector<std::string> withApp{"Hours", "Locked", "Accessibility",
                                           "Linux", "Screen", "App"};
    const std::vector<std::string> withoutApp{"Hours", "Locked", "Accessibility", "Linux",
                                              "Screen"};
    const DebugSystemFacts::ScreenSize fullHd{1920.0, 1080.0};
    // An empty kernel name falls back to the label "Linux". An empty release gives version 0.0 and
    // still keeps its pair. An empty version string counts as missing, just like an absent build
    // number, so in both cases the App pair is dropped.
    const std::vector<Case> cases{
        {"debian kernel",
         "Linux",
         "6.1.0-18-amd64",
         fullHd,
         {"0.1.0", "7"},
         withApp,
         "6.1",
         "1920x1080",
         "0.1.0 (7)"},
        {"no kernel name",
         "",
         "5.15.0-91-generic",
         fullHd,
         {"0.1.0", "7"},
         withApp,
         "5.15",
         "1920x1080",
         "0.1.0 (7)"},
        {"unreadable release",
         "Linux",
         "",
         std::nullopt,
         {"0.1.0", "7"},
         withApp,
         "0.0",
         "0x0",
         "0.1.0 (7)"},
        {"no build number",
         "Linux",
         "6.8.0",
         fullHd,
         {"0.1.0", std::nullopt},
         withoutApp,
         "6.8",
         "1920x1080",
         "<absent>"},
        {"empty version",
         "Linux",
         "6.8.0",
         fullHd,
         {"", "7"},
         withoutApp,
         "6.8",
         "1920x1080",
         "<absent>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the facts through debugInfo() as well, so the test checks the text a user would see
        // and not just the fields in between.
        const auto facts = ui::linuxSystemFacts(c.kernelName, c.release, c.screen, c.version);
        const auto info = ui::debugInfo({}, false, facts, Date{});
        EXPECT_EQ(labels(info.secondRow), c.labels);
        EXPECT_EQ(valueOf(info.secondRow, "Linux"), c.system);
        EXPECT_EQ(valueOf(info.secondRow, "Screen"), c.screenText);
        EXPECT_EQ(valueOf(info.secondRow, "App"), c.app);
    }
}

// The model over the live engine.
class DebugInfoModelTest : public EngineTest {
  protected:
    // Access starts out denied. A test that wants it granted sets the flag before the model is
    // shown.
    DebugInfoModelTest() { permission.trusted = false; }

    void open() {
        // The engine must be started first, because the model is built on a reference to it.
        start();
        model = std::make_unique<ui::DebugInfoModel>(
            *engine, loop, permissions, [this] { return facts; }, [this] { ++closes; });
        // Subscribes after the start, so the count covers only what the model announces from here
        // on.
        subscription = model->objectWillChange().subscribe([this] { ++announcements; });
    }

    FakeInputPermission permission;
    // Built from the fake above, so that one has to stay declared before it.
    PermissionsHandler permissions{permission, workspace};
    DebugSystemFacts facts = macFacts();
    // Declared after the permissions and facts it uses, so it is destroyed before them. The
    // subscription below goes earlier still, while the model is alive.
    std::unique_ptr<ui::DebugInfoModel> model;
    Subscription subscription;
    int closes = 0;
    int announcements = 0;
};

TEST_F(DebugInfoModelTest, ReadsTheEngineAndRedrawsOnItsChanges) {
    open();
    // The model has not been shown, yet its engine values are right: they are read from the engine
    // on each call of info(), not kept from appear().
    auto info = model->info();
    EXPECT_EQ(valueOf(info.firstRow, "Running"), "Yes");
    EXPECT_EQ(valueOf(info.firstRow, "Interval"), "60s");
    EXPECT_EQ(valueOf(info.firstRow, "Last jiggle"), "never");
    EXPECT_EQ(valueOf(info.secondRow, "Hours"), "Off");

    engine->setUseWorkingHours(true);  // Monday 10:00, inside the default 9 to 17
    // Only asks for more than zero, because one change of the engine may be announced more than
    // once.
    EXPECT_GT(announcements, 0);
    EXPECT_EQ(valueOf(model->info().secondRow, "Hours"), "In");
    // Moves the clock past the end at 17:00 without any change to the engine. The row still
    // follows, as the hours are judged when info() is called.
    loop.setNow(utc(2025, 3, 3, 18, 0));
    EXPECT_EQ(valueOf(model->info().secondRow, "Hours"), "Out");

    // Remembers the count so far, since the change of working hours above has already announced.
    const int before = announcements;
    engine->stopMonitoring();
    EXPECT_GT(announcements, before);
    EXPECT_EQ(valueOf(model->info().firstRow, "Running"), "No");

    engine->handleScreenLockChange(true);
    EXPECT_EQ(valueOf(model->info().secondRow, "Locked"), "Yes");
    // The screen is already locked, so switching the setting on alone must change the text.
    engine->togglePauseWhenLocked();
    EXPECT_EQ(valueOf(model->info().secondRow, "Locked"), "Yes (paused)");
}

TEST_F(DebugInfoModelTest, UnverifiedCountsTodaysIgnoredNudgesOnly) {
    open();
    EXPECT_EQ(valueOf(model->info().firstRow, "Unverified"), "0 today");
    // Exactly 86400 s back is the same time on the day before. Of the three recorded nudges only
    // the two from now count as today's.
    stats.recordUnverifiedNudge(loop.now() - 86400.0);  // yesterday
    stats.recordUnverifiedNudge(loop.now());
    stats.recordUnverifiedNudge(loop.now());
    EXPECT_EQ(valueOf(model->info().firstRow, "Unverified"), "2 today");
}

TEST_F(DebugInfoModelTest, LastJiggleAgesWithTheClock) {
    // Must be set before open(), because the start already leads to the first idle check.
    idle.setIdle(130);
    open();  // the first check sees an idle user and schedules a nudge
    // The order follows the nudge: the main loop runs the check that schedules it, the worker
    // carries it out, and the loop then takes in the result. Without the last step the engine
    // might not know the date yet.
    loop.runPending();
    simulation.runAll();
    loop.runPending();
    // Ends the test if no nudge took place, since the date is dereferenced next.
    ASSERT_TRUE(engine->lastSimulationDate());
    const Date jiggle = *engine->lastSimulationDate();
    struct Case {
        double after;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{59, "59s ago"}, {60, "1m ago"}, {3599, "59m ago"}}) {
        // Sets the time from the nudge itself, not from the previous case, so the cases do not add
        // up.
        loop.setNow(jiggle + c.after);
        EXPECT_EQ(valueOf(model->info().firstRow, "Last jiggle"), c.text) << c.after;
    }
}

TEST_F(DebugInfoModelTest, AccessibilityIsCheckedOnceWhenShownWithoutPrompt) {
    permission.trusted = true;
    open();
    // Access is already granted here, but the model has not looked yet and says "No" until it is
    // shown.
    EXPECT_EQ(valueOf(model->info().secondRow, "Accessibility"), "No");
    model->appear();
    EXPECT_EQ(valueOf(model->info().secondRow, "Accessibility"), "OK");
    // Withdrawn while the window is open: the row keeps the answer from appear(), even after the
    // clock has moved by 10 s.
    permission.trusted = false;
    loop.advance(10.0);
    EXPECT_EQ(valueOf(model->info().secondRow, "Accessibility"), "OK");
    // The fake records the argument of each check, so this proves both points at once: a single
    // entry means one check, and false means that no prompt was asked for.
    EXPECT_EQ(permission.checks, std::vector<bool>{false});
}

TEST_F(DebugInfoModelTest, SystemFactsAreReadOnceEachTimeTheWindowIsShown) {
    int reads = 0;
    start();
    // Built here and not through open(), because the source of the facts has to count its calls.
    model = std::make_unique<ui::DebugInfoModel>(
        *engine, loop, permissions,
        [&] {
            ++reads;
            return facts;
        },
        [] {});
    EXPECT_EQ(valueOf(model->info().secondRow, "Screen"), "0x0");  // not shown yet
    EXPECT_EQ(reads, 0);

    model->appear();
    EXPECT_EQ(valueOf(model->info().secondRow, "Screen"), "1512x982");
    // Changed behind the model's back. The next lines show the old size still, and only the second
    // appear() brings in the new facts.
    facts.mainScreen.reset();
    facts.shortVersion.reset();
    engine->toggleKeepDisplayOn();  // a redraw keeps the facts read when shown
    EXPECT_EQ(valueOf(model->info().secondRow, "Screen"), "1512x982");
    EXPECT_EQ(reads, 1);

    model->appear();
    const auto info = model->info();
    EXPECT_EQ(valueOf(info.secondRow, "Screen"), "0x0");
    // Only the short version was removed, and that is enough to drop the App pair.
    EXPECT_EQ(valueOf(info.secondRow, "App"), "<absent>");
    EXPECT_EQ(reads, 2);
}

TEST_F(DebugInfoModelTest, CloseRunsTheHostsActionWhichMayDropTheModel) {
    open();
    model->close();
    EXPECT_EQ(closes, 1);
    // This action destroys the model from inside its own close(). After calling the action,
    // close() must therefore not touch any member of the model.
    model = std::make_unique<ui::DebugInfoModel>(
        *engine, loop, permissions, [this] { return facts; }, [this] { model.reset(); });
    model->close();
    EXPECT_EQ(model, nullptr);
    // The engine goes on announcing without the model.
    engine->stopMonitoring();
}

}  // namespace
}  // namespace lumeto::testing
