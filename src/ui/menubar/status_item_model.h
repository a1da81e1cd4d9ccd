// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/announcer.h"
#include "base/calendar.h"
#include "base/date.h"
#include "base/defaults_store.h"
#include "base/export.h"
#include "base/main_queue.h"
#include "base/settings_keys.h"
#include "engine/script_runner.h"
#include "format/display_formatters.h"
#include "system/permissions_handler.h"
#include "ui/menubar/engine_snapshot.h"
#include "ui/menubar/eye_icon_geometry.h"

namespace lumeto::ui {

// First match wins: a timed pause, then a pause for the locked screen while running, then
// off, then inside or outside the working hours.
EyeIconState statusIconState(const EngineSnapshot& inputs);

// "Active", "Paused (screen locked)", "Paused until <pause end>", "Outside working hours" or
// "Off", then " | Display on" or " | System only" while running, then " | Hours: " with the
// start and end times and the working days while a schedule is in use.
std::string statusTooltipText(const EngineSnapshot& inputs, const Calendar& calendar,
                              const DisplayFormatters& formatters);

// Whether the icon or the tooltip can change with the clock alone, with no announcement from the
// engine: while a timed pause is shown (its end reads "tomorrow 09:00" until midnight, "09:00"
// after it) and while the working hours decide between the active and the outside-hours icon.
// Otherwise everything shown changes only with the engine's announcements.
LUMETO_EXPORT bool statusChangesWithTheClock(const EngineSnapshot& inputs);

// "Every day", "No days", "Mon–Fri" (en dash), or the days Monday first and Sunday last joined
// by ", ". `shortWeekdaySymbols` has index 0 = Sunday. Numbers outside 1...7 are ignored.
std::string workingDaysText(const std::set<int>& days,
                            const std::vector<std::string>& shortWeekdaySymbols);

// Where the first-run window starts, when it has to be shown at all.
enum class FirstRunStart { welcome, permission };

// Nothing once onboarding was completed and input may be posted; the permission step for a
// user who completed it but has lost the permission since; the welcome step otherwise.
std::optional<FirstRunStart> firstRunStart(bool onboardingCompleted, bool accessibilityTrusted);

// Which entries the panel built from the tray icon offers.
struct PanelEntries {
    bool offersAbout = true;
    bool offersDebug = false;  // the debug window is not reachable from the panel
};
LUMETO_EXPORT PanelEntries statusPanelEntries();

// The panel in a window of its own is titled "Lumeto"; that is also how it is found.
LUMETO_EXPORT std::string panelWindowTitle();

// The tray icon's own menu, for the tray hosts that show a menu on any click: "Open Lumeto"
// opens the panel, a separator, "Quit Lumeto" quits.
struct TrayMenuTexts {
    std::string open;
    std::string quit;
};
LUMETO_EXPORT TrayMenuTexts trayMenuTexts();

// What opening the debug window does.
enum class DebugWindowAction { bringForward, createNew };
// Brings the open window forward; otherwise (none yet, or closed by other means than its own
// close action) a new one replaces it.
LUMETO_EXPORT DebugWindowAction debugWindowAction(bool hasController, bool windowVisible);

// A window the status item opens: its title, content size in points and decorations.
struct WindowSetup {
    std::string title;
    double width = 0.0;
    double height = 0.0;
    bool closable = true;
    bool minimizable = false;
    bool resizable = false;
    bool keptWhenClosed = false;
};
// "Welcome to Lumeto", 460 x 480, closable only; the window is kept after closing.
LUMETO_EXPORT WindowSetup firstRunWindowSetup();
// "Debug Info", 640 x 400, closable and minimizable.
LUMETO_EXPORT WindowSetup debugWindowSetup();

// When the icon and tooltip are redrawn.
struct RefreshPolicy {
    bool atStart = true;
    // Once per engine announcement, on a later turn of the main queue so that the new values
    // are read; none is dropped or merged.
    bool onEveryEngineAnnouncement = true;
    double periodSeconds = 10.0;  // picks up changes that come with the clock alone
    // When given, the periodic refresh runs only while this holds (asked after every refresh):
    // while nothing shown depends on the clock the process is not woken for it. A refresh after
    // an announcement starts it again when the clock matters once more.
    std::function<bool()> clockMatters;
    // With clockMatters, and when given: instead of every periodSeconds, a refresh at each whole
    // minute of this clock. What the clock alone changes on the icon (the working hours' ends,
    // the day a timed pause ends on) changes at a whole minute, so the ticks in between would
    // find nothing new; at the minute the change shows at once.
    const Clock* clock = nullptr;
};

// Carries out a RefreshPolicy: subscribes to the engine's announcements and runs a repeating
// timer. Destroying it ends both; refreshes already posted then do nothing. Main thread only.
class LUMETO_EXPORT StatusItemRefresher {
  public:
    StatusItemRefresher(Announcer& engineAnnouncer, MainQueue& mainQueue,
                        std::function<void()> refresh, RefreshPolicy policy = {});
    ~StatusItemRefresher();
    StatusItemRefresher(const StatusItemRefresher&) = delete;
    StatusItemRefresher& operator=(const StatusItemRefresher&) = delete;

  private:
    struct State;
    std::shared_ptr<State> state_;
    Subscription subscription_;
};

// The tray icon's model over the real engine, defaults store and permission check.
class LUMETO_EXPORT StatusItemModel {
  public:
    StatusItemModel(ScriptRunner& engine, const Calendar& calendar,
                    const DisplayFormatters& formatters, DefaultsStore& defaults,
                    PermissionsHandler& permissions);

    EngineSnapshot snapshot() const;
    EyeIconState iconState() const;
    EyeIconDrawing iconDrawing() const;
    std::string tooltipText() const;
    bool changesWithTheClock() const;

    // Read at launch: the stored flag and a silent permission check.
    std::optional<FirstRunStart> firstRunStart();
    bool isAccessibilityTrusted();
    // The first-run window's finish action: stores the flag; the view then closes the window.
    void completeOnboarding();

    // Stops monitoring, then lets the application end.
    void quit(const std::function<void()>& terminate);

  private:
    ScriptRunner& engine_;
    const Calendar& calendar_;
    const DisplayFormatters& formatters_;
    DefaultsStore& defaults_;
    PermissionsHandler& permissions_;
};

}  // namespace lumeto::ui
