// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/linux/power/keep_awake_command.h"

namespace lumeto::linux_platform {

// The keep-awake process on Linux: systemd-inhibit (or, where it is not installed,
// gnome-session-inhibit) holding a blocking inhibitor around a command that ends when this
// process ends (see keep_awake_command.h), so that a crash or kill -9 leaves nothing holding. It is
// started from an argument list, never through a shell, in a process group of its own, so that
// terminate() (SIGTERM to the group) also ends the command it wraps. A handle reaps its
// process once it has ended and never terminates it; a handle dropped while its process still
// runs leaves it running, and the launcher reaps it once it has ended. Main thread only.
class SystemdInhibitLauncher final : public KeepAwakeLauncher {
  public:
    // Children inherit this process's environment as it is at launch; the tools are looked up
    // in its PATH.
    SystemdInhibitLauncher();
    // Children get `environment` ("NAME=value" entries) instead; the tools are looked up in
    // its PATH.
    explicit SystemdInhibitLauncher(std::vector<std::string> environment);
    ~SystemdInhibitLauncher() override;
    SystemdInhibitLauncher(const SystemdInhibitLauncher&) = delete;
    SystemdInhibitLauncher& operator=(const SystemdInhibitLauncher&) = delete;

    // The started process, or the error text: an argument the role does not know, or why the
    // tool could not be run ("No such file or directory" when neither tool is installed).
    LaunchResult launch(const std::vector<std::string>& arguments) override;
    // "systemd-inhibit", or "gnome-session-inhibit" where only that one is installed.
    std::string toolName() const override;

    // Processes whose handles were dropped while they still ran.
    struct Unreaped;

  private:
    struct Choice {
        std::vector<std::string> environment;
        KeepAwakeTool tool;
        std::optional<std::string> path;  // empty when neither tool is installed
    };
    Choice choose() const;

    std::optional<std::vector<std::string>> environment_;
    std::shared_ptr<Unreaped> unreaped_;
};

}  // namespace lumeto::linux_platform
