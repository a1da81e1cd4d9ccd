// SPDX-License-Identifier: MIT
#include "platform/linux/apps/detached_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace lumeto::linux_platform {

namespace {

// The spawn attributes and file actions, released however the spawn ends.
class SpawnSetup {
  public:
    SpawnSetup() {
        ::posix_spawnattr_init(&attributes_);
        ::posix_spawn_file_actions_init(&actions_);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attributes_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // Returns an errno value, 0 on success.
    int prepare(const std::optional<std::string>& workingDirectory) {
        sigset_t none;
        sigset_t all;
        ::sigemptyset(&none);
        ::sigfillset(&all);
        const short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        int error = ::posix_spawnattr_setflags(&attributes_, flags);
        if (error == 0) {
            error = ::posix_spawnattr_setsigmask(&attributes_, &none);
        }
        if (error == 0) {
            error = ::posix_spawnattr_setsigdefault(&attributes_, &all);
        }
        if (error == 0) {
            error = ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null",
                                                       O_RDONLY, 0);
        }
        if (error == 0) {
            error = ::posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null",
                                                       O_WRONLY, 0);
        }
        if (error == 0) {
            // Descriptors we hold (an inhibitor lock, bus sockets) must not live on in the app.
            error = ::posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
        }
        if (error == 0 && workingDirectory) {
            error = ::posix_spawn_file_actions_addchdir_np(&actions_, workingDirectory->c_str());
        }
        return error;
    }

    const posix_spawnattr_t* attributes() const { return &attributes_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }

  private:
    posix_spawnattr_t attributes_;
    posix_spawn_file_actions_t actions_;
};

}  // namespace

std::variant<pid_t, std::string> spawnDetached(const std::vector<std::string>& arguments,
                                               const std::optional<std::string>& workingDirectory) {
    if (arguments.empty() || arguments.front().empty()) {
        return std::string("Failed to start a program: no program given");
    }
    const std::string& program = arguments.front();
    SpawnSetup setup;
    int error = setup.prepare(workingDirectory);
    if (error == 0) {
        std::vector<char*> argv;
        argv.reserve(arguments.size() + 1);
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        error = ::posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attributes(),
                               argv.data(), environ);
        if (error == 0) {
            return pid;
        }
    }
    return "Failed to start " + program + ": " + std::generic_category().message(error);
}

void reapInBackground(pid_t pid, std::function<void()> onExit) {
    auto reap = [pid, onExit = std::move(onExit)] {
        // Wait for the end without reaping, so the pid cannot be reused while onExit runs.
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == -1 &&
               errno == EINTR) {
        }
        if (onExit) {
            onExit();
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
    };
    try {
        std::thread(std::move(reap)).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the child stays a zombie once it ends, which reads as
        // terminated; better than failing the launch that already happened.
    }
}

}  // namespace lumeto::linux_platform
