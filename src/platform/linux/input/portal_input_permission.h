// SPDX-License-Identifier: MIT
#pragma once

#include "platform/input_permission.h"
#include "platform/linux/input/portal_remote_desktop_input_poster.h"

namespace lumeto::linux_platform {

// Permission to post input where it goes through the desktop portal: the user's consent to a
// remote desktop session. The prompt is the portal's own dialog, shown when the session
// starts; there is no settings page to send the user to.
class PortalInputPermission final : public InputPermission {
  public:
    explicit PortalInputPermission(PortalRemoteDesktopInputPoster& poster) : poster_(poster) {}

    // Without a prompt: a session runs, or a restore token holds the user's earlier consent
    // (the session then starts again without asking). With it: also starts the session,
    // which shows the dialog; the answer arrives later, so this call still answers as before.
    bool isTrusted(bool mayPrompt) override;
    std::optional<std::string> settingsURL() const override { return std::nullopt; }

  private:
    PortalRemoteDesktopInputPoster& poster_;
};

}  // namespace lumeto::linux_platform
