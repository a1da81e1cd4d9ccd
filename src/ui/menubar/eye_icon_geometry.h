// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "base/export.h"

namespace lumeto::ui {

// What the tray's eye icon shows about the engine.
enum class EyeIconState { active, paused, outsideHours, off };

// A point of the icon's drawing space: 18 x 18 points, origin at the top-left corner, y grows
// downward (a QPainter's own orientation, so a renderer uses the numbers as they stand).
struct IconPoint {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const IconPoint&) const = default;
};

enum class PathSegmentKind { moveTo, lineTo, cubicTo };

// One step of a path. `control1` and `control2` count for cubicTo only.
struct PathSegment {
    PathSegmentKind kind = PathSegmentKind::moveTo;
    IconPoint to;
    IconPoint control1;
    IconPoint control2;
    bool operator==(const PathSegment&) const = default;
};

using IconPath = std::vector<PathSegment>;

enum class PaintKind { stroke, fill };

// One painting step: the path stroked or filled in black at the given alpha.
struct IconDrawOperation {
    PaintKind paint = PaintKind::stroke;
    IconPath path;
    double alpha = 1.0;
};

enum class LineCapStyle { round };
enum class LineJoinStyle { round };
enum class FillRule { nonZero };

struct IconStrokeStyle {
    double lineWidth = 1.5;
    LineCapStyle cap = LineCapStyle::round;
    LineJoinStyle join = LineJoinStyle::round;
};

// Everything a renderer needs to draw one state of the eye: it replays `operations` in order
// into a transparent width x height canvas, with `stroke` for every stroke and `fillRule` for
// every fill. The image is a template: only its alpha counts, the tray tints it for the theme.
struct EyeIconDrawing {
    double width = 18.0;
    double height = 18.0;
    bool isTemplate = true;
    IconStrokeStyle stroke;
    FillRule fillRule = FillRule::nonZero;
    std::vector<IconDrawOperation> operations;
    std::string accessibilityDescription;
};

// A fresh drawing of the state; nothing is cached.
LUMETO_EXPORT EyeIconDrawing eyeIconDrawing(EyeIconState state);
// "Lumeto: active", "Lumeto: paused", "Lumeto: outside working hours", "Lumeto: off".
std::string eyeIconAccessibilityDescription(EyeIconState state);

// The named pieces the states are drawn from.
namespace eye_geometry {
// Upper and lower lid, each from the left corner (1.75, 9) to the right corner (16.25, 9).
IconPath upperLid();
IconPath lowerLid();
// Upper lid, then the lower lid reversed as a second sub-path.
IconPath eyeOutline();
// The circle centred at (9, 9) with radius 2.75, as four cubic quarter arcs.
IconPath pupil();
// The nearly straight line across the middle of the eye, left to right.
IconPath lidLine();
// The lower lid, then back along the lid line: the lower half of the eye.
IconPath lowerHalf();
// A downward-sagging arc (lowest point (9, 10.875)) with three lashes pointing down.
IconPath closedEyeArc();
IconPath lashes();
}  // namespace eye_geometry

}  // namespace lumeto::ui
