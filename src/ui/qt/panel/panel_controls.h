#pragma once

#include <QPushButton>
#include <QWidget>
#include <string>

#include "ui/menubar/panel_look.h"

namespace lumeto::ui {

// A symbol drawn square at a size in points, tinted in a role colour of the current palette.
// Painted on demand, so a theme switch or a move to a screen of another density redraws it.
class SymbolLabel : public QWidget {
    Q_OBJECT

  public:
    SymbolLabel(std::string symbol, double points, ColorRole color, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string symbol_;
    int size_;
    ColorRole color_;
};

// The point size symbols take beside a text in a style: the style's font size.
double symbolPoints(TextStyle style);

// A standard push button at a control size; a small one has the smaller control font.
QPushButton* makePushButton(const std::string& title, ControlSize size, QWidget* parent = nullptr);

}  // namespace lumeto::ui
