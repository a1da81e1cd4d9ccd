// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lumeto::linux_platform {

// The programs that can run as the keep-awake process: each holds an inhibitor for as long as
// the command it wraps runs. That command is `tail -f /dev/null --pid=<owner>`, which ends as
// soon as the owner (Lumeto) has ended, however it ended: the inhibitor never outlives it.
enum class KeepAwakeTool { systemdInhibit, gnomeSessionInhibit };

std::string toolName(KeepAwakeTool tool);

// The command line (argv, starting with the tool's name) that holds what the role's arguments
// ask for: "-d" the display (idle), "-i" the system (sleep, or suspend for the session manager),
// in the order given; no argument means the system, as for the role's own tool. Any other
// argument is refused: the result is then the error text. `owner` is the process whose end ends
// the command.
std::variant<std::vector<std::string>, std::string> keepAwakeCommand(
    KeepAwakeTool tool, const std::vector<std::string>& arguments, long owner);

// The command the tools wrap, for `owner`.
std::vector<std::string> ownerBoundCommand(long owner);

// The first executable regular file called `name` in the directories of `searchPath`
// (':'-separated, as PATH); empty entries (the working directory) are skipped.
std::optional<std::string> findExecutable(std::string_view name, std::string_view searchPath);

}  // namespace lumeto::linux_platform
