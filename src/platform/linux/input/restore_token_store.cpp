// SPDX-License-Identifier: MIT
#include "platform/linux/input/restore_token_store.h"

#include "base/defaults_store.h"
#include "base/main_queue.h"
#include "base/settings_keys.h"

namespace lumeto::linux_platform {

// Keeps the token under one settings key: a missing value or one that is not a string loads as no
// token, and saving is handed to the main queue.
std::string DefaultsRestoreTokenStore::load() {
    const auto value = defaults_.value(settings::remoteDesktopRestoreToken.name);
    if (!value) {
        return {};
    }
    const auto* token = value->as<std::string>();
    return token != nullptr ? *token : std::string();
}

void DefaultsRestoreTokenStore::save(const std::string& token) {
    DefaultsStore& defaults = defaults_;
    // The token is captured by value, because the caller's string may be gone when the task runs.
    mainQueue_.post([&defaults, token] {
        if (token.empty()) {
            defaults.removeValue(settings::remoteDesktopRestoreToken.name);
        } else {
            defaults.setValue(settings::remoteDesktopRestoreToken.name, PropertyValue(token));
        }
    });
}

}  // namespace lumeto::linux_platform
