// SPDX-License-Identifier: MIT
#include "ui/menubar/status_item_model.h"

#include <array>
#include <cmath>
#include <utility>

namespace lumeto::ui {
namespace {

constexpr std::array<int, 7> kMondayFirst = {2, 3, 4, 5, 6, 7, 1};

std::string symbolOf(int day, const std::vector<std::string>& symbols) {
    const auto index = static_cast<std::size_t>(day - 1);
    return index < symbols.size() ? symbols[index] : std::string();
}

std::string stateText(EyeIconState state, const EngineSnapshot& inputs,
                      const DisplayFormatters& formatters) {
    switch (state) {
        case EyeIconState::active:
            return "Active";
        case EyeIconState::paused:
            if (inputs.pausedUntil) {
                return "Paused until " + formatters.pauseUntilText(*inputs.pausedUntil);
            }
            return "Paused (screen locked)";
        case EyeIconState::outsideHours:
            return "Outside working hours";
        case EyeIconState::off:
            return "Off";
    }
    return "Off";
}

}  // namespace

EyeIconState statusIconState(const EngineSnapshot& inputs) {
    if (inputs.pausedUntil) {
        return EyeIconState::paused;
    }
    if (inputs.isRunning && inputs.pauseWhenLocked && inputs.isScreenLocked) {
        return EyeIconState::paused;
    }
    if (!inputs.isRunning) {
        return EyeIconState::off;
    }
    return inputs.isWithinWorkingHours ? EyeIconState::active : EyeIconState::outsideHours;
}

std::string statusTooltipText(const EngineSnapshot& inputs, const Calendar& calendar,
                              const DisplayFormatters& formatters) {
    std::string text = stateText(statusIconState(inputs), inputs, formatters);
    if (inputs.isRunning) {
        text += inputs.keepDisplayOn ? " | Display on" : " | System only";
    }
    if (inputs.useWorkingHours) {
        text += " | Hours: " + calendar.shortTimeText(inputs.workingHoursStart) + "-" +
                calendar.shortTimeText(inputs.workingHoursEnd) + " " +
                workingDaysText(inputs.workingDays, calendar.shortWeekdaySymbols());
    }
    return text;
}

std::string workingDaysText(const std::set<int>& days,
                            const std::vector<std::string>& shortWeekdaySymbols) {
    std::vector<int> present;
    for (int day : kMondayFirst) {
        if (days.contains(day)) {
            present.push_back(day);
        }
    }
    if (present.size() == 7) {
        return "Every day";
    }
    if (present.empty()) {
        return "No days";
    }
    if (present == std::vector<int>{2, 3, 4, 5, 6}) {
        return symbolOf(2, shortWeekdaySymbols) + "\u2013" + symbolOf(6, shortWeekdaySymbols);
    }
    std::string text;
    for (int day : present) {
        if (!text.empty()) {
            text += ", ";
        }
        text += symbolOf(day, shortWeekdaySymbols);
    }
    return text;
}

std::optional<FirstRunStart> firstRunStart(bool onboardingCompleted, bool accessibilityTrusted) {
    if (onboardingCompleted && accessibilityTrusted) {
        return std::nullopt;
    }
    return onboardingCompleted ? FirstRunStart::permission : FirstRunStart::welcome;
}

PanelEntries statusPanelEntries() {
    return PanelEntries{};
}

std::string panelWindowTitle() {
    return "Lumeto";
}

TrayMenuTexts trayMenuTexts() {
    return TrayMenuTexts{"Open Lumeto", "Quit Lumeto"};
}

DebugWindowAction debugWindowAction(bool hasController, bool windowVisible) {
    return hasController && windowVisible ? DebugWindowAction::bringForward
                                          : DebugWindowAction::createNew;
}

WindowSetup firstRunWindowSetup() {
    WindowSetup setup;
    setup.title = "Welcome to Lumeto";
    setup.width = 460.0;
    setup.height = 480.0;
    setup.keptWhenClosed = true;
    return setup;
}

WindowSetup debugWindowSetup() {
    WindowSetup setup;
    setup.title = "Debug Info";
    setup.width = 640.0;
    setup.height = 400.0;
    setup.minimizable = true;
    return setup;
}

bool statusChangesWithTheClock(const EngineSnapshot& inputs) {
    return inputs.pausedUntil.has_value() || (inputs.isRunning && inputs.useWorkingHours);
}

struct StatusItemRefresher::State {
    State(MainQueue& queue, std::function<void()> action, RefreshPolicy settings)
        : mainQueue(queue), refresh(std::move(action)), policy(std::move(settings)) {}

