// SPDX-License-Identifier: MIT
#include "ui/menubar/panel_header_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/login_item_service.h"
#include "support/fake_platform.h"
#include "system/launch_at_login.h"
#include "system/permissions_handler.h"
#include "unit/engine/engine_fixture.h"

namespace lumeto::testing {
namespace {

using ui::ColorRole;
using ui::PanelElement;
using ui::PanelStatus;

// Handed to the permission fake as its settings address and later compared with what the workspace
// was asked to open.
const std::string kSettingsPage = "file:///usr/share/doc/lumeto/input-permission.html";

// ---- Status line, on its own ----------------------------------------------------------------

struct StatusCase {
    const char* name;
    const char* locale;
    // Fields a case doesn't name keep the defaults of EngineSnapshot.
    ui::EngineSnapshot inputs;
    PanelStatus expected;
};

// The rules are tried in this order: timed pause, off, screen lock, outside working hours, active.
// Several cases set the inputs of later rules too, to prove that the earlier one wins.
TEST(PanelStatusLineTest, FirstMatchingRuleDecidesTextAndColour) {
    // Monday 2025-03-03 14:10:00 UTC.
    const Date now = utc(2025, 3, 3, 14, 10);
    const auto at = [](int day, int hour, int minute) { return utc(2025, 3, day, hour, minute); };
    const std::vector<StatusCase> cases = {
        {"pause later today while off",
         "en_US",
         {.pausedUntil = at(3, 15, 10), .isRunning = false},
         {"Paused until 3:10\u202FPM", ColorRole::orange}},
        {"pause until midnight",
         "en_US",
         {.pausedUntil = at(4, 0, 0)},
         {"Paused until tomorrow", ColorRole::orange}},
        {"pause wins over everything else",
         "en_US",
         {.pausedUntil = at(4, 0, 30),
          .isRunning = true,
          .isPausedForLock = true,
          .useWorkingHours = true,
          .isWithinWorkingHours = false},
         {"Paused until tomorrow 12:30\u202FAM", ColorRole::orange}},
        {"pause end already past still counts",
         "en_US",
         {.pausedUntil = at(3, 14, 0)},
         {"Paused until 2:00\u202FPM", ColorRole::orange}},
        {"pause in German",
         "de_DE",
         {.pausedUntil = at(5, 9, 0)},
         {"Paused until Mi., 09:00", ColorRole::orange}},
        {"off, although locked and outside hours",
         "en_US",
         {.isRunning = false,
          .isPausedForLock = true,
          .useWorkingHours = true,
          .isWithinWorkingHours = false},
         {"Off", ColorRole::secondary}},
        {"screen lock before working hours",
         "en_US",
         {.isRunning = true,
          .isPausedForLock = true,
          .useWorkingHours = true,
          .isWithinWorkingHours = false},
         {"Paused \u00B7 screen locked", ColorRole::orange}},
        {"outside working hours",
         "en_US",
         {.isRunning = true, .useWorkingHours = true, .isWithinWorkingHours = false},
         {"Outside working hours", ColorRole::yellow}},
        {"schedule off never reads outside",
         "en_US",
         {.isRunning = true, .useWorkingHours = false, .isWithinWorkingHours = false},
         {"Active", ColorRole::green}},
        {"no activity simulated yet", "en_US", {.isRunning = true}, {"Active", ColorRole::green}},
        {"jiggle under a minute ago",
         "en_US",
         {.isRunning = true, .lastSimulationDate = now - 59.9},
         {"Active \u00B7 last jiggle just now", ColorRole::green}},
        {"jiggle minutes ago",
         "en_US",
         {.isRunning = true, .lastSimulationDate = now - 12 * 60 - 30},
         {"Active \u00B7 last jiggle 12m ago", ColorRole::green}},
        {"jiggle days ago stays in hours",
         "de_DE",
         {.isRunning = true, .lastSimulationDate = now - 50 * 3600},
         {"Active \u00B7 last jiggle 50h ago", ColorRole::green}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stands still at now, so "tomorrow" and the ages come out the same on any
        // machine. UTC matches the times built by at(); the locale is what varies between cases.
        VirtualRunLoop clock{now};
        Calendar calendar{"UTC", c.locale};
        DisplayFormatters formatters{calendar, clock};
        const PanelStatus status = ui::statusLine(c.inputs, formatters);
        EXPECT_EQ(status.text, c.expected.text);
        EXPECT_EQ(status.color, c.expected.color);
    }
}

// The tooltip names what a click would do, not the current state, so a running engine reads "Turn
// off".
TEST(PanelSwitchTest, ShowsTheEngineStateWithAMatchingTooltip) {
    EXPECT_EQ(ui::runningSwitch(true), (ui::RunningSwitch{true, "Turn off"}));
    EXPECT_EQ(ui::runningSwitch(false), (ui::RunningSwitch{false, "Turn on"}));
}

// ---- Frame ----------------------------------------------------------------------------------

TEST(PanelFrameTest, SectionsInOrderWithTheBannerOnlyWhenAsked) {
    // What follows the header, or the banner when there is one. The banner gets no divider of its
    // own, so the frame holds 11 items without it and 12 with it.
    const std::vector<PanelElement> rest = {
        PanelElement::divider, PanelElement::statistics, PanelElement::divider,
        PanelElement::pause,   PanelElement::divider,    PanelElement::schedule,
        PanelElement::divider, PanelElement::options,    PanelElement::divider,
        PanelElement::footer,
    };
    for (const bool banner : {false, true}) {
        SCOPED_TRACE(banner);
        const ui::PanelFrame frame = ui::panelFrame(banner);
        EXPECT_EQ(frame.width, 310.0);
        EXPECT_EQ(frame.spacing, 0.0);
        std::vector<PanelElement> expected = {PanelElement::header};
        if (banner) {
            expected.push_back(PanelElement::accessibilityBanner);
        }
        expected.insert(expected.end(), rest.begin(), rest.end());
        std::vector<PanelElement> actual;
        for (const auto& slot : frame.items) {
            actual.push_back(slot.element);
        }
        EXPECT_EQ(actual, expected);
    }
}

TEST(PanelFrameTest, SpacingsAndPaddingsOfEachSection) {
    struct Expected {
        PanelElement element;
        // Empty for the footer, which must leave its spacing unset; that is not the same as a
        // spacing of 0.
        std::optional<double> spacing;
        ui::Insets padding;
    };
    const std::vector<Expected> expected = {
        {PanelElement::header, 10.0, {14, 14, 14, 14}},
        {PanelElement::accessibilityBanner, 8.0, {0, 14, 12, 14}},
        {PanelElement::statistics, 6.0, {10, 14, 10, 14}},
        {PanelElement::pause, 8.0, {14, 14, 14, 14}},
        {PanelElement::schedule, 10.0, {14, 14, 14, 14}},
        {PanelElement::options, 8.0, {14, 14, 14, 14}},
        {PanelElement::footer, std::nullopt, {10, 14, 10, 14}},
    };
    // Built with the banner, because the table looks for its slot and the index check at the end
    // relies on it being second.
    const ui::PanelFrame frame = ui::panelFrame(true);
    for (const auto& e : expected) {
        SCOPED_TRACE(static_cast<int>(e.element));
        // Looks up by element, since dividers sit between the sections and positions would not
        // match the table.
        const auto slot = std::find_if(frame.items.begin(), frame.items.end(),
                                       [&](const auto& s) { return s.element == e.element; });
        // Has to stop the test here: the next lines dereference the slot.
        ASSERT_NE(slot, frame.items.end());
        EXPECT_EQ(slot->spacing, e.spacing);
        EXPECT_EQ(slot->padding, e.padding);
    }
    // The last item is the footer and the first is the header; index 1 is the banner in this
    // frame.
    EXPECT_EQ(frame.items.back().textStyle, ui::TextStyle::callout);
    EXPECT_EQ(frame.items.front().alignment, ui::StackAlignment::center);
    EXPECT_EQ(frame.items[1].alignment, ui::StackAlignment::top);
}

// ---- Header over the engine -----------------------------------------------------------------

class PanelHeaderModelTest : public EngineTest {
  protected:
    PanelHeaderModelTest() {
        // The system's answer starts as "no", independently of the granted flag passed to
        // makeModel. Tests can thus tell which of the two the model goes by.
        permission.trusted = false;
        permission.url = kSettingsPage;
    }

    // The callback reads the status through the model member, so it must not run before the
    // returned pointer has been stored there. Reading inside the call records what a view would
    // see at that moment.
    std::unique_ptr<ui::PanelHeaderModel> makeModel(bool granted) {
        return std::make_unique<ui::PanelHeaderModel>(*engine, permissions, formatters, loop,
                                                      granted, [this] {
                                                          ++changes;
                                                          seen.push_back(model->status().text);
                                                      });
    }
    void build(bool granted = true) {
        start();
        // Runs whatever start() queued before the model exists, so that changes counts just what
        // the test itself causes.
        loop.runPending();
        model = makeModel(granted);
    }

    FakeInputPermission permission;
    PermissionsHandler permissions{permission, workspace};
    // Shares the loop with the model, so advancing it moves both the displayed times and the
    // refresh timer.
    DisplayFormatters formatters{calendar, loop};
    std::unique_ptr<ui::PanelHeaderModel> model;
    int changes = 0;
    std::vector<std::string> seen;  // the status text read in each change call
};

TEST_F(PanelHeaderModelTest, HeaderShowsTitleStatusAndSwitch) {
    build();
    const ui::PanelHeader header = model->header();
    EXPECT_EQ(header.title, "Lumeto");
    EXPECT_EQ(header.status, (PanelStatus{"Active", ColorRole::green}));
    EXPECT_EQ(header.runningSwitch, (ui::RunningSwitch{true, "Turn off"}));
    // No banner although the permission fake says "not trusted": the model goes by the granted
    // flag it was built with.
    EXPECT_FALSE(header.banner.has_value());
    EXPECT_EQ(header.layout.iconSize, 34.0);
    EXPECT_EQ(header.layout.statusDotSize, 7.0);
    EXPECT_EQ(header.layout.statusLook.lineLimit, 1);
}

// No check yet, a counted nudge and one that can't be verified all stay silent. A warning needs a
// definite notCounted verdict.
TEST(NudgeWarningTest, ShownOnlyWhileTheLastCheckedNudgeWasIgnored) {
    const auto check = [](NudgeVerdict verdict) {
        // Keeps method, idle value and date fixed, so the verdict is the one thing that differs
        // between the calls.
        return std::optional<NudgeCheck>(NudgeCheck{NudgeMethod::pointer, verdict, 121.0, Date{}});
    };
    EXPECT_FALSE(ui::nudgeWarning(std::nullopt));
    EXPECT_FALSE(ui::nudgeWarning(check(NudgeVerdict::counted)));
    EXPECT_FALSE(ui::nudgeWarning(check(NudgeVerdict::cannotVerify)));
    const auto warning = ui::nudgeWarning(check(NudgeVerdict::notCounted));
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->text, "Your desktop ignored the last nudge");
    EXPECT_EQ(warning->buttonTitle, "Find out why");
}

TEST_F(PanelHeaderModelTest, NudgeWarningFollowsTheEnginesLastCheck) {
    build();
    EXPECT_FALSE(model->header().nudgeWarning);
    idle.setIdle(150);
    // The desktop's idle time now ignores simulated input, which is what makes the check end as
    // not counted.
    idle.countsInput = false;
    engine->testNudge();
    // The check is finished by work on two queues, and running one may post to the other.
    // Alternating them for several turns lets it come to its end before the header is read.
    for (int turn = 0; turn < 8; ++turn) {
        simulation.runAll();
        loop.runPending();
    }
    EXPECT_TRUE(model->header().nudgeWarning);
    // A later check that counts replaces the earlier verdict, so the warning goes away without
    // being dismissed.
    idle.countsInput = true;
    engine->testNudge();
    for (int turn = 0; turn < 8; ++turn) {
        simulation.runAll();
        loop.runPending();
    }
    EXPECT_FALSE(model->header().nudgeWarning);
}

TEST_F(PanelHeaderModelTest, TimedPauseShowsPausedNotOffAndTheSwitchOff) {
    build();
    // 900 seconds are 15 minutes. The fixture's clock stands at 10:00, hence the 10:15 below.
    engine->pause(loop.now() + 900);

    const ui::PanelHeader header = model->header();
    EXPECT_EQ(header.status, (PanelStatus{"Paused until 10:15\u202FAM", ColorRole::orange}));
    EXPECT_EQ(header.runningSwitch, (ui::RunningSwitch{false, "Turn on"}));
}

// The engine is already not running during a timed pause, so switching off must still do
// something: it drops the pause end. Otherwise the status would go on reading "Paused until"
// instead of "Off".
TEST_F(PanelHeaderModelTest, SwitchOffDuringAPauseStopsAndLeavesNoPauseBehind) {
    build();
    engine->pause(loop.now() + 900);

    model->setRunning(false);

    EXPECT_FALSE(engine->isRunning());
    EXPECT_FALSE(engine->pausedUntil().has_value());
    EXPECT_EQ(model->status(), (PanelStatus{"Off", ColorRole::secondary}));
    // 1800 seconds is twice the length of the pause, well beyond its planned end.
    loop.advance(1800);  // the old pause end passes without starting anything
    EXPECT_FALSE(engine->isRunning());
}

// Switching on doesn't wait for the pause to run out; it clears the end time and starts at once.
TEST_F(PanelHeaderModelTest, SwitchOnDuringAPauseStartsMonitoringAndEndsThePause) {
    build();
    engine->pause(loop.now() + 900);

    model->setRunning(true);

    EXPECT_TRUE(engine->isRunning());
    EXPECT_FALSE(engine->pausedUntil().has_value());
    EXPECT_EQ(model->status(), (PanelStatus{"Active", ColorRole::green}));
}

TEST_F(PanelHeaderModelTest, ScreenLockPauseComesBeforeOutsideWorkingHours) {
    build();
    // A toggle, not a setter: it turns the option on because it starts off here. Without it the
    // lock event would not pause anything.
    engine->togglePauseWhenLocked();
    engine->setUseWorkingHours(true);
    engine->setWorkingDays({});  // no working day: always outside
    session.deliver(SessionEvent::screenLocked);
    EXPECT_EQ(model->status(), (PanelStatus{"Paused \u00B7 screen locked", ColorRole::orange}));

    // Unlocking removes the lock reason, and the working hours rule, true all along, becomes
    // visible.
    session.deliver(SessionEvent::screenUnlocked);
    EXPECT_EQ(model->status(), (PanelStatus{"Outside working hours", ColorRole::yellow}));
}

// Change calls go through the loop instead of running inside the engine's setter. That delay lets
// the callback read finished values and merges several announcements into one call.
TEST_F(PanelHeaderModelTest, EngineChangesReachTheViewOnceTheNewValuesAreStored) {
    build();
    engine->pause(loop.now() + 900);
    EXPECT_EQ(changes, 0);  // announced before the write: nothing is read yet

    loop.runPending();

    EXPECT_EQ(changes, 1);  // several writes, one call
    EXPECT_EQ(seen, std::vector<std::string>{"Paused until 10:15\u202FAM"});
}

// The first refresh comes at 4.9 + 0.1 = 5 seconds. Ten more seconds bring those at 10 and 15,
// which makes three.
TEST_F(PanelHeaderModelTest, StatusIsRefreshedEveryFiveSeconds) {
    build();
    loop.advance(4.9);
    EXPECT_EQ(changes, 0);
    loop.advance(0.1);
    EXPECT_EQ(changes, 1);
    loop.advance(10);
    EXPECT_EQ(changes, 3);
}

TEST_F(PanelHeaderModelTest, NothingArrivesAfterThePanelIsGone) {
    build();
    // Leaves two sources that could still call back: this queued change and the repeating refresh.
    engine->pause(loop.now() + 900);  // a call is queued
    model.reset();

    // Long enough for the queued call and six refresh periods.
    loop.advance(30);

    EXPECT_EQ(changes, 0);
}

// The callback destroys the model that is calling it, so the model must not touch its own members
// once the call returns.
TEST_F(PanelHeaderModelTest, AViewMayCloseThePanelFromTheRefreshCall) {
    start();
    model = std::make_unique<ui::PanelHeaderModel>(*engine, permissions, formatters, loop, true,
                                                   [this] {
                                                       ++changes;
                                                       model.reset();
                                                   });
    // The first refresh closes the panel. The pause and the further ten seconds then check that
    // neither an engine change nor the timer reaches the destroyed model.
    loop.advance(5);
    engine->pause(loop.now() + 900);
    loop.advance(10);

    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model, nullptr);
}

TEST_F(PanelHeaderModelTest, BannerWhileThePermissionIsMissingAndItStaysAfterTheRequest) {
    build(false);
    const auto banner = model->header().banner;
    ASSERT_TRUE(banner.has_value());
    EXPECT_EQ(banner->symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(banner->title, "Accessibility permission needed");
    EXPECT_EQ(banner->message, "Without it, Lumeto can't move the mouse.");
    EXPECT_EQ(banner->buttonTitle, "Open Settings");
    EXPECT_EQ(banner->background, (ui::Fill{ColorRole::orange, 0.12}));

    // Granted before the button is pressed, to show that the banner doesn't follow the new answer:
    // the model keeps the flag it was built with.
    permission.trusted = true;
    model->openAccessibilitySettings();

    EXPECT_EQ(permission.checks, std::vector<bool>{true});  // with the prompt allowed
    EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{kSettingsPage});
    EXPECT_TRUE(model->header().banner.has_value());
}

// ---- Local state ----------------------------------------------------------------------------

TEST_F(PanelHeaderModelTest, FreshPanelStartsFromDefaultsAndTheSystemsAnswers) {
    FakeLoginItemService service;
    service.current = LoginItemStatus::enabled;
    LaunchAtLogin launchAtLogin{service, defaults, logs.log};
    permission.trusted = true;

    // The engine isn't passed in, so the interval is a fixed 60 and not the engine's own. The
    // login and permission values are asked for here, while Teams counts as missing until
    // panelWillAppear looks for it.
    const ui::PanelState state = ui::initialPanelState(launchAtLogin, permissions);

    EXPECT_EQ(state.interval, 60.0);
    EXPECT_TRUE(state.launchAtLogin);
    EXPECT_TRUE(state.accessibilityGranted);
    EXPECT_FALSE(state.teamsInstalled);
    EXPECT_EQ(permission.checks, std::vector<bool>{false});  // never prompts
}

TEST_F(PanelHeaderModelTest, ShowingThePanelCopiesTheIntervalAndLooksForTeams) {
    start();
    // Differs from the starting value of 60, so a missing copy would show.
    engine->setCheckInterval(90);
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        workspace.installed.clear();
        if (installed) {
            // Uses the last known bundle ID, so the search has to go through the whole list and
            // not stop at the first one.
            workspace.installed[ScriptRunner::teamsBundleIDs().back()] =
                "/usr/share/applications/teams-for-linux.desktop";
        }
        ui::PanelState state;
        // Starts from the opposite of the expected answer, so panelWillAppear must write the flag
        // both when Teams is found and when it isn't.
        state.teamsInstalled = !installed;

        ui::panelWillAppear(state, *engine);

        EXPECT_EQ(state.interval, 90.0);
        EXPECT_EQ(state.teamsInstalled, installed);
    }
}

}  // namespace
}  // namespace lumeto::testing
