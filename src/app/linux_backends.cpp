// SPDX-License-Identifier: MIT
#include "app/linux_backends.h"

#include <cstdlib>
#include <utility>

#include "app/backend_selector.h"
#include "app/session_modules.h"
#include "platform/linux/idle/freedesktop_idle_time_source.h"
#include "platform/linux/idle/mutter_idle_time_source.h"
#include "platform/linux/input/compositor_input_permission.h"
#include "platform/linux/input/mutter_remote_desktop_input_poster.h"
#include "platform/linux/input/portal_input_permission.h"
#include "platform/linux/input/portal_remote_desktop_input_poster.h"
#include "platform/linux/input/uinput_device_access.h"
#include "platform/linux/input/uinput_permission.h"
#include "platform/linux/input/xtest_input_permission.h"
#include "platform/linux/null_backends.h"
#include "platform/linux/power/gnome_session_inhibitor.h"
#include "platform/linux/power/kde_power_inhibitor.h"
#include "platform/linux/power/logind_inhibitor.h"
#include "platform/linux/shortcut/portal_global_shortcut.h"
#include "ui/onboarding/linux_permission_texts.h"

namespace lumeto {

namespace lp = linux_platform;

namespace {

using InputCandidate = BackendCandidate<LinuxInput>;

// A session module's table, or null after a WARNING that says why it could not be loaded.
template <typename Table>
const Table* moduleTable(const Table* (*get)(std::string&), const char* which, Log& log) {
    std::string whyNot;
    const Table* table = get(whyNot);
    // The failure ends here as a warning. Callers pass the null on, and fromModule() turns it into
    // a candidate that yields nothing, so selection goes on.
    if (table == nullptr) {
        log.warning(std::string("The ") + which + " backends could not be loaded: " + whyNot);
    }
    return table;
}

// A backend the module makes, kept when it works here; nothing without the module.
template <typename Port, typename Table>
std::function<std::unique_ptr<Port>()> fromModule(const Table* table,
                                                  std::unique_ptr<Port> (*Table::*make)()) {
    // Nothing is made yet: the returned function holds the table pointer and the member pointer,
    // and makes the backend when it is called. The table must therefore outlive it.
    return [table, make]() -> std::unique_ptr<Port> {
        if (table == nullptr) {
            return nullptr;
        }
        // `make` points to a data member of the table that is itself a function pointer. With
        // &X11Module::makeXTestPoster, `table->*make` reads that entry and the trailing
        // parentheses call it.
        auto backend = (table->*make)();
        // A backend that was made but does not work here is destroyed on return, so the caller
        // sees the same null as for one that could not be made.
        if (!backend || !backend->isAvailable()) {
            return nullptr;
        }
        return backend;
    };
}

// A compositor's own input path: nothing for the user to grant.
InputCandidate compositorInput(std::string name,
                               std::function<std::unique_ptr<InputPoster>()> makeIfAvailable,
                               std::string desktop) {
    // Gives a name and factory pair. The maker and the desktop name are moved into the factory, so
    // it does not depend on the arguments still existing when it runs.
    return {std::move(name),
            [makeIfAvailable = std::move(makeIfAvailable),
             desktop = std::move(desktop)]() -> std::unique_ptr<LinuxInput> {
                auto poster = makeIfAvailable();
                if (!poster) {
                    return nullptr;
                }
                // The empty first field means no restore token store, which the portal path alone
                // needs. The last field, the name, stays empty until named() in selectLinuxInput()
                // fills it.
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
    // The log is held by reference, so the returned function must not be called after the log is
    // gone.
    return [&log]() -> std::unique_ptr<InputPoster> {
        // The first pair of parentheses builds the factory and the second runs it at once.
        auto poster = ifAvailable<InputPoster, lp::MutterRemoteDesktopInputPoster>()();
        if (!poster) {
            return nullptr;
        }
        const InputStatus started = poster->openPointerSource();
        // A refusal returns null just like a missing service, but it is logged first, since the
        // service was there and said no. The poster is destroyed with it.
        if (!started.ok) {
            log.warning("GNOME remote desktop input refused: " + started.failure);
            return nullptr;
        }
        return poster;
    };
}

// Built in order of dependence: the poster refers to the token store and the permission to the
// poster. Moving the unique_ptrs into LinuxInput leaves the objects where they are, so those
// references stay good.
std::unique_ptr<LinuxInput> portalInput(DefaultsStore& defaults, MainQueue& mainQueue) {
    auto tokens = std::make_unique<lp::DefaultsRestoreTokenStore>(defaults, mainQueue);
    auto poster = std::make_unique<lp::PortalRemoteDesktopInputPoster>(QString(), *tokens);
    if (!poster->isAvailable()) {
        return nullptr;
    }
    // Has to come before the poster is moved below, since *poster would then dereference an empty
    // pointer.
    auto permission = std::make_unique<lp::PortalInputPermission>(*poster);
    return std::make_unique<LinuxInput>(LinuxInput{std::move(tokens),
                                                   std::move(poster),
                                                   std::move(permission),
                                                   ui::portalPermissionTexts(),
                                                   {}});
}

// The last resort in a Wayland session, so it gives a LinuxInput on each path, even without the
// module or access to the device. The permission and its texts then still have something to offer
// the user.
std::unique_ptr<LinuxInput> uinputInput(const SessionModules& modules, Log& log) {
    std::unique_ptr<InputPoster> poster;
    if (const auto* uinput = moduleTable(modules.uinput, "uinput", log)) {
        InputStatus prepared;
        poster = uinput->makePreparedPoster(prepared);
        // A failed preparation is logged, but the poster is kept and selection does not change.
        if (!prepared.ok) {
            log.error(prepared.failure);
        }
    } else {
        poster = std::make_unique<lp::NullInputPoster>();
    }
    auto permission = std::make_unique<lp::UinputPermission>();
    // Read before the permission is moved. Braced initialisers are evaluated left to right, so
    // asking for it inside the braces below would go through an already emptied pointer.
    const bool canInstallRule = permission->canInstallRule();
    return std::make_unique<LinuxInput>(LinuxInput{nullptr,
                                                   std::move(poster),
                                                   std::move(permission),
                                                   ui::uinputPermissionTexts(canInstallRule),
                                                   {}});
}

std::unique_ptr<LinuxInput> xtestInput(const X11Module* x11) {
    // A null table needs no check here: fromModule() then yields null, and so does this function.
    auto poster = fromModule<InputPoster>(x11, &X11Module::makeXTestPoster)();
    if (!poster) {
        return nullptr;
    }
    // The permission borrows the poster through a raw pointer, taken before ownership moves into
    // the LinuxInput. Both end up in the same struct, whose member order destroys the permission
    // first.
    auto permission = std::make_unique<lp::XTestInputPermission>(poster.get());
    return std::make_unique<LinuxInput>(LinuxInput{
        nullptr, std::move(poster), std::move(permission), ui::x11PermissionTexts(), {}});
}

// Stands in when XTest cannot be used. The permission gets a null poster, and the X11 texts are
// kept so that the first-run window still speaks of the X11 path.
std::unique_ptr<LinuxInput> noX11Input() {
    return std::make_unique<LinuxInput>(
        LinuxInput{nullptr,
                   std::make_unique<lp::NullInputPoster>(),
                   std::make_unique<lp::XTestInputPermission>(nullptr),
                   ui::x11PermissionTexts(),
                   {}});
}

}  // namespace

const X11Module* x11Backends(const SessionModules& modules, Log& log) {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset, and neither case logs a warning.
    if (display == nullptr || display[0] == '\0') {
        return nullptr;
    }
    return moduleTable(modules.x11, "X11", log);
}

// The order of push_back is the order of preference. Outside Wayland it is XSync, XScreenSaver,
// Mutter, ScreenSaver; in a Wayland session it is Mutter, Wayland notifications, ScreenSaver.
std::unique_ptr<IdleTimeSource> selectIdleTime(const SessionModules& modules, bool wayland,
                                               const QDBusConnection& sessionBus, Log& log,
                                               std::string* chosen) {
    std::vector<BackendCandidate<IdleTimeSource>> candidates;
    if (!wayland) {
        // Fetched once for both X11 candidates, so a failed load is warned about once. A null
        // table leaves both in the list but yielding nothing.
        const auto* x11 = x11Backends(modules, log);
        candidates.push_back(
            {"XSync IDLETIME", fromModule<IdleTimeSource>(x11, &X11Module::makeXSyncIdleTime)});
        candidates.push_back({"XScreenSaver", fromModule<IdleTimeSource>(
                                                  x11, &X11Module::makeXScreenSaverIdleTime)});
    }
    // Declared outside the Wayland branch because the candidate below keeps a reference to it. It
    // must live until selectBackend() has run the candidates, and it is read again after that.
    std::string waylandProtocol;
    candidates.push_back({"org.gnome.Mutter.IdleMonitor",
                          ifAvailable<IdleTimeSource, lp::MutterIdleTimeSource>(sessionBus)});
    if (wayland) {
        // KWin and wlroots compositors: their idle notifications turned into a reading.
        const auto* module = moduleTable(modules.wayland, "Wayland", log);
        candidates.push_back({"Wayland idle notifications",
                              [module, &waylandProtocol]() -> std::unique_ptr<IdleTimeSource> {
                                  return module != nullptr
                                             ? module->makeIdleTimeIfAvailable(waylandProtocol)
                                             : nullptr;
                              }});
    }
    candidates.push_back({"org.freedesktop.ScreenSaver",
                          ifAvailable<IdleTimeSource, lp::FreedesktopIdleTimeSource>(sessionBus)});
    // The null source is handed over apart from the candidates, as the choice when none of them
    // gives a backend. Its name is what the log then shows.
    auto source = selectBackend<IdleTimeSource>(
        "Idle time source", candidates,
        {"none (idle time reads 0)", [] { return std::make_unique<lp::NullIdleTimeSource>(); }},
        log, chosen);
    // Stays empty unless the Wayland candidate was tried and wrote to it, so sessions served by an
    // earlier source log no protocol.
    if (!waylandProtocol.empty()) {
        log.info("Wayland idle protocol: " + waylandProtocol);
    }
    return source;
}

std::unique_ptr<PowerAssertions> selectPowerAssertions(const QDBusConnection& sessionBus,
                                                       const QDBusConnection& systemBus, Log& log,
                                                       std::string* chosen) {
    // logind is reached over the system bus, the other two over the session bus. Swapping the
    // connections would make the services look absent.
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

LinuxInput selectLinuxInput(const SessionModules& modules, bool wayland, DefaultsStore& defaults,
                            MainQueue& mainQueue, Log& log, std::string* chosen) {
    // The name is collected locally because `chosen` may be null, while LinuxInput needs its name
    // in either case.
    std::string name;
    // Takes `name` by reference and reads it when called. By then selectBackend(), evaluated first
    // as the argument, has written it. The input is dereferenced unchecked, which relies on the
    // last resorts, noX11Input() and uinputInput(), giving a non-null result.
    const auto named = [&](std::unique_ptr<LinuxInput> input) {
        input->name = name;
        if (chosen != nullptr) {
            *chosen = name;
        }
        return std::move(*input);
    };
    if (!wayland) {
        const auto* x11 = x11Backends(modules, log);
        return named(selectBackend<LinuxInput>(
            "Input backend", {{"XTest", [x11] { return xtestInput(x11); }}},
            {"none (no X server with XTest)", noX11Input}, log, &name));
    }
    // Loaded before the candidates are tried, even if GNOME's path then wins. KWin and wlroots
    // share the table, so a failed load gives one warning.
    const auto* waylandModule = moduleTable(modules.wayland, "Wayland", log);
    // Tried from the top. The compositors' own paths need no grant from the user, so they stand
    // ahead of the portal.
    const std::vector<InputCandidate> candidates = {
        compositorInput("org.gnome.Mutter.RemoteDesktop", mutterRemoteDesktop(log), "GNOME"),
        compositorInput("org_kde_kwin_fake_input",
                        fromModule<InputPoster>(waylandModule, &WaylandModule::makeKWinFakeInput),
                        "KDE Plasma"),
        compositorInput("zwlr_virtual_pointer_v1",
                        fromModule<InputPoster>(waylandModule, &WaylandModule::makeWlrVirtualInput),
                        currentDesktopName("your compositor")),
        {"xdg-desktop-portal RemoteDesktop",
         [&defaults, &mainQueue] { return portalInput(defaults, mainQueue); }},
    };
    // Whether the device can be opened changes the name alone. The factory is the same, so without
    // write access the path is still chosen and its permission flow can be offered.
    const InputCandidate uinput{
        lp::canOpenUinputDevice() ? "uinput" : "uinput (no write access to /dev/uinput yet)",
        [&modules, &log] { return uinputInput(modules, log); }};
    return named(selectBackend<LinuxInput>("Input backend", candidates, uinput, log, &name));
}

std::unique_ptr<GlobalShortcut> selectGlobalShortcut(const SessionModules& modules, bool wayland,
                                                     const QDBusConnection& sessionBus, Log& log,
                                                     bool* available, std::string* chosen) {
    std::vector<BackendCandidate<GlobalShortcut>> candidates;
    // The portal is tried first in both kinds of session; the key grab is added for X11 alone.
    candidates.push_back({"xdg-desktop-portal GlobalShortcuts",
                          ifAvailable<GlobalShortcut, lp::PortalGlobalShortcut>(sessionBus)});
    if (!wayland) {
        candidates.push_back(
            {"X11 key grab", fromModule<GlobalShortcut>(x11Backends(modules, log),
                                                        &X11Module::makeKeyGrabShortcut)});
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
    // Without a colon, find() gives npos and substr() takes the whole string. "ubuntu:GNOME" gives
    // "ubuntu", and "KDE" gives "KDE".
    const std::string first = all.substr(0, all.find(':'));
    // A value that starts with a colon, such as ":GNOME", has an empty first entry and is treated
    // like an unset variable.
    if (first.empty()) {
        return fallback;
    }
    return first == "KDE" ? "KDE Plasma" : first;
}

}  // namespace lumeto
