// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <string>

#include "ui/menubar/panel_look.h"
#include "ui/menubar/schedule_section_model.h"

class QGraphicsOpacityEffect;

namespace lumeto::ui {

class LookLabel;
class SymbolLabel;
class ToggleSwitch;

// One option: symbol, title, flexible space and a small switch named after the title. The
// switch shows only what the row is told (setRow); a click does not move it by itself but asks
// for the other value through `turned`, and the owner then tells the row what became of it. A
// disabled row is dimmed and its switch cannot be turned.
class OptionRowView : public QWidget {
    Q_OBJECT

  public:
    explicit OptionRowView(const OptionRowLayout& layout = {}, QWidget* parent = nullptr);

    void setRow(const OptionRow& row);
    const OptionRow& row() const { return row_; }
    ToggleSwitch* toggle() const { return toggle_; }

  Q_SIGNALS:
    // The user asked for the switch to be at `value`.
    void turned(bool value);

  private:
    OptionRow row_;
    SymbolLabel* symbol_ = nullptr;
    LookLabel* title_ = nullptr;
    ToggleSwitch* toggle_ = nullptr;
    QGraphicsOpacityEffect* dimming_ = nullptr;
    QWidget* labels_ = nullptr;
};

}  // namespace lumeto::ui
