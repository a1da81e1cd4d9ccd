// SPDX-License-Identifier: MIT
#include "system/launch_at_login.h"

namespace lumeto {

// Registers or removes the app as a login item through the service and mirrors the outcome in a
// stored setting. The service has the last word: isEnabled() asks for its status and corrects the
// setting where the two differ.
LaunchAtLogin::LaunchAtLogin(LoginItemService& service, DefaultsStore& defaults, Log& log)
    : service_(service), defaults_(defaults), log_(log) {}

void LaunchAtLogin::enable() {
    if (const auto error = service_.registerLoginItem()) {
        log_.plain("Failed to register app to launch at login: " + *error);
        defaults_.setBool(settings::launchAtLogin.name, false);
        return;
    }
    defaults_.setBool(settings::launchAtLogin.name, true);
    log_.plain("Successfully registered app to launch at login");
}

void LaunchAtLogin::disable() {
    if (const auto error = service_.unregisterLoginItem()) {
        // The mirror stays as it was: the item may well still be registered.
        log_.plain("Failed to unregister app from launching at login: " + *error);
        return;
    }
    defaults_.setBool(settings::launchAtLogin.name, false);
    log_.plain("Successfully unregistered app from launching at login");
}

bool LaunchAtLogin::isEnabled() {
    const bool enabled = service_.status() == LoginItemStatus::enabled;
    // Written only on a difference, so repeated queries leave the store alone. A status other than
    // enabled counts as off.
    if (defaults_.boolValue(settings::launchAtLogin.name) != enabled) {
        defaults_.setBool(settings::launchAtLogin.name, enabled);
    }
    return enabled;
}

}  // namespace lumeto
