// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "ui/menubar/panel_header_model.h"
#include "ui/menubar/schedule_section_model.h"
#include "ui/qt/panel/panel_context.h"

class QComboBox;
class QSlider;
class QVBoxLayout;

namespace lumeto::ui {

class LookLabel;
class OptionRowView;
class SymbolLabel;

// The schedule section: the check interval's row and slider, the working-hours switch and,
// while working hours are used, the start and end pickers with the shift's length and the
// weekday chips. Writes the user's edits into the engine through ScheduleSectionModel and shows
// the engine's values again after every change the engine announces.
class ScheduleView : public QWidget {
    Q_OBJECT

  public:
    explicit ScheduleView(PanelContext& context, QWidget* parent = nullptr);

    // Each time the panel comes on screen: the slider takes the engine's interval.
    void panelShown();

  private:
    class DayChipButton;

    void buildIntervalRows(QVBoxLayout* stack, const ScheduleSection& section);
    void buildTimeRangeRow(const ScheduleSection& section);
    void buildWeekdayRow(const ScheduleSection& section);
    void render();
    void renderTimeRange(const TimeRangeRow& range);
    void renderChips(const ScheduleSection& section);
    void showEditor(bool shown);
    void sliderMoved(int value);

    ScheduleSectionModel model_;
    QSlider* slider_ = nullptr;
    LookLabel* intervalValue_ = nullptr;
    OptionRowView* workingHours_ = nullptr;
    QWidget* timeRangeRow_ = nullptr;
    QComboBox* startPicker_ = nullptr;
    QComboBox* endPicker_ = nullptr;
    QWidget* shift_ = nullptr;
    SymbolLabel* moon_ = nullptr;
    LookLabel* shiftText_ = nullptr;
    QWidget* weekdayRow_ = nullptr;
    std::vector<DayChipButton*> chips_;  // Monday first
    std::optional<bool> editorShown_;
    ChangeRelay relay_;  // last: dropped first, so no queued re-read outlives the widgets
};

}  // namespace lumeto::ui
