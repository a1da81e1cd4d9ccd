// SPDX-License-Identifier: MIT
#pragma once

#include "base/export.h"
#include "system/update/updater.h"
#include "ui/menubar/footer_menu_model.h"

namespace lumeto::ui {

// What the More menu reads from the updater, as it is now.
LUMETO_EXPORT UpdateMenuState updateMenuState(const Updater& updater);

// Points the footer's update entries at the updater: "Check for Updates…" starts a
// user-initiated check and "Check Automatically" writes the automatic-check setting. The
// updater must outlive the actions.
LUMETO_EXPORT void linkUpdateEntries(FooterActions& actions, Updater& updater);

}  // namespace lumeto::ui
