// SPDX-License-Identifier: MIT
#pragma once

#include "base/export.h"

namespace lumeto::linux_platform {

inline constexpr const char* uinputPath = "/dev/uinput";

// /dev/uinput can be opened for writing (the uinput backend would work). Makes no device, and
// needs none of the uinput backend's libraries.
LUMETO_EXPORT bool canOpenUinputDevice();

}  // namespace lumeto::linux_platform
