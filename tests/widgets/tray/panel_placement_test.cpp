// SPDX-License-Identifier: MIT
#include "ui/qt/tray/panel_placement.h"

#include <gtest/gtest.h>

namespace lumeto::ui {
namespace {

// Checks panelPosition with plain rectangles, so no window or real screen is needed. Each case
// gives an icon, a pointer, a screen and the area its bars leave free, and expects the panel's
// top-left corner. The sums follow QRect's integer edges, where right and bottom are one less than
// position plus size. An icon at 1500 and 24 wide thus has its centre at (1500 + 1523) / 2 = 1511,
// and a panel 310 wide starts (310 - 1) / 2 = 154 to the left of it, at 1357.
const QRect kScreen(0, 0, 1920, 1080);
const QSize kPanel(310, 500);

TEST(PanelPlacement, FollowsTheBarTheIconSitsIn) {
    struct Case {
        const char* label;
        QRect icon;
        QPoint cursor;
        QRect screen;
        QRect available;
        QSize panel;
        QPoint expected;
    };
    // The expected sums use a gap of 4 to the icon and a margin of 8 to the free area, and the
    // stricter one wins. For the reserved bottom bar the gap gives 1052 - 4 - 500 = 548 and the
    // margin 1048 - 8 - 500 = 540, so the panel lands at 540. Beside a vertical bar the centring
    // is vertical: 511 - (500 - 1) / 2 = 262. A panel 1200 tall can't fit in 1048, so its top is
    // held at 8. With a null screen nothing is clamped, and x may be negative: 109 - 149 = -40.
    const Case cases[] = {
        // Centred below the icon; the bar's reserved strip plus the margin keeps it clear.
        {"top bar",
         QRect(1500, 4, 24, 24),
         {},
         kScreen,
         QRect(0, 32, 1920, 1048),
         kPanel,
         QPoint(1511 - 154, 40)},
        {"top bar, panel area not reserved",
         QRect(900, 2, 24, 24),
         {},
         kScreen,
         kScreen,
         kPanel,
         QPoint(911 - 154, 26 + 4)},
        {"top bar, icon at the right end: kept inside",
         QRect(1896, 4, 24, 24),
         {},
         kScreen,
         QRect(0, 32, 1920, 1048),
         kPanel,
         QPoint(1920 - 8 - 310, 40)},
        {"bottom bar: above the icon, clear of the bar",
         QRect(1500, 1052, 24, 24),
         {},
         kScreen,
         QRect(0, 0, 1920, 1048),
         kPanel,
         QPoint(1357, 1048 - 8 - 500)},
        {"bottom bar without a reserved strip",
         QRect(1500, 1052, 24, 24),
         {},
         kScreen,
         kScreen,
         kPanel,
         QPoint(1357, 1052 - 4 - 500)},
        {"left bar: beside the icon",
         QRect(4, 500, 24, 24),
         {},
         kScreen,
         QRect(32, 0, 1888, 1080),
         kPanel,
         QPoint(40, 511 - 249)},
        {"left bar without a reserved strip",
         QRect(4, 500, 24, 24),
         {},
         kScreen,
         kScreen,
         kPanel,
         QPoint(27 + 1 + 4, 262)},
        {"right bar: on the icon's left",
         QRect(1892, 500, 24, 24),
         {},
         kScreen,
         QRect(0, 0, 1888, 1080),
         kPanel,
         QPoint(1888 - 8 - 310, 262)},
        {"right bar low down: kept inside vertically",
         QRect(1892, 1040, 24, 24),
         {},
         kScreen,
         QRect(0, 0, 1888, 1080),
         kPanel,
         QPoint(1888 - 8 - 310, 1080 - 8 - 500)},
        {"unreserved corner of a right bar reads as a bottom bar",
         QRect(1892, 1040, 24, 24),
         {},
         kScreen,
         kScreen,
         kPanel,
         QPoint(1920 - 8 - 310, 1040 - 4 - 500)},
        {"no bar near: the half of the screen decides",
         QRect(900, 700, 24, 24),
         {},
         kScreen,
         kScreen,
         kPanel,
         QPoint(911 - 154, 700 - 4 - 500)},
        {"corner: the horizontal bar wins the tie",
         QRect(0, 0, 24, 24),
         {},
         kScreen,
         kScreen,
         kPanel,
         QPoint(8, 28)},
        {"second screen on the right",
         QRect(3100, 2, 22, 22),
         {},
         QRect(1920, 0, 1280, 1024),
         QRect(1920, 28, 1280, 996),
         kPanel,
         QPoint(1920 + 1280 - 8 - 310, 36)},
        {"no icon: below the pointer near the top", QRect(), QPoint(1000, 10), kScreen,
         QRect(0, 32, 1920, 1048), kPanel, QPoint(1000 - 154, 40)},
        {"no icon: above the pointer near the bottom", QRect(), QPoint(300, 1070), kScreen,
         QRect(0, 0, 1920, 1048), kPanel, QPoint(146, 1048 - 8 - 500)},
        {"no icon, pointer above the bottom bar", QRect(), QPoint(300, 1000), kScreen,
         QRect(0, 0, 1920, 1048), kPanel, QPoint(146, 1000 - 4 - 500)},
        {"empty icon rectangle counts as none", QRect(1800, 4, 0, 0), QPoint(600, 1075), kScreen,
         kScreen, kPanel, QPoint(446, 1075 - 4 - 500)},
        {"panel taller than the screen: top-left kept inside",
         QRect(1500, 1052, 24, 24),
         {},
         kScreen,
         QRect(0, 0, 1920, 1048),
         QSize(310, 1200),
         QPoint(1357, 8)},
        {"no screen known: placed as it comes",
         QRect(100, 100, 20, 20),
         {},
         QRect(),
         QRect(),
         QSize(300, 200),
         QPoint(109 - 149, 124)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Icon, screen and free area are all QRect, so their order here matters and the compiler
        // can't check it.
        const PanelAnchor anchor{c.icon, c.cursor, c.screen, c.available};
        EXPECT_EQ(panelPosition(anchor, c.panel), c.expected);
    }
}

TEST(PanelPlacement, GapAndMarginCanBeChosen) {
    // With no gap the panel touches the icon's lower edge, 0 + 24 = 24. Its x of 757 is well
    // inside the screen, so the margin doesn't come into play.
    const PanelAnchor anchor{QRect(900, 0, 24, 24), {}, kScreen, kScreen};
    EXPECT_EQ(panelPosition(anchor, kPanel, PanelSpacing{.gap = 0, .margin = 0}),
              QPoint(911 - 154, 24));
    // Centring would put x at 11 - 154 = -143, so the margin of 20 takes over. Vertically the gap
    // decides: 24 + 10 = 34 already exceeds the margin.
    const PanelAnchor nearEdge{QRect(0, 0, 24, 24), {}, kScreen, kScreen};
    EXPECT_EQ(panelPosition(nearEdge, kPanel, PanelSpacing{.gap = 10, .margin = 20}),
              QPoint(20, 34));
}

}  // namespace
}  // namespace lumeto::ui
