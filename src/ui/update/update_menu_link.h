// SPDX-License-Identifier: MIT
#pragma once

#include "system/update/updater.h"
#include "ui/menubar/footer_menu_model.h"

namespace lumeto::ui {

// What the More menu reads from the updater, as it is now.
UpdateMenuState updateMenuState(const Updater& updater);

// Points the footer's update entries at the updater: "Check for Updates…" starts a
// user-initiated check and "Check Automatically" writes the automatic-check setting. The
// updater must outlive the actions.
void linkUpdateEntries(FooterActions& actions, Updater& updater);

}  // namespace lumeto::ui
