// SPDX-License-Identifier: MIT
#include "ui/qt/panel/stats_view.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "ui/qt/widgets/look_label.h"
#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/rounded_fill.h"

namespace lumeto::ui {

namespace {

// Shows a heading, an explanatory text when the model's section has one, and a row of tiles when
// it has figures. The constructor creates the fixed widgets and calls refresh(), which the model's
// callback runs again later. Each refresh() copies a whole new section into the widgets; tiles are
// made by makeTile() as they are needed, then kept and hidden rather than deleted.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

StatsView::StatsView(PanelContext& context, QWidget* parent)
    : QWidget(parent),
      model_(context.stats, context.formatters, context.clock, context.mainQueue,
             [this] { refresh(); }) {
    // Only the layout part is used here. The labels start empty and get their texts from
    // refresh().
    const StatsSection section = model_.section();
    const StatsSectionLayout& look = section.layout;

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);

    heading_ = new LookLabel(look.headingLook, {}, this);
    heading_->setObjectName(QStringLiteral("statsHeading"));
    stack->addWidget(heading_);

    emptyState_ = new LookLabel(look.emptyStateLook, {}, this);
    emptyState_->setObjectName(QStringLiteral("statsEmptyState"));
    stack->addWidget(emptyState_);

    tileRow_ = new QWidget(this);
    tileRow_->setObjectName(QStringLiteral("statsTiles"));
    tileLayout_ = new QHBoxLayout(tileRow_);
    tileLayout_->setContentsMargins(0, 0, 0, 0);
    tileLayout_->setSpacing(px(look.tileSpacing));
    stack->addWidget(tileRow_);

    // Comes last because it fills the labels and may call makeTile(), which needs tileRow_ and
    // tileLayout_.
    refresh();
}

StatsView::~StatsView() = default;

// The returned pointers do not own anything: the widgets belong to the tile row and go with it.
StatsView::Tile StatsView::makeTile(const StatTileLook& look) {
    Tile tile;
    tile.background = new RoundedFill(look.background, look.cornerRadius, tileRow_);
    tile.background->setObjectName(QStringLiteral("statTile"));
    // Every tile takes the same share of the row, whatever its texts would like.
    tile.background->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* stack = new QVBoxLayout(tile.background);
    stack->setContentsMargins(0, px(look.verticalPadding), 0, px(look.verticalPadding));
    stack->setSpacing(px(look.spacing));
    tile.value = new LookLabel(look.valueLook, {}, tile.background);
    tile.value->setObjectName(QStringLiteral("statValue"));
    tile.value->setAlignment(Qt::AlignCenter);
    stack->addWidget(tile.value);
    tile.label = new LookLabel(look.labelLook, {}, tile.background);
    tile.label->setObjectName(QStringLiteral("statLabel"));
    tile.label->setAlignment(Qt::AlignCenter);
    stack->addWidget(tile.label);
    // Equal stretch and ignored width hints split the row evenly: three tiles in 300 pixels with
    // gaps of 6 get (300 - 12) / 3 = 96 each.
    tileLayout_->addWidget(tile.background, 1);
    return tile;
}

void StatsView::refresh() {
    const StatsSection section = model_.section();
    heading_->setText(qs(section.heading));

    emptyState_->setText(qs(section.emptyStateText.value_or(std::string{})));
    emptyState_->setVisible(section.emptyStateText.has_value());

    // Existing tiles are reused, so the look is applied only when a tile is made.
    while (tiles_.size() < section.tiles.size()) {
        tiles_.push_back(makeTile(section.layout.tile));
    }
    // Goes over the tiles made so far, not just the figures. With three tiles and two figures,
    // index 2 is hidden and keeps its old texts, and the check on shown keeps it from reading past
    // the figures.
    for (std::size_t index = 0; index < tiles_.size(); ++index) {
        const Tile& tile = tiles_[index];
        const bool shown = index < section.tiles.size();
        tile.background->setVisible(shown);
        if (shown) {
            const StatTile& figure = section.tiles[index];
            tile.value->setText(qs(figure.value));
            tile.label->setText(qs(figure.label));
            tile.background->setToolTip(qs(figure.tooltip));
        }
    }
    // A hidden row takes no space in the stack, nor does the gap beside it.
    tileRow_->setVisible(!section.tiles.empty());
}

}  // namespace lumeto::ui
