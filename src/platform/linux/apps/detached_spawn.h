// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lumeto::linux_platform {

// Starts a program that lives on by itself: in a session of its own, with standard input and
// output on /dev/null (standard error is shared), none of our other descriptors, an empty
// signal mask and default signal handling. The program (arguments[0]) is looked up in $PATH
// unless it holds a '/'; never through a shell. Returns the child's pid, or the error text
// ("Failed to start <program>: <reason>").
std::variant<pid_t, std::string> spawnDetached(
    const std::vector<std::string>& arguments,
    const std::optional<std::string>& workingDirectory = std::nullopt);

// Waits for the child on a thread of its own so that it never stays a zombie. `onExit` runs
// on that thread once the child has ended, before the pid is released for reuse.
void reapInBackground(pid_t pid, std::function<void()> onExit = {});

}  // namespace lumeto::linux_platform
