/*
 * Picks the one way this session can post input and bundles it with its permission and the texts
 * for the user. selectLinuxInput() takes the X11 path outside Wayland; otherwise it tries one
 * backend after another and stops at the first that works. The helpers signal "not here" with a
 * null pointer or an empty optional, which sends control to the next try. The last resorts on both
 * paths return a LinuxInput regardless, so the caller gets a filled poster and permission in each
 * case.
 */
#include "app/linux_input_selection.h"

#include <cstdlib>
#include <utility>

#include "platform/linux/input/compositor_input_permission.h"
#include "platform/linux/input/mutter_remote_desktop_input_poster.h"
#include "platform/linux/null_backends.h"
#include "platform/linux/input/portal_input_permission.h"
#include "platform/linux/input/portal_remote_desktop_input_poster.h"
#include "platform/linux/input/uinput_input_poster.h"
#include "platform/linux/input/uinput_permission.h"
#include "platform/linux/wayland/kwin_fake_input_poster.h"
#include "platform/linux/wayland/wlr_virtual_input_poster.h"
#include "platform/linux/input/xtest_input_permission.h"
#include "platform/linux/input/xtest_input_poster.h"
#include "ui/onboarding/linux_permission_texts.h"

namespace lumeto {

namespace lp = linux_platform;

namespace {

// Takes over the poster. The name is left empty for named() to fill, and there is no token store
// because this path restores no portal session.
LinuxInput compositorInput(std::unique_ptr<InputPoster> poster, const std::string& desktop) {
    return LinuxInput{nullptr, std::move(poster), std::make_unique<lp::CompositorInputPermission>(),
                      ui::compositorPermissionTexts(desktop), {}};
}

// GNOME's remote desktop service, when it is there and lets us start a session. The session
// is started here rather than at the first nudge, so that a refusal sends us on to the portal.
std::unique_ptr<InputPoster> mutterRemoteDesktop(Log& log) {
    auto poster = std::make_unique<lp::MutterRemoteDesktopInputPoster>();
    if (!poster->isAvailable()) {
        return nullptr;
    }
    const InputStatus started = poster->openPointerSource();
    // The service can be present and still refuse. Null is returned then too, so the caller moves
    // on to the next path.
    if (!started.ok) {
        log.warning("GNOME remote desktop input refused: " + started.failure);
        return nullptr;
    }
    return poster;
}

// Poster needs a default constructor and isAvailable(). The object is made first and asked
// afterwards, and it is destroyed again when the answer is no.
template <typename Poster>
std::unique_ptr<InputPoster> ifAvailable() {
    auto poster = std::make_unique<Poster>();
    if (!poster->isAvailable()) {
        return nullptr;
    }
    return poster;
}

std::optional<LinuxInput> portalInput(DefaultsStore& defaults, MainQueue& mainQueue) {
    auto tokens = std::make_unique<lp::DefaultsRestoreTokenStore>(defaults, mainQueue);
    auto poster = std::make_unique<lp::PortalRemoteDesktopInputPoster>(QString(), *tokens);
    if (!poster->isAvailable()) {
        return std::nullopt;
    }
    // Made while `poster` still owns the object. The reference stays good after the move below,
    // because moving a unique_ptr does not move what it points to.
    auto permission = std::make_unique<lp::PortalInputPermission>(*poster);
    return LinuxInput{std::move(tokens), std::move(poster), std::move(permission),
                      ui::portalPermissionTexts(), {}};
}

// Returns the poster even when the device cannot be opened or prepared. The user may grant access
// later through the permission.
LinuxInput uinputInput(Log& log) {
    auto poster = std::make_unique<lp::UinputInputPoster>();
    if (lp::UinputInputPoster::isAvailable()) {
        // The compositor only listens to a new device once udev has announced it: make it now,
        // long before the first nudge, so that nudge is not lost.
        const InputStatus prepared = poster->prepare();
        if (!prepared.ok) {
            log.error(prepared.failure);
        }
    }
    auto permission = std::make_unique<lp::UinputPermission>();
    // Asked before `permission` is moved, as the initialisers below run left to right and would
    // leave it empty by the time the texts are built.
    const bool canInstallRule = permission->canInstallRule();
    return LinuxInput{nullptr, std::move(poster), std::move(permission),
                      ui::uinputPermissionTexts(canInstallRule), {}};
}

// Says which input path was chosen in one INFO line, and keeps its name with it.
LinuxInput named(LinuxInput input, std::string name, Log& log) {
    // The line is logged before the name is moved into the input; after the move the string could
    // no longer be relied on.
    log.info("Input backend: " + name);
    input.name = std::move(name);
    return input;
}

LinuxInput x11Input(Log& log) {
    auto poster = std::make_unique<lp::XTestInputPoster>();
    // Without XTest the result is still complete, with a null poster backend and a permission that
    // has no poster to refer to.
    if (!poster->isAvailable()) {
        return named(LinuxInput{nullptr, std::make_unique<lp::NullInputPoster>(),
                                std::make_unique<lp::XTestInputPermission>(nullptr),
                                ui::x11PermissionTexts(), {}},
                     "none (no X server with XTest)", log);
    }
    // Holds a raw pointer to the poster, so both must stay together in the LinuxInput, where the
    // permission is destroyed first.
    auto permission = std::make_unique<lp::XTestInputPermission>(poster.get());
    return named(
        LinuxInput{nullptr, std::move(poster), std::move(permission), ui::x11PermissionTexts(), {}},
        "XTest", log);
}

}  // namespace

std::string currentDesktopName(const std::string& fallback) {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    if (desktops == nullptr || desktops[0] == '\0') {
        return fallback;
    }
    const std::string all(desktops);
    // For "ubuntu:GNOME" this is "ubuntu". A value without a colon is taken whole, and one that
    // begins with a colon gives an empty string and so the fallback.
    const std::string first = all.substr(0, all.find(':'));
    if (first.empty()) {
        return fallback;
    }
    return first == "KDE" ? "KDE Plasma" : first;
}

LinuxInput selectLinuxInput(bool wayland, DefaultsStore& defaults, MainQueue& mainQueue, Log& log) {
    if (!wayland) {
        return x11Input(log);
    }
    // Each attempt is made after the one before it has failed, so a working GNOME session means
    // that the later posters and the portal's token store are not created.
    if (auto poster = mutterRemoteDesktop(log)) {
        return named(compositorInput(std::move(poster), "GNOME"), "org.gnome.Mutter.RemoteDesktop",
                     log);
    }
    if (auto poster = ifAvailable<lp::KWinFakeInputPoster>()) {
        return named(compositorInput(std::move(poster), "KDE Plasma"), "org_kde_kwin_fake_input",
                     log);
    }
    if (auto poster = ifAvailable<lp::WlrVirtualInputPoster>()) {
        return named(compositorInput(std::move(poster), currentDesktopName("your compositor")),
                     "zwlr_virtual_pointer_v1", log);
    }
    if (auto portal = portalInput(defaults, mainQueue)) {
        return named(std::move(*portal), "xdg-desktop-portal RemoteDesktop", log);
    }
    // Named before the device is prepared, whose failure is logged after this line.
    const std::string name = lp::UinputInputPoster::isAvailable()
                                 ? "uinput"
                                 : "uinput (no write access to /dev/uinput yet)";
    log.info("Input backend: " + name);
    LinuxInput input = uinputInput(log);
    // Set directly rather than through named(), which would log the choice a second time.
    input.name = name;
    return input;
}

}  // namespace lumeto
