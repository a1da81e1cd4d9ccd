// SPDX-License-Identifier: MIT
#include "app/update_dialog_on_demand.h"

#include <utility>

#include "ui/qt/windows/update_dialog.h"

namespace lumeto {

// Stands in for the real update dialog and forwards each call to it, creating it on the first show
// call. The version and workspace are kept from construction until they are needed for that. Once
// built, the same dialog serves all later calls.
UpdateDialogOnDemand::UpdateDialogOnDemand(std::string currentShortVersion, Workspace& workspace)
    : currentShortVersion_(std::move(currentShortVersion)), workspace_(workspace) {}

UpdateDialogOnDemand::~UpdateDialogOnDemand() = default;

// The show methods go through here, so whichever comes first builds the dialog. The reference
// stays valid as long as this object lives.
ui::UpdateDialog& UpdateDialogOnDemand::dialog() {
    if (!dialog_) {
        dialog_ = std::make_unique<ui::UpdateDialog>(currentShortVersion_, workspace_);
    }
    return *dialog_;
}

void UpdateDialogOnDemand::showChecking(std::function<void()> cancel) {
    dialog().showChecking(std::move(cancel));
}

void UpdateDialogOnDemand::showUpToDate(const std::string& currentShortVersion) {
    dialog().showUpToDate(currentShortVersion);
}

void UpdateDialogOnDemand::showUpdateAvailable(const UpdateOffer& offer,
                                               std::function<void(UpdateChoice)> choose) {
    dialog().showUpdateAvailable(offer, std::move(choose));
}

void UpdateDialogOnDemand::showDownloading(const UpdateOffer& offer, std::function<void()> cancel) {
    dialog().showDownloading(offer, std::move(cancel));
}

void UpdateDialogOnDemand::showDownloaded(const UpdateOffer& offer, const std::string& path,
                                          std::function<void()> reveal) {
    dialog().showDownloaded(offer, path, std::move(reveal));
}

void UpdateDialogOnDemand::showError(const std::string& message) {
    dialog().showError(message);
}

void UpdateDialogOnDemand::close() {
    // Tests the pointer directly, since dialog() would build the widgets merely to close them.
    if (dialog_) {
        dialog_->close();
    }
}

}  // namespace lumeto
