// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/clock.h"
#include "base/date.h"
#include "base/export.h"
#include "base/main_queue.h"
#include "engine/script_runner.h"
#include "format/display_formatters.h"
#include "ui/menubar/panel_header_model.h"

namespace lumeto::ui {

enum class QuickPause { fifteenMinutes, oneHour, twoHours, tomorrow };

// One quick-pause choice as the user sees it.
struct PillLabel {
    QuickPause choice = QuickPause::fifteenMinutes;
    std::string title{};
    std::optional<std::string> symbol{};

    bool operator==(const PillLabel&) const = default;
};

// The four choices, left to right.
const std::vector<PillLabel>& quickPauseChoices();
// How long a timed choice pauses, in seconds; empty for "Tomorrow", which pauses until the
// start of the next calendar day.
std::optional<double> quickPauseSeconds(QuickPause choice);

struct PillLook {
    double spacing = 3.0;  // symbol to title; kept at its natural size, never compressed
    TextLook symbolLook{.style = TextStyle::caption2};
    TextLook titleLook{.style = TextStyle::caption, .lineLimit = 1};
    Insets padding = Insets::sides(9.0, 5.0);
    // A capsule with continuous corners, the whole of it clickable; each pill takes an equal
    // share of the row's width with its content centred. Plain (borderless) button.
    Fill background{.color = ColorRole::secondary, .opacity = 0.12};
};

// No timed pause: "Pause for" above a row of the four pills.
struct QuickPauseForm {
    std::string heading = "Pause for";
    TextLook headingLook{.style = TextStyle::caption, .color = ColorRole::secondary};
    std::vector<PillLabel> pills = quickPauseChoices();
    double pillSpacing = 6.0;
    PillLook pill{};
};

// A timed pause running: until when, a spacer, and a button to resume at once. One horizontal
// row, vertically centred, at the toolkit's default spacing.
struct PausedForm {
    std::string symbol = "pause.circle";
    std::string text{};  // "Paused until " and the end of the pause
    TextLook textLook{.style = TextStyle::callout};
    std::string resumeTitle = "Resume now";
    ControlSize resumeSize = ControlSize::small;
};

using PauseControls = std::variant<QuickPauseForm, PausedForm>;

// Only the pause end decides the form; neither monitoring nor the schedule changes it.
PauseControls pauseControls(std::optional<Date> pausedUntil, const DisplayFormatters& formatters);

// Gathers the section from the engine and forwards its choices. Calls onChange after every
// engine change.
class LUMETO_EXPORT PauseControlsModel {
  public:
    PauseControlsModel(ScriptRunner& runner, const DisplayFormatters& formatters,
                       const Clock& clock, MainQueue& mainQueue, std::function<void()> onChange);

    PauseControls controls() const;

    // Pauses for the choice's time from now, or until the start of tomorrow.
    void choose(QuickPause choice);
    // Starts monitoring, which also ends the pause (even if monitoring was off before it).
    void resumeNow();

  private:
    ScriptRunner& runner_;
    const DisplayFormatters& formatters_;
    const Clock& clock_;
    ChangeRelay relay_;
};

}  // namespace lumeto::ui
