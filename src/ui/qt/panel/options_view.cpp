// SPDX-License-Identifier: MIT
#include "ui/qt/panel/options_view.h"

#include <QVBoxLayout>

#include "ui/qt/panel/option_row.h"
#include "ui/qt/widgets/look_mapping.h"

namespace lumeto::ui {

namespace {

// Builds one switch row per option and keeps all rows equal to what the model reports. A click
// goes to the model through turn, after which every row is rendered again from a fresh section;
// announcements from the runner reach the same render through the relay. A row's place in the
// array is the numeric value of its option id, and render matches rows to the section by that
// index.
const char* rowName(OptionId id) {
    switch (id) {
        case OptionId::keepDisplayOn:
            return "keepDisplayOnRow";
        case OptionId::keepTeamsOpen:
            return "keepTeamsOpenRow";
        case OptionId::pauseWhenLocked:
            return "pauseWhenLockedRow";
        case OptionId::openAtLogin:
            return "openAtLoginRow";
    }
    return "";
}

}  // namespace

OptionsView::OptionsView(PanelContext& context, QWidget* parent)
    : QWidget(parent),
      model_(context.runner, context.launchAtLogin),
      relay_(context.mainQueue, [this] { render(); }) {
    const OptionsSection section = model_.section();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(margins(Insets::all(section.layout.padding)));
    stack->setSpacing(px(section.layout.spacing));
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const auto id = static_cast<OptionId>(i);
        auto* row = new OptionRowView(section.rowLayout, this);
        row->setObjectName(QString::fromLatin1(rowName(id)));
        // The row has already put its switch back when this runs, so the render is what makes an
        // accepted change visible.
        connect(row, &OptionRowView::turned, this, [this, id](bool value) {
            model_.turn(id, value);
            render();
        });
        stack->addWidget(row);
        rows_[i] = row;
    }
    render();
    // Observed last, once every row pointer is set, because render uses them unchecked.
    relay_.observe(context.runner.objectWillChange());
}

void OptionsView::panelShown() {
    model_.panelShown();
    render();
}

void OptionsView::render() {
    const OptionsSection section = model_.section();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->setRow(section.rows[i]);
    }
}

}  // namespace lumeto::ui
