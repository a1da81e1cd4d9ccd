// SPDX-License-Identifier: MIT
#pragma once

#include <QPushButton>
#include <QWidget>
#include <string>

#include "ui/menubar/panel_look.h"

namespace lumeto::ui {

// A symbol drawn square at a size in points, tinted in a role colour of the current palette and
// centred in a frame of a given width (0: as wide as the symbol; a narrower frame shrinks the
// symbol to fit). Painted on demand, so a theme switch or a move to a screen of another density
// redraws it. An empty symbol draws nothing. Clicks pass through to what lies beneath.
class SymbolLabel : public QWidget {
    Q_OBJECT

  public:
    SymbolLabel(std::string symbol, double points, ColorRole color, QWidget* parent = nullptr);
    SymbolLabel(std::string symbol, double points, ColorRole color, double frameWidth,
                QWidget* parent = nullptr);

    void setSymbol(std::string symbol);
    const std::string& symbol() const { return symbol_; }
    void setColor(ColorRole color);
    ColorRole color() const { return color_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string symbol_;
    ColorRole color_;
    int size_;
    int frameWidth_;
};

// The point size symbols take beside a text in a style: the style's font size.
double symbolPoints(TextStyle style);

// The point size of the symbol that leads a row's text in a style: a little larger than the
// letters.
double rowSymbolPoints(TextStyle style);

// A standard push button at a control size; a small one has the smaller control font.
QPushButton* makePushButton(const std::string& title, ControlSize size, QWidget* parent = nullptr);

}  // namespace lumeto::ui
