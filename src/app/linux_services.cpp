// SPDX-License-Identifier: MIT
#include "app/linux_services.h"

#include <cstdlib>
#include <string>

#include "app/linux_backends.h"
#include "app/locale_from_environment.h"
#include "base/settings_migration.h"
#include "platform/linux/power/keep_awake_leftovers.h"

namespace lumeto {

namespace lp = linux_platform;

// Builds the desktop services in dependency order, hands them to the engine and takes the engine
// down again. The constructor migrates the settings first, then picks the backends that suit the
// session, then makes the objects that borrow them. The engine and the hotkey come later, on first
// request, and asking for the hotkey starts the engine too. Shutdown ends both and flushes the
// settings; the destructor runs it as well, so a second run must cope with nothing left to end.
bool LinuxServices::isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    // An empty value counts as unset. A set one decides alone: "x11" gives false even when
    // WAYLAND_DISPLAY is set.
    if (type != nullptr && type[0] != '\0') {
        return std::string(type) == "wayland";
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && wayland[0] != '\0';
}

LinuxServices::LinuxServices(Log& log, bool bindsShortcut)
    : log_(log),
      calendar_({}, timeLocaleFromEnvironment()),
      defaults_(PlistFileStore::defaultPath(), log, &mainQueue_),
      sessionBus_(QDBusConnection::sessionBus()),
      systemBus_(QDBusConnection::systemBus()),
      workspace_(lp::XdgWorkspace::defaultOptions()) {
    migrateSettings(defaults_);  // before anything below reads a setting
    const bool wayland = isWaylandSession();
    const SessionModules& modules = loadedSessionModules();
    idleTime_ = selectIdleTime(modules, wayland, sessionBus_, log_, &backendNames_.idleSource);

    input_ = selectLinuxInput(modules, wayland, defaults_, mainQueue_, log_,
                              &backendNames_.inputBackend);

    powerAssertions_ =
        selectPowerAssertions(sessionBus_, systemBus_, log_, &backendNames_.sleepInhibitor);
    if (bindsShortcut) {
        chooseShortcut();
    }
    sessionEvents_ = std::make_unique<lp::LinuxSessionEvents>(systemBus_, sessionBus_);
    loginItem_ = std::make_unique<lp::AutostartLoginItem>(lp::AutostartLoginItem::forCurrentUser());

    // A keep-awake process an earlier run left (a crash of an older version) holds until ended.
    lp::endLeftoverKeepAwakeProcesses(log_);
    // Borrows the inhibitor chosen above, so powerAssertions_ must be set by now.
    preventer_ =
        std::make_unique<SleepPreventer>(*powerAssertions_, keepAwake_, mainQueue_, clock_, log_);
    stats_ = std::make_unique<UsageStats>(defaults_, calendar_, clock_, mainQueue_, log_);
    launchAtLogin_ = std::make_unique<LaunchAtLogin>(*loginItem_, defaults_, log_);
    permissions_ = std::make_unique<PermissionsHandler>(*input_.permission, workspace_);
    // A new system time zone: every calendar reading from now on is in it.
    timeZone_ =
        std::make_unique<lp::SystemTimeZoneWatcher>(systemBus_, [this](const std::string& zone) {
            // Read before setTimeZone replaces it, since the engine is told the zone it is
            // leaving. The watcher exists before startEngine and after shutdown, so engine_ may be
            // null here.
            const std::string previous = calendar_.timeZoneId();
            calendar_.setTimeZone(zone);
            if (engine_) {
                engine_->timeZoneDidChange(previous);
            } else {
                log_.info("Time zone changed to " + zone);
            }
        });
}

LinuxServices::~LinuxServices() {
    shutdown();
}

ScriptRunner& LinuxServices::startEngine() {
    if (!engine_) {
        // The queue comes first because the engine's services dereference it.
        simulationQueue_ = std::make_unique<ThreadSerialQueue>("org.lumeto.Lumeto.simulation");
        engine_ = std::make_unique<ScriptRunner>(EngineServices{
            clock_, mainQueue_, *simulationQueue_, sleeper_, random_, log_, defaults_, calendar_,
            *idleTime_, *input_.poster, *sessionEvents_, workspace_, *preventer_, *stats_});
    }
    return *engine_;
}

ui::GlobalHotkey& LinuxServices::startGlobalHotkey() {
    ScriptRunner& engine = startEngine();
    if (!hotkey_) {
        // Does nothing when the constructor already chose; with bindsShortcut false the choice is
        // made here, before shortcut_ is dereferenced.
        chooseShortcut();
        hotkey_ = std::make_unique<ui::GlobalHotkey>(*shortcut_, shortcutAvailable_, engine,
                                                     defaults_, log_);
        hotkey_->start();
    }
    return *hotkey_;
}

void LinuxServices::chooseShortcut() {
    if (!shortcut_) {
        shortcut_ = selectGlobalShortcut(loadedSessionModules(), isWaylandSession(), sessionBus_,
                                         log_, &shortcutAvailable_);
    }
}

void LinuxServices::shutdown() {
    hotkey_.reset();
    simulationQueue_.reset();
    engine_.reset();
    // Last, so that settings changed while the hotkey and the engine are torn down are flushed
    // too.
    defaults_.flush();
}

}  // namespace lumeto
