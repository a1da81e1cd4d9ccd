// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>

#include "ui/menubar/panel_look.h"

namespace lumeto::ui {

// A text in one of the panel's looks. Follows the palette (a theme switch recolours it), keeps
// to the look's line limit (one line: no wrapping, elided at the end) and, when it is too narrow
// for its text, shrinks the font down to the look's minimum scale before eliding.
class LookLabel : public QLabel {
    Q_OBJECT

  public:
    explicit LookLabel(const TextLook& look, const QString& text = {}, QWidget* parent = nullptr);

    void setLook(const TextLook& look);
    const TextLook& look() const { return look_; }

    QSize minimumSizeHint() const override;

  protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void applyColour();
    bool isSingleLine() const { return look_.lineLimit == 1; }

    TextLook look_;
};

}  // namespace lumeto::ui
