// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <vector>

#include "ui/menubar/pause_controls_model.h"
#include "ui/qt/panel/panel_context.h"

class QPushButton;

namespace lumeto::ui {

class LookLabel;
class RoundedFill;

// One quick-pause choice: a capsule holding the optional symbol and the title at their natural
// size, centred in the pill's share of the row. The whole capsule takes the click.
class PillButton : public QAbstractButton {
    Q_OBJECT

  public:
    PillButton(const PillLabel& pill, const PillLook& look, QWidget* parent = nullptr);

    QuickPause choice() const { return choice_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void updateFill();

    QuickPause choice_;
    Fill fill_;
    RoundedFill* background_ = nullptr;
};

// Without a timed pause: "Pause for" and the four quick-pause pills. During one: until when it
// lasts and a button to resume at once. Follows the engine's pause.
class PauseView : public QWidget {
    Q_OBJECT

  public:
    explicit PauseView(PanelContext& context, QWidget* parent = nullptr);
    ~PauseView() override;

  private:
    void refresh();
    void showQuickPause(const QuickPauseForm& form);
    void showPaused(const PausedForm& form);

    // Calls back only on later turns of the main queue; destroyed before the child widgets.
    PauseControlsModel model_;
    // Each form is built the first time the engine calls for it, then shown or hidden.
    LookLabel* heading_ = nullptr;
    QWidget* pills_ = nullptr;
    QWidget* paused_ = nullptr;
    LookLabel* pausedText_ = nullptr;
};

}  // namespace lumeto::ui
