// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/announcer.h"
#include "base/date.h"
#include "base/export.h"
#include "base/main_queue.h"
#include "engine/script_runner.h"
#include "format/display_formatters.h"
#include "system/launch_at_login.h"
#include "system/permissions_handler.h"
#include "ui/menubar/engine_snapshot.h"
#include "ui/menubar/panel_look.h"
#include "ui/onboarding/onboarding_model.h"

namespace lumeto::ui {

// ---------------------------------------------------------------------------------------------
// The panel frame: a fixed-width vertical stack of sections and dividers.

enum class PanelElement {
    header,
    accessibilityBanner,
    divider,
    statistics,
    pause,
    schedule,
    options,
    footer,
};

struct PanelSlot {
    PanelElement element = PanelElement::divider;
    StackAxis axis = StackAxis::vertical;
    StackAlignment alignment = StackAlignment::leading;
    std::optional<double> spacing{};       // empty: the toolkit's default spacing
    Insets padding{};                      // around the element
    std::optional<TextStyle> textStyle{};  // the style the element's texts inherit, if any

    bool operator==(const PanelSlot&) const = default;
};

struct PanelFrame {
    double width = 310.0;  // fixed; the height follows the content
    double spacing = 0.0;
    StackAlignment alignment = StackAlignment::leading;
    // Top to bottom. (Not "slots": Qt defines that word as a macro.)
    std::vector<PanelSlot> items{};
};

// The frame's slots, with the permission banner right below the header when it is shown.
LUMETO_EXPORT PanelFrame panelFrame(bool showsAccessibilityBanner);

// ---------------------------------------------------------------------------------------------
// Values the panel owns while it is open; a reopened panel starts again from initialPanelState.

struct PanelState {
    double interval = ScriptRunner::defaultCheckInterval;  // seconds, edited by the slider
    bool launchAtLogin = false;
    bool accessibilityGranted = false;  // read once: the banner stays until the panel is rebuilt
    bool teamsInstalled = false;
};

// The values a freshly built panel starts from. Checks the permission without prompting.
LUMETO_EXPORT PanelState initialPanelState(LaunchAtLogin& launchAtLogin,
                                           PermissionsHandler& permissions);
// Each time the panel comes on screen: the engine's interval, and whether Teams can be found.
void panelWillAppear(PanelState& state, const ScriptRunner& runner);

// ---------------------------------------------------------------------------------------------
// Re-reading after changes. Observable objects announce before they write, so a view that
// re-reads at once would see the old values. This relay posts one call to the main queue per
// burst of announcements, which runs once the new values are stored. Destroying the relay drops
// calls still queued.

class LUMETO_EXPORT ChangeRelay {
  public:
    ChangeRelay(MainQueue& mainQueue, std::function<void()> onChanged);
    ~ChangeRelay();
    ChangeRelay(const ChangeRelay&) = delete;
    ChangeRelay& operator=(const ChangeRelay&) = delete;

    void observe(Announcer& announcer);
    // Calls onChanged now (for periodic refreshes, which need no deferral).
    void notifyNow() const;

  private:
    struct Shared;
    void schedule();

    MainQueue& mainQueue_;
    std::shared_ptr<Shared> shared_;
    std::vector<Subscription> subscriptions_;
};

// ---------------------------------------------------------------------------------------------
// The header: icon, title, live status line and the on/off switch, then the permission banner.

struct PanelStatus {
    std::string text{};
    ColorRole color = ColorRole::secondary;

    bool operator==(const PanelStatus&) const = default;
};

// The first rule that holds: timed pause, off, screen-lock pause, outside working hours, active.
PanelStatus statusLine(const EngineSnapshot& inputs, const DisplayFormatters& formatters);

struct RunningSwitch {
    bool isOn = false;
    std::string tooltip{};

