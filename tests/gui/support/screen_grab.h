// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <chrono>
#include <optional>
#include <string>

#include "gui/support/desktop_tools.h"
#include "support/screenshots.h"

namespace lumeto::testing {

// Saves `area` of the screen of `display` (the whole screen without one) as <name>.png in the
// screenshot folder (support/screenshots.h), as the X server shows it; returns the path, empty
// on failure.
std::string grabScreen(const std::string& display, const std::string& name,
                       std::optional<WindowGeometry> area = std::nullopt);

// Whether every pixel of the image has the same colour: nothing was drawn.
bool isBlank(const QImage& image);

// grabScreen, repeated until the picture is not blank or `limit` passes: a window that has just
// been mapped is painted a moment later (much later under the sanitizers). Returns the path of
// the last picture, empty when no picture could be taken.
std::string grabWhenDrawn(const std::string& display, const std::string& name,
                          std::optional<WindowGeometry> area = std::nullopt,
                          std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace lumeto::testing
