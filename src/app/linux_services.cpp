#include "app/linux_services.h"

#include <cstdlib>
#include <string>

#include "app/backend_selector.h"
#include "app/linux_input_selection.h"
#include "app/locale_from_environment.h"
#include "platform/linux/idle/freedesktop_idle_time_source.h"
#include "platform/linux/idle/mutter_idle_time_source.h"
#include "platform/linux/idle/xscreensaver_idle_time_source.h"
#include "platform/linux/idle/xsync_idle_time_source.h"
#include "platform/linux/null_backends.h"
#include "platform/linux/power/gnome_session_inhibitor.h"
#include "platform/linux/power/kde_power_inhibitor.h"
#include "platform/linux/power/keep_awake_leftovers.h"
#include "platform/linux/power/logind_inhibitor.h"
#include "platform/linux/wayland/wayland_idle_time_source.h"

namespace lumeto {

namespace lp = linux_platform;

namespace {

std::unique_ptr<IdleTimeSource> selectIdleTime(bool wayland, const QDBusConnection& sessionBus,
                                               Log& log, std::string& chosen) {
    std::vector<BackendCandidate<IdleTimeSource>> candidates;
    if (!wayland) {
        candidates.push_back(
            {"XSync IDLETIME", ifAvailable<IdleTimeSource, lp::XSyncIdleTimeSource>()});
        candidates.push_back(
            {"XScreenSaver", ifAvailable<IdleTimeSource, lp::XScreenSaverIdleTimeSource>()});
    }
    candidates.push_back({"org.gnome.Mutter.IdleMonitor",
                          ifAvailable<IdleTimeSource, lp::MutterIdleTimeSource>(sessionBus)});
    if (wayland) {
        // KWin and wlroots compositors: their idle notifications turned into a reading.
        candidates.push_back({"Wayland idle notifications",
                              ifAvailable<IdleTimeSource, lp::WaylandIdleTimeSource>()});
    }
    candidates.push_back({"org.freedesktop.ScreenSaver",
                          ifAvailable<IdleTimeSource, lp::FreedesktopIdleTimeSource>(sessionBus)});
    auto source = selectBackend<IdleTimeSource>(
        "Idle time source", candidates,
        {"none (idle time reads 0)", [] { return std::make_unique<lp::NullIdleTimeSource>(); }},
        log, &chosen);
    if (const auto* notifications = dynamic_cast<lp::WaylandIdleTimeSource*>(source.get())) {
        log.info("Wayland idle protocol: " + notifications->protocolName());
    }
    return source;
}

std::unique_ptr<PowerAssertions> selectPowerAssertions(const QDBusConnection& sessionBus,
                                                       const QDBusConnection& systemBus, Log& log,
                                                       std::string& chosen) {
    return selectBackend<PowerAssertions>(
        "Sleep inhibitor",
        {
            {"org.gnome.SessionManager",
             ifAvailable<PowerAssertions, lp::GnomeSessionInhibitor>(sessionBus)},
            {"org.freedesktop.PowerManagement",
             ifAvailable<PowerAssertions, lp::KdePowerInhibitor>(sessionBus)},
            {"logind", ifAvailable<PowerAssertions, lp::LogindInhibitor>(systemBus)},
        },
        {"none (the keep-awake process stands in)",
         [] { return std::make_unique<lp::NullPowerAssertions>(); }},
        log, &chosen);
}

}  // namespace

bool LinuxServices::isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type != nullptr && type[0] != '\0') {
        return std::string(type) == "wayland";
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && wayland[0] != '\0';
}

LinuxServices::LinuxServices(Log& log)
    : log_(log),
      calendar_({}, timeLocaleFromEnvironment()),
      defaults_(PlistFileStore::defaultPath(), log),
      sessionBus_(QDBusConnection::sessionBus()),
      systemBus_(QDBusConnection::systemBus()),
      workspace_(lp::XdgWorkspace::defaultOptions()) {
    const bool wayland = isWaylandSession();
    idleTime_ = selectIdleTime(wayland, sessionBus_, log_, backendNames_.idleSource);

    input_ = selectLinuxInput(wayland, defaults_, mainQueue_, log_);
    backendNames_.inputBackend = input_.name;

    powerAssertions_ =
        selectPowerAssertions(sessionBus_, systemBus_, log_, backendNames_.sleepInhibitor);
    sessionEvents_ = std::make_unique<lp::LinuxSessionEvents>(systemBus_, sessionBus_);
    loginItem_ = std::make_unique<lp::AutostartLoginItem>(lp::AutostartLoginItem::forCurrentUser());

    // A keep-awake process an earlier run left (a crash of an older version) holds until ended.
    lp::endLeftoverKeepAwakeProcesses(log_);
    preventer_ = std::make_unique<SleepPreventer>(*powerAssertions_, keepAwake_, log_);
    stats_ = std::make_unique<UsageStats>(defaults_, calendar_, clock_, mainQueue_, log_);
    launchAtLogin_ = std::make_unique<LaunchAtLogin>(*loginItem_, defaults_, log_);
    permissions_ = std::make_unique<PermissionsHandler>(*input_.permission, workspace_);
}

LinuxServices::~LinuxServices() {
    shutdown();
}

ScriptRunner& LinuxServices::startEngine() {
    if (!engine_) {
        simulationQueue_ = std::make_unique<ThreadSerialQueue>("org.lumeto.Lumeto.simulation");
        engine_ = std::make_unique<ScriptRunner>(EngineServices{
            clock_, mainQueue_, *simulationQueue_, sleeper_, random_, log_, defaults_, calendar_,
            *idleTime_, *input_.poster, *sessionEvents_, workspace_, *preventer_, *stats_});
    }
    return *engine_;
}

void LinuxServices::shutdown() {
    simulationQueue_.reset();
    engine_.reset();
}

}  // namespace lumeto
