// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/property_value.h"
#include "gui/support/desktop_tools.h"
#include "gui/support/x11_windows.h"
#include "support/integration/dbus_mock.h"
#include "support/integration/private_bus.h"
#include "support/integration/spawned_process.h"
#include "support/integration/xvfb_server.h"
#include "support/program_home.h"

namespace lumeto::testing {

// A desktop of the test's own for a tray program: a private X server, a private session bus,
// a private system bus holding a logind peer, and a private home with its own config and
// runtime folders, so that nothing of the real user's session or settings is touched.
class TrayDesktop {
  public:
    TrayDesktop();
    ~TrayDesktop();
    TrayDesktop(const TrayDesktop&) = delete;
    TrayDesktop& operator=(const TrayDesktop&) = delete;

    const std::string& display() const { return x_.display(); }
    const PrivateBus& sessionBus() const { return sessionBus_; }
    std::filesystem::path home() const { return home_.path(); }
    const XDoTool& xdotool() const { return xdotool_; }
    X11Windows& windows() const { return *windows_; }

    // Writes one value into the program's settings file before it starts.
    void writeSetting(const std::string& key, PropertyValue value) const;
    // The environment a tray program runs in here.
    SpawnedProcess::Options programEnvironment() const;
    // Starts `program` with its output going to the test's own.
    std::unique_ptr<SpawnedProcess> launch(const std::string& program,
                                           const std::vector<std::string>& arguments = {}) const;

    // Viewable top-level windows whose title is exactly `title` (a docked tray icon may
    // carry the same title; it is not top-level).
    std::vector<unsigned long> topLevelWindows(const std::string& title) const;
    // Waits for exactly one such window; 0 when none came.
    unsigned long waitForWindow(const std::string& title) const;
    // Waits until there is no such window.
    bool waitForNoWindow(const std::string& title) const;

  private:
    ProgramHome home_{"lumeto-gui"};
    XvfbServer x_;
    PrivateBus sessionBus_;
    PrivateBus systemBus_;
    std::unique_ptr<DbusMock> logind_;
    XDoTool xdotool_;
    std::unique_ptr<X11Windows> windows_;
};

// A regular expression that matches `text` only.
std::string exactly(const std::string& text);

}  // namespace lumeto::testing
