// SPDX-License-Identifier: MIT
#pragma once

#include "platform/input_permission.h"
#include "platform/workspace.h"

namespace lumeto {

// The one place that asks whether synthetic input is allowed and sends the user to where it
// is granted. Keeps nothing between calls: every check asks the system. Main thread only.
class PermissionsHandler {
  public:
    PermissionsHandler(InputPermission& permission, Workspace& workspace);

    // Never prompts, however often it is called.
    bool isAccessibilityTrusted();
    // Asks with a prompt allowed (the answer is not used), then opens the settings page, also
    // when the permission is already there.
    void requestAccessibility();

  private:
    InputPermission& permission_;
    Workspace& workspace_;
};

}  // namespace lumeto
