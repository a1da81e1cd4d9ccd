// SPDX-License-Identifier: MIT
#include "system/permissions_handler.h"

namespace lumeto {

// Both calls go through isTrusted: false for a quiet check, true for a request, which then opens
// the settings page if there is a URL for it.
PermissionsHandler::PermissionsHandler(InputPermission& permission, Workspace& workspace)
    : permission_(permission), workspace_(workspace) {}

bool PermissionsHandler::isAccessibilityTrusted() {
    return permission_.isTrusted(false);
}

void PermissionsHandler::requestAccessibility() {
    permission_.isTrusted(true);
    if (const auto url = permission_.settingsURL()) {
        workspace_.openURL(*url);
    }
}

}  // namespace lumeto
