// SPDX-License-Identifier: MIT
#include "support/integration/finished_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace lumeto::testing {

namespace {

std::vector<std::string> environmentFor(const std::map<std::string, std::string>& added,
                                        const std::vector<std::string>& unset) {
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos) {
            merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    for (const auto& name : unset) {
        merged.erase(name);
    }
    for (const auto& [name, value] : added) {
        merged[name] = value;
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : merged) {
        result.push_back(name + "=" + value);
    }
    return result;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// A file that is already unlinked: it goes away with its descriptor.
int anonymousFile() {
    char pattern[] = "/tmp/lumeto-output-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    unlink(pattern);
    return fd;
}

std::string contents(int fd) {
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

FinishedProcess runToEnd(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment,
                         const std::vector<std::string>& unset, int timeoutMs) {
    const int out = anonymousFile();
    const int err = anonymousFile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environmentFor(environment, unset);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args.front().c_str(), &actions, nullptr,
                                    pointers(args).data(), pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    FinishedProcess result;
    if (spawned != 0) {
        close(out);
        close(err);
        throw std::runtime_error("cannot start " + args.front());
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.out = contents(out);
    result.err = contents(err);
    close(out);
    close(err);
    return result;
}

}  // namespace lumeto::testing
