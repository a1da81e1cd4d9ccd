// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <memory>
#include <string>

#include "app/bus/bus_properties.h"
#include "app/linux_backends.h"
#include "base/calendar.h"
#include "base/clock.h"
#include "base/export.h"
#include "base/log.h"
#include "base/plist_file_store.h"
#include "base/random_source.h"
#include "base/thread_serial_queue.h"
#include "engine/script_runner.h"
#include "platform/input_permission.h"
#include "platform/linux/apps/autostart_login_item.h"
#include "platform/linux/apps/xdg_workspace.h"
#include "platform/linux/event_loop/qt_main_queue.h"
#include "platform/linux/power/systemd_inhibit_launcher.h"
#include "platform/linux/session/linux_session_events.h"
#include "platform/linux/time/system_time_zone_watcher.h"
#include "power/sleep_preventer.h"
#include "stats/usage_stats.h"
#include "system/launch_at_login.h"
#include "system/permissions_handler.h"
#include "ui/menubar/global_hotkey.h"

namespace lumeto {

// Everything the program runs on, built from this desktop's real services: the composition
// root. Make it on the Qt main thread after the application object exists. shutdown() ends
// the engine in order (simulation worker first, then monitoring, releasing sleep prevention).
class LUMETO_EXPORT LinuxServices {
  public:
    // `bindsShortcut`: choose the global shortcut's backend too (probing the portal or opening
    // an X connection); only a program that will start the hotkey needs it.
    explicit LinuxServices(Log& log, bool bindsShortcut = true);
    ~LinuxServices();
    LinuxServices(const LinuxServices&) = delete;
    LinuxServices& operator=(const LinuxServices&) = delete;

    // Creates the engine, which loads the settings and starts monitoring.
    ScriptRunner& startEngine();
    // Starts the engine if need be and binds the global shortcut the settings hold, which
    // switches the engine on or off.
    ui::GlobalHotkey& startGlobalHotkey();
    void shutdown();

    ScriptRunner* engine() { return engine_.get(); }
    ui::GlobalHotkey* globalHotkey() { return hotkey_.get(); }
    IdleTimeSource& idleTime() { return *idleTime_; }
    InputPoster& inputPoster() { return *input_.poster; }
    UsageStats& usageStats() { return *stats_; }
    // The sleep inhibitor chosen at start, and what the preventer holds through it now.
    PowerAssertions& powerAssertions() { return *powerAssertions_; }
    const SleepPreventer& sleepPreventer() const { return *preventer_; }
    const QDBusConnection& systemBus() const { return systemBus_; }
    LaunchAtLogin& launchAtLogin() { return *launchAtLogin_; }
    PermissionsHandler& permissions() { return *permissions_; }
    DefaultsStore& defaults() { return defaults_; }
    const Calendar& calendar() const { return calendar_; }
    const Clock& clock() const { return clock_; }
    MainQueue& mainQueue() { return mainQueue_; }
    Workspace& workspace() { return workspace_; }
    // The idle source, input path and sleep inhibitor chosen at start.
    const bus::BackendNames& backendNames() const { return backendNames_; }
    // What the first-run window says about the input path this session uses.
    const ui::PermissionTexts& permissionTexts() const { return input_.permissionTexts; }

    // Whether this is a Wayland session, where X11 input and idle counters do not reach the
    // compositor.
    static bool isWaylandSession();

  private:
    // Picks the global shortcut backend once, when the constructor or the hotkey first needs it.
    void chooseShortcut();

    Log& log_;
    SystemClock clock_;
    linux_platform::QtMainQueue mainQueue_{clock_};
    ThreadSleeper sleeper_;
    SystemRandomSource random_;
    Calendar calendar_;
    PlistFileStore defaults_;
    QDBusConnection sessionBus_;
    QDBusConnection systemBus_;
    bus::BackendNames backendNames_;
    std::unique_ptr<IdleTimeSource> idleTime_;
    LinuxInput input_;
    std::unique_ptr<PowerAssertions> powerAssertions_;
    std::unique_ptr<GlobalShortcut> shortcut_;
    bool shortcutAvailable_ = false;
    linux_platform::SystemdInhibitLauncher keepAwake_;
    std::unique_ptr<linux_platform::LinuxSessionEvents> sessionEvents_;
    linux_platform::XdgWorkspace workspace_;
    std::unique_ptr<linux_platform::AutostartLoginItem> loginItem_;

    std::unique_ptr<SleepPreventer> preventer_;
    std::unique_ptr<UsageStats> stats_;
    std::unique_ptr<LaunchAtLogin> launchAtLogin_;
    std::unique_ptr<PermissionsHandler> permissions_;
    std::unique_ptr<ScriptRunner> engine_;
    // Goes before the engine, whose time zone it tells of.
    std::unique_ptr<linux_platform::SystemTimeZoneWatcher> timeZone_;
    std::unique_ptr<ui::GlobalHotkey> hotkey_;  // goes before the engine and the shortcut
    // Declared last, so it goes first: the worker must not run while the engine goes away.
    std::unique_ptr<ThreadSerialQueue> simulationQueue_;
};

}  // namespace lumeto
