// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusVariant>
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "gui/support/screen_grab.h"
#include "gui/support/status_notifier_host.h"
#include "gui/support/tray_desktop.h"
#include "gui/tray_program.h"
#include "support/integration/dbus_mock.h"
#include "support/integration/wait_with_events.h"

namespace lumeto::testing {
namespace {

using ::testing::IsEmpty;

const QString notifications = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

QString text(const QVariant& value) {
    return value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant().toString()
                                            : value.toString();
}

// The summaries of the notifications the daemon was asked to show.
std::vector<std::string> notificationSummaries(const DbusMock& daemon) {
    std::vector<std::string> summaries;
    const QVariantList reply =
        daemon.control(notifications, notificationsPath, QStringLiteral("GetMethodCalls"),
                       {QStringLiteral("Notify")});
    if (reply.isEmpty()) {
        return summaries;
    }
    const auto calls = reply.constFirst().value<QDBusArgument>();
    calls.beginArray();
    while (!calls.atEnd()) {
        quint64 time = 0;
        QVariantList arguments;
        calls.beginStructure();
        calls >> time >> arguments;
        calls.endStructure();
        summaries.push_back(arguments.size() > 3 ? text(arguments[3]).toStdString() : "?");
    }
    calls.endArray();
    return summaries;
}

// The footer button of the first-run window: at its right end, above the bottom margin.
bool clickFirstRunButton(const TrayDesktop& desktop, const WindowGeometry& window) {
    return desktop.xdotool().clickAt(window.x + window.width - 50, window.y + window.height - 29);
}

// Grabs `area` as `name` until the picture differs from `before` (the window has redrawn).
std::string grabOnceChanged(const TrayDesktop& desktop, const std::string& name,
                            const WindowGeometry& area, const QImage& before) {
    std::string shot;
    waitUntilWithEvents([&] {
        shot = grabWhenDrawn(desktop.display(), name, area);
        return !shot.empty() && QImage(QString::fromStdString(shot)) != before;
    });
    return shot;
}

// Lumeto on a desktop whose tray is late, missing, or restarts: the tray is watched for the
// whole run.
class TrayFallback : public ::testing::Test {
  protected:
    TrayDesktop desktop;
    std::unique_ptr<SpawnedProcess> program;
};

// StatusNotifierItem: the watcher's name gets an owner after Lumeto started, then loses it.
TEST_F(TrayFallback, AWatcherThatComesDocksTheEyeAndOneThatGoesBringsTheWindowBack) {
    program = launchSettled(desktop, {"lumeto", LUMETO_PROGRAM, ""});
    ASSERT_NE(desktop.waitForWindow("Lumeto"), 0u) << "no panel window without a tray";

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first tray" : "tray restarted");
        auto host = std::make_unique<StatusNotifierHost>(desktop.sessionBus());
        EXPECT_TRUE(host->waitForItem().has_value()) << "the eye did not dock";
        EXPECT_TRUE(desktop.waitForNoWindow("Lumeto")) << "the fallback window stayed";

        host.reset();  // the panel holding the tray ends
        EXPECT_NE(desktop.waitForWindow("Lumeto"), 0u) << "no window after the tray went";
    }
    EXPECT_TRUE(program->isRunning());
}

// No tray and a fresh start: the first-run window comes alone, says where Lumeto lives, and the
// panel's window follows it. Closing that window leaves Lumeto running and says so once through
// the desktop's notifications; "lumeto show" brings it back.
TEST_F(TrayFallback, FirstRunWithoutATrayThenThePanelWindowThatKeepsLumetoRunning) {
    DbusMock::Setup setup;
    setup.templateName = "notification_daemon";
    setup.waitForName = notifications.toStdString();
    DbusMock daemon(desktop.sessionBus(), setup);

    program = desktop.launch(LUMETO_PROGRAM);
    const auto firstRun = desktop.waitForWindow("Welcome to Lumeto");
    ASSERT_NE(firstRun, 0u);
    const auto geometry = desktop.windows().geometry(firstRun);
    ASSERT_TRUE(geometry.has_value());
    const std::string welcome =
        grabWhenDrawn(desktop.display(), "lumeto_no_tray_first_run_welcome", geometry);
    ASSERT_FALSE(welcome.empty());
    EXPECT_THAT(desktop.topLevelWindows("Lumeto"), IsEmpty()) << "the panel came with it";

    // XTest is there on this server: Continue leads straight to the ready step.
    ASSERT_TRUE(clickFirstRunButton(desktop, *geometry));
    const std::string ready = grabOnceChanged(desktop, "lumeto_no_tray_first_run", *geometry,
                                              QImage(QString::fromStdString(welcome)));
    ASSERT_FALSE(ready.empty());
    EXPECT_FALSE(isBlank(QImage(QString::fromStdString(ready))));
    EXPECT_THAT(desktop.topLevelWindows("Lumeto"), IsEmpty());

    ASSERT_TRUE(clickFirstRunButton(desktop, *geometry));  // Start using Lumeto
    EXPECT_TRUE(desktop.waitForNoWindow("Welcome to Lumeto"));
    auto panel = desktop.waitForWindow("Lumeto");
    ASSERT_NE(panel, 0u) << "no panel window after the first run";
    EXPECT_TRUE(notificationSummaries(daemon).empty());

    for (int close = 0; close < 2; ++close) {
        desktop.windows().requestClose(panel);
        ASSERT_TRUE(desktop.waitForNoWindow("Lumeto"));
        EXPECT_TRUE(program->isRunning()) << "closing the window quit Lumeto";
        ASSERT_TRUE(waitUntilWithEvents([&] { return !notificationSummaries(daemon).empty(); }));
        EXPECT_EQ(notificationSummaries(daemon),
                  std::vector<std::string>{"Lumeto is still running"});

        auto show = desktop.launch(LUMETO_PROGRAM, {"show"});
        EXPECT_EQ(show->waitForExit(30'000), 0);
        panel = desktop.waitForWindow("Lumeto");
        ASSERT_NE(panel, 0u) << "lumeto show did not bring the window back";
    }
}

}  // namespace
}  // namespace lumeto::testing
