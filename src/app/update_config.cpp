// SPDX-License-Identifier: MIT
#include "app/update_config.h"

#include <string>
#include <string_view>

namespace lumeto {

namespace {

// A key pasted into the cache often brings a trailing newline or spaces along.
std::string trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// What About shows when the build has no number; updates compare against the same.
constexpr const char* kFallbackBuildNumber = "1";

}  // namespace

UpdaterConfig updaterConfigFromBuild() {
    UpdaterConfig config;
    config.feedURL = trimmed(LUMETO_UPDATE_FEED_URL);
    config.publicKeyBase64 = trimmed(LUMETO_UPDATE_PUBLIC_KEY);
    const std::string buildNumber = trimmed(LUMETO_BUILD_NUMBER);
    config.version = buildNumber.empty() ? kFallbackBuildNumber : buildNumber;
    config.shortVersion = LUMETO_VERSION;
    config.distributionPackage = LUMETO_DISTRIBUTION_PACKAGE != 0;
    return config;
}

}  // namespace lumeto
