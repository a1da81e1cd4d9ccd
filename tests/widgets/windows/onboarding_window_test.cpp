// SPDX-License-Identifier: MIT
#include "support/fake_platform.h"
#include "support/virtual_run_loop.h"
#include "ui/onboarding/linux_permission_texts.h"

#include "ui/qt/windows/onboarding_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "widgets/windows/window_test_support.h"

namespace lumeto::testing {
namespace {

using ui::OnboardingStep;
using ui::OnboardingTexts;
using ui::OnboardingWindow;

// Compared in full with the window's message, so a change to the shown wording has to be made here
// as well.
const std::string linuxWelcome =
    "Keeps your computer awake and your status active while you read, think or step away for a "
    "moment.";
const std::string linuxReady =
    "Lumeto lives in the system tray. Click the eye icon to turn it on or off, pause it or change "
    "your schedule.";

// Built anew for each call, because open() moves its texts into the window.
OnboardingTexts x11Texts() {
    return ui::linuxOnboardingTexts(ui::x11PermissionTexts());
}

// The first-run window over a fake permission (missing unless a test grants it), on virtual time.
class OnboardingWindowTest : public ::testing::Test {
  protected:
    OnboardingWindowTest() { permission.trusted = false; }

    // The window is told once, on opening, whether the permission is there. Later changes to
    // permission.trusted reach it only through the poll, so a test that wants the granted form
    // from the start sets it first. Calling open() again replaces the earlier window.
    void open(OnboardingStep start, OnboardingTexts texts = x11Texts()) {
        window = std::make_unique<OnboardingWindow>(start, permission.trusted, std::move(texts),
                                                    permissions, loop, [this] { ++finished; });
        window->show();
        loop.runPending();
    }

    // Looked up on each call and not kept, since what the window holds changes from step to step.
    QPushButton* footerButton() const {
        return window->findChild<QPushButton*>(QStringLiteral("onboardingFooterButton"));
    }
    // Null when the step has no such button, as on X11, where there is no settings page to open.
    QPushButton* settingsButton() const {
        return window->findChild<QPushButton*>(QStringLiteral("onboardingSettingsButton"));
    }
    std::string title() const { return labelText(*window, QStringLiteral("onboardingTitle")); }
    std::string message() const { return labelText(*window, QStringLiteral("onboardingMessage")); }
    // One entry for each step, in order, so {false, true, false} means the second of three.
    std::vector<bool> currentDots() const {
        std::vector<bool> current;
        for (const QWidget* dot :
             window->findChildren<QWidget*>(QStringLiteral("onboardingStepDot"))) {
            current.push_back(dot->property("current").toBool());
        }
        return current;
    }
    // Hidden widgets are counted too, so zero means that the rows are gone from the window and not
    // merely out of sight.
    std::size_t rows(const char* name) const {
        return static_cast<std::size_t>(
            window->findChildren<QWidget*>(QString::fromLatin1(name)).size());
    }

    // A click or a key, then the turn on which the window shows what the model made of it.
    void click(QPushButton* button) {
        // Ends only this helper. The test itself goes on and fails at its next check.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        loop.runPending();
    }
    // Without a target the key goes to the window, which passes it to its default button. With one
    // it goes to that widget, as if it had the focus.
    void pressReturn(QWidget* target = nullptr) {
        QTest::keyClick(target != nullptr ? target : window.get(), Qt::Key_Return);
        loop.runPending();
    }

    // The order of these members matters. The permissions handler is built from the two fakes
    // above it, and the window comes after everything it uses, so it is destroyed before the loop
    // and the handler.
    VirtualRunLoop loop;
    FakeInputPermission permission;
    FakeWorkspace workspace;
    PermissionsHandler permissions{permission, workspace};
    std::unique_ptr<OnboardingWindow> window;
    int finished = 0;
};

TEST_F(OnboardingWindowTest, IsAFixedClosableWindowWithoutMinimiseButton) {
    open(OnboardingStep::welcome);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Welcome to Lumeto"));
    EXPECT_EQ(window->size(), QSize(460, 480));
    // Equal smallest and largest sizes are what keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // The fixture owns the window through a unique_ptr and shows it again after closing, so Qt
    // must not delete it on close.
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));
}

