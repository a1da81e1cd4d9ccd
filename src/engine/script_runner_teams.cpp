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

    // The completion may run on any thread, and may come after the engine is gone (a launch
    // still under way at quit): it is handed to the main thread, where it does nothing once the
    // engine has gone, so nothing it touches is used after its owner ended.
    std::weak_ptr<ScriptRunner*> weak = self_;
    MainQueue& mainQueue = services_.mainQueue;
    services_.workspace.openApplicationInBackground(
        *location, [weak, &mainQueue, fallbackName = lastPathComponent(*location)](
                       std::optional<LaunchedApplication> app, std::optional<std::string> error) {
            auto finish = [weak, fallbackName, app = std::move(app), error = std::move(error)] {
                if (auto self = weak.lock()) {
                    (*self)->finishTeamsLaunch(app, error, fallbackName);
                }
            };
            if (mainQueue.isMainThread()) {
                finish();
            } else {
                mainQueue.post(std::move(finish));
            }
        });
}

void ScriptRunner::finishTeamsLaunch(const std::optional<LaunchedApplication>& app,
                                     const std::optional<std::string>& error,
                                     const std::string& fallbackName) {
    if (error) {
        services_.log.error("Failed to launch Teams: " + *error);
        return;
    }
    services_.usageStats.recordTeamsRelaunch(services_.clock.now());
    const std::string name = app && app->launchedAs         ? *app->launchedAs
                             : app && app->bundleIdentifier ? *app->bundleIdentifier
                                                            : fallbackName;
    services_.log.info("Teams was not running, launched " + name);
}

void ScriptRunner::toggleAutoLaunchTeams() {
    autoLaunchTeams_ = !autoLaunchTeams_;
    saveSettings();
    if (autoLaunchTeams_ && isRunning_ && isWithinWorkingHours()) {
        ensureTeamsRunning();
    }
}

}  // namespace lumeto
