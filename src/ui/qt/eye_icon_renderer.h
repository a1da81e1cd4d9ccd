// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

#include "ui/menubar/eye_icon_geometry.h"

namespace lumeto::ui {

// Rasterises one state of the tray's eye into a transparent image of 18 x 18 logical pixels at
// the given device pixel ratio (the image is ceil(18 * ratio) pixels square and carries the
// ratio). The eye is painted in `ink`: the drawing is a template whose alpha alone carries the
// picture, so the tray passes the panel's text colour to follow a light or dark theme. The
// ink's own alpha multiplies the drawing's. A ratio that is not a positive finite number is
// taken as 1; an invalid ink is taken as black. Returns a null image only when the pixels
// cannot be allocated.
QImage renderEyeIcon(EyeIconState state, qreal devicePixelRatio, QColor ink);

// The eye as an icon holding the 1x and 2x renderings, and renderings at the tray slot sizes
// 22, 24, 32, 44 and 48 pixels. Needs a QGuiApplication (pixmaps do).
QIcon eyeIcon(EyeIconState state, QColor ink);

// What a screen reader says for the icon, e.g. "Lumeto: paused".
QString eyeIconAccessibleDescription(EyeIconState state);

}  // namespace lumeto::ui
