// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QDBusConnectionInterface>
#include <QImage>

#include "gui/support/screen_grab.h"
#include "gui/support/tint2_panel.h"
#include "gui/support/tray_desktop.h"
#include "gui/tray_program.h"

namespace lumeto::testing {
namespace {

using ::testing::IsEmpty;

// A tray program on a plain X11 desktop: tint2's system tray takes the icon by XEmbed, and
// no StatusNotifierItem watcher is on the session bus.
class XEmbedDesktop : public ::testing::Test {
  protected:
    XEmbedDesktop() { std::filesystem::create_directories(desktop.home() / "tint2"); }

    void startPanel() {
        panel = std::make_unique<Tint2Panel>(desktop.display(), desktop.sessionBus().address(),
                                             desktop.home() / "tint2");
        ASSERT_TRUE(panel->waitUntilReady()) << "tint2 did not come up";
    }

    // The program's icon, once docked in tint2's tray.
    std::optional<WindowGeometry> waitForDockedIcon() {
        std::optional<WindowGeometry> icon;
        waitUntilWithEvents([&] {
            const auto icons = panel->dockedIcons();
            icon = icons.size() == 1 ? desktop.windows().geometry(icons.front()) : std::nullopt;
            return icon.has_value() && icon->width > 1;
        });
        return icon;
    }

    TrayDesktop desktop;
    std::unique_ptr<Tint2Panel> panel;
    std::unique_ptr<SpawnedProcess> program;
};

class TrayXEmbed : public XEmbedDesktop, public ::testing::WithParamInterface<TrayProgram> {};

TEST_P(TrayXEmbed, DocksInTheTrayAndAClickOnTheIconOpensThePanel) {
    startPanel();
    program = launchSettled(desktop, GetParam());
    const auto icon = waitForDockedIcon();
    ASSERT_TRUE(icon.has_value()) << "the icon never docked in tint2's tray";
    ASSERT_FALSE(desktop.sessionBus().connection().interface()->isServiceRegistered(
        QStringLiteral("org.kde.StatusNotifierWatcher")));

    // The icon sits inside the panel along the top edge, at about the tray's icon size.
    const auto bar = panel->panelGeometry();
    ASSERT_TRUE(bar.has_value());
    EXPECT_GE(icon->y, bar->y);
    EXPECT_LE(icon->y + icon->height, bar->y + bar->height);
    EXPECT_LE(icon->width, Tint2Panel::height);
    EXPECT_THAT(desktop.topLevelWindows("Lumeto"), IsEmpty());

    ASSERT_TRUE(desktop.xdotool().clickAt(icon->centerX(), icon->centerY()));
    const auto window = desktop.waitForWindow("Lumeto");
    ASSERT_NE(window, 0u) << "no panel window after the click";
    const auto geometry = desktop.windows().geometry(window);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->width, 310);

    const std::string shot = grabWhenDrawn(desktop.display(), GetParam().name + "_xembed_screen");
    ASSERT_FALSE(shot.empty());
    EXPECT_FALSE(isBlank(QImage(QString::fromStdString(shot))));

    // A second click on the icon closes the panel.
    ASSERT_TRUE(desktop.xdotool().clickAt(icon->centerX(), icon->centerY()));
    EXPECT_TRUE(desktop.waitForNoWindow("Lumeto")) << "the panel stayed open";
}

TEST_P(TrayXEmbed, AnIconStartedBeforeTheTrayDocksOnceTheTrayAppears) {
    program = launchSettled(desktop, GetParam());
    // The program is connected to the X server (Qt's clipboard window exists) while no tray
    // is there yet.
    ASSERT_TRUE(waitUntilWithEvents(
        [&] { return !desktop.xdotool().windowsNamed("^Qt Selection Owner", true).empty(); }));
    startPanel();
    EXPECT_TRUE(waitForDockedIcon().has_value()) << "the icon never docked in a late tray";
}

TEST_P(TrayXEmbed, SigtermEndsItWithExitCodeZeroAndTheIconLeavesTheTray) {
    startPanel();
    program = launchSettled(desktop, GetParam());
    ASSERT_TRUE(waitForDockedIcon().has_value());

    const int status = program->stop(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(waitUntilWithEvents([&] { return panel->dockedIcons().empty(); }));
    EXPECT_TRUE(panel->isRunning()) << "the tray host went down with the icon";
}

// Lumeto's own answer to a desktop without any tray: the panel opens as an ordinary window, so
// that it can still be reached; the icon docks once a tray turns up, and the window goes.
using LumetoWithoutTray = XEmbedDesktop;

TEST_F(LumetoWithoutTray, OpensThePanelAsAWindowUntilATrayAppearsAndAgainWhenItGoes) {
    program = launchSettled(desktop, {"lumeto", LUMETO_PROGRAM, ""});
    const auto window = desktop.waitForWindow("Lumeto");
    ASSERT_NE(window, 0u) << "no panel window without a tray";
    const auto geometry = desktop.windows().geometry(window);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->width, 310);
    EXPECT_FALSE(grabScreen(desktop.display(), "lumeto_no_tray_screen").empty());

    startPanel();
    EXPECT_TRUE(waitForDockedIcon().has_value()) << "the icon never docked in a late tray";
    EXPECT_TRUE(desktop.waitForNoWindow("Lumeto")) << "the fallback window stayed";

    // The tray's panel ends (a restart): the window comes back, and docks again after.
    panel.reset();
    EXPECT_NE(desktop.waitForWindow("Lumeto"), 0u) << "no window after the tray went";
    startPanel();
    EXPECT_TRUE(waitForDockedIcon().has_value()) << "the icon did not dock in the new tray";
    EXPECT_TRUE(desktop.waitForNoWindow("Lumeto"));
    EXPECT_TRUE(program->isRunning());
}

INSTANTIATE_TEST_SUITE_P(Programs, TrayXEmbed, ::testing::ValuesIn(trayPrograms()), programName);

}  // namespace
}  // namespace lumeto::testing
