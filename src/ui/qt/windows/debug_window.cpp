// SPDX-License-Identifier: MIT
#include "ui/qt/windows/debug_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/menubar/panel_header_model.h"
#include "ui/menubar/status_item_model.h"
#include "ui/qt/widgets/look_label.h"
#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/windows/window_setup.h"

namespace lumeto::ui {

namespace {

// The padding the desktop's dialogs keep around their content.
constexpr double standardPadding = 16.0;

TextStyle textStyle(DebugTextStyle style) {
    return style == DebugTextStyle::headline ? TextStyle::headline : TextStyle::caption;
}

ColorRole colourRole(DebugColour colour) {
    return colour == DebugColour::secondary ? ColorRole::secondary : ColorRole::primary;
}

TextLook oneLine(DebugTextStyle style, DebugColour colour) {
    TextLook look;
    look.style = textStyle(style);
    look.color = colourRole(colour);
    look.lineLimit = 1;
    return look;
}

QMargins padding(bool standard) {
    const int side = standard ? px(standardPadding) : 0;
    return {side, side, side, side};
}

// A label and its value, "Running: Yes". Found by the names "label:Running" and "value:Running".
QWidget* infoPair(const DebugInfoPair& pair, const DebugInfoLayout& layout, QWidget* parent) {
    auto* box = new QWidget(parent);
    // As wide as its texts: the room left over goes to the end of the row.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(px(layout.pairSpacing));
    auto* label = new LookLabel(oneLine(layout.labelStyle, layout.labelColour),
                                QString::fromStdString(pair.labelText()), box);
    label->setObjectName(QString::fromStdString("label:" + pair.label));
    auto* value = new LookLabel(oneLine(layout.valueStyle, layout.valueColour),
                                QString::fromStdString(pair.value), box);
    value->setObjectName(QString::fromStdString("value:" + pair.label));
    boxLayout->addWidget(label, 0, Qt::AlignVCenter);
    boxLayout->addWidget(value, 0, Qt::AlignVCenter);
    return box;
}

QBoxLayout* pairRow(const DebugInfoLayout& layout, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(px(layout.rowSpacing));
    parent->layout()->addWidget(row);
    return rowLayout;
}

void fillRow(QBoxLayout& row, const std::vector<DebugInfoPair>& pairs,
             const DebugInfoLayout& layout) {
    while (QLayoutItem* item = row.takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto& pair : pairs) {
        QWidget* shown = infoPair(pair, layout, row.parentWidget());
        row.addWidget(shown, 0, Qt::AlignVCenter);
        // Shown now rather than on a later turn, so a redraw never shows a row without pairs.
        shown->show();
    }
    row.addStretch(1);
}

}  // namespace

DebugWindow::DebugWindow(ScriptRunner& engine, const Clock& clock, PermissionsHandler& permissions,
                         MainQueue& mainQueue, DebugInfoModel::SystemFactsSource systemFacts,
                         std::function<void()> closeWindow, QWidget* parent)
    : QWidget(parent),
      model_(std::make_unique<DebugInfoModel>(engine, clock, permissions, std::move(systemFacts),
                                              std::move(closeWindow))),
      relay_(std::make_unique<ChangeRelay>(mainQueue, [this] { refresh(); })) {
    applyWindowSetup(*this, debugWindowSetup());
    relay_->observe(model_->objectWillChange());

    const DebugInfoLayout layout = DebugInfoModel::layout();
    const DebugInfo info = model_->info();

    // The content keeps its own width in the middle of the window. Where the desktop's fonts
    // make a row of pairs wider than that, the content widens (up to the window's width) rather
    // than cut values short.
    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    content->setMinimumWidth(px(layout.width));
    windowLayout->addWidget(content, 0, Qt::AlignCenter);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(px(layout.outerSpacing));

    auto* rows = new QWidget(content);
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(padding(layout.standardPadding));
    rowsLayout->setSpacing(px(layout.innerSpacing));
    heading_ = new LookLabel(oneLine(layout.headingStyle, DebugColour::primary),
                             QString::fromStdString(info.heading), rows);
    heading_->setObjectName(QStringLiteral("debugHeading"));
    rowsLayout->addWidget(heading_);
    firstRow_ = pairRow(layout, rows);
    secondRow_ = pairRow(layout, rows);
    contentLayout->addWidget(rows);

    for (int i = 0; i < layout.dividerCount; ++i) {
        contentLayout->addWidget(makeDivider(content));
    }

    auto* buttons = new QWidget(content);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(padding(layout.standardPadding));
    buttonsLayout->addStretch(1);
    closeButton_ = new QPushButton(QString::fromStdString(info.closeButtonTitle), buttons);
    closeButton_->setObjectName(QStringLiteral("debugCloseButton"));
    // The host's close action may end this window; nothing here runs after it.
    connect(closeButton_, &QPushButton::clicked, this, [this] { model_->close(); });
    buttonsLayout->addWidget(closeButton_);
    contentLayout->addWidget(buttons);

    refresh();
}

DebugWindow::~DebugWindow() = default;

void DebugWindow::refresh() {
    const DebugInfoLayout layout = DebugInfoModel::layout();
    const DebugInfo info = model_->info();
    fillRow(*firstRow_, info.firstRow, layout);
    fillRow(*secondRow_, info.secondRow, layout);
    this->layout()->activate();
}

void DebugWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reads the system facts and the permission once per showing; the redraw shows them.
    model_->appear();
    refresh();
}

}  // namespace lumeto::ui
