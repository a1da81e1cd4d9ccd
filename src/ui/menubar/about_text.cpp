// SPDX-License-Identifier: MIT
#include "ui/menubar/about_text.h"

namespace lumeto::ui {
namespace {

// Turns the build's optional version values into the About box's texts. Absent and empty values
// are both replaced here, before any text is joined, so the version line and the separate fields
// agree.
std::string orFallback(const std::optional<std::string>& value, const char* fallback) {
    if (value && !value->empty()) {
        return *value;
    }
    return fallback;
}

}  // namespace

std::string displayedShortVersion(const BuildVersion& version) {
    return orFallback(version.shortVersion, kFallbackShortVersion);
}

std::string displayedBuildNumber(const BuildVersion& version) {
    return orFallback(version.buildNumber, kFallbackBuildNumber);
}

// With both values missing this reads "Version 1.0 (1)"; with only the build number missing,
// "1.2.0" gives "Version 1.2.0 (1)".
std::string versionLine(const BuildVersion& version) {
    return "Version " + displayedShortVersion(version) + " (" + displayedBuildNumber(version) + ")";
}

AboutText aboutText(const BuildVersion& version) {
    AboutText text;
    text.title = "Lumeto - Keep Active";
    text.shortVersion = displayedShortVersion(version);
    text.buildNumber = displayedBuildNumber(version);
    text.message = versionLine(version) +
                   "\n\nKeeps your computer active to prevent messaging apps from marking you as "
                   "away.\n\nWorks with Teams, Slack, Zoom, and any app that reads system idle "
                   "time.";
    text.button = "OK";
    return text;
}

}  // namespace lumeto::ui
