// SPDX-License-Identifier: MIT
// The X11 backends' entry (built into lumeto-x11.so, and linked directly into the tests).
#include "app/program_version.h"
#include "app/session_modules.h"
#include "platform/linux/idle/xscreensaver_idle_time_source.h"
#include "platform/linux/idle/xsync_idle_time_source.h"
#include "platform/linux/input/xtest_input_poster.h"
#include "platform/linux/shortcut/x11_key_grab_shortcut.h"
#include "platform/linux/x11/x11_display.h"
#include "platform/linux/x11/x11_tray_selection.h"

namespace {

namespace lp = lumeto::linux_platform;

// Makes the X11 idle time sources, input poster, key grab shortcut and tray watch, and offers them
// with a display check through one constant table. Each factory gives the caller ownership of a
// new object and does not test whether it works.
std::unique_ptr<lumeto::IdleTimeSource> makeXSyncIdleTime() {
    return std::make_unique<lp::XSyncIdleTimeSource>();
}

std::unique_ptr<lumeto::IdleTimeSource> makeXScreenSaverIdleTime() {
    return std::make_unique<lp::XScreenSaverIdleTimeSource>();
}

std::unique_ptr<lumeto::InputPoster> makeXTestPoster() {
    return std::make_unique<lp::XTestInputPoster>();
}

std::unique_ptr<lumeto::GlobalShortcut> makeKeyGrabShortcut() {
    return std::make_unique<lp::X11KeyGrabShortcut>();
}

// Opens a temporary connection just for the question; it ends with the full expression, so nothing
// stays open afterwards.
bool displayOpens() {
    return lp::X11Display().isOpen();
}

// The only factory here that takes the display by name; the caller passes the value of DISPLAY.
std::unique_ptr<lp::XEmbedTrayWatch> makeXEmbedTrayWatch(const std::string& display) {
    return std::make_unique<lp::X11TraySelection>(display);
}

constexpr lumeto::X11Module x11Module{
    .version = LUMETO_VERSION,
    .makeXSyncIdleTime = &makeXSyncIdleTime,
    .makeXScreenSaverIdleTime = &makeXScreenSaverIdleTime,
    .makeXTestPoster = &makeXTestPoster,
    .makeKeyGrabShortcut = &makeKeyGrabShortcut,
    .displayOpens = &displayOpens,
    .makeXEmbedTrayWatch = &makeXEmbedTrayWatch,
};

}  // namespace

// Has C linkage so that the symbol keeps this exact name and can be looked up by it at run time.
extern "C" LUMETO_EXPORT const lumeto::X11Module* lumeto_x11_module_v1() {
    return &x11Module;
}
