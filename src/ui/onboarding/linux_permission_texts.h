// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "ui/onboarding/onboarding_model.h"

namespace lumeto::ui {

// What the permission step says for each input path a Linux session can use. The composition
// root picks the one of the backend it chose.

// X11: any client may send XTest input, so there is nothing to grant while the server offers it.
// XTest is part of the server: where it is off, the step says which server setting turns it on;
// nothing changes until that server restarts.
PermissionTexts x11PermissionTexts();

// A Wayland compositor's own input path (GNOME's remote desktop service, KWin's fake input,
// the wlroots virtual pointer): it needs no permission. `desktop` names the compositor as
// users know it ("GNOME", "KDE Plasma", "sway").
PermissionTexts compositorPermissionTexts(const std::string& desktop);

// The desktop portal's remote desktop session: the desktop asks the user once, and remembers
// the answer.
PermissionTexts portalPermissionTexts();

// The virtual input device (uinput) of the kernel, the last resort: a system rule must let the
// user's account create it. With polkit the button installs the rule; without it, the button
// shows the help page with the one command to run.
PermissionTexts uinputPermissionTexts(bool canInstallRule);

}  // namespace lumeto::ui
