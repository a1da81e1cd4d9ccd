// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/integration/wait_with_events.h"

namespace lumeto::testing {

// What a command-line tool printed and how it ended.
struct ToolOutput {
    int exitCode = -1;  // -1: it did not end by itself in time, or was killed by a signal
    std::vector<std::string> lines;
};

// Runs a tool against the X server `display` and collects its standard output.
ToolOutput runTool(const std::vector<std::string>& argv, const std::string& display,
                   int timeoutMs = 15'000);

struct WindowGeometry {
    int x = 0;  // root coordinates of the top-left corner
    int y = 0;
    int width = 0;
    int height = 0;
    int centerX() const { return x + width / 2; }
    int centerY() const { return y + height / 2; }
};

// The X server of one test seen through xdotool: windows found by title or class, their
// geometry, clicks.
class XDoTool {
  public:
    explicit XDoTool(std::string display) : display_(std::move(display)) {}

    // Windows whose title matches the regular expression; only mapped, viewable ones unless
    // `includeHidden`.
    std::vector<unsigned long> windowsNamed(const std::string& pattern,
                                            bool includeHidden = false) const;
    // Windows whose WM_CLASS class name matches.
    std::vector<unsigned long> windowsOfClass(const std::string& pattern,
                                              bool includeHidden = false) const;
    std::optional<WindowGeometry> geometry(unsigned long window) const;
    std::string title(unsigned long window) const;
    // Moves the pointer to root coordinates (x, y) and clicks `button` there.
    bool clickAt(int x, int y, int button = 1) const;
    // Moves the pointer only.
    bool moveTo(int x, int y) const;

  private:
    std::vector<unsigned long> search(const std::vector<std::string>& criteria,
                                      bool includeHidden) const;
    std::string display_;
};

}  // namespace lumeto::testing
