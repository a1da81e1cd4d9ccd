// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/support/desktop_tools.h"

namespace lumeto::testing {

// What the command-line tools cannot tell: selection owners and the window tree, asked over
// a connection of the test's own. Keeps Xlib's headers out of the tests.
class X11Windows {
  public:
    explicit X11Windows(const std::string& display);
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // The root window's size.
    WindowGeometry screen();
    // The window holding the system tray selection of screen 0 (an XEmbed tray host), if any.
    std::optional<unsigned long> systemTrayOwner();
    // Every window below `window`, depth first.
    std::vector<unsigned long> descendants(unsigned long window);
    // The instance and class names of WM_CLASS, empty when unset.
    std::pair<std::string, std::string> windowClass(unsigned long window);
    // The geometry in root coordinates, when the window exists.
    std::optional<WindowGeometry> geometry(unsigned long window);
    bool isViewable(unsigned long window);
    // Whether the window sits directly on the root window (there is no window manager here
    // to reparent top-level windows into frames).
    bool isTopLevel(unsigned long window);
    // Asks the window's program to close it, as a window manager's close button does
    // (WM_DELETE_WINDOW).
    void requestClose(unsigned long window);
    // Sets a CARDINAL property of the root window, as a window manager would.
    void setRootCardinals(const std::string& property, const std::vector<long>& values);

  private:
    struct Connection;
    Connection* connection_;
};

}  // namespace lumeto::testing
