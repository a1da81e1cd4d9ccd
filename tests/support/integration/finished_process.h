// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>
#include <vector>

namespace lumeto::testing {

// What a short-lived command did: its exit status (-1 when it was killed or did not end in
// time) and everything it wrote.
struct FinishedProcess {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs `argv` with `environment` added to ours (and `unset` removed) until it ends, for at most
// `timeoutMs`; a command still running then is killed by its process id.
FinishedProcess runToEnd(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment,
                         const std::vector<std::string>& unset = {}, int timeoutMs = 60'000);

}  // namespace lumeto::testing
