// SPDX-License-Identifier: MIT
#include "ui/qt/widgets/rounded_fill.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/qt/widgets/look_mapping.h"

namespace lumeto::ui {

// Keeps a fill and a corner radius and turns them into a shape and a colour only at paint time, so
// a repaint uses the widget's current size and palette.
RoundedFill::RoundedFill(const Fill& fill, double radius, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(radius) {}

void RoundedFill::setFill(const Fill& fill) {
    if (fill == fill_) {
        return;
    }
    fill_ = fill;
    update();
}

void RoundedFill::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    const double shortest = std::min(area.width(), area.height());
    // Capped at half the shorter side: in a 40 by 20 area a radius of 15 becomes 10, and -1 gives
    // 10 too.
    const double radius = radius_ < 0.0 ? shortest / 2.0 : std::min(radius_, shortest / 2.0);
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    painter.fillPath(shape, fillColor(fill_, palette()));
}

}  // namespace lumeto::ui
