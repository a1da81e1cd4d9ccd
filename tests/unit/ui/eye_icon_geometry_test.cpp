// SPDX-License-Identifier: MIT
#include "ui/menubar/eye_icon_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lumeto::testing {
namespace {

using ui::EyeIconState;
using ui::IconPath;
using ui::IconPoint;
using ui::PaintKind;
using ui::PathSegmentKind;

// The four weights are the cubic Bernstein polynomials and add up to 1. At t = 0 the result is p0,
// at t = 1 it is p3, and at t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8, so the controls pull
// the curve without lying on it.
IconPoint cubicAt(IconPoint p0, IconPoint p1, IconPoint p2, IconPoint p3, double t) {
    const double u = 1.0 - t;
    const double a = u * u * u;
    const double b = 3 * u * u * t;
    const double c = 3 * u * t * t;
    const double d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// The path as polylines, one per sub-path, each cubic cut into 64 pieces.
std::vector<std::vector<IconPoint>> flatten(const IconPath& path) {
    // A moveTo opens a new polyline and the other kinds extend the last one, so the path must
    // begin with a moveTo: back() on an empty vector is undefined.
    std::vector<std::vector<IconPoint>> polylines;
    for (const auto& segment : path) {
        switch (segment.kind) {
            case PathSegmentKind::moveTo:
                polylines.push_back({segment.to});
                break;
            case PathSegmentKind::lineTo:
                polylines.back().push_back(segment.to);
                break;
            case PathSegmentKind::cubicTo: {
                // Copied before sampling starts, because each push_back changes what back() refers
                // to and may move the points to new storage.
                const IconPoint start = polylines.back().back();
                // The start point is already in the polyline, so i begins at 1. Steps of 1/64 are
                // exact in binary: i = 32 gives exactly t = 0.5 and i = 64 lands on segment.to
                // itself.
                for (int i = 1; i <= 64; ++i) {
                    polylines.back().push_back(
                        cubicAt(start, segment.control1, segment.control2, segment.to, i / 64.0));
                }
                break;
            }
        }
    }
    return polylines;
}

// Whether a fill of the path with the non-zero rule paints the point (sub-paths closed).
bool fillCovers(const IconPath& path, IconPoint p) {
    // Counts the edges crossed by a ray from p towards larger x, +1 for those running towards
    // larger y and -1 for the others. Two nested sub-paths wound the same way add up to 2 and
    // still paint; opposite ones cancel to 0 and leave a hole.
    int winding = 0;
    for (auto polygon : flatten(path)) {
        // Adds the closing edge. If the sub-path already ends where it began, this edge has no
        // height and meets neither condition below, so it changes nothing.
        polygon.push_back(polygon.front());
        for (std::size_t i = 0; i + 1 < polygon.size(); ++i) {
            const IconPoint a = polygon[i];
            const IconPoint b = polygon[i + 1];
            const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
            // One end is included and the other excluded, so a vertex level with p counts once:
            // for p.y = 9, an edge from 8 to 9 is skipped and one from 9 to 10 can count. The sign
            // of side keeps only edges to the right of p.
            if (a.y <= p.y && b.y > p.y && side > 0) {
                ++winding;
            } else if (a.y > p.y && b.y <= p.y && side < 0) {
                --winding;
            }
        }
    }
    return winding != 0;
}

// Listed by hand: a new state has to be added here, or the canvas and dimming tests pass over it.
const EyeIconState kAllStates[] = {EyeIconState::active, EyeIconState::paused,
                                   EyeIconState::outsideHours, EyeIconState::off};

TEST(EyeIconGeometryTest, EveryStateIsAnEighteenPointTemplateWithItsDescription) {
    struct Case {
        EyeIconState state;
        std::string description;
    };
    const Case cases[] = {
        {EyeIconState::active, "Lumeto: active"},
        {EyeIconState::paused, "Lumeto: paused"},
        {EyeIconState::outsideHours, "Lumeto: outside working hours"},
        {EyeIconState::off, "Lumeto: off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const ui::EyeIconDrawing drawing = ui::eyeIconDrawing(c.state);
        EXPECT_EQ(drawing.accessibilityDescription, c.description);
        EXPECT_EQ(ui::eyeIconAccessibilityDescription(c.state), c.description);
        EXPECT_EQ(drawing.width, 18.0);
        EXPECT_EQ(drawing.height, 18.0);
        EXPECT_TRUE(drawing.isTemplate);
        EXPECT_EQ(drawing.stroke.lineWidth, 1.5);
        EXPECT_EQ(drawing.stroke.cap, ui::LineCapStyle::round);
        EXPECT_EQ(drawing.stroke.join, ui::LineJoinStyle::round);
        EXPECT_EQ(drawing.fillRule, ui::FillRule::nonZero);
    }
}

// The expected paths come from the geometry builders, so this checks which pieces are painted, how
// and in what order, not their coordinates. Order matters because a later operation paints over an
// earlier one.
TEST(EyeIconGeometryTest, EachStatePaintsItsPiecesInOrder) {
    namespace geo = ui::eye_geometry;
    struct Op {
        PaintKind paint;
        IconPath path;
        double alpha;
    };
    struct Case {
        EyeIconState state;
        std::vector<Op> ops;
    };
    const Case cases[] = {
        {EyeIconState::active,
         {{PaintKind::stroke, geo::eyeOutline(), 1.0}, {PaintKind::fill, geo::pupil(), 1.0}}},
        {EyeIconState::paused,
         {{PaintKind::fill, geo::lowerHalf(), 1.0},
          {PaintKind::stroke, geo::eyeOutline(), 1.0},
          {PaintKind::stroke, geo::lidLine(), 1.0}}},
        {EyeIconState::outsideHours,
         {{PaintKind::stroke, geo::closedEyeArc(), 1.0}, {PaintKind::stroke, geo::lashes(), 1.0}}},
        {EyeIconState::off, {{PaintKind::stroke, geo::eyeOutline(), 0.55}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ui::eyeIconAccessibilityDescription(c.state));
        const auto drawing = ui::eyeIconDrawing(c.state);
        // The loop below indexes the drawing's list by the length of c.ops, so a different length
        // has to end the test here.
        ASSERT_EQ(drawing.operations.size(), c.ops.size());
        for (std::size_t i = 0; i < c.ops.size(); ++i) {
            EXPECT_EQ(drawing.operations[i].paint, c.ops[i].paint) << "operation " << i;
            EXPECT_EQ(drawing.operations[i].path, c.ops[i].path) << "operation " << i;
            EXPECT_EQ(drawing.operations[i].alpha, c.ops[i].alpha) << "operation " << i;
        }
    }
}

TEST(EyeIconGeometryTest, PathsStartWithAMoveAndStayOnTheCanvas) {
    for (EyeIconState state : kAllStates) {
        SCOPED_TRACE(ui::eyeIconAccessibilityDescription(state));
        for (const auto& op : ui::eyeIconDrawing(state).operations) {
            ASSERT_FALSE(op.path.empty());
            EXPECT_EQ(op.path.front().kind, PathSegmentKind::moveTo);
            // Points on the curve are checked, not the controls: the outline's upper lid has
            // controls at y = 3.4 but rises only to 2.25 + 2.55 = 4.8, at t = 0.5.
            for (const auto& polyline : flatten(op.path)) {
                for (const IconPoint p : polyline) {
                    // Half the line width around each point still lies inside 18 x 18.
                    EXPECT_GE(p.x, 0.75);
                    EXPECT_LE(p.x, 17.25);
                    EXPECT_GE(p.y, 0.75);
                    EXPECT_LE(p.y, 17.25);
                }
            }
        }
    }
}

TEST(EyeIconGeometryTest, OutlineIsUpperLidThenLowerLidReversed) {
    const IconPath outline = ui::eye_geometry::eyeOutline();
    // A segment lists its end point before its two controls. The second sub-path starts where the
    // first one ends and runs back to x = 1.75, so together they go once round the eye.
    const IconPath expected = {
        {PathSegmentKind::moveTo, {1.75, 9}, {}, {}},
        {PathSegmentKind::cubicTo, {16.25, 9}, {5, 3.4}, {13, 3.4}},
        {PathSegmentKind::moveTo, {16.25, 9}, {}, {}},
        {PathSegmentKind::cubicTo, {1.75, 9}, {13, 14.6}, {5, 14.6}},
    };
    EXPECT_EQ(outline, expected);
}

TEST(EyeIconGeometryTest, OnlyTheOffStateIsDimmed) {
    for (EyeIconState state : kAllStates) {
        for (const auto& op : ui::eyeIconDrawing(state).operations) {
            EXPECT_EQ(op.alpha, state == EyeIconState::off ? 0.55 : 1.0);
        }
    }
}

TEST(EyeIconGeometryTest, ClosedEyeSagsDownwardWithLashesPointingDown) {
    const auto polylines = flatten(ui::eye_geometry::closedEyeArc());
    ASSERT_EQ(polylines.size(), 1U);
    const auto& arc = polylines.front();
    // For a path of one move and one cubic, flatten gives 65 points, so index 32 is the sample at
    // t = 0.5.
    const IconPoint middle = arc[arc.size() / 2];
    EXPECT_DOUBLE_EQ(middle.x, 9.0);
    EXPECT_DOUBLE_EQ(middle.y, 10.875);
    // y grows downward: the middle of the arc lies below both of its ends.
    EXPECT_GT(middle.y, arc.front().y);
    EXPECT_GT(middle.y, arc.back().y);

    const auto lashes = flatten(ui::eye_geometry::lashes());
    ASSERT_EQ(lashes.size(), 3U);
    for (const auto& lash : lashes) {
        ASSERT_EQ(lash.size(), 2U);
        EXPECT_GT(lash[1].y, lash[0].y);
        EXPECT_GT(lash[0].y, 10.0);  // they hang from under the arc
    }
}

TEST(EyeIconGeometryTest, PausedFillCoversTheLowerHalfOfTheEyeOnly) {
    const IconPath half = ui::eye_geometry::lowerHalf();
    struct Case {
        const char* label;
        IconPoint point;
        bool covered;
    };
    // At x = 9 the outline's lower lid reaches y = 18/8 + 3/8 * 29.2 = 13.2, so 12.5 and 13.5 lie
    // on either side of it. The last point lies left of the eye's corner at x = 1.75.
    const Case cases[] = {
        {"centre just below the lid line", {9, 9.2}, true},
        {"lower middle", {9, 12.5}, true},
        {"near the left corner, low", {3.5, 10}, true},
        {"above the lid line", {9, 8.5}, false},
        {"upper half", {9, 5}, false},
        {"below the lower lid", {9, 13.5}, false},
        {"outside the corners", {1.0, 9.5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(fillCovers(half, c.point), c.covered);
    }
}

TEST(EyeIconGeometryTest, PupilIsTheCircleOfRadiusTwoPointSevenFiveAtTheCentre) {
    const auto polylines = flatten(ui::eye_geometry::pupil());
    ASSERT_EQ(polylines.size(), 1U);
    for (const IconPoint p : polylines.front()) {
        // The tolerance is needed because cubics can only approximate a circle.
        EXPECT_NEAR(std::hypot(p.x - 9.0, p.y - 9.0), 2.75, 0.001);
    }
    const IconPath pupil = ui::eye_geometry::pupil();
    EXPECT_TRUE(fillCovers(pupil, {9, 9}));
    // On the diagonal the distance from the centre is the offset times the square root of 2: 1.9
    // gives about 2.69, inside the radius, and 2.0 gives about 2.83, outside it.
    EXPECT_TRUE(fillCovers(pupil, {10.9, 10.9}));
    EXPECT_FALSE(fillCovers(pupil, {11.0, 11.0}));
    // fillCovers closes each sub-path by itself, so a gap at the end would go unnoticed without
    // this comparison.
    EXPECT_EQ(pupil.front().to, pupil.back().to);  // the circle closes on itself
}

}  // namespace
}  // namespace lumeto::testing
