// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/export.h"
#include "base/main_queue.h"
#include "engine/script_runner.h"
#include "format/display_formatters.h"
#include "stats/usage_stats.h"
#include "ui/check/away_check_model.h"
#include "ui/menubar/panel_header_model.h"
#include "ui/menubar/panel_look.h"
#include "ui/menubar/status_item_model.h"

namespace lumeto::ui {

// The running engine's part of the check's facts laid over what the desktop's services say:
// the switch, a timed pause (as the panel words its end), the lock pause, the working hours,
// the last checked nudge, the nudges of the last 7 days the desktop ignored, Keep Teams open.
AwayCheckFacts withEngineFacts(AwayCheckFacts desktop, const ScriptRunner& engine,
                               const UsageStats& stats, const DisplayFormatters& formatters,
                               Date now);

// "Test now": the user keeps still while a countdown runs, then one nudge is made and checked.
enum class NudgeTestPhase { none, keepingStill, checking, finished, noAnswer };

struct NudgeTest {
    NudgeTestPhase phase = NudgeTestPhase::none;
    int secondsLeft = 0;                // while keeping still
    std::optional<NudgeCheck> outcome;  // once finished

    bool operator==(const NudgeTest&) const = default;
};

// What the Nudges row says about the test: "Keep still… 3", "Checking…", the outcome; empty
// before the first test.
std::string nudgeTestText(const NudgeTest& test);

// "Nudges your desktop ignored: 1 today, 4 in the last 7 days" (they count as nudges all the
// same in the statistics).
std::string unverifiedNudgesText(long long today, long long lastSevenDays);

// The colour of a row's mark: green, orange for amber, red.
LUMETO_EXPORT ColorRole markColor(CheckMark mark);

// Sizes of the check window in points.
struct AwayCheckWindowLayout {
    double padding = 16.0;      // around the rows and around the button bar
    double rowSpacing = 14.0;   // between rows
    double markSize = 10.0;     // the mark: a filled circle
    double markSpacing = 10.0;  // mark to texts
    double textSpacing = 3.0;   // title, finding, advice
    TextLook headingLook{.style = TextStyle::headline};
    TextLook titleLook{.style = TextStyle::callout, .weight = FontWeight::semibold};
    TextLook findingLook{.style = TextStyle::callout};
    TextLook adviceLook{.style = TextStyle::caption, .color = ColorRole::secondary};
    TextLook testLook{.style = TextStyle::caption, .weight = FontWeight::semibold};
    TextLook footnoteLook{.style = TextStyle::caption, .color = ColorRole::secondary};
};

// "Why do I still show Away?", 560 x 560, closable, minimizable and resizable (its texts wrap).
LUMETO_EXPORT WindowSetup awayCheckWindowSetup();

// Everything the check window shows.
struct AwayCheckWindowContent {
    AwayCheck check;
    NudgeTest test;
    std::string testButtonTitle = "Test now";
    bool testButtonEnabled = true;  // not while a test runs
    std::string testText;
    std::string unverifiedText;
    std::string copyButtonTitle = "Copy report";
    std::string copiedText;  // after "Copy report"
    std::string closeButtonTitle = "Close";
};

// The check window's view model over the running engine: the check's rows (the desktop's facts
// gathered when the window is shown, every few seconds while it stays, and after a test; the
// engine's read live), "Test now" and the report. Calls onChange after each change. Main thread.
class LUMETO_EXPORT AwayCheckWindowModel {
  public:
    static constexpr int keepStillSeconds = 3;
    // A test whose check has not come back by then is reported as unanswered.
    static constexpr double answerDeadlineSeconds = 10.0;
    static constexpr double refreshSeconds = 5.0;

    using DesktopFacts = std::function<AwayCheckFacts()>;

    struct Services {
        ScriptRunner& engine;
        UsageStats& stats;
        const DisplayFormatters& formatters;
        const Clock& clock;
        MainQueue& mainQueue;
        DesktopFacts desktopFacts;
        std::string homeFolder;  // written as "~" in the report
    };

    AwayCheckWindowModel(Services services, std::function<void()> onChange);
    ~AwayCheckWindowModel();
    AwayCheckWindowModel(const AwayCheckWindowModel&) = delete;
    AwayCheckWindowModel& operator=(const AwayCheckWindowModel&) = delete;

    AwayCheckWindowContent content() const;
    AwayCheck check() const;
    const NudgeTest& test() const { return test_; }

    // The window is shown: gathers the desktop's facts and refreshes them every few seconds
    // until it is hidden.
    void appear();
    void disappear();

    // Starts the countdown; does nothing while a test runs.
    void testNow();
    // The report for the clipboard (the same text `lumeto doctor` prints); notes that it was
    // copied.
    std::string copyReport();

  private:
    void gatherDesktopFacts();
    void tick();
    void nudge();
    void engineChanged();
    void changed();

    Services services_;
    std::function<void()> onChange_;
    AwayCheckFacts desktop_;
    NudgeTest test_;
    Date testStartedAt_{};
    bool copied_ = false;
    std::shared_ptr<Timer> countdown_;
    std::shared_ptr<Timer> deadline_;
    std::shared_ptr<Timer> refresh_;
    ChangeRelay relay_;
};

}  // namespace lumeto::ui