    bool operator==(const RunningSwitch&) const = default;
};

RunningSwitch runningSwitch(bool isRunning);

struct HeaderLayout {
    double spacing = 10.0;  // between icon, titles, spacer and switch
    double iconSize = 34.0;
    double titleSpacing = 2.0;  // between title and status line
    TextLook titleLook{.style = TextStyle::headline};
    double statusSpacing = 5.0;  // between dot and text
    double statusDotSize = 7.0;  // a filled circle in the status colour
    TextLook statusLook{.style = TextStyle::caption, .color = ColorRole::secondary, .lineLimit = 1};
};

struct AccessibilityBanner {
    std::string symbol = "exclamationmark.triangle.fill";
    ColorRole symbolColor = ColorRole::orange;
    std::string title = "Accessibility permission needed";
    TextLook titleLook{.style = TextStyle::caption, .weight = FontWeight::semibold};
    std::string message = "Without it, Lumeto can't move the mouse.";
    TextLook messageLook{.style = TextStyle::caption, .color = ColorRole::secondary};
    std::string buttonTitle = "Open Settings";  // empty: no button
    ControlSize buttonSize = ControlSize::small;

    double spacing = 8.0;      // symbol to texts; the row is top-aligned
    double textSpacing = 4.0;  // between title, message and button
    Insets padding = Insets::all(10.0);
    double cornerRadius = 8.0;  // continuous corners, full width, content leading
    Fill background{.color = ColorRole::orange, .opacity = 0.12};
};

// The banner in the words of the session's input path: its title and button (none where the
// permission has nothing to open); the rest of its look is the same everywhere.
LUMETO_EXPORT AccessibilityBanner permissionBanner(const PermissionTexts& texts);

// The line under the status while the desktop ignored the last nudge, with a button that opens
// the "Why do I still show Away?" check.
struct NudgeWarning {
    std::string symbol = "exclamationmark.triangle.fill";
    ColorRole symbolColor = ColorRole::orange;
    std::string text = "Your desktop ignored the last nudge";
    TextLook textLook{.style = TextStyle::caption, .weight = FontWeight::semibold};
    std::string buttonTitle = "Find out why";
    ControlSize buttonSize = ControlSize::small;
    double spacing = 6.0;

    bool operator==(const NudgeWarning&) const = default;
};

// The warning while the last checked nudge was not counted; none otherwise (counted, not
// checkable, or no nudge checked yet).
std::optional<NudgeWarning> nudgeWarning(const std::optional<NudgeCheck>& lastNudge);

struct PanelHeader {
    std::string title = "Lumeto";
    PanelStatus status{};
    RunningSwitch runningSwitch{};
    std::optional<AccessibilityBanner> banner{};  // only while the permission is missing
    std::optional<NudgeWarning> nudgeWarning{};   // only while the last nudge was ignored
    HeaderLayout layout{};
};

// Gathers the header from the engine and forwards the header's actions to it. Calls onChange
// after every engine change and every 5 seconds, so that relative times stay fresh.
class LUMETO_EXPORT PanelHeaderModel {
  public:
    static constexpr double statusRefreshSeconds = 5.0;

    PanelHeaderModel(ScriptRunner& runner, PermissionsHandler& permissions,
                     const DisplayFormatters& formatters, MainQueue& mainQueue,
                     bool accessibilityGranted, std::function<void()> onChange,
                     AccessibilityBanner banner = {});
    ~PanelHeaderModel();
    PanelHeaderModel(const PanelHeaderModel&) = delete;
    PanelHeaderModel& operator=(const PanelHeaderModel&) = delete;

    PanelHeader header() const;
    PanelStatus status() const;

    // The switch: on starts monitoring; off stops it and then clears any timed pause.
    void setRunning(bool on);
    // "Open Settings": prompts for the permission and opens its settings page. The banner
    // stays until the panel is built again.
    void openAccessibilitySettings();

  private:
    ScriptRunner& runner_;
    PermissionsHandler& permissions_;
    const DisplayFormatters& formatters_;
    bool accessibilityGranted_;
    AccessibilityBanner banner_;
    ChangeRelay relay_;
    std::shared_ptr<Timer> refreshTimer_;
};

}  // namespace lumeto::ui
