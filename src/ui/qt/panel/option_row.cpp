#include "ui/qt/panel/option_row.h"

#include <QFontInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "ui/qt/widgets/look_label.h"
#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/symbol_icons.h"
#include "ui/qt/widgets/toggle_switch.h"

namespace lumeto::ui {

namespace {

// How strongly a disabled row's symbol and title are drawn.
constexpr double disabledOpacity = 0.45;

// A symbol sits in its text a little larger than the letters' pixel size.
int symbolSizeFor(TextStyle style) {
    return QFontInfo(styleFont(style)).pixelSize() + 2;
}

}  // namespace

RowSymbol::RowSymbol(std::string symbol, ColorRole color, TextStyle style, double frameWidth,
                     QWidget* parent)
    : QWidget(parent),
      symbol_(std::move(symbol)),
      color_(color),
      symbolSize_(symbolSizeFor(style)),
      frameWidth_(px(frameWidth)) {
    if (frameWidth_ > 0) {
        symbolSize_ = std::min(symbolSize_, frameWidth_);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RowSymbol::setSymbol(std::string symbol) {
    if (symbol == symbol_) {
        return;
    }
    symbol_ = std::move(symbol);
    update();
}

QSize RowSymbol::sizeHint() const {
    return {std::max(frameWidth_, symbolSize_), symbolSize_};
}

void RowSymbol::paintEvent(QPaintEvent* /*event*/) {
    if (symbol_.empty()) {
        return;
    }
    const QPixmap picture =
        symbolPixmap(symbol_, symbolSize_, roleColor(color_, palette()), devicePixelRatioF());
    const QPoint corner((width() - symbolSize_) / 2, (height() - symbolSize_) / 2);
    QPainter painter(this);
    painter.drawPixmap(corner, picture);
}

OptionRowView::OptionRowView(const OptionRowLayout& layout, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(layout.spacing));

    // Symbol and title dim together when the row is disabled; the switch dims by itself.
    labels_ = new QWidget(this);
    auto* labelRow = new QHBoxLayout(labels_);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(px(layout.spacing));
    symbol_ = new RowSymbol({}, layout.symbolColor, layout.font, layout.symbolWidth, labels_);
    title_ = new LookLabel(TextLook{.style = layout.font, .lineLimit = 1}, {}, labels_);
    labelRow->addWidget(symbol_, 0, Qt::AlignVCenter);
    labelRow->addWidget(title_, 1, Qt::AlignVCenter);
    dimming_ = new QGraphicsOpacityEffect(labels_);
    dimming_->setOpacity(disabledOpacity);
    dimming_->setEnabled(false);
    labels_->setGraphicsEffect(dimming_);

    toggle_ = new ToggleSwitch(ControlSize::small, this);
    // The title's share of the row is the flexible space before the switch.
    row->addWidget(labels_, 1, Qt::AlignVCenter);
    row->addWidget(toggle_, 0, Qt::AlignVCenter);

    connect(toggle_, &ToggleSwitch::clicked, this, [this](bool requested) {
        // The click already moved the switch; put it back until the owner says otherwise.
        toggle_->setChecked(row_.isOn);
        Q_EMIT turned(requested);
    });
}

void OptionRowView::setRow(const OptionRow& row) {
    row_ = row;
    symbol_->setSymbol(row_.symbol);
    const QString title = QString::fromStdString(row_.title);
    if (title_->text() != title) {
        title_->setText(title);
    }
    toggle_->setAccessibleName(QString::fromStdString(row_.accessibilityLabel));
    toggle_->setChecked(row_.isOn);
    setEnabled(row_.isEnabled);
    dimming_->setEnabled(!row_.isEnabled);
}

}  // namespace lumeto::ui
