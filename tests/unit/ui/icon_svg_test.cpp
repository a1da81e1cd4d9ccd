// SPDX-License-Identifier: MIT
#include "ui/menubar/icon_svg.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeto::testing {
namespace {

using ui::IconPath;
using ui::PathSegment;
using ui::PathSegmentKind;

TEST(IconSvgTest, PathDataWritesEachSegmentWithShortestNumbers) {
    struct Case {
        const char* name;
        IconPath path;
        std::string expected;
    };
    // The path data puts a cubic's controls before its end point, the reverse of the order in
    // PathSegment. Whole numbers lose their decimals, so 9.0 becomes "9". -0.00001 rounds to zero
    // at four decimals and must lose its sign too.
    const Case cases[] = {
        {"empty", {}, ""},
        {"move and line",
         {{PathSegmentKind::moveTo, {1.75, 9}, {}, {}},
          {PathSegmentKind::lineTo, {16.25, 9.0}, {}, {}}},
         "M1.75 9 L16.25 9"},
        {"cubic: controls first, then the end point",
         {{PathSegmentKind::moveTo, {0, 0}, {}, {}},
          {PathSegmentKind::cubicTo, {9, 10.875}, {1.5, 2.25}, {3.125, -4}}},
         "M0 0 C1.5 2.25 3.125 -4 9 10.875"},
        {"rounded to four decimals, no negative zero",
         {{PathSegmentKind::moveTo, {0.123456, -0.00001}, {}, {}}},
         "M0.1235 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::svgPathData(c.path), c.expected);
    }
}

// The installed icons replay the tray's own drawing of the open eye: every operation's path
// appears in both SVGs, in the icon's ink.
TEST(IconSvgTest, BothIconsCarryTheOpenEyeOfTheTray) {
    const ui::EyeIconDrawing eye = ui::eyeIconDrawing(ui::EyeIconState::active);
    // Without this, an empty drawing would let the search for its paths below pass without
    // checking anything.
    ASSERT_FALSE(eye.operations.empty());
    struct Case {
        const char* name;
        std::string svg;
        std::string ink;
        std::string viewBox;
    };
    const Case cases[] = {
        {"application icon", ui::applicationIconSvg(), "#ffffff", "viewBox=\"0 0 256 256\""},
        {"symbolic icon", ui::symbolicIconSvg(), "#2e3436", "viewBox=\"0 0 16 16\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.svg.rfind("<?xml", 0), 0U);
        EXPECT_NE(c.svg.find(c.viewBox), std::string::npos);
        EXPECT_NE(c.svg.find("</svg>"), std::string::npos);
        for (const auto& operation : eye.operations) {
            // The closing quote is part of the search, so the whole attribute has to match and not
            // just the start of a longer path.
            EXPECT_NE(c.svg.find("d=\"" + ui::svgPathData(operation.path) + "\""),
                      std::string::npos);
        }
        // The active eye strokes its outline and fills its pupil, so the ink has to appear in both
        // attributes.
        EXPECT_NE(c.svg.find("stroke=\"" + c.ink + "\""), std::string::npos);
        EXPECT_NE(c.svg.find("fill=\"" + c.ink + "\""), std::string::npos);
    }
    // Symbolic icons are one flat colour: no gradient, no background.
    EXPECT_EQ(ui::symbolicIconSvg().find("Gradient"), std::string::npos);
    // The application icon does have a background, painted with the gradient that the symbolic one
    // must not contain.
    EXPECT_NE(ui::applicationIconSvg().find("fill=\"url(#square)\""), std::string::npos);
}

}  // namespace
}  // namespace lumeto::testing
