#include "ui/qt/panel/panel_controls.h"

#include <QPainter>
#include <utility>

#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/symbol_icons.h"

namespace lumeto::ui {

namespace {

// Small controls use an 11-point face; regular ones keep the desktop's own.
constexpr double smallControlPoints = 11.0;

}  // namespace

SymbolLabel::SymbolLabel(std::string symbol, double points, ColorRole color, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), size_(std::max(1, px(points))), color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolLabel::sizeHint() const {
    return {size_, size_};
}

void SymbolLabel::paintEvent(QPaintEvent* /*event*/) {
    const QPixmap picture =
        symbolPixmap(symbol_, size_, roleColor(color_, palette()), devicePixelRatioF());
    QPainter painter(this);
    const QPoint origin((width() - size_) / 2, (height() - size_) / 2);
    painter.drawPixmap(origin, picture);
}

double symbolPoints(TextStyle style) {
    return styleFont(style).pixelSize();
}

QPushButton* makePushButton(const std::string& title, ControlSize size, QWidget* parent) {
    auto* button = new QPushButton(QString::fromStdString(title), parent);
    if (size == ControlSize::small) {
        button->setFont(sizedFont(smallControlPoints));
    }
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setAutoDefault(false);
    return button;
}

}  // namespace lumeto::ui
