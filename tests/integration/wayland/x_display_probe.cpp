// SPDX-License-Identifier: MIT
#include "x_display_probe.h"

#include <X11/Xlib.h>

#include "support/scoped_environment.h"

namespace lumeto::testing {

std::string xDisplayProblem(const std::string& display, const std::string& authority) {
    Display* x = nullptr;
    {
        // Xlib looks for the cookie file while XOpenDisplay connects, so XAUTHORITY has to be set
        // before that call and matters no more after it. With an empty `authority` this function
        // sets nothing.
        ScopedEnvironment xauthority;
        if (!authority.empty()) {
            xauthority.set("XAUTHORITY", authority);
        }
        x = XOpenDisplay(display.c_str());
    }
    if (x == nullptr) {
        return "cannot open X display " + display;
    }
    const int width = DisplayWidth(x, DefaultScreen(x));
    XCloseDisplay(x);
    return width > 0 ? std::string() : "X display " + display + " has an empty screen";
}

}  // namespace lumeto::testing
