// SPDX-License-Identifier: MIT
#include "platform/linux/power/keep_awake_leftovers.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>

#include "platform/linux/apps/app_process_scan.h"
#include "platform/linux/power/keep_awake_command.h"

namespace lumeto::linux_platform {

namespace {

namespace fs = std::filesystem;

// Finds keep-awake processes whose owner is gone by reading the process folders under a proc root,
// and sends them SIGTERM. Each numeric folder passes through a chain of filters: not ourselves,
// the right user, still running, one of our tools by its arguments, and finally what it wraps.
// Processes can vanish between any two reads, so an unreadable file is treated as empty text and
// the filters then reject that process. The search itself has no side effects; only the second
// public function sends signals.
std::string readAll(const fs::path& file) {
    return readProcFile(file.string()).value_or(std::string());
}

// The kernel separates the arguments with NUL bytes: "tail\0-f\0" gives "tail" and "-f". Empty
// arguments are kept, and a last one without its NUL runs to the end of the text.
std::vector<std::string> argumentsOf(const fs::path& processFolder) {
    const std::string text = readAll(processFolder / "cmdline");
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        arguments.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

std::optional<uid_t> realUserOf(const fs::path& processFolder) {
    std::istringstream status(readAll(processFolder / "status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Uid:")) {
            // The line lists several ids, of which the real one comes first.
            std::istringstream fields(line.substr(4));
            long uid = -1;
            if (fields >> uid && uid >= 0) {
                return static_cast<uid_t>(uid);
            }
        }
    }
    return std::nullopt;
}

bool endsWith(const std::vector<std::string>& arguments, const std::vector<std::string>& tail) {
    // The size has to be checked first, because std::equal reads as many elements of `arguments`
    // as `tail` has.
    return arguments.size() >= tail.size() &&
           std::equal(tail.rbegin(), tail.rend(), arguments.rbegin());
}

bool isOurTool(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return false;
    }
    // Only the file name counts, so a tool started by its full path matches too.
    const std::string name = fs::path(arguments[0]).filename().string();
    const auto has = [&](const std::string& argument) {
        return std::find(arguments.begin(), arguments.end(), argument) != arguments.end();
    };
    if (name == toolName(KeepAwakeTool::systemdInhibit)) {
        return has("--who=Lumeto");
    }
    if (name == toolName(KeepAwakeTool::gnomeSessionInhibit)) {
        const auto appId = std::find(arguments.begin(), arguments.end(), "--app-id");
        // "--app-id" may be the very last argument, in which case there is no value to look at.
        return appId != arguments.end() && std::next(appId) != arguments.end() &&
               *std::next(appId) == "org.lumeto.Lumeto";
    }
    return false;
}

// The owner named by an owner-bound command at the end of the arguments.
std::optional<long> ownerOf(const std::vector<std::string>& arguments) {
    // Owner 0 is only a placeholder: this gives the shape of the command, and its last element,
    // the one with the pid, is left out of the comparison.
    const auto shape = ownerBoundCommand(0);
    if (arguments.size() < shape.size()) {
        return std::nullopt;
    }
    const auto first = arguments.end() - static_cast<std::ptrdiff_t>(shape.size());
    if (!std::equal(shape.begin(), shape.end() - 1, first)) {
        return std::nullopt;
    }
    const std::string& last = arguments.back();
    constexpr std::string_view prefix = "--pid=";
    // "--pid=4321" gives 4321, while "--pid=" and "--pid=12a" give nothing. At most nine digits
    // are accepted, so std::stol cannot overflow and the value fits a pid_t.
    if (!last.starts_with(prefix) || last.size() == prefix.size() ||
        last.find_first_not_of("0123456789", prefix.size()) != std::string::npos ||
        last.size() > prefix.size() + 9) {
        return std::nullopt;
    }
    return std::stol(last.substr(prefix.size()));
}

}  // namespace

std::vector<pid_t> findLeftoverKeepAwakeProcesses(const std::string& procRoot, uid_t uid,
                                                  pid_t self) {
    std::vector<pid_t> leftovers;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(procRoot, error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos ||
            name.size() > 9) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(name));
        if (pid == self) {
            continue;
        }
        // The command line first: it rules out nearly every process with one read.
        const auto arguments = argumentsOf(entry.path());
        if (!isOurTool(arguments) || realUserOf(entry.path()) != uid) {
            continue;
        }
        const auto state = readProcessState(procRoot, pid);
        if (!state || *state == 'Z' || *state == 'X') {
            continue;
        }
        bool leftover = endsWith(arguments, {"sleep", "infinity"});
        if (const auto owner = ownerOf(arguments)) {
            const auto ownerState = readProcessState(procRoot, static_cast<pid_t>(*owner));
            leftover = *owner != self && (!ownerState || *ownerState == 'Z' || *ownerState == 'X');
        }
        if (leftover) {
            leftovers.push_back(pid);
        }
    }
    std::sort(leftovers.begin(), leftovers.end());
    return leftovers;
}

void endLeftoverKeepAwakeProcesses(Log& log, const std::string& procRoot) {
    for (const pid_t pid : findLeftoverKeepAwakeProcesses(procRoot, ::getuid(), ::getpid())) {
        // Started as the leader of a group of its own, which holds what it wraps too.
        const bool leadsGroup = ::getpgid(pid) == pid;
        // A negative pid addresses the whole group, so the wrapped command ends along with the
        // tool. That is right only for a group leader, as the group's number is its leader's pid.
        // A process that has ended in the meantime makes kill() fail and is passed over without a
        // log line.
        if (::kill(leadsGroup ? -pid : pid, SIGTERM) == 0) {
            log.info("Ended a keep-awake process left by an earlier run (pid " +
                     std::to_string(pid) + ")");
        }
    }
}

}  // namespace lumeto::linux_platform
