// SPDX-License-Identifier: MIT
#include "x_display_probe.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace lumeto::testing {

std::string xDisplayProblem(const std::string& display, const std::string& authority) {
    const char* saved = std::getenv("XAUTHORITY");
    const std::string previous = saved == nullptr ? "" : saved;
    if (!authority.empty()) {
        setenv("XAUTHORITY", authority.c_str(), 1);
    }
    Display* x = XOpenDisplay(display.c_str());
    if (saved != nullptr) {
        setenv("XAUTHORITY", previous.c_str(), 1);
    } else {
        unsetenv("XAUTHORITY");
    }
    if (x == nullptr) {
        return "cannot open X display " + display;
    }
    const int width = DisplayWidth(x, DefaultScreen(x));
    XCloseDisplay(x);
    return width > 0 ? std::string() : "X display " + display + " has an empty screen";
}

}  // namespace lumeto::testing
