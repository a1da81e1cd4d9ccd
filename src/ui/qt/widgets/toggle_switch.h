// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>

#include "ui/menubar/panel_look.h"

namespace lumeto::ui {

// An on/off switch: a capsule track, the accent colour when on, with a round knob that sits at
// the right when on. Checkable; a click flips it and emits clicked(bool) and toggled(bool), and
// the views then show what the model made of the click (a refused change springs back). Space
// flips it from the keyboard. Small: 32 x 18; regular: 40 x 22.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ToggleSwitch(ControlSize size = ControlSize::small, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ControlSize size_;
};

}  // namespace lumeto::ui
