// SPDX-License-Identifier: MIT
#include "platform/linux/power/keep_awake_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace lumeto::linux_platform {

namespace {

// Builds the command line of an inhibitor tool wrapped around a command that ends with its owner,
// and looks up executables along a search path. The role's arguments are first translated into the
// tool's own words, then joined into one option, and the wrapped command is appended last. The
// leftover search recognises these processes by the same words, so a change to the identifying
// options or to the wrapped command must be matched there.
constexpr const char* reason = "Keeping the computer awake";

// What one role argument inhibits, in the tool's own words; empty for an unknown argument.
std::string inhibitedBy(KeepAwakeTool tool, const std::string& argument) {
    if (argument == "-d") {
        return "idle";
    }
    if (argument == "-i") {
        return tool == KeepAwakeTool::systemdInhibit ? "sleep" : "suspend";
    }
    return {};
}

}  // namespace

std::string toolName(KeepAwakeTool tool) {
    return tool == KeepAwakeTool::systemdInhibit ? "systemd-inhibit" : "gnome-session-inhibit";
}

std::vector<std::string> ownerBoundCommand(long owner) {
    // The pid has to stay in the last element: the leftover search compares the others literally
    // and reads the owner from that one.
    return {"tail", "-f", "/dev/null", "--pid=" + std::to_string(owner)};
}

std::variant<std::vector<std::string>, std::string> keepAwakeCommand(
    KeepAwakeTool tool, const std::vector<std::string>& arguments, long owner) {
    std::vector<std::string> kinds;
    for (const auto& argument : arguments) {
        std::string kind = inhibitedBy(tool, argument);
        if (kind.empty()) {
            return "Unknown keep-awake argument: " + argument;
        }
        // Repeats are dropped and the order kept: "-d", "-i", "-d" for systemd-inhibit become
        // "idle:sleep".
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
            kinds.push_back(std::move(kind));
        }
    }
    if (kinds.empty()) {
        kinds.push_back(inhibitedBy(tool, "-i"));
    }
    std::string what;
    for (const auto& kind : kinds) {
        what += (what.empty() ? "" : ":") + kind;
    }

    std::vector<std::string> command;
    if (tool == KeepAwakeTool::systemdInhibit) {
        command = {toolName(tool), "--what=" + what, "--mode=block", "--who=Lumeto",
                   std::string("--why=") + reason};
    } else {
        command = {toolName(tool), "--app-id", "org.lumeto.Lumeto", "--reason", reason,
                   "--inhibit",    what};
    }
    // The tool's options come first; what follows them is the command it runs.
    for (auto& part : ownerBoundCommand(owner)) {
        command.push_back(std::move(part));
    }
    return command;
}

std::optional<std::string> findExecutable(std::string_view name, std::string_view searchPath) {
    while (true) {
        const auto colon = searchPath.find(':');
        // With no colon left, the count is npos and the rest of the path is taken.
        // "/usr/bin::/bin" gives "/usr/bin", an empty entry that is passed over, then "/bin".
        const std::string_view directory = searchPath.substr(0, colon);
        if (!directory.empty()) {
            std::string candidate(directory);
            candidate += '/';
            candidate += name;
            struct stat status {};
            // A directory can pass the X_OK test as well, hence the check for a regular file.
            // stat() follows symbolic links, so a link to a program counts.
            if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        searchPath.remove_prefix(colon + 1);
    }
}

}  // namespace lumeto::linux_platform
