// SPDX-License-Identifier: MIT
#pragma once

namespace lumeto {

// The engine alone on the real services, logging to standard output, until SIGINT, SIGTERM
// or SIGHUP; then monitoring stops (inhibitors released, the keep-awake process ended) and the
// exit code is 0. Needs a QCoreApplication.
int runHeadless();

}  // namespace lumeto
