// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "base/log.h"

namespace lumeto::linux_platform {

// Keep-awake processes of this user that an earlier Lumeto left holding an inhibitor: ours by
// their command line (systemd-inhibit "--who=Lumeto", gnome-session-inhibit "--app-id
// org.lumeto.Lumeto") and left over by what they wrap: the owner-bound command of an owner that
// is gone (and is not `self`), or the `sleep infinity` earlier versions wrapped. Nobody else's
// process matches. Read from `procRoot` (normally "/proc").
std::vector<pid_t> findLeftoverKeepAwakeProcesses(const std::string& procRoot, uid_t uid,
                                                  pid_t self);

// Ends each leftover (SIGTERM to the process group it leads, else to it alone), one INFO line
// each. Run once at start, after the single-instance lock is held.
void endLeftoverKeepAwakeProcesses(Log& log, const std::string& procRoot = "/proc");

}  // namespace lumeto::linux_platform
