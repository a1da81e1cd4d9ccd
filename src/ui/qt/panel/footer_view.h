// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <memory>

#include "ui/menubar/footer_menu_model.h"
#include "ui/qt/panel/panel_context.h"

class QMenu;
class QPushButton;
class QShortcut;
class QToolButton;

namespace lumeto::ui {

class ChangeRelay;

// The panel's last row: the More menu (About, the update commands, the global shortcut and,
// when offered, the debug window) and the Quit button with its keyboard shortcut, over
// FooterMenuModel. The menu is built anew from the model each time it opens and after each of the
// updater's announcements, so it always shows the updater's current state; the shortcut's
// announcements do the same.
class FooterView : public QWidget {
    Q_OBJECT

  public:
    explicit FooterView(PanelContext& context, QWidget* parent = nullptr);
    ~FooterView() override;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void rebuildMenu();
    void applyColours();

    FooterMenuModel model_;
    QToolButton* more_ = nullptr;
    QMenu* menu_ = nullptr;
    QPushButton* quit_ = nullptr;
    QShortcut* quitShortcut_ = nullptr;
    std::unique_ptr<ChangeRelay> hotkeyRelay_;
    std::unique_ptr<ChangeRelay> relay_;  // last: dropped first, so no queued redraw outlives us
};

}  // namespace lumeto::ui
