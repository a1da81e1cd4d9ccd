// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "base/announcer.h"
#include "base/calendar.h"
#include "base/clock.h"
#include "base/main_queue.h"
#include "engine/script_runner.h"
#include "format/display_formatters.h"
#include "stats/usage_stats.h"
#include "system/launch_at_login.h"
#include "system/permissions_handler.h"
#include "ui/menubar/footer_menu_model.h"
#include "ui/menubar/panel_header_model.h"

namespace lumeto::ui {

// Everything a panel and its sections work with: the engine, the statistics, the login item,
// the permission check, the texts and the main queue, and the actions the tray supplies. The
// tray owns these for the life of the process; a panel holds references only.
struct PanelContext {
    ScriptRunner& runner;
    UsageStats& stats;
    LaunchAtLogin& launchAtLogin;
    PermissionsHandler& permissions;
    const DisplayFormatters& formatters;
    const Calendar& calendar;
    const Clock& clock;
    MainQueue& mainQueue;
    // onAbout, onCheckForUpdates, onDebug (empty: no "Debug…" entry), onQuit and the updater's
    // automatic-check setting.
    FooterActions footerActions;
    // The updater's values, read each time the More menu is drawn.
    std::function<UpdateMenuState()> updates;
    // Announces before the updater's values change, so that an open More menu is redrawn; may
    // be null when they never change.
    Announcer* updatesAnnouncer = nullptr;
    // The warning banner shown while the input permission is missing, in the words of this
    // session's input path.
    AccessibilityBanner permissionBanner{};
    // The global shortcut's state, read each time the More menu is drawn; empty: the menu has
    // no shortcut entries. `footerActions.setHotkeyOn` turns it on or off.
    std::function<HotkeyMenuState()> hotkey{};
    // Announces before the shortcut's state changes; may be null.
    Announcer* hotkeyAnnouncer = nullptr;
};

}  // namespace lumeto::ui
