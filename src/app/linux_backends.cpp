// SPDX-License-Identifier: MIT
#include "app/linux_backends.h"

#include <cstdlib>
#include <utility>

#include "app/backend_selector.h"
#include "platform/linux/idle/freedesktop_idle_time_source.h"
#include "platform/linux/idle/mutter_idle_time_source.h"
#include "platform/linux/idle/xscreensaver_idle_time_source.h"
#include "platform/linux/idle/xsync_idle_time_source.h"
#include "platform/linux/input/compositor_input_permission.h"
#include "platform/linux/input/mutter_remote_desktop_input_poster.h"
#include "platform/linux/input/portal_input_permission.h"
#include "platform/linux/input/portal_remote_desktop_input_poster.h"
#include "platform/linux/input/uinput_input_poster.h"
#include "platform/linux/input/uinput_permission.h"
#include "platform/linux/input/xtest_input_permission.h"
#include "platform/linux/input/xtest_input_poster.h"
#include "platform/linux/null_backends.h"
#include "platform/linux/power/gnome_session_inhibitor.h"
#include "platform/linux/power/kde_power_inhibitor.h"
#include "platform/linux/power/logind_inhibitor.h"
#include "platform/linux/shortcut/portal_global_shortcut.h"
#include "platform/linux/shortcut/x11_key_grab_shortcut.h"
#include "platform/linux/wayland/kwin_fake_input_poster.h"
#include "platform/linux/wayland/wayland_idle_time_source.h"
#include "platform/linux/wayland/wlr_virtual_input_poster.h"
#include "ui/onboarding/linux_permission_texts.h"

