// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <array>

#include "ui/menubar/options_section_model.h"
#include "ui/menubar/panel_header_model.h"
#include "ui/qt/panel/panel_context.h"

namespace lumeto::ui {

class OptionRowView;

// The options section: keep the display on, keep Teams open, pause while locked and open at
// login, one switch each, over OptionsSectionModel. Shows the engine's values again after every
// change the engine announces.
class OptionsView : public QWidget {
    Q_OBJECT

  public:
    explicit OptionsView(PanelContext& context, QWidget* parent = nullptr);

    // Each time the panel comes on screen: looks again whether Teams is installed.
    void panelShown();

  private:
    void render();

    OptionsSectionModel model_;
    std::array<OptionRowView*, 4> rows_{};  // in the order of OptionId
    ChangeRelay relay_;                     // last: dropped first
};

}  // namespace lumeto::ui
