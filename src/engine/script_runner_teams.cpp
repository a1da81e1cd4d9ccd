// SPDX-License-Identifier: MIT
#include <algorithm>

#include "engine/script_runner.h"

namespace lumeto {

namespace {

std::string lastPathComponent(const std::string& location) {
    std::string trimmed = location;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const auto slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

std::optional<std::string> ScriptRunner::teamsAppURL() const {
    for (const std::string& identifier : teamsBundleIDs()) {
        if (auto location = services_.workspace.applicationLocation(identifier)) {
            return location;
        }
    }
    return std::nullopt;
}

bool ScriptRunner::isTeamsRunning() const {
    const auto& ids = teamsBundleIDs();
    for (const RunningApplication& app : services_.workspace.runningApplications()) {
        if (!app.bundleIdentifier || app.isTerminated) {
            continue;
        }
        if (std::find(ids.begin(), ids.end(), *app.bundleIdentifier) != ids.end()) {
            return true;
        }
    }
    return false;
}

void ScriptRunner::ensureTeamsRunning() {
    if (!autoLaunchTeams_ || !isRunning_ || isTeamsRunning()) {
        return;
    }
    const Date now = services_.clock.now();
    // A clock set back before the last attempt ends the cooldown instead of stretching it.
    if (lastTeamsLaunchAttempt_ && now >= *lastTeamsLaunchAttempt_ &&
        now - *lastTeamsLaunchAttempt_ < teamsLaunchCooldown) {
        return;
    }
    const auto location = teamsAppURL();
    if (!location) {
        services_.log.warning("Auto-launch Teams is on, but Microsoft Teams is not installed");
        return;
    }
    lastTeamsLaunchAttempt_ = now;

    // The completion may run on any thread: it only logs and records, and the statistics
    // store hands its work to the main thread itself.
    Log& log = services_.log;
    UsageStats& stats = services_.usageStats;
    const Clock& clock = services_.clock;
    services_.workspace.openApplicationInBackground(
        *location, [&log, &stats, &clock, fallbackName = lastPathComponent(*location)](
                       std::optional<LaunchedApplication> app, std::optional<std::string> error) {
            if (error) {
                log.error("Failed to launch Teams: " + *error);
                return;
            }
            stats.recordTeamsRelaunch(clock.now());
            const std::string name = app && app->launchedAs         ? *app->launchedAs
                                     : app && app->bundleIdentifier ? *app->bundleIdentifier
                                                                    : fallbackName;
            log.info("Teams was not running, launched " + name);
        });
}

void ScriptRunner::toggleAutoLaunchTeams() {
    autoLaunchTeams_ = !autoLaunchTeams_;
    saveSettings();
    if (autoLaunchTeams_ && isRunning_ && isWithinWorkingHours()) {
        ensureTeamsRunning();
    }
}

}  // namespace lumeto
