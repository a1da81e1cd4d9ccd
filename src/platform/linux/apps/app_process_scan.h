// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumeto::linux_platform {

// What /proc tells about one process.
struct ProcessInfo {
    pid_t pid = 0;
    // The state letter of the status file ('R', 'S', 'Z', ...); empty once the process is gone.
    std::optional<char> state;
    std::string executableName;  // file name of the executable; empty when unreadable
    std::string argv0Name;       // file name of argv[0]; empty when unreadable
    // The command line after argv[0]; empty when unreadable.
    std::vector<std::string> arguments;
    // Application ids named by the systemd units of its control groups.
    std::vector<std::string> unitApplicationIds;
};

// A process that is exiting, a zombie, or already gone.
bool isTerminated(const ProcessInfo& process);

// A /proc file read whole with plain reads; empty when it cannot be opened or read. A process
// that ends meanwhile makes read() fail (ESRCH), which reads as "gone" here, never as an
// exception from a stream.
std::optional<std::string> readProcFile(const std::string& path);

// The processes under `procRoot` (normally "/proc") whose real user is `uid`.
std::vector<ProcessInfo> scanProcesses(const std::string& procRoot, uid_t uid);

// The state letter of one process; empty once it is gone.
std::optional<char> readProcessState(const std::string& procRoot, pid_t pid);

// The application id carried by a systemd unit name of the forms
// "app[-<launcher>]-<id>-<random>.scope" and "app[-<launcher>]-<id>[@<random>].service",
// with the unit-name escapes (\x2d for '-') undone; empty for any other name.
std::optional<std::string> applicationIdFromUnitName(std::string_view unit);

// The application ids named by the units in a /proc/<pid>/cgroup text, innermost first.
std::vector<std::string> applicationIdsFromCgroups(std::string_view cgroupText);

}  // namespace lumeto::linux_platform
