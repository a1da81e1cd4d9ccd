// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace lumeto {

// A child process this program started and owns.
class ChildProcess {
  public:
    virtual ~ChildProcess() = default;
    virtual bool isRunning() = 0;
    // The arguments it was started with (its program's name left out), as the log shows them.
    virtual std::vector<std::string> arguments() const = 0;
    // Asks the process to end; does not wait.
    virtual void terminate() = 0;
};

// Either the started process or the error's description.
using LaunchResult = std::variant<std::unique_ptr<ChildProcess>, std::string>;

// The keep-awake helper process that holds idle-sleep prevention for as long as it runs.
// Arguments are the role's own: "-d" keeps the display awake, "-i" the system.
class KeepAwakeLauncher {
  public:
    virtual ~KeepAwakeLauncher() = default;
    virtual LaunchResult launch(const std::vector<std::string>& arguments) = 0;
    // The program launch() runs now, as the log names it ("caffeinate" on the Mac).
    virtual std::string toolName() const = 0;
};

}  // namespace lumeto
