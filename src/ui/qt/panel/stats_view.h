// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <vector>

#include "ui/menubar/stats_section_model.h"
#include "ui/qt/panel/panel_context.h"

class QHBoxLayout;

namespace lumeto::ui {

class LookLabel;
class RoundedFill;

// "Last 7 days": a line of explanation until Lumeto has done anything worth counting, then the
// week's time covered, away saves and nudges as three tiles of equal width. Follows the
// statistics as they change.
class StatsView : public QWidget {
    Q_OBJECT

  public:
    explicit StatsView(PanelContext& context, QWidget* parent = nullptr);
    ~StatsView() override;

  private:
    struct Tile {
        RoundedFill* background = nullptr;
        LookLabel* value = nullptr;
        LookLabel* label = nullptr;
    };

    void refresh();
    Tile makeTile(const StatTileLook& look);

    // Calls back only on later turns of the main queue; destroyed before the child widgets.
    StatsSectionModel model_;
    LookLabel* heading_ = nullptr;
    LookLabel* emptyState_ = nullptr;
    QWidget* tileRow_ = nullptr;
    QHBoxLayout* tileLayout_ = nullptr;
    std::vector<Tile> tiles_;
};

}  // namespace lumeto::ui