namespace lumeto {

namespace lp = linux_platform;

namespace {

using InputCandidate = BackendCandidate<LinuxInput>;

// A compositor's own input path: nothing for the user to grant.
InputCandidate compositorInput(std::string name,
                               std::function<std::unique_ptr<InputPoster>()> makeIfAvailable,
                               std::string desktop) {
    return {std::move(name),
            [makeIfAvailable = std::move(makeIfAvailable),
             desktop = std::move(desktop)]() -> std::unique_ptr<LinuxInput> {
                auto poster = makeIfAvailable();
                if (!poster) {
                    return nullptr;
                }
                return std::make_unique<LinuxInput>(
                    LinuxInput{nullptr,
                               std::move(poster),
                               std::make_unique<lp::CompositorInputPermission>(),
                               ui::compositorPermissionTexts(desktop),
                               {}});
            }};
}

// GNOME's remote desktop service, when it is there and lets us start a session. The session
// is started here rather than at the first nudge, so that a refusal sends us on to the portal.
std::function<std::unique_ptr<InputPoster>()> mutterRemoteDesktop(Log& log) {
    return [&log]() -> std::unique_ptr<InputPoster> {
        auto poster = ifAvailable<InputPoster, lp::MutterRemoteDesktopInputPoster>()();
        if (!poster) {
            return nullptr;
        }
        const InputStatus started = poster->openPointerSource();
        if (!started.ok) {
            log.warning("GNOME remote desktop input refused: " + started.failure);
            return nullptr;
        }
        return poster;
    };
}

std::unique_ptr<LinuxInput> portalInput(DefaultsStore& defaults, MainQueue& mainQueue) {
    auto tokens = std::make_unique<lp::DefaultsRestoreTokenStore>(defaults, mainQueue);
    auto poster = std::make_unique<lp::PortalRemoteDesktopInputPoster>(QString(), *tokens);
    if (!poster->isAvailable()) {
        return nullptr;
    }
    auto permission = std::make_unique<lp::PortalInputPermission>(*poster);
    return std::make_unique<LinuxInput>(LinuxInput{std::move(tokens),
                                                   std::move(poster),
                                                   std::move(permission),
                                                   ui::portalPermissionTexts(),
                                                   {}});
}

std::unique_ptr<LinuxInput> uinputInput(Log& log) {
    auto poster = std::make_unique<lp::UinputInputPoster>();
    if (poster->isAvailable()) {
        // The compositor only listens to a new device once udev has announced it: make it now,
        // long before the first nudge, so that nudge is not lost.
        const InputStatus prepared = poster->prepare();
        if (!prepared.ok) {
            log.error(prepared.failure);
        }
    }
    auto permission = std::make_unique<lp::UinputPermission>();
    const bool canInstallRule = permission->canInstallRule();
    return std::make_unique<LinuxInput>(LinuxInput{nullptr,
                                                   std::move(poster),
                                                   std::move(permission),
                                                   ui::uinputPermissionTexts(canInstallRule),
                                                   {}});
}

std::unique_ptr<LinuxInput> xtestInput() {
    auto poster = std::make_unique<lp::XTestInputPoster>();
    if (!poster->isAvailable()) {
        return nullptr;
    }
    auto permission = std::make_unique<lp::XTestInputPermission>(poster.get());
    return std::make_unique<LinuxInput>(LinuxInput{
        nullptr, std::move(poster), std::move(permission), ui::x11PermissionTexts(), {}});
}

std::unique_ptr<LinuxInput> noX11Input() {
    return std::make_unique<LinuxInput>(
        LinuxInput{nullptr,
                   std::make_unique<lp::NullInputPoster>(),
                   std::make_unique<lp::XTestInputPermission>(nullptr),
                   ui::x11PermissionTexts(),
                   {}});
}

}  // namespace

std::unique_ptr<IdleTimeSource> selectIdleTime(bool wayland, const QDBusConnection& sessionBus,
                                               Log& log, std::string* chosen) {
    std::vector<BackendCandidate<IdleTimeSource>> candidates;
    if (!wayland) {
        candidates.push_back(
            {"XSync IDLETIME", ifAvailable<IdleTimeSource, lp::XSyncIdleTimeSource>()});
        candidates.push_back(
            {"XScreenSaver", ifAvailable<IdleTimeSource, lp::XScreenSaverIdleTimeSource>()});
    }
    candidates.push_back({"org.gnome.Mutter.IdleMonitor",
                          ifAvailable<IdleTimeSource, lp::MutterIdleTimeSource>(sessionBus)});
    if (wayland) {
        // KWin and wlroots compositors: their idle notifications turned into a reading.
        candidates.push_back({"Wayland idle notifications",
                              ifAvailable<IdleTimeSource, lp::WaylandIdleTimeSource>()});
    }
    candidates.push_back({"org.freedesktop.ScreenSaver",
                          ifAvailable<IdleTimeSource, lp::FreedesktopIdleTimeSource>(sessionBus)});
    auto source = selectBackend<IdleTimeSource>(
        "Idle time source", candidates,
        {"none (idle time reads 0)", [] { return std::make_unique<lp::NullIdleTimeSource>(); }},
        log, chosen);
    if (const auto* notifications = dynamic_cast<lp::WaylandIdleTimeSource*>(source.get())) {
        log.info("Wayland idle protocol: " + notifications->protocolName());
    }
    return source;
}

std::unique_ptr<PowerAssertions> selectPowerAssertions(const QDBusConnection& sessionBus,
                                                       const QDBusConnection& systemBus, Log& log,
                                                       std::string* chosen) {
    return selectBackend<PowerAssertions>(
        "Sleep inhibitor",
        {
            {"org.gnome.SessionManager",
             ifAvailable<PowerAssertions, lp::GnomeSessionInhibitor>(sessionBus)},
            {"org.freedesktop.PowerManagement",
             ifAvailable<PowerAssertions, lp::KdePowerInhibitor>(sessionBus)},
            {"logind", ifAvailable<PowerAssertions, lp::LogindInhibitor>(systemBus)},
        },
        {"none (the keep-awake process stands in)",
         [] { return std::make_unique<lp::NullPowerAssertions>(); }},
        log, chosen);
}

LinuxInput selectLinuxInput(bool wayland, DefaultsStore& defaults, MainQueue& mainQueue, Log& log,
                            std::string* chosen) {
    std::string name;
    const auto named = [&](std::unique_ptr<LinuxInput> input) {
        input->name = name;
        if (chosen != nullptr) {
            *chosen = name;
        }
        return std::move(*input);
    };
    if (!wayland) {
        return named(selectBackend<LinuxInput>("Input backend", {{"XTest", xtestInput}},
                                               {"none (no X server with XTest)", noX11Input}, log,
                                               &name));
    }
    const std::vector<InputCandidate> candidates = {
        compositorInput("org.gnome.Mutter.RemoteDesktop", mutterRemoteDesktop(log), "GNOME"),
        compositorInput("org_kde_kwin_fake_input",
                        ifAvailable<InputPoster, lp::KWinFakeInputPoster>(), "KDE Plasma"),
        compositorInput("zwlr_virtual_pointer_v1",
                        ifAvailable<InputPoster, lp::WlrVirtualInputPoster>(),
                        currentDesktopName("your compositor")),
        {"xdg-desktop-portal RemoteDesktop",
         [&defaults, &mainQueue] { return portalInput(defaults, mainQueue); }},
    };
    const InputCandidate uinput{lp::UinputInputPoster::canOpenDevice()
                                    ? "uinput"
                                    : "uinput (no write access to /dev/uinput yet)",
                                [&log] { return uinputInput(log); }};
    return named(selectBackend<LinuxInput>("Input backend", candidates, uinput, log, &name));
}

std::unique_ptr<GlobalShortcut> selectGlobalShortcut(bool wayland,
                                                     const QDBusConnection& sessionBus, Log& log,
                                                     bool* available, std::string* chosen) {
    std::vector<BackendCandidate<GlobalShortcut>> candidates;
    candidates.push_back({"xdg-desktop-portal GlobalShortcuts",
                          ifAvailable<GlobalShortcut, lp::PortalGlobalShortcut>(sessionBus)});
    if (!wayland) {
        candidates.push_back(
            {"X11 key grab", ifAvailable<GlobalShortcut, lp::X11KeyGrabShortcut>(std::string())});
    }
    auto shortcut = selectBackend<GlobalShortcut>(
        "Global shortcut", candidates,
        {"none (bind `lumeto toggle` in the desktop's keyboard settings)",
         [] { return std::make_unique<lp::NullGlobalShortcut>(); }},
        log, chosen);
    if (available != nullptr) {
        *available = dynamic_cast<lp::NullGlobalShortcut*>(shortcut.get()) == nullptr;
    }
    return shortcut;
}

std::string currentDesktopName(const std::string& fallback) {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    if (desktops == nullptr || desktops[0] == '\0') {
        return fallback;
    }
    const std::string all(desktops);
    const std::string first = all.substr(0, all.find(':'));
    if (first.empty()) {
        return fallback;
    }
    return first == "KDE" ? "KDE Plasma" : first;
}

}  // namespace lumeto
