// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ui/check/away_check_window_model.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace lumeto::ui {

class LookLabel;
class RoundedFill;

// The "Why do I still show Away?" window over AwayCheckWindowModel: one row per cause with its
// mark, title, finding and what to do; "Test now" with its countdown and outcome in the row of
// the input path; the nudges the desktop ignored; "Copy report", which puts the report on the
// clipboard; "Close", which runs the host's close action (it must not delete the window directly;
// deleteLater() is fine). Main thread only.
class AwayCheckWindow : public QWidget {
    Q_OBJECT

  public:
    AwayCheckWindow(AwayCheckWindowModel::Services services, std::function<void()> closeWindow,
                    QWidget* parent = nullptr);
    ~AwayCheckWindow() override;

    AwayCheckWindowModel& model() { return *model_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    struct RowWidgets {
        QWidget* row = nullptr;
        RoundedFill* mark = nullptr;
        LookLabel* title = nullptr;
        LookLabel* finding = nullptr;
        LookLabel* advice = nullptr;
        QWidget* testLine = nullptr;
        QPushButton* testButton = nullptr;
        LookLabel* testText = nullptr;
    };

    void refresh();
    RowWidgets makeRow(QWidget* parent);
    void copyReport();

    std::function<void()> closeWindow_;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<RowWidgets> rows_;
    LookLabel* unverified_ = nullptr;
    LookLabel* copied_ = nullptr;
    // Last: destroyed first, so no change arrives while the widgets go.
    std::unique_ptr<AwayCheckWindowModel> model_;
};

}  // namespace lumeto::ui
