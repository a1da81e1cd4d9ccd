// SPDX-License-Identifier: MIT
#include "ui/update/update_menu_link.h"

namespace lumeto::ui {

// Copies the updater's present state into a value that does not follow later changes, while the
// linked actions hold the updater by reference and act on it when an entry is used.
UpdateMenuState updateMenuState(const Updater& updater) {
    return UpdateMenuState{.isConfigured = updater.isConfigured(),
                           .canCheckForUpdates = updater.canCheckForUpdates(),
                           .checksAutomatically = updater.checksAutomatically()};
}

void linkUpdateEntries(FooterActions& actions, Updater& updater) {
    actions.onCheckForUpdates = [&updater] { updater.checkNow(); };
    actions.setChecksAutomatically = [&updater](bool on) { updater.setChecksAutomatically(on); };
}

}  // namespace lumeto::ui
