// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QPalette>

#include "ui/menubar/panel_look.h"

class QWidget;

namespace lumeto::ui {

// Sizes in the view models are points. On the desktop a point is one logical pixel (Qt scales
// logical pixels to the screen), so a size maps to the nearest whole pixel.
int px(double points);
QMargins margins(const Insets& insets);

// The text styles follow the desktop's own font and size: the body size of the desktop font is
// taken as the 13-point body text the styles were designed against, and every style scales with
// it (headline 13 semibold, title 2 17, title 3 15, callout 12, caption 10, caption 2 10).
QFont styleFont(TextStyle style, FontWeight weight = FontWeight::regular);
QFont title2Font(FontWeight weight = FontWeight::semibold);
QFont textFont(const TextLook& look);
// A symbol or text drawn at an exact size in points (e.g. the first-run window's 52-point
// symbols), scaled like the styles.
QFont sizedFont(double points, FontWeight weight = FontWeight::regular);

// Whether the palette is a dark one (light text on a dark window).
bool isDarkPalette(const QPalette& palette);
// The colour of a role on this palette: primary is the window text, secondary the window text
// at 62 % strength, accent the highlight; orange, yellow and green are tuned for light and dark
// windows.
QColor roleColor(ColorRole role, const QPalette& palette);
QColor fillColor(const Fill& fill, const QPalette& palette);

// A one-pixel separator line across the panel in the palette's mid colour.
QWidget* makeDivider(QWidget* parent = nullptr);

}  // namespace lumeto::ui
