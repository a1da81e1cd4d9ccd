// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace lumeto {

// Orders build numbers as the update feed writes them. A version is a dot-separated list of
// parts, compared part by part from the left:
// - a part of digits only is a number ("10" > "9", leading zeros do not count, any length);
// - any other part is text, compared byte by byte, and text sorts after every number
//   ("1.beta" > "1.9");
// - a missing part counts as 0, so "1.2" equals "1.2.0".
// Spaces around the whole version are ignored. Pre-release words carry no special meaning:
// releases are ordered by their build numbers.
// Returns a negative number when `a` is older than `b`, zero when equal, positive when newer.
int compareVersions(std::string_view a, std::string_view b);

// A version the feed may use: non-empty after trimming, with no empty part ("1..2", ".1") and
// no space inside.
bool isWellFormedVersion(std::string_view version);

}  // namespace lumeto
