// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "ui/menubar/panel_look.h"

namespace lumeto::ui {

// A container painted as a rounded rectangle in a role colour at an opacity: the backgrounds of
// the permission banner, the statistics tiles, the pause pills, the weekday chips and the status
// dot. A negative radius makes a capsule (half the height; a circle when square). The colour
// follows the palette.
class RoundedFill : public QWidget {
    Q_OBJECT

  public:
    explicit RoundedFill(const Fill& fill, double radius = -1.0, QWidget* parent = nullptr);

    void setFill(const Fill& fill);
    const Fill& fill() const { return fill_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Fill fill_;
    double radius_;
};

}  // namespace lumeto::ui
