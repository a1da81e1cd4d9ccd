// SPDX-License-Identifier: MIT
#include "app/away_check_facts.h"

#include <algorithm>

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
    return ui::TeamsClient::classicTeams;
}

bool isTeamsRunning(Workspace& workspace) {
    const auto& ids = ScriptRunner::teamsBundleIDs();
    const auto apps = workspace.runningApplications();
    return std::any_of(apps.begin(), apps.end(), [&](const RunningApplication& app) {
        return app.bundleIdentifier && !app.isTerminated &&
               std::find(ids.begin(), ids.end(), *app.bundleIdentifier) != ids.end();
    });
}

ui::AwayCheckFacts awayCheckFacts(LinuxServices& services, bool lumetoRunning) {
    ui::AwayCheckFacts facts;
    facts.lumetoRunning = lumetoRunning;
    facts.engineStateKnown = false;
    const bus::BackendNames& names = services.backendNames();
    // The fallbacks are named "none (…)": no source, no inhibitor service.
    const auto chosen = [](const std::string& name) {
        return !name.empty() && name.rfind("none", 0) != 0;
    };
    if (chosen(names.idleSource)) {
        facts.idleSource = names.idleSource;
    }
    facts.idleReading = services.idleTime().readIdleTime();
    if (chosen(names.inputBackend)) {
        facts.inputPath = names.inputBackend;
    }
    constexpr int week = 7;
    facts.unverifiedNudgesThisWeek =
        services.usageStats().totals(week, services.clock().now()).unverifiedNudges;
    facts.sleepInhibitor =
        chosen(names.sleepInhibitor) ? names.sleepInhibitor : "The keep-awake process";
    facts.wayland = LinuxServices::isWaylandSession();
    facts.teams = installedTeamsClient(services.workspace());
    facts.teamsRunning = isTeamsRunning(services.workspace());
    facts.keepTeamsOpen = services.defaults().boolValue(settings::autoLaunchTeams.name);
    return facts;
}

}  // namespace lumeto
