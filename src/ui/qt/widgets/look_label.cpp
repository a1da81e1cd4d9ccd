// SPDX-License-Identifier: MIT
#include "ui/qt/widgets/look_label.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "ui/qt/widgets/look_mapping.h"

namespace lumeto::ui {

// Turns a TextLook into a QLabel's font, wrapping and colour, and takes over painting for one-line
// looks. setLook stores the look first, because the wrapping, the colour and later the size hint
// and painting all read it. Looks with any other line limit keep QLabel's own layout and drawing.
LookLabel::LookLabel(const TextLook& look, const QString& text, QWidget* parent)
    : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setLook(look);
}

void LookLabel::setLook(const TextLook& look) {
    look_ = look;
    setFont(textFont(look_));
    setWordWrap(!isSingleLine());
    applyColour();
    updateGeometry();
    update();
}

// The colour is resolved against the parent's palette, since this label's own WindowText has
// already been overwritten here. Resolving against itself would fade a secondary look further at
// each call.
void LookLabel::applyColour() {
    QPalette own = palette();
    own.setColor(QPalette::WindowText,
                 roleColor(look_.color, parentWidget() != nullptr ? parentWidget()->palette()
                                                                  : QApplication::palette()));
    setPalette(own);
}

void LookLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::ParentAboutToChange ||
        event->type() == QEvent::ApplicationPaletteChange) {
        applyColour();
    }
    QLabel::changeEvent(event);
}

QSize LookLabel::minimumSizeHint() const {
    if (!isSingleLine()) {
        return QLabel::minimumSizeHint();
    }
    // A one-line text may be squeezed: it shrinks and then elides instead of pushing its
    // neighbours out of the panel.
    const QSize full = QLabel::minimumSizeHint();
    // The cap is about three average characters; a text narrower than that keeps its own width.
    return {std::min(full.width(), fontMetrics().averageCharWidth() * 3), full.height()};
}

void LookLabel::paintEvent(QPaintEvent* event) {
    if (!isSingleLine()) {
        QLabel::paintEvent(event);
        return;
    }
    const QRect area = contentsRect();
    QFont font = this->font();
    const double fullWidth = QFontMetricsF(font).horizontalAdvance(text());
    if (fullWidth > area.width() && fullWidth > 0.0 && look_.minimumScale < 1.0) {
        // For a 200 px text in a 150 px area the ratio is 0.75; with a minimum scale of 0.8 the
        // font stops at 0.8, so 16 px becomes 12 (12.8 cut down), and the elision below handles
        // what still doesn't fit.
        const double scale = std::max(look_.minimumScale, area.width() / fullWidth);
        font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * scale)));
    }
    QPainter painter(this);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    const QString shown = QFontMetrics(font).elidedText(text(), Qt::ElideRight, area.width());
    painter.drawText(area, static_cast<int>(alignment()) | Qt::TextSingleLine, shown);
}

}  // namespace lumeto::ui
