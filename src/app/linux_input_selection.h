#pragma once

#include <memory>
#include <string>

#include "base/defaults_store.h"
#include "base/log.h"
#include "base/main_queue.h"
#include "platform/input_permission.h"
#include "platform/input_poster.h"
#include "platform/linux/input/restore_token_store.h"
#include "ui/onboarding/onboarding_model.h"

namespace lumeto {

// The input path this session posts through, what it needs from the user, and how the
// first-run window says so.
// Members go in reverse order: the permission may refer to the poster, the poster to the store.
struct LinuxInput {
    // Keeps the portal's restore token while the portal path is in use.
    std::unique_ptr<linux_platform::RestoreTokenStore> restoreTokens;
    std::unique_ptr<InputPoster> poster;
    std::unique_ptr<InputPermission> permission;
    ui::PermissionTexts permissionTexts;
    std::string name;  // as the "Input backend" line names it
};

// Picks the input path, in order, and logs it in one INFO line ("Input backend: <name>"):
// - X11: XTest.
// - Wayland: the compositor's own input (GNOME's remote desktop session, KWin's fake input,
//   the wlroots virtual pointer and keyboard), then the desktop portal's remote desktop
//   session, then uinput, which always stands last: its permission flow can make it work.
// Without either, every post fails with the reason.
LinuxInput selectLinuxInput(bool wayland, DefaultsStore& defaults, MainQueue& mainQueue, Log& log);

// The name users know the desktop by, for the permission texts: the first entry of
// $XDG_CURRENT_DESKTOP ("KDE" reads "KDE Plasma"), else `fallback`.
std::string currentDesktopName(const std::string& fallback);

}  // namespace lumeto
