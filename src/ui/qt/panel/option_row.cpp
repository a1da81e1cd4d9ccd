// SPDX-License-Identifier: MIT
#include "ui/qt/panel/option_row.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

#include "ui/qt/panel/panel_controls.h"
#include "ui/qt/widgets/look_label.h"
#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/toggle_switch.h"

namespace lumeto::ui {

namespace {

// How strongly a disabled row's symbol and title are drawn.
constexpr double disabledOpacity = 0.45;

}  // namespace

OptionRowView::OptionRowView(const OptionRowLayout& layout, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(layout.spacing));

    // Symbol and title dim together when the row is disabled; the switch dims by itself.
    labels_ = new QWidget(this);
    auto* labelRow = new QHBoxLayout(labels_);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(px(layout.spacing));
    symbol_ = new SymbolLabel({}, rowSymbolPoints(layout.font), layout.symbolColor,
                              layout.symbolWidth, labels_);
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
