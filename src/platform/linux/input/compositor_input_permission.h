// SPDX-License-Identifier: MIT
#pragma once

#include "platform/input_permission.h"

namespace lumeto::linux_platform {

// A Wayland compositor's own input service (GNOME's remote desktop session, KWin's fake input,
// the wlroots virtual pointer) takes our input without asking the user: once the session has
// picked one, there is nothing to grant and no page to open.
class CompositorInputPermission final : public InputPermission {
  public:
    bool isTrusted(bool /*mayPrompt*/) override { return true; }
    std::optional<std::string> settingsURL() const override { return std::nullopt; }
};

}  // namespace lumeto::linux_platform
