// SPDX-License-Identifier: MIT
#pragma once

#include "support/engine_rig.h"
#include "support/fake_platform.h"

#include <functional>
#include <utility>

#include "format/display_formatters.h"
#include "system/launch_at_login.h"
#include "system/permissions_handler.h"
#include "ui/qt/panel/panel_context.h"

namespace lumeto::testing {

// Footer actions that do nothing, without a "Debug…" entry.
inline ui::FooterActions quietFooterActions() {
    return ui::FooterActions{.onAbout = [] {},
                             .onCheckForUpdates = [] {},
                             .onDebug = {},
                             .onQuit = [] {},
                             .setChecksAutomatically = [](bool) {},
                             .onAwayCheck = {}};
}

// What a panel, the tray and the windows need around the engine over fakes: the input
// permission (granted unless a test says otherwise, no settings page unless given), the
// permission check, the login item and the texts.
struct PanelRig : EngineRig {
    using EngineRig::EngineRig;

    // A panel's context over the engine (start() it first), with the footer's actions and the
    // updater's values as given: by default nothing happens and updates are not set up.
    ui::PanelContext panelContext(
        ui::FooterActions footer = quietFooterActions(),
        std::function<ui::UpdateMenuState()> updates = [] { return ui::UpdateMenuState{}; }) {
        return ui::PanelContext{.runner = *engine,
                                .stats = stats,
                                .launchAtLogin = launchAtLogin,
                                .permissions = permissions,
                                .formatters = formatters,
                                .calendar = calendar,
                                .clock = loop,
                                .mainQueue = loop,
                                .footerActions = std::move(footer),
                                .updates = std::move(updates)};
    }

    FakeInputPermission permission;
    PermissionsHandler permissions{permission, workspace};
    FakeLoginItemService loginService;
    LaunchAtLogin launchAtLogin{loginService, defaults, logs.log};
    DisplayFormatters formatters{calendar, loop};
};

}  // namespace lumeto::testing
