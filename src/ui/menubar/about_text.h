// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "base/export.h"

namespace lumeto::ui {

// The version values the build hands over: the project version and a build number. Either may
// be missing; an empty value counts as missing.
struct BuildVersion {
    std::optional<std::string> shortVersion;
    std::optional<std::string> buildNumber;
};

// The About box: an informational message box with one button.
struct AboutText {
    std::string title;
    std::string message;
    std::string button;
    std::string shortVersion;
    std::string buildNumber;
};

inline constexpr const char* kFallbackShortVersion = "1.0";
inline constexpr const char* kFallbackBuildNumber = "1";

// The version shown, or "1.0" when the build gave none.
std::string displayedShortVersion(const BuildVersion& version);
// The build number shown, or "1" when the build gave none.
std::string displayedBuildNumber(const BuildVersion& version);
// "Version 1.2.0 (57)".
std::string versionLine(const BuildVersion& version);
LUMETO_EXPORT AboutText aboutText(const BuildVersion& version);

}  // namespace lumeto::ui