TEST_F(OnboardingWindowTest, ClicksWalkThroughTheThreeStepsAndFinish) {
    open(OnboardingStep::welcome);
    EXPECT_EQ(title(), "Welcome to Lumeto");
    EXPECT_EQ(message(), linuxWelcome);
    EXPECT_EQ(rows("onboardingFeature"), 3U);
    EXPECT_EQ(currentDots(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(footerButton()->text(), QStringLiteral("Continue"));
    EXPECT_TRUE(footerButton()->isDefault());
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("onboarding_welcome.png")));

    // The permission is missing, so this leads to the permission step and not straight to the last
    // one.
    click(footerButton());
    EXPECT_EQ(title(), "XTest is not available");
    EXPECT_EQ(rows("onboardingFeature"), 0U);
    EXPECT_EQ(rows("onboardingInstruction"), 3U);
    EXPECT_EQ(settingsButton(), nullptr);  // nothing to open on X11
    EXPECT_EQ(footerButton()->text(), QStringLiteral("Later"));
    // Not the default, so that pressing Return cannot skip the permission by accident.
    EXPECT_FALSE(footerButton()->isDefault());
    EXPECT_EQ(currentDots(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("onboarding_permission.png")));

    click(footerButton());  // "Later"
    EXPECT_EQ(title(), "You're all set");
    EXPECT_EQ(message(), linuxReady);
    EXPECT_EQ(footerButton()->text(), QStringLiteral("Start using Lumeto"));
    EXPECT_TRUE(footerButton()->isDefault());
    EXPECT_EQ(currentDots(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("onboarding_ready.png")));
    // Arriving at the last step does not finish the onboarding; only its button does.
    EXPECT_EQ(finished, 0);

    click(footerButton());
    EXPECT_EQ(finished, 1);
    // Walking through by way of "Later" must not have opened any page.
    EXPECT_TRUE(workspace.openedURLs.empty());
}

// Return presses the step's default button: never "Later", and on the permission step the
// settings button where the texts have one.
TEST_F(OnboardingWindowTest, ReturnPressesTheDefaultButtonOfEachStep) {
    struct Case {
        std::string name;
        OnboardingTexts texts;
        bool hasSettingsButton;
        std::size_t settingsOpened;  // by Return on the permission step while missing
    };
    // The last number is how many pages a single Return opens on the permission step.
    const std::vector<Case> cases{
        {"x11, nothing to open", x11Texts(), false, 0},
        {"a settings page to open", ui::macOnboardingTexts(), true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace.openedURLs.clear();
        // The cases share one fixture, so the page, the opened pages and the counter are all set
        // again for each. A null page stands for a desktop with nothing to open.
        permission.url =
            c.hasSettingsButton ? std::optional<std::string>("settings:input") : std::nullopt;
        finished = 0;
        open(OnboardingStep::welcome, c.texts);

        pressReturn();
        ASSERT_EQ(currentDots(), (std::vector<bool>{false, true, false}));
        ASSERT_EQ(footerButton()->text(), QStringLiteral("Later"));
        EXPECT_FALSE(footerButton()->isDefault());
        EXPECT_EQ(settingsButton() != nullptr, c.hasSettingsButton);
        if (c.hasSettingsButton) {
            EXPECT_TRUE(settingsButton()->isDefault());
        }

        // Neither with the focus in the window nor on "Later" does Return leave the step.
        pressReturn();
        // In a Qt dialog a focused auto-default button takes over Return. The focus is put on
        // "Later" to show that this does not happen here.
        footerButton()->setFocus();
        pressReturn(footerButton());
        EXPECT_EQ(currentDots(), (std::vector<bool>{false, true, false}));
        // Return was pressed twice on this step, so the case with a settings page has opened it
        // twice and the X11 case not at all.
        EXPECT_EQ(workspace.openedURLs.size(), 2 * c.settingsOpened);

        // Only a click gets past the step. The Return after it presses the default button of the
        // last step, which finishes.
        click(footerButton());  // "Later"
        pressReturn();
        EXPECT_EQ(finished, 1);
    }
}

TEST_F(OnboardingWindowTest, SettingsButtonAsksForThePermissionAndOpensItsPage) {
    permission.url = "settings:input";
    open(OnboardingStep::permission, ui::macOnboardingTexts());
    ASSERT_NE(settingsButton(), nullptr);
    EXPECT_EQ(settingsButton()->text(), QStringLiteral("Open System Settings"));
    // Drops the checks made while opening, so that only those caused by the click are compared.
    permission.checks.clear();
    click(settingsButton());
    // The button checks with true, whereas the poll checks with false.
    EXPECT_EQ(permission.checks, std::vector<bool>{true});
    EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{"settings:input"});
    // Opening the page does not move on: the permission is still missing, so the step stays.
    EXPECT_EQ(currentDots(), (std::vector<bool>{false, true, false}));
}

