// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace lumeto::testing {

// The file names of the shared objects (and other files) process `pid` has mapped, from its
// /proc maps: what a run loads, for the tests that hold a run to loading only what it uses.
inline std::set<std::string> mappedLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        if (const auto slash = line.find('/'); slash != std::string::npos) {
            libraries.insert(std::filesystem::path(line.substr(slash)).filename().string());
        }
    }
    return libraries;
}

}  // namespace lumeto::testing
