// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/workspace.h"
#include "system/update/update_user_interface.h"

namespace lumeto {

namespace ui {
class UpdateDialog;
}

// The update dialog, built the first time the updater shows something: most runs never see it,
// and its widgets are not worth making at start. Until then close() has nothing to close.
// Main thread only.
class UpdateDialogOnDemand final : public UpdateUserInterface {
  public:
    UpdateDialogOnDemand(std::string currentShortVersion, Workspace& workspace);
    ~UpdateDialogOnDemand() override;
    UpdateDialogOnDemand(const UpdateDialogOnDemand&) = delete;
    UpdateDialogOnDemand& operator=(const UpdateDialogOnDemand&) = delete;

    void showChecking(std::function<void()> cancel) override;
    void showUpToDate(const std::string& currentShortVersion) override;
    void showUpdateAvailable(const UpdateOffer& offer,
                             std::function<void(UpdateChoice)> choose) override;
    void showDownloading(const UpdateOffer& offer, std::function<void()> cancel) override;
    void showDownloaded(const UpdateOffer& offer, const std::string& path,
                        std::function<void()> reveal) override;
    void showError(const std::string& message) override;
    void close() override;

  private:
    ui::UpdateDialog& dialog();

    std::string currentShortVersion_;
    Workspace& workspace_;
    std::unique_ptr<ui::UpdateDialog> dialog_;
};

}  // namespace lumeto
