// SPDX-License-Identifier: MIT
#pragma once

namespace lumeto::ui {

// The panel's look vocabulary. Sizes are in points; fonts and colours are named roles that the
// widget layer maps to the desktop's fonts and palette.

enum class TextStyle { headline, title3, callout, caption, caption2 };
enum class FontWeight { regular, medium, semibold };
enum class FontDesign { standard, rounded };
enum class ColorRole { primary, secondary, orange, yellow, green, red, accent, white };
enum class ControlSize { regular, small };

struct TextLook {
    TextStyle style = TextStyle::caption;
    ColorRole color = ColorRole::primary;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;
    bool monospacedDigits = false;
    int lineLimit = 0;          // 0: as many lines as the text needs
    double minimumScale = 1.0;  // how far the text may shrink to fit its line

    bool operator==(const TextLook&) const = default;
};

// A colour at an opacity, for backgrounds.
struct Fill {
    ColorRole color = ColorRole::secondary;
    double opacity = 1.0;

    bool operator==(const Fill&) const = default;
};

struct Insets {
    double top = 0.0;
    double leading = 0.0;
    double bottom = 0.0;
    double trailing = 0.0;

    static constexpr Insets all(double value) {
        return {.top = value, .leading = value, .bottom = value, .trailing = value};
    }
    static constexpr Insets sides(double horizontal, double vertical) {
        return {.top = vertical, .leading = horizontal, .bottom = vertical, .trailing = horizontal};
    }
    bool operator==(const Insets&) const = default;
};

enum class StackAxis { vertical, horizontal };
// Where children sit across the stack's axis (leading/centre for vertical stacks, top/centre
// for horizontal ones).
enum class StackAlignment { leading, center, top };

}  // namespace lumeto::ui
