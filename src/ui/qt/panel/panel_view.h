// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "ui/menubar/panel_header_model.h"
#include "ui/qt/panel/panel_context.h"

namespace lumeto::ui {

class AccessibilityBannerView;
class FooterView;
class HeaderView;
class OptionsView;
class PauseView;
class ScheduleView;
class StatsView;

// Puts an element in its place in the panel: the slot's padding around it, the slot's spacing
// between its items and, when the slot names one, the text style its texts inherit.
void applyPanelSlot(QWidget& element, const PanelSlot& slot);

// Everything the panel shows, top to bottom: the header, the permission banner while it is
// needed, the statistics, the pause controls, the schedule, the options and the footer, with
// dividers between them. 310 wide; as tall as its content, re-fitting its window whenever a
// section grows or shrinks. A panel lives while it is on screen: each opening builds a new one.
class PanelView : public QWidget {
    Q_OBJECT

  public:
    explicit PanelView(PanelContext& context, QWidget* parent = nullptr);
    ~PanelView() override;

    // Each time the panel comes on screen: the schedule takes up the engine's interval and the
    // options look for Teams again.
    void panelShown();

    QSize sizeHint() const override;

  protected:
    bool event(QEvent* event) override;

  private:
    QWidget* makeElement(PanelContext& context, const PanelSlot& slot);
    void refitWindow();

    // Read once: the banner stays until the next panel is built.
    PanelState state_;
    HeaderView* header_ = nullptr;
    AccessibilityBannerView* banner_ = nullptr;
    StatsView* stats_ = nullptr;
    PauseView* pause_ = nullptr;
    ScheduleView* schedule_ = nullptr;
    OptionsView* options_ = nullptr;
    FooterView* footer_ = nullptr;
};

}  // namespace lumeto::ui
