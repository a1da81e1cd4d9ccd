// SPDX-License-Identifier: MIT
#include "ui/check/away_check_window_model.h"

#include <algorithm>
#include <utility>

namespace lumeto::ui {

namespace {

// Builds the check window's content from two kinds of facts: the desktop's, cached in desktop_
// when they are gathered, and the engine's and statistics', read afresh on each check() call. A
// test moves through testNow, tick and nudge, and then ends in engineChanged or at the deadline,
// whichever comes first. The steps share test_, whose phase decides which events still count. Each
// step changes the state first and calls changed() last, so that the host's callback reads a
// complete content().
constexpr int weekDays = 7;

// Negative readings are held at zero and the fraction is dropped: 12.9 gives "12 s" and -0.4 gives
// "0 s".
std::string wholeSeconds(double seconds) {
    return std::to_string(static_cast<long long>(std::max(seconds, 0.0))) + " s";
}

}  // namespace

AwayCheckFacts withEngineFacts(AwayCheckFacts facts, const ScriptRunner& engine,
                               const UsageStats& stats, const DisplayFormatters& formatters,
                               Date now) {
    // An engine is at hand here, so both flags hold whatever the desktop's facts said.
    facts.lumetoRunning = true;
    facts.engineStateKnown = true;
    // A timed pause stops monitoring for a while; the switch stays on.
    facts.monitoring = engine.isRunning() || engine.pausedUntil().has_value();
    // Cleared first, so that a pause text already in the incoming facts cannot remain when the
    // engine has no timed pause.
    facts.pausedUntil.reset();
    if (const auto until = engine.pausedUntil()) {
        facts.pausedUntil = formatters.pauseUntilText(*until);
    }
    facts.pausedForLock = engine.isPausedForLock();
    facts.withinWorkingHours = engine.isWithinWorkingHours();
    facts.lastNudge = engine.lastNudgeCheck();
    facts.unverifiedNudgesThisWeek = stats.totals(weekDays, now).unverifiedNudges;
    facts.keepTeamsOpen = engine.autoLaunchTeams();
    return facts;
}

ColorRole markColor(CheckMark mark) {
    switch (mark) {
        case CheckMark::green:
            return ColorRole::green;
        case CheckMark::amber:
            return ColorRole::orange;
        // Red shares the final return with values outside the enumerators, so an unknown mark can
        // never look green.
        case CheckMark::red:
            break;
    }
    return ColorRole::red;
}

WindowSetup awayCheckWindowSetup() {
    WindowSetup setup;
    setup.title = AwayCheck{}.title;
    setup.width = 560.0;
    setup.height = 560.0;
    setup.minimizable = true;
    setup.resizable = true;
    return setup;
}

std::string nudgeTestText(const NudgeTest& test) {
    switch (test.phase) {
        case NudgeTestPhase::none:
            return {};
        case NudgeTestPhase::keepingStill:
            return "Keep still\u2026 " + std::to_string(test.secondsLeft);
        case NudgeTestPhase::checking:
            return "Checking\u2026";
        case NudgeTestPhase::noAnswer:
            return "The test got no answer; Lumeto's log says what happened.";
        case NudgeTestPhase::finished:
            break;
    }
    // The finished phase alone does not guarantee an outcome. Without one the text stays empty,
    // and the dereference below depends on this check.
    if (!test.outcome) {
        return {};
    }
    const NudgeCheck& outcome = *test.outcome;
    const std::string what =
        outcome.method == NudgeMethod::pointer ? "the pointer nudge" : "the F15 key press";
    switch (outcome.verdict) {
        case NudgeVerdict::counted:
            return "Test: your desktop counted " + what + ".";
        case NudgeVerdict::notCounted:
            return "Test: your desktop ignored the nudge (idle still " +
                   wholeSeconds(outcome.idleAfter) + ").";
        case NudgeVerdict::cannotVerify:
            break;
    }
    return "Test: the idle source cannot show whether " + what + " counted.";
}

std::string unverifiedNudgesText(long long today, long long lastSevenDays) {
    return "Nudges your desktop ignored: " + std::to_string(today) + " today, " +
           std::to_string(lastSevenDays) + " in the last 7 days";
}

// The relay takes the queue from services_, because the parameter has already been moved from. As
// relay_ is declared last, the members engineChanged uses exist before it and outlive it.
AwayCheckWindowModel::AwayCheckWindowModel(Services services, std::function<void()> onChange)
    : services_(std::move(services)),
      onChange_(std::move(onChange)),
      relay_(services_.mainQueue, [this] { engineChanged(); }) {
    relay_.observe(services_.engine.objectWillChange());
    relay_.observe(services_.stats.objectWillChange());
    // Gives check() desktop facts to work with even before the window first appears.
    gatherDesktopFacts();
}

// The timers' callbacks capture this, so whichever are still pending must be stopped before the
// members go.
AwayCheckWindowModel::~AwayCheckWindowModel() {
    for (const auto& timer : {countdown_, deadline_, refresh_}) {
        if (timer) {
            timer->invalidate();
        }
    }
}

AwayCheck AwayCheckWindowModel::check() const {
    // desktop_ is passed by value: the engine's facts are laid over a copy and the cached desktop
    // facts stay as gathered.
    return awayCheck(withEngineFacts(desktop_, services_.engine, services_.stats,
                                     services_.formatters, services_.clock.now()));
}

AwayCheckWindowContent AwayCheckWindowModel::content() const {
    AwayCheckWindowContent content;
    content.check = check();
    content.test = test_;
    content.testButtonEnabled =
        test_.phase != NudgeTestPhase::keepingStill && test_.phase != NudgeTestPhase::checking;
    content.testText = nudgeTestText(test_);
    // One clock reading serves both counts, so midnight passing between the two calls cannot make
    // them end on different days.
    const Date now = services_.clock.now();
    content.unverifiedText =
        unverifiedNudgesText(services_.stats.totals(1, now).unverifiedNudges,
                             services_.stats.totals(weekDays, now).unverifiedNudges);
    if (copied_) {
        content.copiedText = "Copied to the clipboard.";
    }
    return content;
}

void AwayCheckWindowModel::appear() {
    gatherDesktopFacts();
    // A repeated appear() keeps the running timer; a second one would overwrite the only handle
    // through which the first can be stopped.
    if (!refresh_) {
        refresh_ = services_.mainQueue.scheduleRepeating(refreshSeconds, [this] {
            gatherDesktopFacts();
            changed();
        });
    }
    changed();
}

// Stops only the refresh. A countdown or a pending answer carries on, so a test begun before
// hiding still reaches its end.
void AwayCheckWindowModel::disappear() {
    if (refresh_) {
        refresh_->invalidate();
        refresh_.reset();
    }
}

void AwayCheckWindowModel::testNow() {
    if (test_.phase == NudgeTestPhase::keepingStill || test_.phase == NudgeTestPhase::checking) {
        return;
    }
    test_ = NudgeTest{NudgeTestPhase::keepingStill, keepStillSeconds, std::nullopt};
    countdown_ = services_.mainQueue.scheduleRepeating(1.0, [this] { tick(); });
    changed();
}

// With keepStillSeconds at 3 the text shows 3, 2 and 1, and the third tick makes the nudge.
void AwayCheckWindowModel::tick() {
    test_.secondsLeft -= 1;
    if (test_.secondsLeft > 0) {
        changed();
        return;
    }
    // The repeating timer must end here, or later ticks would count below zero and start further
    // nudges.
    countdown_->invalidate();
    countdown_.reset();
    nudge();
}

void AwayCheckWindowModel::nudge() {
    test_ = NudgeTest{NudgeTestPhase::checking, 0, std::nullopt};
    testStartedAt_ = services_.clock.now();
    deadline_ = services_.mainQueue.scheduleAt(testStartedAt_ + answerDeadlineSeconds, [this] {
        deadline_.reset();
        if (test_.phase == NudgeTestPhase::checking) {
            test_.phase = NudgeTestPhase::noAnswer;
            changed();
        }
    });
    // Called only after the phase, the start time and the deadline are set, so that an answer
    // announced during this very call is still recognised by engineChanged.
    services_.engine.testNudge();
    changed();
}

void AwayCheckWindowModel::engineChanged() {
    const auto& last = services_.engine.lastNudgeCheck();
    // The engine also announces changes that have nothing to do with the test. A check dated
    // before the start is an earlier nudge's: with a start at 100, one from 95 is ignored and one
    // from 100 counts. After the deadline the phase is noAnswer, so a late answer no longer alters
    // the result.
    if (test_.phase == NudgeTestPhase::checking && last && last->date >= testStartedAt_) {
        test_ = NudgeTest{NudgeTestPhase::finished, 0, last};
        if (deadline_) {
            deadline_->invalidate();
            deadline_.reset();
        }
        // The idle reading after the nudge belongs with its outcome.
        gatherDesktopFacts();
    }
    changed();
}

std::string AwayCheckWindowModel::copyReport() {
    // Set before changed(), so that the redraw it causes already shows the copied note.
    copied_ = true;
    const std::string report = awayCheckReport(check(), services_.homeFolder);
    changed();
    return report;
}

void AwayCheckWindowModel::gatherDesktopFacts() {
    // Without a source the facts keep their previous values, at first the defaults.
    if (services_.desktopFacts) {
        desktop_ = services_.desktopFacts();
    }
}

void AwayCheckWindowModel::changed() {
    if (onChange_) {
        // The local copy keeps the callable alive if the callback destroys this model. For the
        // same reason the callers touch no member after changed(); keep it their last step.
        const auto onChange = onChange_;
        onChange();
    }
}

}  // namespace lumeto::ui