    // Refreshes, then starts or stops the periodic refresh as the clock matters or not.
    static void run(const std::weak_ptr<State>& weak) {
        const auto state = weak.lock();
        if (!state) {
            return;
        }
        state->refresh();
        state->keepTimer(weak);
    }

    void keepTimer(const std::weak_ptr<State>& weak) {
        const bool wanted =
            policy.periodSeconds > 0.0 && (!policy.clockMatters || policy.clockMatters());
        if (policy.clockMatters && policy.clock != nullptr) {
            keepMinuteTimer(weak, wanted);
        } else {
            keepRepeatingTimer(weak, wanted);
        }
    }

    // A timer that stops is only invalidated here (this may run inside its own action); the
    // next start replaces it.
    void keepRepeatingTimer(const std::weak_ptr<State>& weak, bool wanted) {
        if (wanted && !ticking) {
            if (timer) {
                timer->invalidate();
            }
            timer = mainQueue.scheduleRepeating(policy.periodSeconds, [weak] { run(weak); });
            ticking = true;
        } else if (!wanted && ticking) {
            timer->invalidate();
            ticking = false;
        }
    }

    // One timer at a time, for the next whole minute. Its action only posts the refresh, so that
    // the timer is never replaced inside its own action; a timer that fired a little early
    // finds the same minute still ahead and waits for it again.
    void keepMinuteTimer(const std::weak_ptr<State>& weak, bool wanted) {
        if (!wanted) {
            if (ticking) {
                timer->invalidate();
                ticking = false;
            }
            return;
        }
        const double now = policy.clock->now().secondsSince1970;
        const Date next = Date::fromUnix((std::floor(now / 60.0) + 1.0) * 60.0);
        if (ticking && next == due) {
            return;
        }
        if (timer) {
            timer->invalidate();
        }
        due = next;
        ticking = true;
        MainQueue& queue = mainQueue;
        timer = mainQueue.scheduleAt(next, [weak, &queue] {
            if (const auto state = weak.lock()) {
                state->ticking = false;
                queue.post([weak] { run(weak); });
            }
        });
    }

    MainQueue& mainQueue;
    std::function<void()> refresh;
    RefreshPolicy policy;
    std::shared_ptr<Timer> timer;
    bool ticking = false;
    Date due{};  // the minute the minute timer waits for
};

StatusItemRefresher::StatusItemRefresher(Announcer& engineAnnouncer, MainQueue& mainQueue,
                                         std::function<void()> refresh, RefreshPolicy policy)
    : state_(std::make_shared<State>(mainQueue, std::move(refresh), std::move(policy))) {
    std::weak_ptr<State> weak = state_;
    if (state_->policy.onEveryEngineAnnouncement) {
        // The announcement comes before the change: refresh on a later turn to see it.
        subscription_ = engineAnnouncer.subscribe(
            [&mainQueue, weak] { mainQueue.post([weak] { State::run(weak); }); });
    }
    if (state_->policy.atStart) {
        State::run(weak);
    } else {
        state_->keepTimer(weak);
    }
}

StatusItemRefresher::~StatusItemRefresher() {
    if (state_->timer) {
        state_->timer->invalidate();
    }
}

StatusItemModel::StatusItemModel(ScriptRunner& engine, const Calendar& calendar,
                                 const DisplayFormatters& formatters, DefaultsStore& defaults,
                                 PermissionsHandler& permissions)
    : engine_(engine),
      calendar_(calendar),
      formatters_(formatters),
      defaults_(defaults),
      permissions_(permissions) {}

EngineSnapshot StatusItemModel::snapshot() const {
    return engineSnapshot(engine_);
}

EyeIconState StatusItemModel::iconState() const {
    return statusIconState(snapshot());
}

EyeIconDrawing StatusItemModel::iconDrawing() const {
    return eyeIconDrawing(iconState());
}

std::string StatusItemModel::tooltipText() const {
    return statusTooltipText(snapshot(), calendar_, formatters_);
}

bool StatusItemModel::changesWithTheClock() const {
    return statusChangesWithTheClock(snapshot());
}

std::optional<FirstRunStart> StatusItemModel::firstRunStart() {
    const bool completed = defaults_.boolValue(settings::onboardingCompleted.name);
    return ui::firstRunStart(completed, permissions_.isAccessibilityTrusted());
}

bool StatusItemModel::isAccessibilityTrusted() {
    return permissions_.isAccessibilityTrusted();
}

void StatusItemModel::completeOnboarding() {
    defaults_.setBool(settings::onboardingCompleted.name, true);
}

void StatusItemModel::quit(const std::function<void()>& terminate) {
    engine_.stopMonitoring();
    if (terminate) {
        terminate();
    }
}

}  // namespace lumeto::ui
