// SPDX-License-Identifier: MIT
#include "ui/qt/tray/panel_placement.h"

#include <algorithm>

namespace lumeto::ui {
namespace {

enum class Side { top, bottom, left, right };

// Which screen edge the icon's bar runs along. The strip the desktop keeps free for its bars
// says it best; without one (bars that hide, or hosts that reserve nothing), an icon within its
// own height of the top or bottom edge is in a horizontal bar, one within its width of a side
// edge in a vertical bar, and anything else counts by the half of the screen it is in.
Side barSide(const QRect& icon, const QRect& screen, const QRect& available) {
    if (!screen.isValid()) {
        return Side::top;
    }
    if (available.isValid()) {
        if (icon.bottom() < available.top()) {
            return Side::top;
        }
        if (icon.top() > available.bottom()) {
            return Side::bottom;
        }
        if (icon.right() < available.left()) {
            return Side::left;
        }
        if (icon.left() > available.right()) {
            return Side::right;
        }
    }
    const int toTop = icon.top() - screen.top();
    const int toBottom = screen.bottom() - icon.bottom();
    const int toLeft = icon.left() - screen.left();
    const int toRight = screen.right() - icon.right();
    if (std::min(toTop, toBottom) > icon.height() && std::min(toLeft, toRight) <= icon.width()) {
        return toLeft <= toRight ? Side::left : Side::right;
    }
    return icon.center().y() <= screen.center().y() ? Side::top : Side::bottom;
}

int keptInside(int position, int length, int low, int high, int margin) {
    const int first = low + margin;
    const int last = high + 1 - margin - length;
    return std::max(first, std::min(position, last));
}

}  // namespace

QPoint panelPosition(const PanelAnchor& anchor, QSize size, PanelSpacing spacing) {
    const QRect icon = anchor.icon.isValid() && !anchor.icon.isEmpty()
                           ? anchor.icon
                           : QRect(anchor.cursor, QSize(1, 1));
    const QRect screen = anchor.screen.isValid() ? anchor.screen : anchor.available;
    const QRect available = anchor.available.isValid() ? anchor.available : screen;

    const int centredX = icon.center().x() - (size.width() - 1) / 2;
    const int centredY = icon.center().y() - (size.height() - 1) / 2;
    QPoint at;
    switch (barSide(icon, screen, available)) {
        case Side::top:
            at = {centredX, icon.bottom() + 1 + spacing.gap};
            break;
        case Side::bottom:
            at = {centredX, icon.top() - spacing.gap - size.height()};
            break;
        case Side::left:
            at = {icon.right() + 1 + spacing.gap, centredY};
            break;
        case Side::right:
            at = {icon.left() - spacing.gap - size.width(), centredY};
            break;
    }
    if (!available.isValid()) {
        return at;  // no screen known: nothing to keep it inside
    }
    return {keptInside(at.x(), size.width(), available.left(), available.right(), spacing.margin),
            keptInside(at.y(), size.height(), available.top(), available.bottom(), spacing.margin)};
}

}  // namespace lumeto::ui
