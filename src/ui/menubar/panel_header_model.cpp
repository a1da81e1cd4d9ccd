// SPDX-License-Identifier: MIT
#include "ui/menubar/panel_header_model.h"

#include <utility>

#include "ui/menubar/engine_actions.h"

namespace lumeto::ui {

// ---------------------------------------------------------------------------------------------
// Frame

PanelFrame panelFrame(bool showsAccessibilityBanner) {
    // One slot value, copied into the frame wherever a line separates two sections.
    const PanelSlot divider{.element = PanelElement::divider};
    // Leaves the axis and alignment at PanelSlot's defaults; the header, banner and footer set
    // theirs and are therefore written out.
    const auto section = [](PanelElement element, double spacing, Insets padding) {
        return PanelSlot{.element = element, .spacing = spacing, .padding = padding};
    };

    PanelFrame frame;
    frame.items.push_back(PanelSlot{.element = PanelElement::header,
                                    .axis = StackAxis::horizontal,
                                    .alignment = StackAlignment::center,
                                    .spacing = 10.0,
                                    .padding = Insets::all(14.0)});
    // The banner goes straight after the header, ahead of the first divider, so showing it adds
    // one slot and no extra line. It names no top inset, as the header already brings 14 points
    // below itself.
    if (showsAccessibilityBanner) {
        frame.items.push_back(
            PanelSlot{.element = PanelElement::accessibilityBanner,
                      .axis = StackAxis::horizontal,
                      .alignment = StackAlignment::top,
                      .spacing = 8.0,
                      .padding = Insets{.leading = 14.0, .bottom = 12.0, .trailing = 14.0}});
    }
    frame.items.push_back(divider);
    frame.items.push_back(section(PanelElement::statistics, 6.0, Insets::sides(14.0, 10.0)));
    frame.items.push_back(divider);
    frame.items.push_back(section(PanelElement::pause, 8.0, Insets::all(14.0)));
    frame.items.push_back(divider);
    frame.items.push_back(section(PanelElement::schedule, 10.0, Insets::all(14.0)));
    frame.items.push_back(divider);
    frame.items.push_back(section(PanelElement::options, 8.0, Insets::all(14.0)));
    frame.items.push_back(divider);
    // Default spacing between the footer's items.
    frame.items.push_back(PanelSlot{.element = PanelElement::footer,
                                    .axis = StackAxis::horizontal,
                                    .alignment = StackAlignment::center,
                                    .padding = Insets::sides(14.0, 10.0),
                                    .textStyle = TextStyle::callout});
    return frame;
}

// ---------------------------------------------------------------------------------------------
// Local state

PanelState initialPanelState(LaunchAtLogin& launchAtLogin, PermissionsHandler& permissions) {
    PanelState state;
    // Only the login item and the permission are read here; the interval and the Teams flag are
    // filled in by panelWillAppear().
    state.launchAtLogin = launchAtLogin.isEnabled();
    state.accessibilityGranted = permissions.isAccessibilityTrusted();
    return state;
}

// Overwrites just the values read from the runner and leaves the rest of the state as it was.
void panelWillAppear(PanelState& state, const ScriptRunner& runner) {
    state.interval = runner.checkInterval();
    const auto location = runner.teamsAppURL();
    // An empty location counts as not installed, just like a missing one.
    state.teamsInstalled = location.has_value() && !location->empty();
}

// ---------------------------------------------------------------------------------------------
// Change relay

struct ChangeRelay::Shared {
    // Kept apart from the relay, behind a shared_ptr, so that a queued task can find out whether
    // it still exists.
    std::function<void()> onChanged;
    // True from the moment a task is posted until it starts to run.
    bool pending = false;
};

ChangeRelay::ChangeRelay(MainQueue& mainQueue, std::function<void()> onChanged)
    : mainQueue_(mainQueue), shared_(std::make_shared<Shared>()) {
    shared_->onChanged = std::move(onChanged);
}

// Releasing `shared_` makes the weak pointers in queued tasks expire, so a task that runs later
// returns without calling anything.
ChangeRelay::~ChangeRelay() = default;

void ChangeRelay::observe(Announcer& announcer) {
    subscriptions_.push_back(announcer.subscribe([this] { schedule(); }));
}

// The callback runs from a copy, so that one which destroys the relay (a panel closing in
// response) does not destroy itself while it runs.
void ChangeRelay::notifyNow() const {
    if (shared_->onChanged) {
        const auto onChanged = shared_->onChanged;
        onChanged();
    }
}

// Announcements may come before the change itself, as GlobalHotkey's do, so the callback is posted
// and not run on the spot: by then the new values can be read. It also merges bursts: of three
// announcements before the task runs, the first posts it and the other two return at the `pending`
// test.
void ChangeRelay::schedule() {
    if (shared_->pending) {
        return;
    }
    shared_->pending = true;
    // The task holds neither `this` nor a strong reference, since it may run after the relay is
    // gone.
    std::weak_ptr<Shared> weak = shared_;
    mainQueue_.post([weak] {
        const auto shared = weak.lock();
        if (!shared) {
            return;
        }
        // Cleared before the callback, so that an announcement made while it runs posts another
        // task and is not lost.
        shared->pending = false;
        if (shared->onChanged) {
            const auto onChanged = shared->onChanged;
            onChanged();
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Status line and switch

PanelStatus statusLine(const EngineSnapshot& inputs, const DisplayFormatters& formatters) {
    // The first match wins, so the order sets the priority. A timed pause is tested before
    // `isRunning`: a stopped engine with a pause end reads "Paused until" and the time, not "Off".
    if (inputs.pausedUntil) {
        return {.text = "Paused until " + formatters.pauseUntilText(*inputs.pausedUntil),
                .color = ColorRole::orange};
    }
    if (!inputs.isRunning) {
        return {"Off", ColorRole::secondary};
    }
    if (inputs.isPausedForLock) {
        return {"Paused \u00B7 screen locked", ColorRole::orange};
    }
    // Being outside the hours matters only while working hours are in use; otherwise the line goes
    // on to "Active".
    if (inputs.useWorkingHours && !inputs.isWithinWorkingHours) {
        return {"Outside working hours", ColorRole::yellow};
    }
    // Until a first simulation has happened there is no time to show.
    if (!inputs.lastSimulationDate) {
        return {"Active", ColorRole::green};
    }
    return {"Active \u00B7 last jiggle " + formatters.lastJiggleText(*inputs.lastSimulationDate),
            ColorRole::green};
}

// The text names what a click will do, not the present state: a running engine gives "Turn off".
RunningSwitch runningSwitch(bool isRunning) {
    return {isRunning, isRunning ? "Turn off" : "Turn on"};
}

AccessibilityBanner permissionBanner(const PermissionTexts& texts) {
    AccessibilityBanner banner;
    banner.title = texts.bannerTitle;
    banner.buttonTitle = texts.bannerButtonTitle.value_or("");
    return banner;
}

// ---------------------------------------------------------------------------------------------
// Header model

PanelHeaderModel::PanelHeaderModel(ScriptRunner& runner, PermissionsHandler& permissions,
                                   const DisplayFormatters& formatters, MainQueue& mainQueue,
                                   bool accessibilityGranted, std::function<void()> onChange,
                                   AccessibilityBanner banner)
    : runner_(runner),
      permissions_(permissions),
      formatters_(formatters),
      accessibilityGranted_(accessibilityGranted),
      banner_(std::move(banner)),
      relay_(mainQueue, std::move(onChange)) {
    // The runner's announcements take the queued path through schedule(), while the timer below
    // calls notifyNow() directly, with nothing to merge.
    relay_.observe(runner_.objectWillChange());
    // The status is read when the header is first drawn; from then on every 5 s.
    refreshTimer_ =
        mainQueue.scheduleRepeating(statusRefreshSeconds, [this] { relay_.notifyNow(); });
}

// The timer's callback captures `this`, so it is stopped before the members it uses are destroyed.
PanelHeaderModel::~PanelHeaderModel() {
    if (refreshTimer_) {
        refreshTimer_->invalidate();
    }
}

// Only a last check with the verdict `notCounted` warns; no check so far, or a different verdict,
// gives no warning.
std::optional<NudgeWarning> nudgeWarning(const std::optional<NudgeCheck>& lastNudge) {
    if (lastNudge && lastNudge->verdict == NudgeVerdict::notCounted) {
        return NudgeWarning{};
    }
    return std::nullopt;
}

// Built anew on each call. The engine's values are read from the runner each time, whereas the
// banner depends on the stored `accessibilityGranted_`.
PanelHeader PanelHeaderModel::header() const {
    PanelHeader header;
    header.status = status();
    header.runningSwitch = runningSwitch(runner_.isRunning());
    if (!accessibilityGranted_) {
        header.banner = banner_;
    }
    header.nudgeWarning = nudgeWarning(runner_.lastNudgeCheck());
    return header;
}

PanelStatus PanelHeaderModel::status() const {
    // The status line is decided on one snapshot, so its tests all see the same reading of the
    // engine.
    return statusLine(engineSnapshot(runner_), formatters_);
}

// Uses the same switchMonitoring() as the global shortcut, so both turn monitoring on and off
// alike.
void PanelHeaderModel::setRunning(bool on) {
    switchMonitoring(runner_, on);
}

void PanelHeaderModel::openAccessibilitySettings() {
    permissions_.requestAccessibility();
}

}  // namespace lumeto::ui
