// SPDX-License-Identifier: MIT
#include "gui/support/tint2_panel.h"

#include <fstream>

#include "gui/support/x11_windows.h"

namespace lumeto::testing {

namespace {

// Runs tint2 as a child process and looks at its windows from outside, through X. The constructor
// publishes the desktop properties, writes the configuration built here and only then starts the
// program. Its start is not awaited there, so waitUntilReady() should succeed before the panel or
// its icons are asked for; while there is no panel window, those queries give nullopt or an empty
// list. No window id is stored: each query looks the panel up again.
std::string configuration() {
    // Free space first, so that the tray sits at the right end as on most desktops.
    return "# A bare panel at the top with a system tray and nothing else.\n"
           "rounded = 0\n"
           "border_width = 0\n"
           "background_color = #303030 100\n"
           "border_color = #303030 100\n"
           "\n"
           "panel_items = FS\n"
           "panel_size = 100% " +
           std::to_string(Tint2Panel::height) +
           "\n"
           "panel_margin = 0 0\n"
           "panel_padding = 4 0 4\n"
           "panel_background_id = 1\n"
           "panel_position = top right horizontal\n"
           "panel_layer = top\n"
           "panel_monitor = all\n"
           "panel_dock = 0\n"
           "wm_menu = 0\n"
           "autohide = 0\n"
           "strut_policy = follow_size\n"
           "disable_transparency = 1\n"
           "\n"
           "systray_padding = 4 4 4\n"
           "systray_background_id = 0\n"
           "systray_sort = ascending\n"
           "systray_icon_size = " +
           std::to_string(Tint2Panel::iconSize) +
           "\n"
           "systray_icon_asb = 100 0 0\n"
           "systray_monitor = 1\n";
}

}  // namespace

Tint2Panel::Tint2Panel(const std::string& display, const std::string& sessionBusAddress,
                       const std::filesystem::path& folder)
    : display_(display) {
    X11Windows x(display);
    const WindowGeometry screen = x.screen();
    x.setRootCardinals("_NET_NUMBER_OF_DESKTOPS", {1});
    x.setRootCardinals("_NET_CURRENT_DESKTOP", {0});
    // The work area takes four numbers for each desktop (x, y, width, height), so this list has to
    // agree with the desktop count of 1 set above.
    x.setRootCardinals("_NET_WORKAREA", {0, 0, screen.width, screen.height});
    const auto config = folder / "tint2rc";
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before tint2 is started on it.
    std::ofstream(config) << configuration();
    SpawnedProcess::Options options;
    options.quiet = true;
    options.environment = {{"DISPLAY", display},
                           {"HOME", folder.string()},
                           {"XDG_CONFIG_HOME", folder.string()},
                           {"DBUS_SESSION_BUS_ADDRESS", sessionBusAddress}};
    process_ = std::make_unique<SpawnedProcess>(
        std::vector<std::string>{"tint2", "-c", config.string()}, options);
}

bool Tint2Panel::waitUntilReady() {
    X11Windows x(display_);
    return waitUntilWithEvents([&] {
        // All three must hold in the same round: owning the tray selection does not prove that the
        // panel's window can be found, and a window does not prove that icons can dock yet.
        return process_->isRunning() && x.systemTrayOwner().has_value() &&
               panelWindow().has_value();
    });
}

std::optional<unsigned long> Tint2Panel::panelWindow() const {
    // The anchors keep out longer class names that merely start with tint2. When several windows
    // match, the first one found is taken as the panel.
    const auto windows = XDoTool(display_).windowsOfClass("^[Tt]int2$");
    if (windows.empty()) {
        return std::nullopt;
    }
    return windows.front();
}

std::optional<WindowGeometry> Tint2Panel::panelGeometry() const {
    const auto window = panelWindow();
    if (!window) {
        return std::nullopt;
    }
    return XDoTool(display_).geometry(*window);
}

std::vector<unsigned long> Tint2Panel::dockedIcons() const {
    std::vector<unsigned long> icons;
    const auto panel = panelWindow();
    if (!panel) {
        return icons;
    }
    X11Windows x(display_);
    for (const auto window : x.descendants(*panel)) {
        // An icon counts only once it is viewable, not as soon as it is docked. One that vanishes
        // during the walk fails these tests and is left out.
        if (!x.windowClass(window).second.empty() && x.isViewable(window)) {
            icons.push_back(window);
        }
    }
    return icons;
}

}  // namespace lumeto::testing
