// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace lumeto {

struct SessionModules;

// What is known about the displays before any Qt platform is loaded.
struct DisplayFacts {
    std::string requestedPlatforms;  // $QT_QPA_PLATFORM as set by the user; empty when unset
    bool waylandSession = false;     // XDG_SESSION_TYPE says wayland
    bool gnome = false;              // XDG_CURRENT_DESKTOP names GNOME
    bool x11Opens = false;           // $DISPLAY accepts a connection
    bool waylandOpens = false;       // the compositor's socket accepts one, and Qt can speak it
};

// The Qt platforms to try, in order, separated by ';' as QT_QPA_PLATFORM takes them; empty when
// none of them can open a display (Qt would then abort). A list the user set is kept as it is
// while one of its platforms can work. Otherwise the working ones are ordered as Qt orders them
// itself: native Wayland first in a Wayland session, except on GNOME, where X11 (through
// Xwayland) comes first.
std::string guiPlatformsFor(const DisplayFacts& facts);

// Looks at the environment, the X server (through the X11 module of `modules`), the Wayland
// socket and Qt's installed plugins.
DisplayFacts probeDisplays(const SessionModules& modules);

// Why the tray app cannot open a display, as `facts` tell; empty when it can.
std::string whyNoDisplayOpens(const DisplayFacts& facts);

// Whether the tray app can open a display here; otherwise says why in `whyNot`.
bool canOpenDisplay(const SessionModules& modules, std::string& whyNot);

// The tray app on the real services: the engine, the tray icon, the panel and the windows,
// until Quit or SIGINT, SIGTERM or SIGHUP; then monitoring stops and the exit code is 0.
// Creates the QApplication itself, on the platforms `facts` allow; call it only when
// whyNoDisplayOpens(facts) is empty.
int runTrayApp(int& argc, char** argv, const DisplayFacts& facts);

}  // namespace lumeto
