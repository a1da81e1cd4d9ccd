// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "base/clock.h"
#include "base/main_queue.h"
#include "engine/script_runner.h"
#include "system/permissions_handler.h"
#include "ui/debug/debug_info_model.h"

class QBoxLayout;
class QPushButton;

namespace lumeto::ui {

class ChangeRelay;

// The "Debug Info" window: the engine's live values and the system facts as label-value pairs,
// and a "Close" button that runs the host's close action. The values follow the engine's changes;
// the permission is checked each time the window is shown. Closing it only hides it: the host
// decides when it goes (Qt::WA_DeleteOnClose, or deleteLater() from the close action; the close
// action must not delete the window directly). Main thread only.
class DebugWindow : public QWidget {
    Q_OBJECT

  public:
    // `clock` tells the age of the last jiggle; `systemFacts` is linuxSystemFactsSource() on
    // Linux (system_facts.h).
    DebugWindow(ScriptRunner& engine, const Clock& clock, PermissionsHandler& permissions,
                MainQueue& mainQueue, DebugInfoModel::SystemFactsSource systemFacts,
                std::function<void()> closeWindow, QWidget* parent = nullptr);
    ~DebugWindow() override;

    DebugInfoModel& model() { return *model_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refresh();

    std::unique_ptr<DebugInfoModel> model_;
    std::unique_ptr<ChangeRelay> relay_;  // destroyed before the model it observes
    QBoxLayout* firstRow_ = nullptr;
    QBoxLayout* secondRow_ = nullptr;
    QWidget* heading_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};

}  // namespace lumeto::ui
