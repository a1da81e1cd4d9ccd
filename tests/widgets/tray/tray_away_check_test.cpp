// SPDX-License-Identifier: MIT
#include "tray_fixture.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "ui/qt/panel/panel_view.h"
#include "ui/qt/tray/panel_popup.h"
#include "ui/qt/windows/away_check_window.h"
#include "ui/qt/windows/onboarding_window.h"

namespace lumeto::testing {
namespace {

// Clicks the centre of a widget with the left button, the way these tests press the panel's and
// windows' buttons. A null widget is recorded as a failure, but ASSERT_NE returns from this helper
// alone and the calling test goes on. The tests follow the Away check from its entry points, which
// are the controller, the More menu, the header's warning and the first run, to its window.
// Opening from within the panel or a menu is queued, so settle() runs between the click and the
// look at the window.
void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The text has to match exactly. Null means there is no such entry, which some tests expect, so
// the callers check the result.
QAction* menuAction(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

const QString checkEntry = QStringLiteral("Why Do I Still Show Away?");

// The tray as the application builds it, with the check offered over a desktop where the
// services all work.
class TrayAwayCheckTest : public TrayTest {
  protected:
    // Differs from startTray() by supplying awayCheckFacts, on which the offer of the check rests.
    // The engine is started just once, so a test may replace its tray and keep the same engine.
    // The returned reference is valid until the tray is reset or replaced.
    ui::TrayController& startTrayWithCheck() {
        if (!engine) {
            start();
        }
        // The values are matched by position, and the loop fills two neighbouring places, so the
        // order must stay that of TrayServices.
        ui::TrayServices services{
            *engine,        calendar,
            formatters,     defaults,
            permissions,    loop,
            loop,           logs.log,
            panelContext(), ui::linuxOnboardingTexts(ui::x11PermissionTexts()),
            version};
        services.awayCheckFacts = [this] {
            // Counts the calls, so a test can tell that nothing is gathered before the window is
            // opened.
            ++factsGathered;
            ui::AwayCheckFacts facts;
            facts.idleSource = "XSync IDLETIME";
            facts.inputPath = "XTest";
            facts.sleepInhibitor = "logind";
            return facts;
        };
        services.homeFolder = "/home/ada";
        // The services are moved from here, so whatever the check needs must be set above.
        tray = std::make_unique<ui::TrayController>(std::move(services), hooks());
        tray->start();
        return *tray;
    }

    // Work on the loop can post Qt events and those can queue loop work again, so one pass might
    // stop halfway through such a chain.
    void settle() {
        for (int turn = 0; turn < 3; ++turn) {
            loop.runPending();
            settleQt();
        }
    }

    // Makes the desktop ignore one test nudge, or count it.
    void nudge(bool counted) {
        // Both values must be in place before the nudge is sent, because countsInput decides
        // whether the simulated desktop takes notice of it.
        idle.setIdle(150);
        idle.countsInput = counted;
        engine->testNudge();
        // Running the simulation can queue work on the loop and the other way round; the repeated
        // turns let the nudge and its verdict reach the panel.
        for (int turn = 0; turn < 8; ++turn) {
            simulation.runAll();
            settle();
        }
    }

    int factsGathered = 0;
};

TEST_F(TrayAwayCheckTest, TheCheckWindowIsBuiltOnlyWhenFirstOpened) {
    // With the first run marked as done, no onboarding window opens beside the one under test.
    defaults.setBool("onboardingCompleted", true);
    ui::TrayController& controller = startTrayWithCheck();
    settle();
    EXPECT_EQ(controller.awayCheckWindow(), nullptr);
    EXPECT_EQ(factsGathered, 0);

    controller.showAwayCheck();
    ui::AwayCheckWindow* window = controller.awayCheckWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_GT(factsGathered, 0);
    controller.showAwayCheck();  // open already: the same window comes forward
    EXPECT_EQ(controller.awayCheckWindow(), window);

    click(window->findChild<QPushButton*>(QStringLiteral("closeButton")));
    // The controller lets go of the window once the queued work of its closing has run.
    settle();
    EXPECT_EQ(controller.awayCheckWindow(), nullptr);  // gone; the next opening builds anew
}

TEST_F(TrayAwayCheckTest, TheMoreMenuOffersTheCheckOnlyWhereTheAppDoes) {
    defaults.setBool("onboardingCompleted", true);
    {
        ui::TrayController& plain = startTray();
        plain.togglePanel();
        auto* more = plain.panelPopup().panel()->findChild<QMenu*>(QStringLiteral("moreMenu"));
        ASSERT_NE(more, nullptr);
        // Emitting the signal by hand makes the footer fill the menu without showing it, so
        // nothing waits for a user.
        more->aboutToShow();
        EXPECT_EQ(menuAction(*more, checkEntry), nullptr);
        // The first tray has to go before the second is built, and the inner scope ends the
        // references into it at the same point.
        tray.reset();
    }

    ui::TrayController& controller = startTrayWithCheck();
    controller.togglePanel();
    auto* more = controller.panelPopup().panel()->findChild<QMenu*>(QStringLiteral("moreMenu"));
    ASSERT_NE(more, nullptr);
    more->aboutToShow();
    QAction* entry = menuAction(*more, checkEntry);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(more->actions().indexOf(entry), 1);  // right after About
    entry->trigger();
    // The panel goes first; the window comes once the menu is out of the way.
    EXPECT_FALSE(controller.panelPopup().isOpen());
    EXPECT_EQ(controller.awayCheckWindow(), nullptr);
    // Runs the opening that the menu entry had queued.
    settle();
    ASSERT_NE(controller.awayCheckWindow(), nullptr);
    EXPECT_TRUE(controller.awayCheckWindow()->isVisible());
}

TEST_F(TrayAwayCheckTest, TheHeaderWarnsWhileTheLastNudgeWasIgnoredAndOpensTheCheck) {
    defaults.setBool("onboardingCompleted", true);
    ui::TrayController& controller = startTrayWithCheck();
    controller.togglePanel();
    ui::PanelView* panel = controller.panelPopup().panel();
    ASSERT_NE(panel, nullptr);
    settle();
    auto* warning = panel->findChild<QWidget*>(QStringLiteral("nudgeWarning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(warning->isVisible());

    // isVisible() is true just when the parents show as well, so the panel has to stay open
    // through these checks.
    nudge(false);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->findChild<QLabel*>(QStringLiteral("nudgeWarningText"))->text(),
              QStringLiteral("Your desktop ignored the last nudge"));
    EXPECT_TRUE(saveScreenshot(controller.panelPopup(), "tray_panel_nudge_ignored.png"));

    // One counted nudge is enough to take the warning back; it tells of the last nudge, not of
    // earlier ones.
    nudge(true);
    EXPECT_FALSE(warning->isVisible());

    nudge(false);
    ASSERT_TRUE(warning->isVisible());
    click(warning->findChild<QPushButton*>(QStringLiteral("nudgeWarningButton")));
    EXPECT_FALSE(controller.panelPopup().isOpen());
    settle();
    ASSERT_NE(controller.awayCheckWindow(), nullptr);
    EXPECT_TRUE(controller.awayCheckWindow()->isVisible());
}

TEST_F(TrayAwayCheckTest, TheFirstRunsReadyStepLinksToTheCheck) {
    // No onboardingCompleted value is stored in this test, so starting the tray opens the
    // first-run window by itself.
    ui::TrayController& controller = startTrayWithCheck();
    ui::OnboardingWindow* window = controller.onboardingWindow();
    ASSERT_NE(window, nullptr);
    // Looked up anew on each call, because the button is there on some steps and not on others.
    const auto link = [window] {
        return window->findChild<QPushButton*>(QStringLiteral("onboardingAwayCheckButton"));
    };
    EXPECT_EQ(link(), nullptr);  // the welcome step has none
    // The loop ends on reaching the ready step, before its own footer button is pressed, so the
    // first run stays unfinished.
    while (window->model().step() != ui::OnboardingStep::ready) {
        click(window->findChild<QPushButton*>(QStringLiteral("onboardingFooterButton")));
        settle();
    }
    ASSERT_NE(link(), nullptr);
    EXPECT_EQ(link()->text(), QStringLiteral("Why do I still show Away?"));
    click(link());
    settle();
    ASSERT_NE(controller.awayCheckWindow(), nullptr);
    EXPECT_TRUE(controller.awayCheckWindow()->isVisible());
    EXPECT_TRUE(window->isVisible());  // the first run goes on

    // Without the check offered, the ready step has no link.
    tray.reset();
    // The first run was never finished, so the new controller opens its window again, this time
    // without the check on offer.
    ui::TrayController& plain = startTray();
    ui::OnboardingWindow* plainWindow = plain.onboardingWindow();
    ASSERT_NE(plainWindow, nullptr);
    while (plainWindow->model().step() != ui::OnboardingStep::ready) {
        click(plainWindow->findChild<QPushButton*>(QStringLiteral("onboardingFooterButton")));
        settle();
    }
    EXPECT_EQ(plainWindow->findChild<QPushButton*>(QStringLiteral("onboardingAwayCheckButton")),
              nullptr);
}

}  // namespace
}  // namespace lumeto::testing
