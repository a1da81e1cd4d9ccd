// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lumeto::ui {

// Where the panel may go: the tray icon's rectangle in global coordinates (null when the tray
// does not tell, as StatusNotifierItem hosts usually do not), the pointer, and the screen the
// icon (or the pointer) is on.
struct PanelAnchor {
    QRect icon;
    QPoint cursor;
    QRect screen;     // the whole screen
    QRect available;  // the screen without the desktop's panels and docks
};

struct PanelSpacing {
    int gap = 4;     // between the icon and the panel
    int margin = 8;  // kept free along the edges of the available area
};

// The top-left corner of a panel of `size`. The panel hangs below the icon, centred on it, when
// the icon is in a bar along the top of the screen (or in its top half), and stands above it
// for a bar along the bottom (or in the bottom half); an icon in a left or right side bar gets
// the panel beside it, vertically centred. The strip the desktop reserves for its bars (the
// difference between the screen and its available area) tells which bar holds the icon; where
// nothing is reserved, the icon's distance to the screen edges does. Without an icon rectangle
// the pointer stands in for it. The result is then kept inside the available area, `margin`
// from its edges; a panel larger than the area keeps its top-left corner inside. Without any
// screen rectangle the position is returned as placed.
QPoint panelPosition(const PanelAnchor& anchor, QSize size, PanelSpacing spacing = {});

}  // namespace lumeto::ui
