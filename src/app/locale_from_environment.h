// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace lumeto {

// The locale for dates and times, from LC_ALL, then LC_TIME, then LANG (the POSIX order),
// as an ICU id ("de_DE" from "de_DE.UTF-8@euro"). Empty when none is set or it is "C"/"POSIX".
std::string timeLocaleFromEnvironment();

}  // namespace lumeto
