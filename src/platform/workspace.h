// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumeto {

struct RunningApplication {
    std::optional<std::string> bundleIdentifier;
    bool isTerminated = false;
};

struct LaunchedApplication {
    std::optional<std::string> bundleIdentifier;
    // What was started, in this system's own terms (on Linux the desktop entry's id), when it
    // differs from the identifier asked for; the log names it.
    std::optional<std::string> launchedAs = std::nullopt;
};

// Installed and running applications, background launches and opening URLs.
class Workspace {
  public:
    // Exactly one of the two is set.
    using LaunchCompletion = std::function<void(std::optional<LaunchedApplication> application,
                                                std::optional<std::string> error)>;

    virtual ~Workspace() = default;
    // Where the application with this identifier is installed (a path or URL), if anywhere.
    virtual std::optional<std::string> applicationLocation(const std::string& identifier) = 0;
    virtual std::vector<RunningApplication> runningApplications() = 0;
    // Starts the application without bringing it to the front or adding it to recent items;
    // returns at once. The completion may run on any thread.
    virtual void openApplicationInBackground(const std::string& location,
                                             LaunchCompletion completion) = 0;
    virtual bool openURL(const std::string& url) = 0;
};

}  // namespace lumeto
