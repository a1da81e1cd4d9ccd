// SPDX-License-Identifier: MIT
#include "ui/menubar/status_item_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../engine/engine_fixture.h"
#include "base/announcer.h"
#include "base/calendar.h"
#include "format/display_formatters.h"
#include "support/fake_platform.h"
#include "system/permissions_handler.h"

namespace lumeto::testing {
namespace {

using ui::EngineSnapshot;
using ui::EyeIconState;
using ui::FirstRunStart;

// US English short times put U+202F (narrow no-break space) before AM/PM.
std::string us(const std::string& time, const std::string& marker) {
    // us("9:00", "AM") gives the time, the narrow space and the marker. An expected text typed
    // with an ordinary space looks the same in a failure message but does not compare equal.
    return time + "\u202F" + marker;
}

// Days are numbered from Sunday as 1 to Saturday as 7, so 2 to 6 is Monday to Friday.
const std::set<int> kWeekdays = {2, 3, 4, 5, 6};

// ---- icon state ---------------------------------------------------------------------------

TEST(StatusIconStateTest, FirstMatchingRuleWins) {
    struct Case {
        const char* label;
        bool running;
        bool timedPause;
        bool pauseWhenLocked;
        bool locked;
        bool withinHours;
        EyeIconState expected;
    };
    // Together the rows fix the order of the rules: a timed pause wins over being stopped, stopped
    // wins over a pause for the locked screen, that wins over being outside the hours, and active
    // is what remains. Rows that meet two conditions at once, such as locked while stopped, are
    // the ones that would catch a swapped pair.
    const Case cases[] = {
        {"running inside hours", true, false, false, false, true, EyeIconState::active},
        {"running outside hours", true, false, false, false, false, EyeIconState::outsideHours},
        {"stopped", false, false, false, false, true, EyeIconState::off},
        {"stopped outside hours", false, false, false, false, false, EyeIconState::off},
        {"timed pause while stopped", false, true, false, false, true, EyeIconState::paused},
        {"timed pause while running", true, true, false, false, false, EyeIconState::paused},
        {"locked and pausing for it", true, false, true, true, true, EyeIconState::paused},
        {"locked, pausing for it, outside hours", true, false, true, true, false,
         EyeIconState::paused},
        {"locked but not pausing for it", true, false, false, true, true, EyeIconState::active},
        {"pausing for lock, unlocked", true, false, true, false, false, EyeIconState::outsideHours},
        {"locked and pausing for it while stopped", false, false, true, true, true,
         EyeIconState::off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EngineSnapshot in;
        in.isRunning = c.running;
        // The icon state is worked out without a clock, so the mere presence of an end time means
        // paused. Clearing the time once it has passed is left to whoever fills the snapshot.
        if (c.timedPause) {
            in.pausedUntil = utc(2025, 3, 3, 12, 0);
        }
        in.pauseWhenLocked = c.pauseWhenLocked;
        in.isScreenLocked = c.locked;
        in.isWithinWorkingHours = c.withinHours;
        EXPECT_EQ(ui::statusIconState(in), c.expected);
    }
}

// ---- tooltip ------------------------------------------------------------------------------

TEST(StatusTooltipTest, StateThenDisplayModeThenHours) {
    // The hours are plain numbers here because the snapshot wants dates, and those depend on the
    // time zone of the row. The loop below turns them into dates once the row's calendar exists.
    struct Case {
        const char* label;
        const char* zone;
        const char* locale;
        EngineSnapshot in;
        int startHour = 9;
        int endHour = 17;
        std::string expected;
    };
    // A new snapshot counts as being within working hours, and the "Active" rows rely on that. The
    // working days are filled in even when hours are off, so those rows also show that unused days
    // do not leak into the text.
    auto inputs = [](bool running, bool displayOn, bool hours) {
        EngineSnapshot in;
        in.isRunning = running;
        in.keepDisplayOn = displayOn;
        in.useWorkingHours = hours;
        in.workingDays = kWeekdays;
        return in;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"stopped with hours", "UTC", "en_US", inputs(false, false, true), 9, 17,
         "Off | Hours: " + us("9:00", "AM") + "-" + us("5:00", "PM") + " Mon\u2013Fri"});
    // The display is set to stay on, yet the text is just "Off": the display mode is left out
    // while stopped.
    cases.push_back(
        {"stopped, no hours", "UTC", "en_US", inputs(false, true, false), 9, 17, "Off"});
    cases.push_back({"active, display on, no hours", "UTC", "en_US", inputs(true, true, false), 9,
                     17, "Active | Display on"});
    cases.push_back({"active, system only, no hours", "UTC", "en_US", inputs(true, false, false), 9,
                     17, "Active | System only"});
    {
        Case c{"timed pause while stopped",        "UTC", "en_US",
               inputs(false, true, false),         9,     17,
               "Paused until " + us("12:00", "PM")};
        // The clock stands at 10:00 on the same day, so the time alone is enough. The display mode
        // is left out here too, although the snapshot has it on.
        c.in.pausedUntil = utc(2025, 3, 3, 12, 0);
        cases.push_back(c);
    }
    {
        Case c{"timed pause until tomorrow",
               "UTC",
               "en_US",
               inputs(false, false, true),
               9,
               17,
               "Paused until tomorrow | Hours: " + us("9:00", "AM") + "-" + us("5:00", "PM") +
                   " Mon\u2013Fri"};
        // Midnight belongs to the day it begins. Midnight at the start of 4 March therefore reads
        // "tomorrow", with no time after it.
        c.in.pausedUntil = utc(2025, 3, 4, 0, 0);
        cases.push_back(c);
    }
    {
        Case c{"timed pause later in the week",       "UTC", "en_US",
               inputs(false, false, false),           9,     17,
               "Paused until Thu " + us("9:00", "AM")};
        // Three days ahead, on a Thursday: beyond tomorrow the weekday is put before the time.
        c.in.pausedUntil = utc(2025, 3, 6, 9, 0);
        cases.push_back(c);
    }
    {
        Case c{"locked and pausing for it",
               "UTC",
               "en_US",
               inputs(true, false, false),
               9,
               17,
               "Paused (screen locked) | System only"};
        // Both flags are needed for this pause. Unlike a timed pause, it keeps the display mode in
        // the text.
        c.in.pauseWhenLocked = true;
        c.in.isScreenLocked = true;
        cases.push_back(c);
    }
    {
        Case c{"locked without pausing for it",
               "UTC",
               "en_US",
               inputs(true, true, false),
               9,
               17,
               "Active | Display on"};
        c.in.isScreenLocked = true;
        cases.push_back(c);
    }
    {
        Case c{"outside hours",
               "UTC",
               "en_US",
               inputs(true, false, true),
               9,
               17,
               "Outside working hours | System only | Hours: " + us("9:00", "AM") + "-" +
                   us("5:00", "PM") + " Mon\u2013Fri"};
        // Being outside the hours does not count as stopped, so the display mode stays in the text
        // between the state and the hours.
        c.in.isWithinWorkingHours = false;
        cases.push_back(c);
    }
    {
        Case c{"night shift on weekends",
               "UTC",
               "en_US",
               inputs(true, true, true),
               22,
               6,
               "Active | Display on | Hours: " + us("10:00", "PM") + "-" + us("6:00", "AM") +
                   " Sat, Sun"};
        // The shift runs past midnight, and the text still gives the start first and the end
        // second, without reordering them. Sunday is day 1 but is listed after Saturday, because
        // the list begins with Monday.
        c.in.workingDays = {1, 7};
        cases.push_back(c);
    }
    // The locale changes the times, which become 24-hour with a leading zero and no marker, and
    // the day names, which carry a full stop. The words "Off" and "Hours" stay English.
    cases.push_back({"German", "UTC", "de_DE", inputs(false, false, true), 9, 17,
                     "Off | Hours: 09:00-17:00 Mo.\u2013Fr."});
    {
        // 16:30 UTC is 17:30 in Berlin on the same day (winter time).
        Case c{"Berlin pause today",
               "Europe/Berlin",
               "de_DE",
               inputs(false, false, true),
               8,
               16,
               "Paused until 17:30 | Hours: 08:00-16:00 Mo.\u2013Fr."};
        c.in.pausedUntil = utc(2025, 3, 3, 16, 30);
        cases.push_back(c);
    }

    // Taken by reference to non-const, because the loop writes the start and end of the hours into
    // the row's snapshot.
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        VirtualRunLoop clock{utc(2025, 3, 3, 10, 0)};  // Monday
        Calendar calendar{c.zone, c.locale};
        DisplayFormatters formatters{calendar, clock};
        // This must use the calendar of the row itself: 8 o'clock in the Berlin row has to be
        // 08:00 in Berlin, and a UTC calendar would shift the text by an hour. The result is
        // dereferenced unchecked, so a row must hold a valid hour.
        c.in.workingHoursStart = *calendar.dateWithTimeOfDay(c.startHour, 0);
        c.in.workingHoursEnd = *calendar.dateWithTimeOfDay(c.endHour, 0);
        EXPECT_EQ(ui::statusTooltipText(c.in, calendar, formatters), c.expected);
    }
}

TEST(StatusTooltipTest, TimesKeepTheirWallClockAcrossDaylightSaving) {
    // The stored times carry a winter day; in summer they still read as set.
    VirtualRunLoop clock{utc(2025, 7, 1, 10, 0)};
    Calendar calendar{"America/New_York", "en_US"};
    DisplayFormatters formatters{calendar, clock};
    EngineSnapshot in;
    in.useWorkingHours = true;
    // In winter, 8:30 in New York is 13:30 UTC. Reading that instant with the summer offset of
    // four hours would give 9:30, so the text has to be built from the hour and minute as set, not
    // from the stored instant under today's offset.
    in.workingHoursStart = *calendar.dateWithTimeOfDay(8, 30);
    in.workingHoursEnd = *calendar.dateWithTimeOfDay(16, 45);
    // Days with gaps between them are listed one by one.
    in.workingDays = {2, 4, 6};
    EXPECT_EQ(ui::statusTooltipText(in, calendar, formatters),
              "Off | Hours: " + us("8:30", "AM") + "-" + us("4:45", "PM") + " Mon, Wed, Fri");
}

// ---- working days -------------------------------------------------------------------------

TEST(WorkingDaysTextTest, SummarisesMondayFirst) {
    struct Case {
        const char* locale;
        std::set<int> days;
        std::string expected;
    };
    // The range form is kept for exactly Monday to Friday: Monday to Thursday is listed, and so
    // are six days. Seven days and no days have fixed English phrases, in the German locale too.
    // Numbers outside 1 to 7 have to be dropped before these comparisons, otherwise {0, 2, 3, 4,
    // 5, 6, 8} would not be recognised as the working week.
    const Case cases[] = {
        {"en_US", {2, 3, 4, 5, 6}, "Mon\u2013Fri"},
        {"en_US", {2, 3, 4, 5, 6, 7}, "Mon, Tue, Wed, Thu, Fri, Sat"},
        {"en_US", {1, 7}, "Sat, Sun"},
        {"en_US", {1, 2, 3, 4, 5, 6, 7}, "Every day"},
        {"en_US", {}, "No days"},
        {"en_US", {1}, "Sun"},
        {"en_US", {1, 2, 3, 4, 5, 6}, "Mon, Tue, Wed, Thu, Fri, Sun"},
        {"en_US", {2, 3, 4, 5}, "Mon, Tue, Wed, Thu"},
        {"en_US", {0, 2, 3, 4, 5, 6, 8}, "Mon\u2013Fri"},  // out-of-range numbers are ignored
        {"en_US", {0, 8}, "No days"},
        {"de_DE", {2, 3, 4, 5, 6}, "Mo.\u2013Fr."},
        {"de_DE", {1, 7}, "Sa., So."},
        {"de_DE", {1, 2, 3, 4, 5, 6, 7}, "Every day"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Calendar calendar{"UTC", c.locale};
        // The names come in as a list that starts with Sunday, so day n is found at index n - 1.
        EXPECT_EQ(ui::workingDaysText(c.days, calendar.shortWeekdaySymbols()), c.expected);
    }
}

TEST(WorkingDaysTextTest, MissingSymbolsGiveEmptyNamesInsteadOfFailing) {
    // Only days 1 and 2 have a name here. Friday would be at index 5, past the end, and becomes an
    // empty string, so the range ends right after its dash. In the second call day 3 leaves an
    // empty place between the commas: the separators are kept even when a name is missing.
    const std::vector<std::string> symbols = {"Su", "Mo"};
    EXPECT_EQ(ui::workingDaysText({2, 3, 4, 5, 6}, symbols), "Mo\u2013");
    EXPECT_EQ(ui::workingDaysText({1, 2, 3}, symbols), "Mo, , Su");
}

// ---- decisions ----------------------------------------------------------------------------

TEST(StatusItemDecisionsTest, FirstRunStartsWhereTheUserLeftOff) {
    struct Case {
        bool completed;
        bool trusted;
        std::optional<FirstRunStart> expected;
    };
    // Until onboarding is completed, the permission makes no difference and the start is the
    // welcome step. Afterwards a missing permission leads to the permission step, and an empty
    // result means that there is nothing to show.
    const Case cases[] = {
        {false, false, FirstRunStart::welcome},
        {false, true, FirstRunStart::welcome},
        {true, false, FirstRunStart::permission},
        {true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "completed " << c.completed << ", trusted " << c.trusted);
        EXPECT_EQ(ui::firstRunStart(c.completed, c.trusted), c.expected);
    }
}

TEST(StatusItemDecisionsTest, DebugWindowIsBroughtForwardOnlyWhileOpen) {
    using ui::DebugWindowAction;
    EXPECT_EQ(ui::debugWindowAction(true, true), DebugWindowAction::bringForward);
    // The first flag alone is not enough to reuse a window: with the second one false, a new
    // window is made whatever the first says.
    EXPECT_EQ(ui::debugWindowAction(true, false), DebugWindowAction::createNew);
    EXPECT_EQ(ui::debugWindowAction(false, false), DebugWindowAction::createNew);
}

TEST(StatusItemDecisionsTest, PanelOffersAboutButNoDebugEntry) {
    const ui::PanelEntries entries = ui::statusPanelEntries();
    EXPECT_TRUE(entries.offersAbout);
    EXPECT_FALSE(entries.offersDebug);
}

TEST(StatusItemDecisionsTest, WindowsHaveTheirTitlesSizesAndDecorations) {
    const ui::WindowSetup firstRun = ui::firstRunWindowSetup();
    EXPECT_EQ(firstRun.title, "Welcome to Lumeto");
    EXPECT_EQ(firstRun.width, 460.0);
    EXPECT_EQ(firstRun.height, 480.0);
    EXPECT_TRUE(firstRun.closable);
    EXPECT_FALSE(firstRun.minimizable);
    EXPECT_FALSE(firstRun.resizable);
    EXPECT_TRUE(firstRun.keptWhenClosed);

    const ui::WindowSetup debug = ui::debugWindowSetup();
    EXPECT_EQ(debug.title, "Debug Info");
    EXPECT_EQ(debug.width, 640.0);
    EXPECT_EQ(debug.height, 400.0);
    EXPECT_TRUE(debug.closable);
    EXPECT_TRUE(debug.minimizable);
    EXPECT_FALSE(debug.resizable);
}

TEST(StatusItemDecisionsTest, PanelWindowAndTrayMenuTexts) {
    EXPECT_EQ(ui::panelWindowTitle(), "Lumeto");
    const ui::TrayMenuTexts menu = ui::trayMenuTexts();
    EXPECT_EQ(menu.open, "Open Lumeto");
    EXPECT_EQ(menu.quit, "Quit Lumeto");
}

// ---- refresh policy -----------------------------------------------------------------------

TEST(StatusItemRefresherTest, RefreshesAtStartAfterEveryAnnouncementAndEveryTenSeconds) {
    VirtualRunLoop loop;
    Announcer announcer;
    int refreshes = 0;
    // The first refresh happens inside this constructor, before the loop has run at all. The
    // counter is captured by reference and must therefore be declared before the refresher.
    ui::StatusItemRefresher refresher(announcer, loop, [&] { ++refreshes; });
    EXPECT_EQ(refreshes, 1);

    announcer.announce();
    announcer.announce();
    announcer.announce();
    EXPECT_EQ(refreshes, 1);  // not while the change is still to come
    loop.runPending();
    EXPECT_EQ(refreshes, 4);  // one each, none merged

    // No virtual time has passed so far, so the period still counts from the start: 9.9 seconds
    // fall just short of it and the next 0.1 completes it.
    loop.advance(9.9);
    EXPECT_EQ(refreshes, 4);
    loop.advance(0.1);
    EXPECT_EQ(refreshes, 5);
    // Three more periods bring three more refreshes, from 5 to 8.
    loop.advance(30.0);
    EXPECT_EQ(refreshes, 8);
}

TEST(StatusItemRefresherTest, StopsWhenDestroyedEvenWithRefreshesQueued) {
    VirtualRunLoop loop;
    Announcer announcer;
    int refreshes = 0;
    auto refresher =
        std::make_unique<ui::StatusItemRefresher>(announcer, loop, [&] { ++refreshes; });
    // Leaves a refresh waiting in the loop as well as a running timer when the refresher goes.
    // Both have to be withdrawn, because the callback they lead to belongs to the destroyed
    // object.
    announcer.announce();
    refresher.reset();
    loop.advance(60.0);
    announcer.announce();
    loop.runPending();
    // This one is the refresh from the start. The queued refresh, the minute of timer ticks and
    // the later announcement add nothing.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(loop.activeTimerCount(), 0U);
}

TEST(StatusItemRefresherTest, PolicyCanLeaveOutParts) {
    VirtualRunLoop loop;
    Announcer announcer;
    int refreshes = 0;
    ui::RefreshPolicy policy;
    policy.atStart = false;
    policy.onEveryEngineAnnouncement = false;
    // A period of zero means no timer at all, rather than one that is due again at once.
    policy.periodSeconds = 0.0;
    ui::StatusItemRefresher refresher(
        announcer, loop, [&] { ++refreshes; }, policy);
    announcer.announce();
    loop.advance(60.0);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(loop.activeTimerCount(), 0U);

    // These defaults match what a refresher does when it is given no policy.
    const ui::RefreshPolicy defaults;
    EXPECT_TRUE(defaults.atStart);
    EXPECT_TRUE(defaults.onEveryEngineAnnouncement);
    EXPECT_EQ(defaults.periodSeconds, 10.0);
}

// Without anything shown that the clock changes, no timer wakes the process; an announcement
// that makes the clock matter again starts the 10-second refresh, and the first refresh that
// finds it no longer matters stops it.
TEST(StatusItemRefresherTest, TheTenSecondRefreshRunsOnlyWhileTheClockMatters) {
    VirtualRunLoop loop;
    Announcer announcer;
    int refreshes = 0;
    bool clockMatters = false;
    ui::RefreshPolicy policy;
    // The question is a function, so the answer can change while the refresher lives. Nothing
    // reports such a change: it takes effect the next time the refresher asks.
    policy.clockMatters = [&] { return clockMatters; };
    ui::StatusItemRefresher refresher(
        announcer, loop, [&] { ++refreshes; }, policy);
    // The refresh at the start does not depend on the clock mattering; the timer does.
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(loop.activeTimerCount(), 0U);
    loop.advance(60.0);
    EXPECT_EQ(refreshes, 1);

    clockMatters = true;  // e.g. a timed pause began
    // Without this announcement the changed answer would go unnoticed, since no timer is running
    // that could lead to the question being asked again.
    announcer.announce();
    loop.runPending();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(loop.activeTimerCount(), 1U);
    loop.advance(10.0);
    EXPECT_EQ(refreshes, 3);
    announcer.announce();  // a further change keeps the same cadence
    loop.runPending();
    EXPECT_EQ(refreshes, 4);
    EXPECT_EQ(loop.activeTimerCount(), 1U);
    loop.advance(10.0);
    EXPECT_EQ(refreshes, 5);

    clockMatters = false;  // the next tick sees it and stops
    // The tick that was already due still refreshes, which makes 6. The timer is gone after that.
    loop.advance(10.0);
    EXPECT_EQ(refreshes, 6);
    EXPECT_EQ(loop.activeTimerCount(), 0U);
    loop.advance(120.0);
    EXPECT_EQ(refreshes, 6);

    // And back once more: a new timer, still one at a time.
    clockMatters = true;
    announcer.announce();
    loop.runPending();
    // The announcement accounts for refresh 7, and the ticks after 10 and 20 seconds for 8 and 9.
    loop.advance(20.0);
    EXPECT_EQ(refreshes, 9);
    EXPECT_EQ(loop.activeTimerCount(), 1U);
}

// An instant on a whole minute of UTC (28,333,333 minutes after 1970).
constexpr double aWholeMinute = 1'699'999'980.0;

// With a clock given, the refreshes the clock brings come at each whole minute, when what the
// clock changes on the icon changes; an announcement in between adds its own refresh and moves
// nothing. A machine that slept past several minutes refreshes once when it wakes.
TEST(StatusItemRefresherTest, WithAClockTheRefreshComesAtEachWholeMinute) {
    // Starting off the minute tells the two schemes apart: a 60-second period counted from here
    // would fire at 85, while the whole minute comes at 60.
    VirtualRunLoop loop(Date{aWholeMinute + 25.0});  // 25 s past a whole minute
    Announcer announcer;
    std::vector<double> at;
    bool clockMatters = true;
    ui::RefreshPolicy policy;
    policy.clockMatters = [&] { return clockMatters; };
    // The same loop serves as clock and as scheduler, so moving its time changes both what the
    // refresher reads and which timers are due.
    policy.clock = &loop;
    ui::StatusItemRefresher refresher(
        announcer, loop, [&] { at.push_back(loop.now().secondsSince1970 - aWholeMinute); }, policy);
    loop.advance(100.0);  // to 125
    EXPECT_EQ(at, (std::vector<double>{25.0, 60.0, 120.0}));
    EXPECT_EQ(loop.activeTimerCount(), 1U);

    // Announced at 125, which adds a refresh at 125. The next one by the clock still comes at 180
    // and not 60 seconds later at 185.
    announcer.announce();
    loop.runPending();
    loop.advance(60.0);  // to 185
    EXPECT_EQ(at, (std::vector<double>{25.0, 60.0, 120.0, 125.0, 180.0}));
    EXPECT_EQ(loop.activeTimerCount(), 1U);

    // The timer was due at 240, so the minutes 240 to 600 have been missed. One refresh at 600.5
    // makes up for all seven.
    loop.setNow(Date{aWholeMinute + 600.5});  // slept through seven minutes
    loop.runPending();
    loop.advance(59.0);  // to 659.5
    EXPECT_EQ(at, (std::vector<double>{25.0, 60.0, 120.0, 125.0, 180.0, 600.5}));
    // After the late refresh the timer is back on the minute: 660, not 660.5.
    loop.advance(1.0);
    EXPECT_EQ(at.back(), 660.0);

    // Turned off without an announcement, so the timer that is already set still fires at 720.
    // That gives the eighth entry, and no timer is set after it.
    clockMatters = false;
    loop.advance(60.0);  // the refresh at 720 finds the clock no longer matters
    loop.advance(600.0);
    EXPECT_EQ(at.size(), 8U);
    EXPECT_EQ(loop.activeTimerCount(), 0U);
}

TEST(StatusItemRefresherTest, WithoutAFirstRefreshTheMinuteStillComes) {
    VirtualRunLoop loop(Date{aWholeMinute + 25.0});
    Announcer announcer;
    int refreshes = 0;
    ui::RefreshPolicy policy;
    policy.atStart = false;
    policy.clockMatters = [] { return true; };
    policy.clock = &loop;
    // With no refresh at the start, the constructor has to set the timer itself. If setting it
    // were tied to a refresh having run, the first minute would never come.
    ui::StatusItemRefresher refresher(
        announcer, loop, [&] { ++refreshes; }, policy);
    // From 25 to 59, one second short of the whole minute; the next step reaches it.
    loop.advance(34.0);
    EXPECT_EQ(refreshes, 0);
    loop.advance(1.0);
    EXPECT_EQ(refreshes, 1);
    loop.advance(60.0);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(loop.activeTimerCount(), 1U);
}

TEST(StatusItemDecisionsTest, WhatTheClockAloneCanChange) {
    struct Case {
        const char* name;
        bool running;
        bool workingHours;
        bool timedPause;
        bool expected;
    };
    // Passing time can end a timed pause, or carry a running schedule across the start or end of
    // its hours. When stopped, a schedule changes nothing: the state stays off at any hour, and
    // the hours in the tooltip are fixed text.
    const std::vector<Case> cases = {
        {"running, no schedule", true, false, false, false},
        {"off", false, false, false, false},
        {"off with a schedule", false, true, false, false},
        {"running on a schedule", true, true, false, true},
        {"timed pause", false, false, true, true},
        {"timed pause with a schedule", false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui::EngineSnapshot inputs;
        inputs.isRunning = c.running;
        inputs.useWorkingHours = c.workingHours;
        if (c.timedPause) {
            inputs.pausedUntil = utc(2025, 3, 3, 12, 0);
        }
        EXPECT_EQ(ui::statusChangesWithTheClock(inputs), c.expected);
    }
}

// ---- over the engine ----------------------------------------------------------------------

class StatusItemModelTest : public EngineTest {
  protected:
    // The order matters: start() makes the engine, the model needs the engine, and the refresher
    // calls its callback from its constructor, which already reads the model. Tests that want
    // other settings or another time set them before this call, so that the engine starts with
    // them.
    void startAll() {
        start();
        model.emplace(*engine, calendar, formatters, defaults, permissions);
        refresher.emplace(engine->objectWillChange(), loop, [this] {
            tooltips.push_back(model->tooltipText());
            icons.push_back(model->iconState());
        });
    }

    FakeInputPermission permission;
    PermissionsHandler permissions{permission, workspace};
    DisplayFormatters formatters{calendar, loop};
    // Both are optional because they need the engine, which does not exist while the members of
    // the fixture are being built.
    std::optional<ui::StatusItemModel> model;
    std::optional<ui::StatusItemRefresher> refresher;
    // Each refresh adds one entry to both lists, so their size counts the refreshes and the last
    // entry is what the user would see now.
    std::vector<std::string> tooltips;
    std::vector<EyeIconState> icons;
};

TEST_F(StatusItemModelTest, RefreshAfterAnAnnouncementReadsTheNewValues) {
    startAll();
    ASSERT_EQ(tooltips, std::vector<std::string>{"Active | System only"});
    int announcements = 0;
    // Counts the engine's announcements instead of assuming a number, since one toggle may cause
    // several. The subscription is held in a variable so that it lasts until the end of the test.
    Subscription counting = engine->objectWillChange().subscribe([&] { ++announcements; });

    engine->toggleKeepDisplayOn();
    loop.runPending();
    ASSERT_GT(announcements, 0);
    // The refresh from the start plus one for each announcement, with none merged.
    EXPECT_EQ(tooltips.size(), 1U + static_cast<std::size_t>(announcements));
    EXPECT_EQ(tooltips.back(), "Active | Display on");
    EXPECT_EQ(model->iconDrawing().accessibilityDescription, "Lumeto: active");
}

TEST_F(StatusItemModelTest, CrossingTheEndOfTheWorkingHoursShowsWithinTenSeconds) {
    defaults.setBool(settings::useWorkingHours.name, true);
    // The hours end at 5:00 PM, yet 17:00:55 still counts as inside them: the whole minute of the
    // end belongs to the shift. It is over at 17:01:00, five seconds from here.
    loop.setNow(utc(2025, 3, 3, 17, 0, 55));  // Monday, last minute of the shift
    startAll();
    const std::string hours =
        " | System only | Hours: " + us("9:00", "AM") + "-" + us("5:00", "PM") + " Mon\u2013Fri";
    ASSERT_EQ(tooltips.back(), "Active" + hours);

    // Goes to 17:01:05, one full refresh period, without any setting being touched.
    loop.advance(10.0);
    EXPECT_EQ(tooltips.back(), "Outside working hours" + hours);
    EXPECT_EQ(icons.back(), EyeIconState::outsideHours);
}

TEST_F(StatusItemModelTest, TimedPauseShowsItsEndAndClearsWhenItEnds) {
    startAll();
    // The loop starts at 10:00 UTC, so an hour later is the 11:00 AM expected below.
    engine->pause(loop.now() + 3600.0);
    loop.runPending();
    EXPECT_EQ(icons.back(), EyeIconState::paused);
    EXPECT_EQ(tooltips.back(), "Paused until " + us("11:00", "AM"));

    // Stops exactly at the end of the pause. That instant no longer belongs to it, and nothing but
    // the passing of time is needed to resume.
    loop.advance(3600.0);
    EXPECT_EQ(icons.back(), EyeIconState::active);
    EXPECT_EQ(tooltips.back(), "Active | System only");
}

TEST_F(StatusItemModelTest, LockedScreenPausesOnlyWhenAskedTo) {
    startAll();
    session.deliver(SessionEvent::screenLocked);
    loop.runPending();
    EXPECT_EQ(tooltips.back(), "Active | System only");

    // Unlocked first, so that the setting changes while the screen is open and the second lock
    // arrives as a new event.
    session.deliver(SessionEvent::screenUnlocked);
    engine->togglePauseWhenLocked();
    session.deliver(SessionEvent::screenLocked);
    loop.runPending();
    EXPECT_EQ(icons.back(), EyeIconState::paused);
    EXPECT_EQ(tooltips.back(), "Paused (screen locked) | System only");
}

TEST_F(StatusItemModelTest, FirstRunDecisionReadsTheFlagAndChecksSilently) {
    struct Case {
        std::optional<bool> stored;
        bool trusted;
        std::optional<FirstRunStart> expected;
    };
    // A flag that was never stored has to behave like one stored as false, which is why the first
    // rows tell the two apart.
    const Case cases[] = {
        {std::nullopt, true, FirstRunStart::welcome},
        {std::nullopt, false, FirstRunStart::welcome},
        {false, true, FirstRunStart::welcome},
        {true, false, FirstRunStart::permission},
        {true, true, std::nullopt},
    };
    startAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stored " << c.stored.value_or(false) << "/"
                                          << c.stored.has_value() << ", trusted " << c.trusted);
        if (c.stored) {
            defaults.setBool(settings::onboardingCompleted.name, *c.stored);
        } else {
            // The rows share one store. Without the removal, a row that expects no value would see
            // what an earlier one had written.
            defaults.removeValue(settings::onboardingCompleted.name);
        }
        permission.trusted = c.trusted;
        EXPECT_EQ(model->firstRunStart(), c.expected);
    }
    // The fake notes a flag with each permission check, and none of them may be true. The second
    // line makes sure that checks took place at all, as an empty list would also pass the first.
    EXPECT_EQ(std::count(permission.checks.begin(), permission.checks.end(), true), 0);
    EXPECT_GT(std::count(permission.checks.begin(), permission.checks.end(), false), 0);
}

TEST_F(StatusItemModelTest, CompletingOnboardingStoresTheFlag) {
    startAll();
    permission.trusted = true;
    // The key is written out instead of taken from the settings, which pins the stored name. If it
    // changed, users who had finished onboarding would be sent through it again.
    EXPECT_FALSE(defaults.hasValue("onboardingCompleted"));
    EXPECT_EQ(model->firstRunStart(), FirstRunStart::welcome);

    model->completeOnboarding();
    EXPECT_TRUE(defaults.boolValue("onboardingCompleted"));
    EXPECT_EQ(model->firstRunStart(), std::nullopt);

    // The permission is asked for afresh on each call, so taking it away shows up without a new
    // model, while the stored flag keeps the user from going back to the welcome step.
    permission.trusted = false;  // revoked later
    EXPECT_EQ(model->firstRunStart(), FirstRunStart::permission);
    EXPECT_FALSE(model->isAccessibilityTrusted());
}

TEST_F(StatusItemModelTest, QuitStopsMonitoringBeforeTerminating) {
    startAll();
    bool runningAtTermination = true;
    int terminations = 0;
    // The engine is looked at from inside the callback, because a real termination may not return.
    // Stopping after the callback would then come too late.
    model->quit([&] {
        runningAtTermination = engine->isRunning();
        ++terminations;
    });
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(runningAtTermination);
    // The refresh for the stop is still queued, so the loop has to run before the tooltip can read
    // "Off".
    loop.runPending();
    EXPECT_EQ(tooltips.back(), "Off");
    EXPECT_EQ(model->iconDrawing().accessibilityDescription, "Lumeto: off");
}

}  // namespace
}  // namespace lumeto::testing
