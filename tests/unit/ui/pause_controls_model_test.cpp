// SPDX-License-Identifier: MIT
#include "ui/menubar/pause_controls_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "unit/engine/engine_fixture.h"

namespace lumeto::testing {
namespace {

using ui::PausedForm;
using ui::QuickPause;
using ui::QuickPauseForm;

// The text of the paused form, or "(choices)" for the quick-pause form.
std::string shown(const ui::PauseControls& controls) {
    // std::get_if yields null when the variant holds another form, so whatever is not paused falls
    // through to the marker. The marker cannot be mistaken for a paused text, since those expected
    // here begin with "Paused until".
    if (const auto* paused = std::get_if<PausedForm>(&controls)) {
        return paused->text;
    }
    return "(choices)";
}

TEST(PauseChoicesTest, FourPillsLeftToRightWithTheirPauses) {
    struct Expected {
        QuickPause choice;
        std::string title;
        std::optional<std::string> symbol;
        // Empty for the tomorrow pill: its length depends on the time of the click, so there is no
        // fixed number of seconds to give.
        std::optional<double> seconds;
    };
    const std::vector<Expected> expected = {
        {QuickPause::fifteenMinutes, "15 min", std::nullopt, 900.0},
        {QuickPause::oneHour, "1 h", std::nullopt, 3600.0},
        {QuickPause::twoHours, "2 h", std::nullopt, 7200.0},
        {QuickPause::tomorrow, "Tomorrow", "moon.fill", std::nullopt},
    };
    const auto& choices = ui::quickPauseChoices();
    // Asserted rather than expected, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(choices.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(choices[i].choice, expected[i].choice);
        EXPECT_EQ(choices[i].title, expected[i].title);
        EXPECT_EQ(choices[i].symbol, expected[i].symbol);
        EXPECT_EQ(ui::quickPauseSeconds(expected[i].choice), expected[i].seconds);
    }
}

// Both calls share one clock, calendar and formatter set and differ only in the pause end, so a
// different form can only come from that argument.
TEST(PauseControlsTest, FormFollowsThePauseEndAlone) {
    VirtualRunLoop clock{utc(2025, 3, 3, 14, 10)};
    Calendar calendar{"UTC", "en_US"};
    DisplayFormatters formatters{calendar, clock};

    // Kept in a named variable because the pointer from std::get_if points into it.
    const auto choices = ui::pauseControls(std::nullopt, formatters);
    const auto* form = std::get_if<QuickPauseForm>(&choices);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->heading, "Pause for");
    EXPECT_EQ(form->pills, ui::quickPauseChoices());
    EXPECT_EQ(form->pillSpacing, 6.0);
    EXPECT_EQ(form->pill.padding, (ui::Insets{5, 9, 5, 9}));

    const auto paused = ui::pauseControls(utc(2025, 3, 3, 15, 10), formatters);
    const auto* pausedForm = std::get_if<PausedForm>(&paused);
    ASSERT_NE(pausedForm, nullptr);
    EXPECT_EQ(pausedForm->symbol, "pause.circle");
    EXPECT_EQ(pausedForm->text, "Paused until 3:10\u202FPM");
    EXPECT_EQ(pausedForm->resumeTitle, "Resume now");
    EXPECT_EQ(pausedForm->textLook.style, ui::TextStyle::callout);
}

