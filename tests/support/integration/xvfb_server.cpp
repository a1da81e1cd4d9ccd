// SPDX-License-Identifier: MIT
#include "support/integration/xvfb_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace lumeto::testing {

XvfbServer::XvfbServer(int width, int height) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    SpawnedProcess::Options options;
    options.quiet = true;
    options.passFd = fds[1];
    process_ = std::make_unique<SpawnedProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 std::to_string(width) + "x" + std::to_string(height) + "x24",
                                 "-nolisten", "tcp", "-noreset"},
        options);
    close(fds[1]);
    const std::string number = readLineFromFd(fds[0], 15'000);
    close(fds[0]);
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not report a display");
    }
    display_ = ":" + number;
}

}  // namespace lumeto::testing
