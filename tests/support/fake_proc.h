// SPDX-License-Identifier: MIT
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_tree.h"

namespace lumeto::testing {

// A /proc look-alike in a temporary folder: one folder per process with the files the
// process scan reads.
class FakeProc {
  public:
    struct Process {
        char state = 'S';
        uid_t uid = ::getuid();
        std::string executable;  // target of the exe link; none when empty
        std::string cmdline;     // arguments separated by NUL
        std::string cgroup = "0::/user.slice/user-1000.slice/session-2.scope\n";
    };

    explicit FakeProc(const TempTree& tree, const std::string& folder = "proc")
        : root_(tree.mkdir(folder)) {}

    const std::string& root() const { return root_; }

    void add(int pid, const Process& process) const {
        const std::string dir = root_ + "/" + std::to_string(pid);
        std::filesystem::create_directories(dir);
        const std::string uid = std::to_string(process.uid);
        write(dir + "/status", std::string("Name:\tx\nState:\t") + process.state +
                                   " (whatever)\nTgid:\t1\nUid:\t" + uid + "\t" + uid + "\t" + uid +
                                   "\t" + uid + "\n");
        write(dir + "/cmdline", process.cmdline);
        write(dir + "/cgroup", process.cgroup);
        if (!process.executable.empty()) {
            std::filesystem::create_symlink(process.executable, dir + "/exe");
        }
    }

  private:
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string root_;
};

}  // namespace lumeto::testing
