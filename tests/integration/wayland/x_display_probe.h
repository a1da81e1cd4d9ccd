// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace lumeto::testing {

// Opens the X display `display` with the cookie file `authority` (none when empty) and reads
// its screen; empty when that worked, else what went wrong. Kept apart from the tests so that
// Xlib's macros stay out of Qt's and GoogleTest's way.
std::string xDisplayProblem(const std::string& display, const std::string& authority);

}  // namespace lumeto::testing