// The day wording goes by calendar day, not by elapsed time: 23:30 to 00:30 is one hour but reads
// "tomorrow". An end at exactly 00:00 drops the clock time. Under de_DE the time and weekday
// change form, while "Paused until" and "tomorrow" stay English.
TEST(PauseControlsTest, PauseEndTexts) {
    struct Case {
        const char* name;
        const char* locale;
        Date now;
        Date until;
        std::string expected;
    };
    // Monday 2025-03-03.
    const std::vector<Case> cases = {
        {"later today", "en_US", utc(2025, 3, 3, 14, 10), utc(2025, 3, 3, 15, 10),
         "Paused until 3:10\u202FPM"},
        {"past midnight", "en_US", utc(2025, 3, 3, 23, 30), utc(2025, 3, 4, 0, 30),
         "Paused until tomorrow 12:30\u202FAM"},
        {"exactly midnight", "en_US", utc(2025, 3, 3, 23, 59), utc(2025, 3, 4, 0, 0),
         "Paused until tomorrow"},
        {"a later day", "en_US", utc(2025, 3, 3, 14, 10), utc(2025, 3, 5, 9, 0),
         "Paused until Wed 9:00\u202FAM"},
        {"later today in German", "de_DE", utc(2025, 3, 3, 14, 10), utc(2025, 3, 3, 15, 10),
         "Paused until 15:10"},
        {"past midnight in German", "de_DE", utc(2025, 3, 3, 23, 30), utc(2025, 3, 4, 0, 30),
         "Paused until tomorrow 00:30"},
        {"a later day in German", "de_DE", utc(2025, 3, 3, 14, 10), utc(2025, 3, 5, 9, 0),
         "Paused until Mi., 09:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, as both the current time and the locale vary. The formatters
        // come last because they work on the other two.
        VirtualRunLoop clock{c.now};
        Calendar calendar{"UTC", c.locale};
        DisplayFormatters formatters{calendar, clock};
        EXPECT_EQ(shown(ui::pauseControls(c.until, formatters)), c.expected);
    }
}

// ---- Over the engine ------------------------------------------------------------------------

class PauseControlsModelTest : public EngineTest {
  protected:
    // Tests that need a certain time set the clock before calling this. Work queued by start() is
    // drained before the model exists, so it cannot show up in the change count.
    void build() {
        start();
        loop.runPending();
        // The callback reads the model through the member, so it must not run before this
        // assignment is done; until then the pointer is still null.
        model = std::make_unique<ui::PauseControlsModel>(*engine, formatters, loop, loop, [this] {
            ++changes;
            seen.push_back(shown(model->controls()));
        });
    }

    // Works on the fixture's own calendar and loop, so a time zone, locale or time set later in a
    // test still shapes the texts.
    DisplayFormatters formatters{calendar, loop};
    // Declared after the formatters it is given, and therefore destroyed before them.
    std::unique_ptr<ui::PauseControlsModel> model;
    int changes = 0;
    // The form shown at each callback, in order; it grows in step with the change count.
    std::vector<std::string> seen;
};

TEST_F(PauseControlsModelTest, EachTimedChoicePausesFromNow) {
    loop.setNow(utc(2025, 3, 3, 14, 10));
    build();
    struct Case {
        QuickPause choice;
        Date until;
        std::string text;
    };
    const std::vector<Case> cases = {
        {QuickPause::fifteenMinutes, utc(2025, 3, 3, 14, 25), "Paused until 2:25\u202FPM"},
        {QuickPause::oneHour, utc(2025, 3, 3, 15, 10), "Paused until 3:10\u202FPM"},
        {QuickPause::twoHours, utc(2025, 3, 3, 16, 10), "Paused until 4:10\u202FPM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        model->choose(c.choice);
        // The clock stands still throughout the loop, so each end counts from 14:10: 15 minutes
        // give 14:25, two hours 16:10.
        EXPECT_EQ(engine->pausedUntil(), c.until);
        EXPECT_FALSE(engine->isRunning());
        // The new form can be read right after the choice, without running the loop; only the
        // change callback waits for that.
        EXPECT_EQ(shown(model->controls()), c.text);
        // Ends the pause so that the next choice starts from a running engine again.
        model->resumeNow();
    }
}

TEST_F(PauseControlsModelTest, OneHourLateInTheEveningEndsTomorrow) {
    loop.setNow(utc(2025, 3, 3, 23, 30));
    build();
    model->choose(QuickPause::oneHour);
    EXPECT_EQ(shown(model->controls()), "Paused until tomorrow 12:30\u202FAM");
}

TEST_F(PauseControlsModelTest, TomorrowAtOneMinuteToMidnightPausesForAMinute) {
    loop.setNow(utc(2025, 3, 3, 23, 59));
    build();

    model->choose(QuickPause::tomorrow);

    EXPECT_EQ(engine->pausedUntil(), utc(2025, 3, 4, 0, 0));
    EXPECT_EQ(shown(model->controls()), "Paused until tomorrow");
    // 23:59 to midnight is 60 seconds, so this lands exactly on the end. Monitoring comes back by
    // itself, with no call to resumeNow().
    loop.advance(60);
    EXPECT_TRUE(engine->isRunning());
    EXPECT_EQ(shown(model->controls()), "(choices)");
}

TEST_F(PauseControlsModelTest, TomorrowIsLocalMidnightAcrossADaylightSavingChange) {
    // Saturday 23:59 in Berlin (CET); clocks go forward in the coming night.
    calendar.setTimeZone("Europe/Berlin");
    calendar.setLocale("de_DE");
    // 22:59 UTC is 23:59 in Berlin, which is one hour ahead until the change.
    loop.setNow(utc(2025, 3, 29, 22, 59));
    build();

    model->choose(QuickPause::tomorrow);

    // The clocks move only at 02:00 local time, so this midnight still has the winter offset. With
    // the summer offset it would be 22:00 UTC, which is already past.
    EXPECT_EQ(engine->pausedUntil(), utc(2025, 3, 29, 23, 0));  // 00:00 CET
    EXPECT_EQ(shown(model->controls()), "Paused until tomorrow");
}

TEST_F(PauseControlsModelTest, PausingWhileOffStillEndsWithMonitoringOn) {
    build();
    engine->stopMonitoring();
    EXPECT_EQ(shown(model->controls()), "(choices)");  // offered while off too

    model->choose(QuickPause::fifteenMinutes);
    // 15 minutes are 900 seconds, so the loop stops exactly at the pause end.
    loop.advance(900);

    EXPECT_TRUE(engine->isRunning());
    EXPECT_FALSE(engine->pausedUntil().has_value());
}

TEST_F(PauseControlsModelTest, ResumeNowTurnsMonitoringOnEvenIfItWasOffBefore) {
    build();
    engine->stopMonitoring();
    model->choose(QuickPause::twoHours);

    // The engine was off before the pause, yet resuming leads to running and not back to the
    // earlier state.
    model->resumeNow();

    EXPECT_TRUE(engine->isRunning());
    EXPECT_FALSE(engine->pausedUntil().has_value());
    EXPECT_EQ(shown(model->controls()), "(choices)");
    loop.advance(7200);  // the old end passes quietly
    EXPECT_TRUE(engine->isRunning());
}

TEST_F(PauseControlsModelTest, ChangesReachTheViewWithTheNewForm) {
    build();
    model->choose(QuickPause::fifteenMinutes);
    // The choice has taken effect, but the callback is queued on the loop and has not run yet.
    EXPECT_EQ(changes, 0);

    loop.runPending();

    // The fixture's clock starts at 10:00 here, hence 10:15. The single entry also shows that one
    // choice leads to one callback.
    EXPECT_EQ(seen, std::vector<std::string>{"Paused until 10:15\u202FAM"});
}

}  // namespace
}  // namespace lumeto::testing
