// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/support/desktop_tools.h"
#include "support/integration/spawned_process.h"

namespace lumeto::testing {

// tint2 as the X11 tray host: one panel across the top of the screen holding only a system
// tray at its right end, from a configuration written into `folder`. tint2 waits for a window
// manager to publish the desktops and the work area; there is none here, so the panel publishes
// them.
class Tint2Panel {
  public:
    Tint2Panel(const std::string& display, const std::string& sessionBusAddress,
               const std::filesystem::path& folder);

    pid_t pid() const { return process_->pid(); }
    bool isRunning() { return process_->isRunning(); }
    // Waits until the panel owns the system tray selection and is on screen.
    bool waitUntilReady();
    // The panel's window and geometry, once it is on screen.
    std::optional<unsigned long> panelWindow() const;
    std::optional<WindowGeometry> panelGeometry() const;
    // The icon windows docked in the tray: viewable windows below the panel that carry a
    // WM_CLASS (the panel's own wrappers around them have none).
    std::vector<unsigned long> dockedIcons() const;

    static constexpr int height = 32;
    static constexpr int iconSize = 24;

  private:
    std::string display_;
    std::unique_ptr<SpawnedProcess> process_;
};

}  // namespace lumeto::testing
