// SPDX-License-Identifier: MIT
#include "support/widgets/panel_rig.h"

#include "ui/qt/windows/debug_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>
#include <string>

#include "ui/qt/windows/system_facts.h"
#include "widgets/windows/window_test_support.h"

namespace lumeto::testing {
namespace {

using ui::DebugSystemFacts;
using ui::DebugWindow;

// The debug window over the live engine on fake ports and virtual time; the input permission is
// missing unless a test grants it.
class DebugWindowTest : public ::testing::Test, public PanelRig {
  protected:
    DebugWindowTest() { permission.trusted = false; }

    // Without an action of its own a test gets one that counts into closes. The facts callback
    // copies the member each time it is called, so a test can change facts later and see when the
    // window reads them again. The pending turn at the end lets the window draw its first values.
    void open(std::function<void()> closeAction = {}) {
        start();
        if (!closeAction) {
            closeAction = [this] { ++closes; };
        }
        window = std::make_unique<DebugWindow>(
            *engine, loop, permissions, loop, [this] { return facts; }, std::move(closeAction));
        window->show();
        loop.runPending();
    }

    // Each pair is two labels named after it, such as "label:Running" and "value:Running". The
    // tests expect "<absent>" for a pair that is not there.
    std::string value(const std::string& label) const {
        return labelText(*window, QString::fromStdString("value:" + label));
    }
    std::string label(const std::string& name) const {
        return labelText(*window, QString::fromStdString("label:" + name));
    }

    // Raw facts that the window shows in short form: the release "6.1.0-18-amd64" becomes "6.1",
    // the screen size loses its decimals to read "1920x1080", and the version and build join as
    // "0.1.0 (7)".
    DebugSystemFacts facts = ui::linuxSystemFacts(
        "Linux", "6.1.0-18-amd64", DebugSystemFacts::ScreenSize{1920.0, 1080.0}, {"0.1.0", "7"});
    std::unique_ptr<DebugWindow> window;
    int closes = 0;
};

TEST_F(DebugWindowTest, IsAClosableMinimisableWindowOfItsSize) {
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Debug Info"));
    EXPECT_EQ(window->size(), QSize(640, 400));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(labelText(*window, QStringLiteral("debugHeading")), "Debug");
}

TEST_F(DebugWindowTest, ShowsEveryPairWithItsLabelAndValue) {
    open();
    struct Pair {
        std::string label;
        std::string value;
    };
    // The values are those of a newly started engine together with the fixture's facts.
    // "Accessibility" is "No" because the constructor takes the permission away.
    for (const Pair& pair : std::vector<Pair>{{"Running", "Yes"},
                                              {"Interval", "60s"},
                                              {"Last jiggle", "never"},
                                              {"Display", "Off"},
                                              {"Unverified", "0 today"},
                                              {"Hours", "Off"},
                                              {"Locked", "No"},
                                              {"Accessibility", "No"},
                                              {"Linux", "6.1"},
                                              {"Screen", "1920x1080"},
                                              {"App", "0.1.0 (7)"}}) {
        SCOPED_TRACE(pair.label);
        EXPECT_EQ(label(pair.label), pair.label + ":");
        EXPECT_EQ(value(pair.label), pair.value);
        // Nothing is cut short: each text gets the width it asks for.
        for (const std::string& name : {"label:" + pair.label, "value:" + pair.label}) {
            const auto* shown = window->findChild<QLabel*>(QString::fromStdString(name));
            // Ends the test here, as the width check below follows the pointer.
            ASSERT_NE(shown, nullptr);
            EXPECT_GE(shown->width(), shown->sizeHint().width()) << name;
        }
    }
    // The system's pair is labelled "Linux" on this desktop, and no second one for the other
    // platform may stand beside it.
    EXPECT_EQ(label("macOS"), "<absent>");

    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("debug_window.png")));
}

TEST_F(DebugWindowTest, ValuesFollowTheEngineOnTheNextTurn) {
    open();
    engine->setUseWorkingHours(true);  // Monday 10:00, inside the default 9 to 17
    loop.runPending();
    EXPECT_EQ(value("Hours"), "In");

    engine->stopMonitoring();
    EXPECT_EQ(value("Running"), "Yes");  // announced before the change: read on the next turn
    loop.runPending();
    EXPECT_EQ(value("Running"), "No");

    engine->handleScreenLockChange(true);
    loop.runPending();
    EXPECT_EQ(value("Locked"), "Yes");
    // The screen is still locked, so turning the setting on changes the text at once from "Yes" to
    // "Yes (paused)".
    engine->togglePauseWhenLocked();
    loop.runPending();
    EXPECT_EQ(value("Locked"), "Yes (paused)");

    // A nudge the desktop ignored shows in today's count once its check is done.
    engine->handleScreenLockChange(false);
    // An idle time of 150 is well past the 60 second interval, so the check made on starting has
    // reason to nudge.
    idle.setIdle(150);
    // The fake desktop now takes the nudge without counting it as input, which is what makes the
    // nudge an unverified one.
    idle.countsInput = false;
    engine->startMonitoring();  // checks at once
    // Nudging and verifying take several steps that pass between the simulation and the loop, so
    // both are run in turn until nothing should be left.
    for (int turn = 0; turn < 8; ++turn) {
        simulation.runAll();
        loop.runPending();
    }
    EXPECT_EQ(value("Unverified"), "1 today");
}

