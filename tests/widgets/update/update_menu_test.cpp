// SPDX-License-Identifier: MIT
#include "update_rig.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>
#include <string>

#include "system/update/update_schedule.h"
#include "ui/onboarding/linux_permission_texts.h"
#include "ui/qt/panel/panel_view.h"
#include "ui/qt/tray/panel_popup.h"
#include "ui/qt/tray/tray_controller.h"
#include "ui/update/update_menu_link.h"

namespace lumeto::testing {
namespace {

const QString checkTitle = QStringLiteral("Check for Updates\u2026");
const QString automaticTitle = QStringLiteral("Check Automatically");

// The More menu's update entries as drawn.
struct UpdateEntries {
    bool checkEnabled = false;
    bool automaticEnabled = false;
    bool automaticChecked = false;

    bool operator==(const UpdateEntries&) const = default;
};

std::ostream& operator<<(std::ostream& out, const UpdateEntries& entries) {
    return out << "{check " << (entries.checkEnabled ? "enabled" : "disabled") << ", automatic "
               << (entries.automaticEnabled ? "enabled" : "disabled") << " "
               << (entries.automaticChecked ? "checked" : "unchecked") << "}";
}

// The tray wired to the real updater as the application wires it: the panel's More menu reads
// the updater and is redrawn on its announcements.
class UpdateMenuTest : public ::testing::Test, public UpdateRig {
  protected:
    ~UpdateMenuTest() override { tray.reset(); }

    // Starts the engine, the updater (no automatic check due for a day) and the tray.
    void startTray(UpdaterConfig made) {
        defaults.setDouble(settings::updateLastCheckTime.name, loop.now().secondsSince1970);
        defaults.setBool("onboardingCompleted", true);
        start();
        makeUpdater(std::move(made));

        ui::FooterActions footer;
        ui::linkUpdateEntries(footer, *updater);
        ui::PanelContext panel =
            panelContext(std::move(footer), [this] { return ui::updateMenuState(*updater); });
        panel.updatesAnnouncer = &updater->announcer();

        ui::TrayHooks hooks;
        hooks.isTrayAvailable = [] { return true; };
        hooks.terminate = [] {};
        hooks.showAbout = [](const ui::BuildVersion&) {};
        hooks.currentDesktop = [] { return QStringLiteral("KDE"); };
        hooks.platformName = [] { return QStringLiteral("xcb"); };
        tray = std::make_unique<ui::TrayController>(
            ui::TrayServices{*engine, calendar, formatters, defaults, permissions, loop, loop,
                             logs.log, std::move(panel),
                             ui::linuxOnboardingTexts(ui::x11PermissionTexts()),
                             ui::BuildVersion{"1.2", "120"}},
            std::move(hooks));
        tray->start();
        loop.runPending();
    }

    // The open panel's More menu, opening the panel when it is closed. The menu is not asked
    // to refill itself: what it shows comes from the last redraw.
    QMenu& moreMenu() {
        if (!tray->panelPopup().isOpen()) {
            tray->openPanel();
        }
        auto* menu = tray->panelPopup().panel()->findChild<QMenu*>(QStringLiteral("moreMenu"));
        EXPECT_NE(menu, nullptr);
        return *menu;
    }
    QAction* action(const QString& title) {
        for (QAction* each : moreMenu().actions()) {
            if (each->text() == title) {
                return each;
            }
        }
        ADD_FAILURE() << title.toStdString();
        return nullptr;
    }
    UpdateEntries entries() {
        QAction* check = action(checkTitle);
        QAction* automatic = action(automaticTitle);
        if (check == nullptr || automatic == nullptr) {
            return {};
        }
        return {check->isEnabled(), automatic->isEnabled(), automatic->isChecked()};
    }

    std::unique_ptr<ui::TrayController> tray;
};

TEST_F(UpdateMenuTest, WithoutConfigurationBothEntriesAreDisabledAndNothingIsFetched) {
    startTray(config(false));
    EXPECT_EQ(entries(), (UpdateEntries{false, false, true}));
    action(checkTitle)->trigger();  // a disabled entry does nothing
    loop.advance(3 * 86400.0);
    EXPECT_TRUE(transport.requests.empty());
    EXPECT_FALSE(dialog->isVisible());
    int warnings = 0;
    for (const std::string& line : logs.lines()) {
        warnings += line.find("[WARNING] Lumeto: Updates are disabled") == 0 ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1);
}

TEST_F(UpdateMenuTest, ACheckFromTheMenuDisablesItUntilItEnds) {
    startTray(config());
    EXPECT_EQ(entries(), (UpdateEntries{true, true, true}));

    action(checkTitle)->trigger();
    EXPECT_FALSE(tray->panelPopup().isOpen());  // the panel closes first
    EXPECT_TRUE(transport.requests.empty());
    loop.runPending();
    ASSERT_EQ(transport.pendingCount(), 1u);
    EXPECT_EQ(transport.pending().url, feedURL);
    EXPECT_TRUE(dialog->isVisible());

    // Reopened while the check runs: only "Check Automatically" is usable.
    EXPECT_EQ(entries(), (UpdateEntries{false, true, true}));
    transport.answerBody(feedWithOnlyThisBuild());
    loop.runPending();
    // The open menu was redrawn on the updater's announcement.
    EXPECT_EQ(entries(), (UpdateEntries{true, true, true}));
}

TEST_F(UpdateMenuTest, AnAutomaticCheckRedrawsTheOpenMenu) {
    startTray(config());
    EXPECT_EQ(entries(), (UpdateEntries{true, true, true}));
    ASSERT_TRUE(tray->panelPopup().isOpen());

    loop.advance(86400.0);  // the daily check falls due while the panel is open
    ASSERT_EQ(transport.pendingCount(), 1u);
    EXPECT_TRUE(tray->panelPopup().isOpen());
    EXPECT_EQ(entries(), (UpdateEntries{false, true, true}));

    // A failed automatic check: one log line, no dialog, the entry usable again.
    logs.clear();
    transport.answerFailure("The server did not answer.");
    loop.runPending();
    EXPECT_EQ(entries(), (UpdateEntries{true, true, true}));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(logs.lines().size(), 1u);
}

TEST_F(UpdateMenuTest, CheckAutomaticallyIsStoredAndRedrawn) {
    startTray(config());
    action(automaticTitle)->trigger();
    ASSERT_TRUE(defaults.value(settings::updateChecksAutomatically.name).has_value());
    EXPECT_FALSE(defaults.boolValue(settings::updateChecksAutomatically.name));
    EXPECT_FALSE(updater->checksAutomatically());
    loop.runPending();
    EXPECT_EQ(entries(), (UpdateEntries{true, true, false}));

    // Off: no automatic check however long it waits.
    loop.advance(3 * 86400.0);
    EXPECT_TRUE(transport.requests.empty());

    // On again: the overdue check starts at once, and the menu shows both.
    action(automaticTitle)->trigger();
    loop.runPending();
    EXPECT_TRUE(defaults.boolValue(settings::updateChecksAutomatically.name));
    EXPECT_EQ(transport.pendingCount(), 1u);
    EXPECT_EQ(entries(), (UpdateEntries{false, true, true}));
}

}  // namespace
}  // namespace lumeto::testing
