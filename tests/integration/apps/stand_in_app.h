// SPDX-License-Identifier: MIT
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/workspace.h"
#include "support/temp_tree.h"

namespace lumeto::testing {

// A stand-in for an application: a shell script that notes its pid and arguments, one line
// per start, and then sleeps as `sleep` (in the same process) until it is killed. Its file
// name is `name` plus the temporary folder's unique suffix, so that tests running side by
// side never take each other's processes for their own. Kills whatever it started when it
// goes.
class StandInApp {
  public:
    StandInApp(const TempTree& tree, const std::string& name)
        : name_(name + "-" + std::filesystem::path(tree.root()).filename().string()),
          log_(tree.path(name_ + ".starts")),
          program_(tree.write("bin/" + name_,
                              "#!/bin/sh\n"
                              "echo \"$$ $*\" >> '" +
                                  log_ +
                                  "'\n"
                                  "exec sleep 30\n",
                              0755)) {}
    ~StandInApp() {
        for (const pid_t pid : pids()) {
            ::kill(pid, SIGKILL);
        }
    }
    StandInApp(const StandInApp&) = delete;
    StandInApp& operator=(const StandInApp&) = delete;

    const std::string& program() const { return program_; }
    // The program's file name.
    const std::string& name() const { return name_; }

    // One line per start: "<pid> <arguments>".
    std::vector<std::string> starts() const {
        std::vector<std::string> lines;
        std::istringstream text(readText(log_));
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    std::vector<pid_t> pids() const {
        std::vector<pid_t> found;
        for (const std::string& line : starts()) {
            found.push_back(static_cast<pid_t>(std::stol(line)));
        }
        return found;
    }

  private:
    std::string name_;
    std::string log_;
    std::string program_;
};

// Keeps what a launch completion reported; the completion may come from any thread.
class LaunchOutcome {
  public:
    Workspace::LaunchCompletion completion() {
        return [this](std::optional<LaunchedApplication> app, std::optional<std::string> error) {
            std::lock_guard lock(mutex_);
            done_ = true;
            app_ = std::move(app);
            error_ = std::move(error);
            changed_.notify_all();
        };
    }
    // Waits (bounded) for the completion; false when it never came.
    bool wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; });
    }
    std::optional<LaunchedApplication> application() {
        std::lock_guard lock(mutex_);
        return app_;
    }
    std::optional<std::string> error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    std::optional<LaunchedApplication> app_;
    std::optional<std::string> error_;
};

}  // namespace lumeto::testing
