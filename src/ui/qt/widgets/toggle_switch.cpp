// SPDX-License-Identifier: MIT
#include "ui/qt/widgets/toggle_switch.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionFocusRect>

#include "ui/qt/widgets/look_mapping.h"

namespace lumeto::ui {

// Draws a switch on top of QAbstractButton, which keeps the checked state and handles clicks and
// keys. The size hint doubles as the size of the drawn track, and painting derives the knob and
// colours from the checked, enabled and focus states, so no drawing state is stored.
ToggleSwitch::ToggleSwitch(ControlSize size, QWidget* parent)
    : QAbstractButton(parent), size_(size) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const {
    return size_ == ControlSize::small ? QSize(32, 18) : QSize(40, 22);
}

void ToggleSwitch::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSize wanted = sizeHint();
    // Centred, so a widget laid out larger than its hint does not stretch the switch: a 40 by 22
    // track in a 60 by 30 widget starts at (10, 4).
    const QRectF track(
        QPointF((width() - wanted.width()) / 2.0, (height() - wanted.height()) / 2.0),
        QSizeF(wanted));
    const double radius = track.height() / 2.0;

    QColor trackColour =
        isChecked() ? roleColor(ColorRole::accent, palette())
                    : fillColor({.color = ColorRole::secondary, .opacity = 0.45}, palette());
    if (!isEnabled()) {
        // Multiplied rather than set, so that any translucency the track colour already has is
        // kept.
        trackColour.setAlphaF(trackColour.alphaF() * 0.45f);
    }
    QPainterPath path;
    path.addRoundedRect(track, radius, radius);
    painter.fillPath(path, trackColour);

    const double inset = 2.0;
    const double knob = track.height() - 2.0 * inset;
    // For the small track at 0, the knob is 18 - 4 = 14 wide and starts at 2 when off and at 32 -
    // 2 - 14 = 16 when on. QRectF::right() is the true edge, without the one-pixel offset of
    // QRect.
    const double x = isChecked() ? track.right() - inset - knob : track.left() + inset;
    QColor knobColour(Qt::white);
    if (!isEnabled()) {
        knobColour.setAlphaF(0.7f);
    }
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.setBrush(knobColour);
    painter.drawEllipse(QRectF(x, track.top() + inset, knob, knob));

    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(roleColor(ColorRole::accent, palette()), 1.5));
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }
}

}  // namespace lumeto::ui