TEST_F(DebugWindowTest, PermissionIsCheckedEachTimeTheWindowIsShown) {
    permission.trusted = true;
    start();
    window = std::make_unique<DebugWindow>(
        *engine, loop, permissions, loop, [this] { return facts; }, [] {});
    // The permission is already granted, yet a window that was built but not shown has not looked
    // and still says "No".
    EXPECT_EQ(value("Accessibility"), "No");
    window->show();
    loop.runPending();
    EXPECT_EQ(value("Accessibility"), "OK");

    permission.trusted = false;
    // Time alone must not bring a new check: the old answer stays although the permission is gone.
    loop.advance(10.0);
    EXPECT_EQ(value("Accessibility"), "OK");  // not re-checked while shown
    window->hide();
    window->show();
    loop.runPending();
    EXPECT_EQ(value("Accessibility"), "No");
    // Two showings, two checks. A check made on construction or by a timer would add further
    // entries.
    EXPECT_EQ(permission.checks, (std::vector<bool>{false, false}));
}

TEST_F(DebugWindowTest, SystemFactsAreReadEachTimeTheWindowIsShown) {
    open();
    facts.mainScreen.reset();
    facts.buildVersion.reset();
    // Changes something else in order to force a redraw. "Display" turning to "On" proves that the
    // redraw took place, so the unchanged screen size below really is the value kept from the
    // showing.
    engine->toggleKeepDisplayOn();
    loop.runPending();
    EXPECT_EQ(value("Display"), "On");
    EXPECT_EQ(value("Screen"), "1920x1080");  // a redraw keeps what was read when shown
    window->hide();
    window->show();
    loop.runPending();
    // A missing screen is shown as zeros, while a missing build version takes away the whole "App"
    // pair, even though the short version is still known.
    EXPECT_EQ(value("Screen"), "0x0");
    EXPECT_EQ(value("App"), "<absent>");
}

TEST_F(DebugWindowTest, CloseButtonRunsTheCloseAction) {
    open();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("debugCloseButton")),
                      Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

// The action closes the window, and so arranges its deletion, from inside the button's own click.
// The window must survive until that click has been handled.
TEST_F(DebugWindowTest, CloseActionMayEndTheWindow) {
    // Becomes null by itself when the window is deleted. It is still empty while open() runs,
    // which is harmless because the action runs only on the click.
    QPointer<DebugWindow> watched;
    open([&watched] {
        if (watched) {
            watched->close();
        }
    });
    // Makes close() schedule the deletion instead of just hiding the window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The unique_ptr gives up the window, since Qt now deletes it and a second delete would follow
    // otherwise.
    watched = window.release();
    QTest::mouseClick(watched->findChild<QPushButton*>(QStringLiteral("debugCloseButton")),
                      Qt::LeftButton);
    // Deferred deletions wait for an event loop, and the test runs none at this point, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    // The engine goes on announcing without the window.
    engine->stopMonitoring();
    // Runs whatever the announcement queued. A subscription left behind by the window would call
    // into a deleted object here or in the line above.
    loop.runPending();
}

// Uses the real source and no fakes, so it needs a primary screen. The expected size is read from
// Qt, and the kernel's version is only required to be positive because it depends on the machine.
TEST(LinuxSystemFactsSourceTest, NamesTheRunningKernelAndThePrimaryScreen) {
    const auto facts = ui::linuxSystemFactsSource({"0.1.0", "7"})();
    EXPECT_EQ(facts.systemName, "Linux");
    EXPECT_GT(facts.majorVersion, 0);
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Checked before the optional is read below.
    ASSERT_TRUE(facts.mainScreen);
    EXPECT_EQ(facts.mainScreen->width, screen->geometry().width());
    EXPECT_EQ(facts.mainScreen->height, screen->geometry().height());
    EXPECT_EQ(facts.shortVersion, "0.1.0");
    EXPECT_EQ(facts.buildVersion, "7");
}

}  // namespace
}  // namespace lumeto::testing