TEST_F(OnboardingWindowTest, PollTurnsThePermissionStepIntoItsGrantedFormAndBack) {
    open(OnboardingStep::permission);
    EXPECT_TRUE(window->model().isPolling());

    permission.trusted = true;
    // The poll runs once a second. After 0.9 seconds nothing may have changed, and the remaining
    // 0.1 brings the check that sees the permission.
    loop.advance(0.9);
    EXPECT_EQ(title(), "XTest is not available");
    loop.advance(0.1);
    EXPECT_EQ(title(), "Nothing to grant");
    EXPECT_EQ(message(),
              "On X11 Lumeto needs no permission: XTest is available. You can continue.");
    EXPECT_EQ(rows("onboardingInstruction"), 0U);
    EXPECT_EQ(settingsButton(), nullptr);
    EXPECT_EQ(footerButton()->text(), QStringLiteral("Continue"));
    EXPECT_TRUE(footerButton()->isDefault());
    // Same step, other form: being granted changes the texts and the button but does not move on
    // by itself.
    EXPECT_EQ(currentDots(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(saveScreenshot(*window, QStringLiteral("onboarding_permission_granted.png")));

    // The poll goes on after a grant, so a permission taken away again is noticed as well.
    permission.trusted = false;
    loop.advance(1.0);
    EXPECT_EQ(title(), "XTest is not available");
    EXPECT_EQ(footerButton()->text(), QStringLiteral("Later"));

    permission.trusted = true;
    loop.advance(1.0);
    // Return works on this step now, because "Continue" is the default button where "Later" was
    // not.
    pressReturn();  // "Continue"
    EXPECT_EQ(title(), "You're all set");
    EXPECT_EQ(finished, 0);
}

TEST_F(OnboardingWindowTest, WelcomeSkipsThePermissionStepWhenAlreadyGranted) {
    permission.trusted = true;
    open(OnboardingStep::welcome);
    click(footerButton());
    EXPECT_EQ(title(), "You're all set");
    // The dots still count three steps; the second is jumped over and not removed.
    EXPECT_EQ(currentDots(), (std::vector<bool>{false, false, true}));
}

TEST_F(OnboardingWindowTest, ClosingRunsNothingStopsThePollAndKeepsTheWindow) {
    open(OnboardingStep::welcome);
    click(footerButton());
    QPointer<OnboardingWindow> kept(window.get());
    EXPECT_TRUE(window->close());
    // Delivers any deletion that closing might have scheduled. Without this the check below would
    // pass even for a window about to be deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(kept.isNull());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(window->model().isPolling());
    // The timer itself has to be gone, not just ignored when it fires.
    EXPECT_EQ(loop.activeTimerCount(), 0U);
    permission.checks.clear();
    // Long enough for five polls, had the timer been left running.
    loop.advance(5.0);
    EXPECT_TRUE(permission.checks.empty());

    // Shown again, it goes on where it was and polls again.
    window->show();
    // Showing the window is enough to start the poll again, even before the loop has had a turn.
    EXPECT_TRUE(window->model().isPolling());
    EXPECT_EQ(title(), "XTest is not available");
    loop.advance(1.0);
    // Exactly one check in one second, so showing the window again did not start a second poll
    // beside the first.
    EXPECT_EQ(permission.checks, std::vector<bool>{false});
}

TEST_F(OnboardingWindowTest, RestartBeginsAgainForAnotherShowing) {
    open(OnboardingStep::welcome);
    click(footerButton());
    click(footerButton());
    ASSERT_EQ(title(), "You're all set");
    window->close();

    // The flag says that the permission is granted although the fake still lacks it. The granted
    // form seen below therefore comes from this argument, as no time passes in which a poll could
    // correct it.
    window->restart(OnboardingStep::permission, true);
    EXPECT_FALSE(window->model().isPolling());  // hidden windows do not poll
    window->show();
    loop.runPending();
    EXPECT_EQ(title(), "Nothing to grant");
    EXPECT_EQ(currentDots(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(loop.activeTimerCount(), 1U);

    // Restarted while shown, it keeps one poll running.
    window->restart(OnboardingStep::welcome, false);
    // Read without running the loop first: a restart redraws at once.
    EXPECT_EQ(title(), "Welcome to Lumeto");
    EXPECT_TRUE(window->model().isPolling());
    // Starting over in a visible window must not add a timer to the one already running.
    EXPECT_EQ(loop.activeTimerCount(), 1U);
    // This restart said that the permission is missing, so the permission step comes next again.
    // The earlier granted state has not been carried over.
    click(footerButton());
    EXPECT_EQ(title(), "XTest is not available");
    EXPECT_EQ(finished, 0);
}

TEST_F(OnboardingWindowTest, DestroyingTheWindowEndsThePoll) {
    open(OnboardingStep::permission);
    EXPECT_EQ(loop.activeTimerCount(), 1U);
    // Destroyed while still shown, so the poll has to be ended by the destructor and not by
    // closing.
    window.reset();
    EXPECT_EQ(loop.activeTimerCount(), 0U);
    // Runs the clock past three polls. A timer left behind would call into the destroyed window
    // here.
    loop.advance(3.0);
}

}  // namespace
}  // namespace lumeto::testing
