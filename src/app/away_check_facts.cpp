// SPDX-License-Identifier: MIT
#include "app/away_check_facts.h"

#include <unistd.h>

#include <algorithm>

#include "app/logind_inhibitor_list.h"
#include "platform/linux/power/logind_inhibitor.h"

namespace lumeto {

ui::TeamsClient installedTeamsClient(Workspace& workspace) {
    // Every Teams identifier finds the same clients, in the order tried; the desktop file's name
    // says which one was found.
    const auto location = workspace.applicationLocation(ScriptRunner::teamsBundleIDs().front());
    if (!location) {
        return ui::TeamsClient::none;
    }
    const auto slash = location->find_last_of('/');
    const std::string file = slash == std::string::npos ? *location : location->substr(slash + 1);
    if (file == "teams-for-linux.desktop") {
        return ui::TeamsClient::teamsForLinux;
    }
    if (file == "com.github.IsmaelMartinez.teams_for_linux.desktop") {
        return ui::TeamsClient::teamsForLinuxFlatpak;
    }
    if (file == "teams.desktop") {
        return ui::TeamsClient::classicTeams;
    }
    // Any other entry is one a browser wrote for Teams installed as a site.
    return ui::TeamsClient::webApp;
}

bool isTeamsRunning(Workspace& workspace) {
    const auto& ids = ScriptRunner::teamsBundleIDs();
    const auto apps = workspace.runningApplications();
    return std::any_of(apps.begin(), apps.end(), [&](const RunningApplication& app) {
        return app.bundleIdentifier && !app.isTerminated &&
               std::find(ids.begin(), ids.end(), *app.bundleIdentifier) != ids.end();
    });
}

namespace {

constexpr const char* keepAwakeProcess = "The keep-awake process";

// What both views share: the sources this desktop gave Lumeto (a fallback, which cannot serve,
// says so through its availability), the idle reading now, the week's ignored nudges, Teams.
ui::AwayCheckFacts desktopFacts(LinuxServices& services) {
    ui::AwayCheckFacts facts;
    const bus::BackendNames& names = services.backendNames();
    if (services.idleTime().isAvailable()) {
        facts.idleSource = names.idleSource;
    }
    facts.idleReading = services.idleTime().readIdleTime();
    if (services.inputPoster().isAvailable()) {
        facts.inputPath = names.inputBackend;
    }
    constexpr int week = 7;
    facts.unverifiedNudgesThisWeek =
        services.usageStats().totals(week, services.clock().now()).unverifiedNudges;
    facts.wayland = LinuxServices::isWaylandSession();
    facts.teams = installedTeamsClient(services.workspace());
    facts.teamsRunning = isTeamsRunning(services.workspace());
    facts.keepTeamsOpen = services.defaults().boolValue(settings::autoLaunchTeams.name);
    return facts;
}

// Whether logind lists an inhibitor of Lumeto's for this user; none when it cannot be asked.
std::optional<bool> logindListsLumeto(LinuxServices& services) {
    const auto listed = listLogindInhibitors(services.systemBus());
    if (!listed) {
        return std::nullopt;
    }
    return listsLumetoInhibitor(*listed, static_cast<std::uint32_t>(::getuid()));
}

}  // namespace

std::optional<std::string> heldInhibitor(const SleepPreventer& preventer,
                                         const std::string& serviceName) {
    if (preventer.systemAssertionID() != 0 || preventer.displayAssertionID() != 0) {
        return serviceName;
    }
    if (preventer.holdsKeepAwakeProcess()) {
        return std::string(keepAwakeProcess);
    }
    return std::nullopt;
}

ui::AwayCheckFacts awayCheckFacts(LinuxServices& services, bool lumetoRunning) {
    ui::AwayCheckFacts facts = desktopFacts(services);
    facts.lumetoRunning = lumetoRunning;
    facts.engineStateKnown = false;
    facts.sleepInhibitor = services.powerAssertions().isAvailable()
                               ? services.backendNames().sleepInhibitor
                               : std::string(keepAwakeProcess);
    // A running Lumeto's inhibitor shows in logind's list when logind or systemd-inhibit holds
    // it; one that is not there may belong to a paused Lumeto, so only its presence is told.
    if (lumetoRunning && logindListsLumeto(services) == true) {
        facts.inhibitorListed = true;
    }
    return facts;
}

ui::AwayCheckFacts runningAwayCheckFacts(LinuxServices& services) {
    ui::AwayCheckFacts facts = desktopFacts(services);
    facts.sleepInhibitor =
        heldInhibitor(services.sleepPreventer(), services.backendNames().sleepInhibitor);
    if (!facts.sleepInhibitor) {
        return facts;
    }
    const bool heldByLogind =
        *facts.sleepInhibitor != keepAwakeProcess &&
        dynamic_cast<linux_platform::LogindInhibitor*>(&services.powerAssertions()) != nullptr;
    if (heldByLogind) {
        facts.inhibitorListed = logindListsLumeto(services);
    } else if (*facts.sleepInhibitor == keepAwakeProcess && logindListsLumeto(services) == true) {
        // systemd-inhibit's shows there; gnome-session-inhibit's does not, so absence says
        // nothing.
        facts.inhibitorListed = true;
    }
    return facts;
}

}  // namespace lumeto
