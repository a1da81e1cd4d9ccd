// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <string>

#include "base/export.h"
#include "platform/global_shortcut.h"
#include "platform/idle_time_source.h"
#include "platform/input_poster.h"
#include "platform/linux/desktop/xembed_tray_watch.h"

namespace lumeto {

// The backends that need a display server's client libraries are modules of their own, so that
// a session maps only the libraries it can use: an X11 session never maps the Wayland client
// libraries, a Wayland session never maps Xlib, and libevdev is mapped only when uinput is
// chosen. The commands and a run without a display map none of them. Each table's factories
// make a backend without checking it: the caller asks isAvailable().

// lumeto-x11.so (Xlib, XSync, XScreenSaver, XTest).
struct X11Module {
    const char* version;  // first, as in every module table
    std::unique_ptr<IdleTimeSource> (*makeXSyncIdleTime)();
    std::unique_ptr<IdleTimeSource> (*makeXScreenSaverIdleTime)();
    std::unique_ptr<InputPoster> (*makeXTestPoster)();
    std::unique_ptr<GlobalShortcut> (*makeKeyGrabShortcut)();
    // Whether $DISPLAY opens.
    bool (*displayOpens)();
    std::unique_ptr<linux_platform::XEmbedTrayWatch> (*makeXEmbedTrayWatch)(
        const std::string& display);
};

// lumeto-wayland.so (the Wayland client library, xkbcommon): the compositors' own protocols.
struct WaylandModule {
    const char* version;
    // The compositor's idle notifications when it offers them (else null); `protocolName`
    // receives the protocol's name.
    std::unique_ptr<IdleTimeSource> (*makeIdleTimeIfAvailable)(std::string& protocolName);
    std::unique_ptr<InputPoster> (*makeKWinFakeInput)();
    std::unique_ptr<InputPoster> (*makeWlrVirtualInput)();
};

// lumeto-uinput.so (libevdev).
struct UinputModule {
    const char* version;
    // The uinput poster with its device made, when /dev/uinput can be written; `prepared` says
    // whether making the device failed.
    std::unique_ptr<InputPoster> (*makePreparedPoster)(InputStatus& prepared);
};

// Where the backend selection gets the tables from: each getter returns its table, or null with
// the reason in `whyNot`.
struct SessionModules {
    const X11Module* (*x11)(std::string& whyNot);
    const WaylandModule* (*wayland)(std::string& whyNot);
    const UinputModule* (*uinput)(std::string& whyNot);
};

// The program's: each module is loaded from the private module folder at its first use, and
// stays loaded.
LUMETO_EXPORT const SessionModules& loadedSessionModules();
// The tables of backends linked into the program itself (the test programs link them directly;
// only the library lumeto_session_modules_linked has this).
const SessionModules& linkedSessionModules();

}  // namespace lumeto

// The modules' entries: their tables.
extern "C" LUMETO_EXPORT const lumeto::X11Module* lumeto_x11_module_v1();
extern "C" LUMETO_EXPORT const lumeto::WaylandModule* lumeto_wayland_module_v1();
extern "C" LUMETO_EXPORT const lumeto::UinputModule* lumeto_uinput_module_v1();
