// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/screenshots.h"
#include "support/widgets/panel_rig.h"
#include "ui/menubar/about_text.h"
#include "ui/onboarding/linux_permission_texts.h"
#include "ui/onboarding/onboarding_model.h"
#include "ui/qt/tray/tray_controller.h"

namespace lumeto::testing {

// Lets Qt lay out and delete what it has queued (no time passes).
inline void settleQt() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// The tray over the engine on its fakes, on virtual time; the desktop's parts are the test's:
// a tray is there unless a test says otherwise, quitting and About are only counted.
class TrayTest : public ::testing::Test, public PanelRig {
  protected:
    ui::PanelContext panelContext() {
        ui::FooterActions footer;
        footer.onCheckForUpdates = [this] { ++updateChecks; };
        footer.setChecksAutomatically = [](bool) {};
        return PanelRig::panelContext(std::move(footer));
    }

    ui::TrayHooks hooks() {
        ui::TrayHooks h;
        h.isTrayAvailable = [this] { return trayAvailable; };
        h.watchTray = [this](std::function<void()> action) { trayChanged = std::move(action); };
        h.notify = [this](const QString& summary, const QString& body) {
            notifications.emplace_back(summary, body);
            return notificationServer;
        };
        h.terminate = [this] { ++terminations; };
        h.showAbout = [this](const ui::BuildVersion& shown) { aboutShown.push_back(shown); };
        h.currentDesktop = [this] { return desktop; };
        h.platformName = [this] { return platform; };
        return h;
    }

    // Starts the engine when no test did, then the tray's launch.
    ui::TrayController& startTray() {
        if (!engine) {
            start();
        }
        tray = std::make_unique<ui::TrayController>(
            ui::TrayServices{*engine, calendar, formatters, defaults, permissions, loop, loop,
                             logs.log, panelContext(),
                             ui::linuxOnboardingTexts(ui::x11PermissionTexts()), version},
            hooks());
        tray->start();
        return *tray;
    }

    // A tray host starting or ending on the desktop.
    void setTray(bool available) {
        trayAvailable = available;
        if (trayChanged) {
            trayChanged();
        }
    }

    ui::BuildVersion version{"2.3.4", "77"};

    bool trayAvailable = true;
    std::function<void()> trayChanged;
    bool notificationServer = true;
    std::vector<std::pair<QString, QString>> notifications;
    QString desktop = QStringLiteral("KDE");
    QString platform = QStringLiteral("xcb");
    int terminations = 0;
    int updateChecks = 0;
    std::vector<ui::BuildVersion> aboutShown;

    std::unique_ptr<ui::TrayController> tray;
};

}  // namespace lumeto::testing
