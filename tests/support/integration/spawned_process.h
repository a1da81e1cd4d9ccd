// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumeto::testing {

// A helper process a test starts and stops by its process id: SIGTERM, then SIGKILL if it
// has not ended within a few seconds. Destroying the object stops the process.
class SpawnedProcess {
  public:
    struct Options {
        std::map<std::string, std::string> environment;  // added to (or replacing) ours
        std::vector<std::string> unsetEnvironment;
        bool captureStdout = false;  // read it with readStdoutLine()
        bool quiet = false;          // send stdout and stderr to /dev/null
        int passFd = -1;             // kept open in the child under the same number
        bool stdinFromNull = false;  // instead of ours
        int stdoutTo = -1;           // a descriptor of ours the child's stdout is written to
        int stderrTo = -1;           // the same for its stderr
    };

    SpawnedProcess(std::vector<std::string> argv, Options options);
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool isRunning();
    // A line of the child's standard output, waiting up to `timeoutMs`; empty at end or timeout.
    std::string readStdoutLine(int timeoutMs = 10'000);
    // Stops the process (SIGTERM, then SIGKILL after `graceMs`) and returns its wait status.
    int stop(int signal = 15, int graceMs = 5'000);
    // Waits for the process to end by itself; -1 on timeout.
    int waitForExit(int timeoutMs);

  private:
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    std::string buffered_;
    bool reaped_ = false;
    int status_ = 0;
};

// Reads one line from a file descriptor, waiting up to `timeoutMs`.
std::string readLineFromFd(int fd, int timeoutMs);

// A server that reports one line on a descriptor it is handed when it is ready (dbus-daemon
// --print-address=FD: its address; Xvfb -displayfd FD: its display number).
struct ReportingProcess {
    std::unique_ptr<SpawnedProcess> process;
    std::string report;  // empty when nothing came in time
};
// Starts `argvFor(fd)` quietly, with the write end of a fresh pipe kept open in it as `fd`,
// and reads the first line written there, waiting up to `timeoutMs`.
ReportingProcess spawnReporting(const std::function<std::vector<std::string>(int fd)>& argvFor,
                                int timeoutMs = 15'000);

}  // namespace lumeto::testing
