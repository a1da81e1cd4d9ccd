// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

namespace lumeto {

enum class PreventionMode { displayOnly, systemOnly, both };

// "displayOnly", "systemOnly", "both".
std::string toString(PreventionMode mode);
// The keep-awake process's arguments: "-d", "-i", or "-d", "-i".
std::vector<std::string> keepAwakeArguments(PreventionMode mode);

}  // namespace lumeto
