// SPDX-License-Identifier: MIT
#include "ui/menubar/pause_controls_model.h"

#include <utility>

#include "ui/menubar/engine_actions.h"

namespace lumeto::ui {

// Picks which of two forms the pause section shows and turns the user's choice into an engine
// call. The free functions map a choice or a pause end to plain values; the model feeds them the
// engine's pause end at each read and keeps no copy of it. Timed choices become an end date
// counted from the clock, while Tomorrow takes a separate action.
const std::vector<PillLabel>& quickPauseChoices() {
    static const std::vector<PillLabel> choices = {
        {.choice = QuickPause::fifteenMinutes, .title = "15 min"},
        {.choice = QuickPause::oneHour, .title = "1 h"},
        {.choice = QuickPause::twoHours, .title = "2 h"},
        {.choice = QuickPause::tomorrow, .title = "Tomorrow", .symbol = "moon.fill"},
    };
    return choices;
}

std::optional<double> quickPauseSeconds(QuickPause choice) {
    switch (choice) {
        case QuickPause::fifteenMinutes:
            return 900.0;
        case QuickPause::oneHour:
            return 3600.0;
        case QuickPause::twoHours:
            return 7200.0;
        case QuickPause::tomorrow:
            return std::nullopt;
    }
    // Reached only by a value outside the enumerators, which choose() then handles like Tomorrow.
    return std::nullopt;
}

PauseControls pauseControls(std::optional<Date> pausedUntil, const DisplayFormatters& formatters) {
    if (!pausedUntil) {
        return QuickPauseForm{};
    }
    PausedForm form;
    form.text = "Paused until " + formatters.pauseUntilText(*pausedUntil);
    return form;
}

PauseControlsModel::PauseControlsModel(ScriptRunner& runner, const DisplayFormatters& formatters,
                                       const Clock& clock, MainQueue& mainQueue,
                                       std::function<void()> onChange)
    : runner_(runner),
      formatters_(formatters),
      clock_(clock),
      relay_(mainQueue, std::move(onChange)) {
    relay_.observe(runner_.objectWillChange());
}

PauseControls PauseControlsModel::controls() const {
    return pauseControls(runner_.pausedUntil(), formatters_);
}

void PauseControlsModel::choose(QuickPause choice) {
    // One hour chosen at 14:00 gives now plus 3600 s, so 15:00; an empty result means the end
    // depends on the calendar, not on a fixed length.
    if (const auto seconds = quickPauseSeconds(choice)) {
        pauseUntil(runner_, clock_.now() + *seconds);
        return;
    }
    pauseUntilTomorrow(runner_);
}

void PauseControlsModel::resumeNow() {
    resumeMonitoring(runner_);
}

}  // namespace lumeto::ui
