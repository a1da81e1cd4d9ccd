// SPDX-License-Identifier: MIT
#include "support/integration/spawned_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

// Starts child processes with posix_spawnp, reads lines from their pipes with a timeout, and ends
// and reaps them. The constructor turns Options into file actions and an environment. After that
// isRunning() is the usual place where an exit is noticed: it stores the wait status and sets
// reaped_, which waitForExit() and stop() rely on. spawnReporting() builds on this for servers
// that announce readiness by writing a line to an inherited descriptor.
extern char** environ;

namespace lumeto::testing {

namespace {

// Names are unset before the additions are applied, so a name in both lists ends up set. Entries
// split at the first '=', so values may contain more of them.
std::vector<std::string> mergedEnvironment(const SpawnedProcess::Options& options) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& name : options.unsetEnvironment) {
        merged.erase(name);
    }
    for (const auto& [name, value] : options.environment) {
        merged[name] = value;
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : merged) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// The result points into the strings' own buffers, so the vector passed in must outlive it and
// stay unchanged. The closing null is how exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

long long millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace

// Reads one byte at a time so that nothing after the newline is consumed and the next call starts
// on the next line. The timeout covers the whole line: with 15000 ms allowed and 4000 used, poll
// waits at most 11000. At timeout or end of input, the text read so far is returned.
std::string readLineFromFd(int fd, int timeoutMs) {
    std::string line;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const long long left = timeoutMs - millisecondsSince(start);
        if (left <= 0) {
            return line;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) {
            return line;
        }
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0 || c == '\n') {
            return line;
        }
        line += c;
    }
}

ReportingProcess spawnReporting(const std::function<std::vector<std::string>(int fd)>& argvFor,
                                int timeoutMs) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    SpawnedProcess::Options options;
    options.quiet = true;
    options.passFd = fds[1];
    ReportingProcess started;
    try {
        started.process = std::make_unique<SpawnedProcess>(argvFor(fds[1]), options);
    } catch (...) {
        close(fds[0]);
        close(fds[1]);
        throw;
    }
    // The parent's write end must be closed before reading; otherwise a child that dies without
    // reporting would never produce end of file, and the read would last the full timeout.
    close(fds[1]);
    started.report = readLineFromFd(fds[0], timeoutMs);
    close(fds[0]);
    return started;
}

SpawnedProcess::SpawnedProcess(std::vector<std::string> argv, Options options) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (options.stdinFromNull) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    if (options.captureStdout) {
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    } else if (options.quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    // File actions run in the order they were added, so these redirections win over the capture or
    // /dev/null set up above.
    if (options.stdoutTo >= 0) {
        posix_spawn_file_actions_adddup2(&actions, options.stdoutTo, 1);
    }
    if (options.stderrTo >= 0) {
        posix_spawn_file_actions_adddup2(&actions, options.stderrTo, 2);
    }
    if (options.passFd >= 0) {
        // dup2 onto itself clears close-on-exec in the child.
        const int flags = fcntl(options.passFd, F_GETFD);
        fcntl(options.passFd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    auto env = mergedEnvironment(options);
    auto envp = pointers(env);
    auto args = pointers(argv);
    const int rc =
        posix_spawnp(&pid_, argv.at(0).c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // Close-on-exec goes back on once the child has been spawned, so that children started later
    // do not inherit this descriptor.
    if (options.passFd >= 0) {
        const int flags = fcntl(options.passFd, F_GETFD);
        fcntl(options.passFd, F_SETFD, flags | FD_CLOEXEC);
    }
    if (options.captureStdout) {
        close(pipeFds[1]);
        stdoutFd_ = pipeFds[0];
    }
    if (rc != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv.at(0) + ": " + std::strerror(rc));
    }
}

SpawnedProcess::~SpawnedProcess() {
    stop();
    if (stdoutFd_ >= 0) {
        close(stdoutFd_);
    }
}

// Once the child is reaped its pid may be given to another process, so reaped_ keeps any later
// call from waiting on or signalling that number.
bool SpawnedProcess::isRunning() {
    if (pid_ <= 0 || reaped_) {
        return false;
    }
    const pid_t r = waitpid(pid_, &status_, WNOHANG);
    if (r == pid_) {
        reaped_ = true;
        return false;
    }
    return true;
}

std::string SpawnedProcess::readStdoutLine(int timeoutMs) {
    return stdoutFd_ < 0 ? std::string() : readLineFromFd(stdoutFd_, timeoutMs);
}

// Returns the raw wait status, not the exit code: a child that exits with 3 gives 768 (3 << 8),
// while 0 still means a clean exit.
int SpawnedProcess::waitForExit(int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    while (isRunning()) {
        if (millisecondsSince(start) > timeoutMs) {
            return -1;
        }
        // Polling a child's exit: there is no portable way to wait with a timeout.
        usleep(5'000);
    }
    return pid_ > 0 ? status_ : -1;
}

int SpawnedProcess::stop(int signal, int graceMs) {
    if (!isRunning()) {
        return status_;
    }
    kill(pid_, signal);
    // The second isRunning() catches a child that ended just after the grace period ran out;
    // SIGKILL is sent only if it is still there.
    if (waitForExit(graceMs) == -1 && isRunning()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        reaped_ = true;
    }
    return status_;
}

}  // namespace lumeto::testing
