// SPDX-License-Identifier: MIT
#pragma once

namespace lumeto::ui {

// Lumeto's application icon: the tray's open eye in white on a rounded square of the accent
// blue. The raster rendering and the SVG export both lay it out from these proportions, so the
// installed icons and the one the windows draw for themselves are the same picture.
namespace app_icon_layout {

struct Colour {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// Empty border around the square, as a share of the icon's side.
inline constexpr double kMargin = 0.06;
// Corner radius, as a share of the square's side.
inline constexpr double kCornerRadius = 0.225;
// The eye's drawing fills this share of the square's side, centred.
inline constexpr double kEyeShare = 0.7;
// The square's vertical gradient, top to bottom.
inline constexpr Colour kGradientTop{74, 144, 226};
inline constexpr Colour kGradientBottom{38, 94, 196};

}  // namespace app_icon_layout
}  // namespace lumeto::ui
