// SPDX-License-Identifier: MIT
#include "support/integration/finished_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "support/integration/spawned_process.h"

namespace lumeto::testing {

namespace {

// A file that is already unlinked: it goes away with its descriptor.
class AnonymousFile {
  public:
    AnonymousFile() {
        char pattern[] = "/tmp/lumeto-output-XXXXXX";
        fd_ = mkstemp(pattern);
        // Throwing here skips the destructor, so close() never sees a negative descriptor.
        if (fd_ < 0) {
            throw std::runtime_error("mkstemp failed");
        }
        unlink(pattern);
    }
    ~AnonymousFile() { close(fd_); }
    AnonymousFile(const AnonymousFile&) = delete;
    AnonymousFile& operator=(const AnonymousFile&) = delete;

    int fd() const { return fd_; }

    std::string contents() const {
        std::string text;
        char buffer[4096];
        // The child writes through a descriptor sharing this file offset, so reading has to go
        // back to the start first.
        lseek(fd_, 0, SEEK_SET);
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            // Zero is the end of the file; a read error also ends the loop and returns the text so
            // far.
            if (n <= 0) {
                return text;
            }
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }

  private:
    int fd_ = -1;
};

}  // namespace

// Output goes to files rather than pipes, so a command that writes a lot cannot block on a full
// pipe while this function is still waiting for it to exit.
FinishedProcess runToEnd(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment,
                         const std::vector<std::string>& unset, int timeoutMs) {
    const AnonymousFile out;
    const AnonymousFile err;
    SpawnedProcess::Options options;
    options.environment = environment;
    options.unsetEnvironment = unset;
    options.stdinFromNull = true;
    options.stdoutTo = out.fd();
    options.stderrTo = err.fd();
    FinishedProcess result;
    {
        SpawnedProcess process(argv, options);
        const int status = process.waitForExit(timeoutMs);
        // On a timeout exitStatus keeps its initial -1, and what the command wrote before the kill
        // is still returned.
        if (status == -1) {
            process.stop(SIGKILL);
        } else {
            // A command that calls exit(3) gives 3; one ended by a signal has no exit code and
            // gives -1.
            result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    result.out = out.contents();
    result.err = err.contents();
    return result;
}

}  // namespace lumeto::testing
