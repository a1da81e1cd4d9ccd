// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "platform/workspace.h"
#include "system/update/update_user_interface.h"
#include "ui/update/update_dialog_model.h"

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace lumeto::ui {

class LookLabel;

// The standard update dialog on Qt: the application's icon beside the state's title and message,
// the release-notes link, an indeterminate progress bar while a check or download runs, and the
// state's buttons, all as UpdateDialogModel says. Not modal; one window kept for the whole run
// and raised each time the updater shows something. Closing it (title bar, Escape) is the
// model's windowClosed(): "later" for a waiting offer, "cancel" for a running check or download.
// Main thread only.
class UpdateDialog : public QDialog, public UpdateUserInterface {
    Q_OBJECT

  public:
    // Release notes open through `workspace`, only for addresses `mayOpenLink` accepts (by
    // default the update traffic's own rule: HTTPS, or plain HTTP to this machine).
    UpdateDialog(std::string currentShortVersion, Workspace& workspace,
                 std::function<bool(const std::string&)> mayOpenLink = {},
                 QWidget* parent = nullptr);
    ~UpdateDialog() override;

    void showChecking(std::function<void()> cancel) override;
    void showUpToDate(const std::string& currentShortVersion) override;
    void showUpdateAvailable(const UpdateOffer& offer,
                             std::function<void(UpdateChoice)> choose) override;
    void showDownloading(const UpdateOffer& offer, std::function<void()> cancel) override;
    void showDownloaded(const UpdateOffer& offer, const std::string& path,
                        std::function<void()> reveal) override;
    void showError(const std::string& message) override;
    void close() override;

    const UpdateDialogModel& model() const { return model_; }

    // Escape and the title bar's close button.
    void reject() override;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void render();
    void placeButtons();
    void applyColours();

    UpdateDialogModel model_;
    QLabel* icon_ = nullptr;
    LookLabel* title_ = nullptr;
    LookLabel* message_ = nullptr;
    QLabel* notesLink_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    // One button per action, made once and placed as each state lists them: a button is never
    // deleted from inside its own click.
    std::map<UpdateDialogAction, QPushButton*> buttons_;
};

}  // namespace lumeto::ui
