// SPDX-License-Identifier: MIT
#include "ui/qt/panel/panel_controls.h"

#include <QFontInfo>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/symbol_icons.h"

namespace lumeto::ui {

namespace {

// Small controls use an 11-point face; regular ones keep the desktop's own.
constexpr double smallControlPoints = 11.0;

}  // namespace

// A frame width of 0 means no frame, so the symbol keeps its full size.
SymbolLabel::SymbolLabel(std::string symbol, double points, ColorRole color, QWidget* parent)
    : SymbolLabel(std::move(symbol), points, color, 0.0, parent) {}

// The sizes are settled here and no setter changes them, so a new symbol or colour needs a repaint
// but no new layout.
SymbolLabel::SymbolLabel(std::string symbol, double points, ColorRole color, double frameWidth,
                         QWidget* parent)
    : QWidget(parent),
      symbol_(std::move(symbol)),
      color_(color),
      size_(std::max(1, px(points))),
      frameWidth_(std::max(0, px(frameWidth))) {
    // A symbol of 20 in a frame of 16 is drawn at 16; in a frame of 30 it stays 20.
    if (frameWidth_ > 0) {
        size_ = std::min(size_, frameWidth_);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolLabel::setSymbol(std::string symbol) {
    // Rows pass their symbol on at every render, so an unchanged one must not cost a repaint.
    if (symbol == symbol_) {
        return;
    }
    symbol_ = std::move(symbol);
    update();
}

void SymbolLabel::setColor(ColorRole color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    update();
}

QSize SymbolLabel::sizeHint() const {
    return {std::max(frameWidth_, size_), size_};
}

void SymbolLabel::paintEvent(QPaintEvent* /*event*/) {
    if (symbol_.empty()) {
        return;
    }
    const QPixmap picture =
        symbolPixmap(symbol_, size_, roleColor(color_, palette()), devicePixelRatioF());
    QPainter painter(this);
    // Integer division drops the odd pixel: 16 in a width of 21 starts at 2 and leaves 3 on the
    // right.
    const QPoint origin((width() - size_) / 2, (height() - size_) / 2);
    painter.drawPixmap(origin, picture);
}

double symbolPoints(TextStyle style) {
    // QFont::pixelSize gives -1 for a font sized in points, so this relies on styleFont setting
    // pixels.
    return styleFont(style).pixelSize();
}

double rowSymbolPoints(TextStyle style) {
    // QFontInfo reports the font really matched, not the one asked for; a 13 pixel face gives 15.
    return QFontInfo(styleFont(style)).pixelSize() + 2;
}

QPushButton* makePushButton(const std::string& title, ControlSize size, QWidget* parent) {
    auto* button = new QPushButton(QString::fromStdString(title), parent);
    if (size == ControlSize::small) {
        button->setFont(sizedFont(smallControlPoints));
    }
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Inside a dialog, push buttons are auto-default and Enter could press one of them.
    button->setAutoDefault(false);
    return button;
}

}  // namespace lumeto::ui
