// SPDX-License-Identifier: MIT
#pragma once

#include "base/export.h"

namespace lumeto {

// The engine alone on the real services, logging to standard output, until SIGINT, SIGTERM
// or SIGHUP; then monitoring stops (inhibitors released, the keep-awake process ended) and the
// exit code is 0. Needs a QCoreApplication.
LUMETO_EXPORT int runHeadless();

}  // namespace lumeto
