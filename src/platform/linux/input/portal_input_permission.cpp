// SPDX-License-Identifier: MIT
#include "platform/linux/input/portal_input_permission.h"

namespace lumeto::linux_platform {

// Asks for the session first, if prompting is allowed, then answers from the phase and the kept
// token.
bool PortalInputPermission::isTrusted(bool mayPrompt) {
    if (mayPrompt) {
        poster_.requestSession();
    }
    return poster_.state() == PortalRemoteDesktopInputPoster::State::started ||
           poster_.hasRestoreToken();
}

}  // namespace lumeto::linux_platform
