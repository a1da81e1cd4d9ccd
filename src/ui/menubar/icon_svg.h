// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "ui/menubar/eye_icon_geometry.h"

namespace lumeto::ui {

// SVG renderings of the eye's drawing data, for the icon theme: they replay the same operations
// the tray's raster renderer paints, so the installed icons never drift from the tray's eye.
// Numbers are written with a dot whatever the process locale.

// The path as SVG path data ("M1.75 9 C…"), coordinates in the drawing's own space.
std::string svgPathData(const IconPath& path);

// The application icon at a nominal 256 x 256: the open eye in white on the rounded blue square.
std::string applicationIconSvg();

// The "-symbolic" variant: the open eye alone at 16 x 16 in one flat colour, which desktops
// recolour for their theme.
std::string symbolicIconSvg();

}  // namespace lumeto::ui
