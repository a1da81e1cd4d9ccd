// SPDX-License-Identifier: MIT
#include "platform/linux/power/systemd_inhibit_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/linux/power/keep_awake_command.h"

extern char** environ;

namespace lumeto::linux_platform {

struct SystemdInhibitLauncher::Unreaped {
    std::vector<pid_t> pids;
};

namespace {

constexpr const char* defaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

// Reaps `pid` if it has ended; true when it has. While the ended process is a zombie it still
// holds its group's id, so whatever it left running in its group is asked to end first.
bool reapIfEnded(pid_t pid) {
    siginfo_t info{};
    int rc = 0;
    do {
        rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // ECHILD: reaped elsewhere already (or SIGCHLD is ignored); either way it has ended.
        return true;
    }
    if (info.si_pid != pid) {
        return false;
    }
    ::kill(-pid, SIGTERM);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return true;
}

void reapEnded(SystemdInhibitLauncher::Unreaped& unreaped) {
    std::erase_if(unreaped.pids, reapIfEnded);
}

class KeepAwakeProcess final : public ChildProcess {
  public:
    KeepAwakeProcess(pid_t pid, std::vector<std::string> arguments,
                     std::shared_ptr<SystemdInhibitLauncher::Unreaped> unreaped)
        : pid_(pid), arguments_(std::move(arguments)), unreaped_(std::move(unreaped)) {}

    ~KeepAwakeProcess() override {
        if (!ended_ && !reapIfEnded(pid_)) {
            unreaped_->pids.push_back(pid_);
        }
    }
    KeepAwakeProcess(const KeepAwakeProcess&) = delete;
    KeepAwakeProcess& operator=(const KeepAwakeProcess&) = delete;

    bool isRunning() override {
        if (!ended_) {
            ended_ = reapIfEnded(pid_);
        }
        return !ended_;
    }

    std::vector<std::string> arguments() const override { return arguments_; }

    void terminate() override {
        // Once reaped, the group id is no longer ours to signal.
        if (!ended_) {
            ::kill(-pid_, SIGTERM);
        }
    }

  private:
    pid_t pid_;
    std::vector<std::string> arguments_;
    bool ended_ = false;
    std::shared_ptr<SystemdInhibitLauncher::Unreaped> unreaped_;
};

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (auto& text : strings) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    return entries;
}

std::string searchPathOf(const std::vector<std::string>& environment) {
    for (const auto& entry : environment) {
        if (entry.starts_with("PATH=")) {
            return entry.substr(5);
        }
    }
    return defaultSearchPath;
}

struct Spawned {
    pid_t pid = -1;
    int error = 0;  // an errno value when nothing was started
};

// Starts `argv` from the file at `path`.
Spawned spawn(const std::string& path, std::vector<std::string> argv,
              std::vector<std::string> environment) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that one signal reaches the tool and what it runs.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Blocked or ignored signals would be inherited and could make SIGTERM miss.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD}) {
        sigaddset(&signals, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(
        &attributes,
        static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Nothing of ours beyond the standard streams (an inhibitor's descriptor, a bus socket)
    // may live on in the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    auto arguments = pointersTo(argv);
    auto variables = pointersTo(environment);
    pid_t pid = -1;
    // glibc reports a failed exec here too, not only a failed fork.
    const int rc =
        posix_spawn(&pid, path.c_str(), &actions, &attributes, arguments.data(), variables.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? Spawned{pid, 0} : Spawned{-1, rc};
}

}  // namespace

SystemdInhibitLauncher::SystemdInhibitLauncher() : unreaped_(std::make_shared<Unreaped>()) {}

SystemdInhibitLauncher::SystemdInhibitLauncher(std::vector<std::string> environment)
    : environment_(std::move(environment)), unreaped_(std::make_shared<Unreaped>()) {}

SystemdInhibitLauncher::~SystemdInhibitLauncher() {
    reapEnded(*unreaped_);
}

SystemdInhibitLauncher::Choice SystemdInhibitLauncher::choose() const {
    Choice choice{environment_ ? *environment_ : currentEnvironment(),
                  KeepAwakeTool::systemdInhibit, std::nullopt};
    const std::string searchPath = searchPathOf(choice.environment);
    choice.path = findExecutable(linux_platform::toolName(choice.tool), searchPath);
    if (!choice.path) {
        if (auto other = findExecutable(
                linux_platform::toolName(KeepAwakeTool::gnomeSessionInhibit), searchPath)) {
            choice.tool = KeepAwakeTool::gnomeSessionInhibit;
            choice.path = std::move(other);
        }
    }
    return choice;
}

std::string SystemdInhibitLauncher::toolName() const {
    return linux_platform::toolName(choose().tool);
}

LaunchResult SystemdInhibitLauncher::launch(const std::vector<std::string>& arguments) {
    reapEnded(*unreaped_);

    Choice choice = choose();
    auto command = keepAwakeCommand(choice.tool, arguments, static_cast<long>(::getpid()));
    if (auto* refusal = std::get_if<std::string>(&command)) {
        return std::move(*refusal);
    }
    if (!choice.path) {
        return std::string(std::strerror(ENOENT));
    }
    auto argv = std::get<std::vector<std::string>>(std::move(command));
    std::vector<std::string> shown(argv.begin() + 1, argv.end());
    const auto started = spawn(*choice.path, std::move(argv), std::move(choice.environment));
    if (started.error != 0) {
        return std::string(std::strerror(started.error));
    }
    return std::make_unique<KeepAwakeProcess>(started.pid, std::move(shown), unreaped_);
}

}  // namespace lumeto::linux_platform
