// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "base/main_queue.h"
#include "system/permissions_handler.h"
#include "ui/onboarding/onboarding_model.h"

namespace lumeto::ui {

class ChangeRelay;

// The first-run window: welcome, permission and ready steps over an OnboardingModel. While shown
// it re-checks the permission once a second. Return presses the step's default button. Closing
// it with the title bar's button runs nothing and keeps the window for a later showing; the last
// step's button runs `onFinish`, and the host then closes the window. Main thread only.
class OnboardingWindow : public QWidget {
    Q_OBJECT

  public:
    // `onFinish` must not delete the window while it runs (deleteLater() is fine).
    OnboardingWindow(OnboardingStep start, bool granted, OnboardingTexts texts,
                     PermissionsHandler& permissions, MainQueue& mainQueue,
                     std::function<void()> onFinish, QWidget* parent = nullptr);
    ~OnboardingWindow() override;

    // Starts the flow again for another showing of the same window.
    void restart(OnboardingStep start, bool granted);
    // Opens the "Why do I still show Away?" check from the ready step; without it the step
    // offers no link there.
    void setOpenAwayCheck(std::function<void()> openAwayCheck);

    OnboardingModel& model() { return *model_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void makeModel(OnboardingStep start, bool granted);
    void render();

    OnboardingTexts texts_;
    PermissionsHandler& permissions_;
    MainQueue& mainQueue_;
    std::function<void()> onFinish_;
    std::function<void()> openAwayCheck_;
    std::unique_ptr<OnboardingModel> model_;
    std::unique_ptr<ChangeRelay> relay_;  // destroyed before the model it observes
    QWidget* page_ = nullptr;             // the step's content, divider and footer
    bool repaintPending_ = false;         // a rebuild for new colours is queued
};

}  // namespace lumeto::ui
