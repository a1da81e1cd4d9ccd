// SPDX-License-Identifier: MIT
#include "ui/menubar/eye_icon_geometry.h"

namespace lumeto::ui {
namespace {

// The share of the radius at which a cubic's control points sit so that four cubics trace a
// circle to within 0.03 % of the radius.
constexpr double kCircleControl = 0.5522847498307936;

// Opacity of the outline in the off state, which sets it apart from the active eye together with
// the missing pupil.
constexpr double kOffAlpha = 0.55;

PathSegment moveTo(double x, double y) {
    return {PathSegmentKind::moveTo, {x, y}, {}, {}};
}
PathSegment lineTo(double x, double y) {
    return {PathSegmentKind::lineTo, {x, y}, {}, {}};
}
// The arguments follow the curve, control points first and end point last, whereas PathSegment
// stores the end point first.
PathSegment cubicTo(IconPoint c1, IconPoint c2, IconPoint to) {
    return {PathSegmentKind::cubicTo, to, c1, c2};
}

// The second path keeps its own moveTo, so it begins a new sub-path and no line joins the two.
IconPath appended(IconPath first, const IconPath& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The lower lid walked from right to left, as its own sub-path.
IconPath lowerLidReversed() {
    return {moveTo(16.25, 9), cubicTo({13, 14.6}, {5, 14.6}, {1.75, 9})};
}

}  // namespace

namespace eye_geometry {

// Both lids run between the corners (1.75, 9) and (16.25, 9), with y growing downwards. Their
// control points lie 5.6 above and below that line, so the curves reach y = 4.8 and y = 13.2 in
// the middle. Change them together to keep the eye symmetrical.
IconPath upperLid() {
    return {moveTo(1.75, 9), cubicTo({5, 3.4}, {13, 3.4}, {16.25, 9})};
}

IconPath lowerLid() {
    return {moveTo(1.75, 9), cubicTo({5, 14.6}, {13, 14.6}, {16.25, 9})};
}

IconPath eyeOutline() {
    return appended(upperLid(), lowerLidReversed());
}

IconPath pupil() {
    constexpr double cx = 9.0;
    constexpr double cy = 9.0;
    constexpr double r = 2.75;
    // About 1.52 for this radius: the distance of each control point from the quarter's end, along
    // the tangent. The quarters run from the right through bottom, left and top back to the right.
    constexpr double k = r * kCircleControl;
    return {
        moveTo(cx + r, cy),
        cubicTo({cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}),
        cubicTo({cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy}),
        cubicTo({cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}),
        cubicTo({cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy}),
    };
}

// Bends slightly upwards, to y = 8.85 in the middle.
IconPath lidLine() {
    return {moveTo(1.75, 9), cubicTo({5.5, 8.8}, {12.5, 8.8}, {16.25, 9})};
}

IconPath lowerHalf() {
    IconPath path = lowerLid();
    // Follows lidLine backwards, with its control points swapped, to the starting corner. The area
    // is thus closed and its upper edge matches the stroked lid line; change both together.
    path.push_back(cubicTo({12.5, 8.8}, {5.5, 8.8}, {1.75, 9}));
    return path;
}

// The arc is lowest at y = 10.875 in the middle, so the middle lash, which starts at 10.9, meets
// it. Moving the arc means moving the lashes.
IconPath closedEyeArc() {
    return {moveTo(2.25, 7.5), cubicTo({5.5, 12}, {12.5, 12}, {15.75, 7.5})};
}

IconPath lashes() {
    return {
        moveTo(5, 10.4),  lineTo(3.9, 12.6),  //
        moveTo(9, 10.9),  lineTo(9, 13.4),    //
        moveTo(13, 10.4), lineTo(14.1, 12.6),
    };
}

}  // namespace eye_geometry

std::string eyeIconAccessibilityDescription(EyeIconState state) {
    switch (state) {
        case EyeIconState::active:
            return "Lumeto: active";
        case EyeIconState::paused:
            return "Lumeto: paused";
        case EyeIconState::outsideHours:
            return "Lumeto: outside working hours";
        case EyeIconState::off:
            return "Lumeto: off";
    }
    // Reached only by a value outside the enumerators, which is described as off.
    return "Lumeto: off";
}

EyeIconDrawing eyeIconDrawing(EyeIconState state) {
    using namespace eye_geometry;
    EyeIconDrawing drawing;
    drawing.accessibilityDescription = eyeIconAccessibilityDescription(state);
    auto& ops = drawing.operations;
    switch (state) {
        case EyeIconState::active:
            ops.push_back({PaintKind::stroke, eyeOutline(), 1.0});
            ops.push_back({PaintKind::fill, pupil(), 1.0});
            break;
        case EyeIconState::paused:
            // The fill comes first in the list, so a renderer that follows the order draws the
            // outline and the lid line over its edges.
            ops.push_back({PaintKind::fill, lowerHalf(), 1.0});
            ops.push_back({PaintKind::stroke, eyeOutline(), 1.0});
            ops.push_back({PaintKind::stroke, lidLine(), 1.0});
            break;
        case EyeIconState::outsideHours:
            ops.push_back({PaintKind::stroke, closedEyeArc(), 1.0});
            ops.push_back({PaintKind::stroke, lashes(), 1.0});
            break;
        case EyeIconState::off:
            ops.push_back({PaintKind::stroke, eyeOutline(), kOffAlpha});
            break;
    }
    return drawing;
}

}  // namespace lumeto::ui
