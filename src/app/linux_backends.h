// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <memory>
#include <string>

#include "app/session_modules.h"
#include "base/defaults_store.h"
#include "base/log.h"
#include "base/main_queue.h"
#include "platform/global_shortcut.h"
#include "platform/idle_time_source.h"
#include "platform/input_permission.h"
#include "platform/input_poster.h"
#include "platform/linux/input/restore_token_store.h"
#include "platform/power_assertions.h"
#include "ui/onboarding/onboarding_model.h"

namespace lumeto {

// The backends of this desktop, chosen through selectBackend() (app/backend_selector.h). The
// candidate lists in linux_backends.cpp are the one place the order of trying is written; the
// README and docs/architecture.md describe them and point there. Each choice is logged in one
// INFO line ("<what>: <name>"). The backends that need a display server's or libevdev's client
// libraries come from `modules` (app/session_modules.h): the program's are loaded when a
// selection first asks for them; a module that cannot be loaded is logged, and its candidates
// are passed over.

// The X11 module's table when $DISPLAY is set (without a display its backends cannot work, and
// its libraries are not loaded for nothing); null otherwise, with a WARNING when the module could
// not be loaded.
LUMETO_EXPORT const X11Module* x11Backends(const SessionModules& modules, Log& log);

// Idle time: XSync, XScreenSaver (both skipped in a Wayland session), GNOME's idle monitor, the
// compositor's idle notifications (Wayland only), org.freedesktop.ScreenSaver; else none.
std::unique_ptr<IdleTimeSource> selectIdleTime(const SessionModules& modules, bool wayland,
                                               const QDBusConnection& sessionBus, Log& log,
                                               std::string* chosen = nullptr);

// Sleep inhibitors: GNOME's session manager, org.freedesktop.PowerManagement, logind; else none
// (the keep-awake process stands in).
std::unique_ptr<PowerAssertions> selectPowerAssertions(const QDBusConnection& sessionBus,
                                                       const QDBusConnection& systemBus, Log& log,
                                                       std::string* chosen = nullptr);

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

// Input ("Input backend: <name>"):
// - X11: XTest; else none.
// - Wayland: the compositor's own input (GNOME's remote desktop session, KWin's fake input,
//   the wlroots virtual pointer and keyboard), then the desktop portal's remote desktop
//   session, then uinput, which always stands last: its permission flow can make it work.
// Without either, every post fails with the reason.
// `chosen`, when given, receives the name each selector logs.
LinuxInput selectLinuxInput(const SessionModules& modules, bool wayland, DefaultsStore& defaults,
                            MainQueue& mainQueue, Log& log, std::string* chosen = nullptr);

// Global shortcuts: the desktop portal's GlobalShortcuts, an X11 key grab (skipped in a Wayland
// session, where it would hear only keys typed into X clients); else none, and the user binds
// `lumeto toggle` in the desktop's keyboard settings. `available` (when given) receives whether
// one of them works here.
std::unique_ptr<GlobalShortcut> selectGlobalShortcut(const SessionModules& modules, bool wayland,
                                                     const QDBusConnection& sessionBus, Log& log,
                                                     bool* available = nullptr,
                                                     std::string* chosen = nullptr);

// The name users know the desktop by, for the permission texts: the first entry of
// $XDG_CURRENT_DESKTOP ("KDE" reads "KDE Plasma"), else `fallback`.
std::string currentDesktopName(const std::string& fallback);

}  // namespace lumeto
