// SPDX-License-Identifier: MIT
#include "support/integration/xvfb_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

namespace lumeto::testing {

// Starts Xvfb through spawnReporting, handing it the descriptor on which it reports its chosen
// display number, then turns a report such as 42 into the display name :42.
XvfbServer::XvfbServer(int width, int height) {
    ReportingProcess server = spawnReporting([&](int fd) {
        return std::vector<std::string>{
            "Xvfb",      "-displayfd", std::to_string(fd),
            "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
            "-nolisten", "tcp",        "-noreset"};
    });
    process_ = std::move(server.process);
    const std::string number = server.report;
    // No number means nothing to connect to, so construction fails instead.
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not report a display");
    }
    display_ = ":" + number;
}

}  // namespace lumeto::testing
