// SPDX-License-Identifier: MIT
#include "ui/onboarding/onboarding_model.h"
#include "ui/menubar/panel_header_model.h"
#include "ui/onboarding/linux_permission_texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/memory_defaults_store.h"
#include "support/virtual_run_loop.h"

namespace lumeto::testing {
namespace {

using ui::OnboardingColour;
using ui::OnboardingDefaultButton;
using ui::OnboardingFooterAction;
using ui::OnboardingModel;
using ui::OnboardingScreen;
using ui::OnboardingStep;

// Answers as the test says and records whether each check was allowed to prompt.
std::vector<bool> currentDots(const OnboardingScreen& screen) {
    // Reduces the dots to their current flags in screen order, so one comparison checks how many
    // there are, which one is current and that no other is.
    std::vector<bool> current;
    for (const auto& dot : screen.dots) {
        current.push_back(dot.isCurrent);
    }
    return current;
}

TEST(OnboardingScreenTest, EachStepShowsItsTextsButtonAndDots) {
    const auto mac = ui::macOnboardingTexts();
    struct Case {
        OnboardingStep step;
        bool granted;
        std::string symbol;
        OnboardingColour colour;
        std::string title;
        std::size_t instructions;
        bool settingsButton;
        std::string footer;
        OnboardingDefaultButton returnKey;
        std::vector<bool> dots;
    };
    // Each step appears with and without the permission. Welcome and ready look the same both
    // ways; the permission step swaps its symbol, title, instructions and buttons. The Return key
    // belongs to the settings button while the permission is missing and to the footer button
    // otherwise. Welcome has no symbol because it shows the application icon.
    const std::vector<Case> cases{
        {OnboardingStep::welcome,
         false,
         "",
         OnboardingColour::primary,
         "Welcome to Lumeto",
         0,
         false,
         "Continue",
         OnboardingDefaultButton::footer,
         {true, false, false}},
        {OnboardingStep::welcome,
         true,
         "",
         OnboardingColour::primary,
         "Welcome to Lumeto",
         0,
         false,
         "Continue",
         OnboardingDefaultButton::footer,
         {true, false, false}},
        {OnboardingStep::permission,
         false,
         "hand.raised.fill",
         OnboardingColour::accent,
         "Allow Accessibility access",
         3,
         true,
         "Later",
         OnboardingDefaultButton::settings,
         {false, true, false}},
        {OnboardingStep::permission,
         true,
         "checkmark.shield.fill",
         OnboardingColour::green,
         "Permission granted",
         0,
         false,
         "Continue",
         OnboardingDefaultButton::footer,
         {false, true, false}},
        {OnboardingStep::ready,
         false,
         "eye.fill",
         OnboardingColour::accent,
         "You're all set",
         0,
         false,
         "Start using Lumeto",
         OnboardingDefaultButton::footer,
         {false, false, true}},
        {OnboardingStep::ready,
         true,
         "eye.fill",
         OnboardingColour::accent,
         "You're all set",
         0,
         false,
         "Start using Lumeto",
         OnboardingDefaultButton::footer,
         {false, false, true}},
    };
    for (const auto& c : cases) {
        // Doubling the step leaves room for the granted flag, so each pair gets its own number in
        // a failure message: a step of value 1 gives 2 when missing and 3 when granted.
        SCOPED_TRACE(static_cast<int>(c.step) * 2 + (c.granted ? 1 : 0));
        const auto screen = ui::onboardingScreen({c.step, c.granted}, mac);
        EXPECT_EQ(screen.hero.symbol, c.symbol);
        EXPECT_EQ(screen.hero.colour, c.colour);
        EXPECT_EQ(screen.title, c.title);
        EXPECT_EQ(screen.instructions.size(), c.instructions);
        EXPECT_EQ(screen.settingsButtonTitle.has_value(), c.settingsButton);
        EXPECT_EQ(screen.footerButtonTitle, c.footer);
        EXPECT_EQ(screen.defaultButton, c.returnKey);
        EXPECT_EQ(currentDots(screen), c.dots);
    }
}

// The feature rows are compared as a whole list, so their order, symbols and wording all count.
TEST(OnboardingScreenTest, WelcomeStepContent) {
    const auto screen =
        ui::onboardingScreen({OnboardingStep::welcome, false}, ui::macOnboardingTexts());
    EXPECT_TRUE(screen.hero.isApplicationIcon);
    EXPECT_EQ(screen.hero.width, 88);
    EXPECT_EQ(screen.hero.height, 88);
    EXPECT_EQ(screen.message,
              "Keeps your Mac awake and your status active while you read, think or step away "
              "for a moment.");
    const std::vector<ui::OnboardingFeatureRow> features{
        {"cursorarrow.motionlines", "Moves the pointer a few pixels only when you've been idle"},
        {"calendar", "Runs only during your working hours, if you want"},
        {"person.2", "Keeps Teams open so your status stays green"},
    };
    EXPECT_EQ(screen.features, features);
}

// The welcome tagline and the ready text name the platform's own places; the rest of the window
// reads the same everywhere.
TEST(OnboardingScreenTest, PlatformTextsNameTheirOwnPlaces) {
    struct Case {
        std::string name;
        ui::OnboardingTexts texts;
        std::string welcome;
        std::string ready;
        std::string permissionTitle;
    };
    // The last row puts the Mac permission texts inside the Linux ones. Its permission title
    // changes while its welcome and ready texts stay those of Linux, which shows that the
    // permission part and the platform part are chosen independently.
    const std::vector<Case> cases{
        {"mac", ui::macOnboardingTexts(),
         "Keeps your Mac awake and your status active while you read, think or step away for a "
         "moment.",
         "Lumeto lives in the menu bar. Click the eye icon to turn it on or off, pause it or "
         "change your schedule.",
         "Allow Accessibility access"},
        {"linux on x11", ui::linuxOnboardingTexts(ui::x11PermissionTexts()),
         "Keeps your computer awake and your status active while you read, think or step away "
         "for a moment.",
         "Lumeto lives in the system tray. Click the eye icon to turn it on or off, pause it or "
         "change your schedule.",
         "XTest is not available"},
        {"linux with a settings page",
         ui::linuxOnboardingTexts(ui::macAccessibilityPermissionTexts()),
         "Keeps your computer awake and your status active while you read, think or step away "
         "for a moment.",
         "Lumeto lives in the system tray. Click the eye icon to turn it on or off, pause it or "
         "change your schedule.",
         "Allow Accessibility access"},
    };
    // The Mac screens serve as the reference for the parts that must not differ between platforms:
    // features, ready title and ready hero.
    const auto macWelcome =
        ui::onboardingScreen({OnboardingStep::welcome, false}, ui::macOnboardingTexts());
    const auto macReady =
        ui::onboardingScreen({OnboardingStep::ready, false}, ui::macOnboardingTexts());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto welcome = ui::onboardingScreen({OnboardingStep::welcome, false}, c.texts);
        EXPECT_EQ(welcome.message, c.welcome);
        EXPECT_EQ(welcome.title, "Welcome to Lumeto");
        EXPECT_EQ(welcome.features, macWelcome.features);
        EXPECT_EQ(welcome.footerButtonTitle, "Continue");

        const auto permission = ui::onboardingScreen({OnboardingStep::permission, false}, c.texts);
        EXPECT_EQ(permission.title, c.permissionTitle);
        EXPECT_EQ(permission.message, c.texts.permission.missingExplanation);

        // No tray flag is given here and the Linux rows expect the system tray text, so a state
        // without the flag counts as having a tray.
        const auto ready = ui::onboardingScreen({OnboardingStep::ready, false}, c.texts);
        EXPECT_EQ(ready.message, c.ready);
        EXPECT_EQ(ready.title, macReady.title);
        EXPECT_EQ(ready.hero, macReady.hero);
        EXPECT_EQ(ready.footerButtonTitle, "Start using Lumeto");
    }
}

// The missing form explains why access is needed and offers steps and a button; the granted form
// drops both. The last instruction may promise that the screen updates by itself because the model
// polls the permission while the window is shown.
TEST(OnboardingScreenTest, MacPermissionStepReadsAsWrittenInBothForms) {
    const auto mac = ui::macOnboardingTexts();
    const auto missing = ui::onboardingScreen({OnboardingStep::permission, false}, mac);
    EXPECT_EQ(missing.hero.pointSize, 52);
    EXPECT_EQ(missing.hero.height, 64);
    EXPECT_EQ(missing.message,
              "macOS only lets apps move the pointer with Accessibility access. Lumeto uses it "
              "for that alone. It never reads your screen or what you type.");
    const std::vector<ui::OnboardingInstructionRow> rows{
        {1, "Click Open System Settings below."},
        {2, "Turn on the switch next to Lumeto."},
        {3, "Come back here. This screen updates by itself."},
    };
    EXPECT_EQ(missing.instructions, rows);
    // Comparing an optional with text fails if the optional is empty, so this checks that the
    // button exists as well as its title.
    EXPECT_EQ(missing.settingsButtonTitle, "Open System Settings");

    const auto granted = ui::onboardingScreen({OnboardingStep::permission, true}, mac);
    EXPECT_EQ(granted.message, "Lumeto can now keep you active. You can continue.");
    EXPECT_TRUE(granted.instructions.empty());
    EXPECT_FALSE(granted.settingsButtonTitle);
}

// There is no settings page to open, so the step has no settings button. Return then presses
// nothing instead of falling through to "Later", which would skip the step by a stray key. Once
// granted, Return belongs to the footer button again.
TEST(OnboardingScreenTest, X11HasNothingToOpenSoReturnPressesNothingWhileMissing) {
    const auto x11 = ui::linuxOnboardingTexts(ui::x11PermissionTexts());
    const auto missing = ui::onboardingScreen({OnboardingStep::permission, false}, x11);
    EXPECT_FALSE(missing.settingsButtonTitle);
    EXPECT_EQ(missing.instructions.size(), 3U);
    EXPECT_EQ(missing.footerButtonTitle, "Later");
    EXPECT_EQ(missing.defaultButton, OnboardingDefaultButton::none);

    const auto granted = ui::onboardingScreen({OnboardingStep::permission, true}, x11);
    EXPECT_EQ(granted.title, "Nothing to grant");
    EXPECT_EQ(granted.message,
              "On X11 Lumeto needs no permission: XTest is available. You can continue.");
    EXPECT_EQ(granted.defaultButton, OnboardingDefaultButton::footer);
}

// XTest is part of the X server: the step names the server settings that turn it on and
// promises no change while it is shown.
TEST(OnboardingScreenTest, X11StepSaysWhatTurnsXTestOn) {
    const auto missing = ui::onboardingScreen({OnboardingStep::permission, false},
                                              ui::linuxOnboardingTexts(ui::x11PermissionTexts()));
    EXPECT_EQ(missing.message,
              "On X11 Lumeto moves the pointer through XTest, an extension built into the X "
              "server, and this display's server has it turned off. Lumeto uses it for that "
              "alone. It never reads your screen or what you type.");
    const std::vector<ui::OnboardingInstructionRow> rows{
        {1, "Xorg: remove Option \"XTEST\" \"Disable\" from xorg.conf."},
        {2, "Xvfb, Xephyr, Xvnc: start them with +extension XTEST."},
        {3, "Then restart the X server and start Lumeto again."},
    };
    EXPECT_EQ(missing.instructions, rows);
    // Turning the extension on takes a restart of the X server and of Lumeto, so a row that tells
    // the user to wait for the screen would be wrong here.
    for (const auto& row : missing.instructions) {
        EXPECT_EQ(row.text.find("updates by itself"), std::string::npos);
    }
}

// Without a system tray the ready step says where Lumeto is and how to get back to it; on
// GNOME it names the extension that brings the tray back.
TEST(OnboardingScreenTest, ReadyStepWithoutATraySaysWhereLumetoLives) {
    const std::string window =
        "This desktop shows no system tray, so Lumeto lives in its own window. Turn it on or "
        "off, pause it or change your schedule there. Closing the window keeps Lumeto running; "
        "open it again from the app menu or with \"lumeto show\".";
    const std::string tray =
        "Lumeto lives in the system tray. Click the eye icon to turn it on or off, pause it or "
        "change your schedule.";
    struct Case {
        const char* name;
        ui::OnboardingTexts texts;
        bool trayAvailable;
        std::string expected;
    };
    // The flag passed to linuxOnboardingTexts marks GNOME and matters only without a tray, where
    // it appends the sentence about the extension. With a tray, both Linux variants read the same.
    // The Mac texts ignore a missing tray, as the menu bar is there in any case.
    const Case cases[] = {
        {"tray", ui::linuxOnboardingTexts(ui::x11PermissionTexts()), true, tray},
        {"GNOME with a tray", ui::linuxOnboardingTexts(ui::x11PermissionTexts(), true), true, tray},
        {"no tray", ui::linuxOnboardingTexts(ui::x11PermissionTexts()), false, window},
        {"GNOME without a tray", ui::linuxOnboardingTexts(ui::x11PermissionTexts(), true), false,
         window + " The AppIndicator extension adds the eye to the top bar."},
        {"a Mac always has its menu bar", ui::macOnboardingTexts(), false,
         "Lumeto lives in the menu bar. Click the eye icon to turn it on or off, pause it or "
         "change your schedule."},
    };
    for (const Case& c : cases) {
        // The third field tells whether a tray is available; the permission plays no part in this
        // text.
        const auto screen =
            ui::onboardingScreen({OnboardingStep::ready, true, c.trayAvailable}, c.texts);
        EXPECT_EQ(screen.message, c.expected) << c.name;
    }
}

// The ready symbol is drawn at 44 points, smaller than the 52 of the permission step, and the
// feature list belongs to the welcome step alone.
TEST(OnboardingScreenTest, ReadyStepContent) {
    const auto screen =
        ui::onboardingScreen({OnboardingStep::ready, true}, ui::macOnboardingTexts());
    EXPECT_EQ(screen.hero.pointSize, 44);
    EXPECT_EQ(screen.message,
              "Lumeto lives in the menu bar. Click the eye icon to turn it on or off, pause it or "
              "change your schedule.");
    EXPECT_TRUE(screen.features.empty());
}

TEST(OnboardingScreenTest, FooterNeverGoesBack) {
    struct Case {
        OnboardingStep step;
        bool granted;
        OnboardingFooterAction action;
    };
    // The permission changes the action on the welcome step only: with it, the permission step is
    // skipped. From the permission step both answers lead on to ready, so a user can continue
    // without granting, and ready finishes either way.
    const std::vector<Case> cases{
        {OnboardingStep::welcome, false, OnboardingFooterAction::showPermission},
        {OnboardingStep::welcome, true, OnboardingFooterAction::showReady},
        {OnboardingStep::permission, false, OnboardingFooterAction::showReady},
        {OnboardingStep::permission, true, OnboardingFooterAction::showReady},
        {OnboardingStep::ready, false, OnboardingFooterAction::finish},
        {OnboardingStep::ready, true, OnboardingFooterAction::finish},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::onboardingFooterAction({c.step, c.granted}), c.action)
            << static_cast<int>(c.step) << " granted " << c.granted;
    }
}

// The permission step is the middle one, so its dot is the accented, opaque one, and the first dot
// shows the faded style of a step that is not current.
TEST(OnboardingScreenTest, DotsUseAccentForCurrentAndFadedSecondaryOtherwise) {
    const auto screen =
        ui::onboardingScreen({OnboardingStep::permission, false}, ui::macOnboardingTexts());
    EXPECT_EQ(screen.dots[0].step, OnboardingStep::welcome);
    EXPECT_EQ(screen.dots[0].colour, OnboardingColour::secondary);
    EXPECT_DOUBLE_EQ(screen.dots[0].opacity, 0.3);
    EXPECT_EQ(screen.dots[1].colour, OnboardingColour::accent);
    EXPECT_DOUBLE_EQ(screen.dots[1].opacity, 1.0);
    EXPECT_EQ(screen.dots[2].step, OnboardingStep::ready);
}

// The first-run window's model over a fake permission, on virtual time.
class OnboardingModelTest : public ::testing::Test {
  protected:
    // Tests start with the permission missing. A test that wants it granted from the beginning has
    // to set it before calling open, since the model is given its first value there.
    OnboardingModelTest() {
        permission.trusted = false;
        permission.url = "file:///usr/share/doc/lumeto/input-permission.html";
    }

    // The permission is read once here and handed to the model; after that only the poll updates
    // it. Tests that count checks therefore clear the record after opening. Subscribing comes
    // before appear, so an announcement made while the window appears would be counted as well.
    void open(OnboardingStep start, ui::OnboardingTexts texts = ui::macOnboardingTexts()) {
        model = std::make_unique<OnboardingModel>(start, permissions.isAccessibilityTrusted(),
                                                  std::move(texts), permissions, loop, [this] {
                                                      // The finish action belongs to the caller, not the
                                                      // model: it stores the flag and counts, so the tests
                                                      // can tell finishing from merely closing.
                                                      defaults.setBool("onboardingCompleted", true);
                                                      ++finished;
                                                  });
        subscription = model->objectWillChange().subscribe([this] { ++announcements; });
        model->appear();
    }

    // Order matters here: the handler is built from the permission and workspace above it, and the
    // model uses the handler and the loop. Members are destroyed in reverse, so the model and its
    // timer go before the things they use.
    VirtualRunLoop loop;
    FakeInputPermission permission;
    FakeWorkspace workspace;
    PermissionsHandler permissions{permission, workspace};
    MemoryDefaultsStore defaults;
    std::unique_ptr<OnboardingModel> model;
    Subscription subscription;
    int finished = 0;
    int announcements = 0;
};

// The poll ticks once per 1.0 of loop time. The permission is granted right after opening, so at
// 0.9 the model still shows the old value and at 1.0 it picks up the new one. The screen changes
// but the step stays, leaving it to the user to press "Continue". Losing the permission is noticed
// in the same way.
TEST_F(OnboardingModelTest, GrantingIsNoticedAtTheNextTickWithoutMovingTheStep) {
    open(OnboardingStep::welcome);
    model->pressFooterButton();
    ASSERT_EQ(model->step(), OnboardingStep::permission);

    permission.trusted = true;
    loop.advance(0.9);
    EXPECT_FALSE(model->granted());
    EXPECT_EQ(model->screen().footerButtonTitle, "Later");

    // Pressing the footer button may already have announced a change, so the comparison starts
    // from the count just before the tick.
    const int before = announcements;
    loop.advance(0.1);
    EXPECT_TRUE(model->granted());
    EXPECT_GT(announcements, before);
    const auto screen = model->screen();
    EXPECT_EQ(screen.hero.symbol, "checkmark.shield.fill");
    EXPECT_EQ(screen.title, "Permission granted");
    EXPECT_TRUE(screen.instructions.empty());
    EXPECT_FALSE(screen.settingsButtonTitle);
    EXPECT_EQ(screen.footerButtonTitle, "Continue");
    EXPECT_EQ(model->step(), OnboardingStep::permission);

    permission.trusted = false;
    loop.advance(1.0);
    EXPECT_FALSE(model->granted());
    EXPECT_EQ(model->screen().footerButtonTitle, "Later");
    EXPECT_EQ(model->step(), OnboardingStep::permission);
}

TEST_F(OnboardingModelTest, PollNeverPromptsAndRedrawsOnlyOnChange) {
    open(OnboardingStep::permission);
    permission.checks.clear();
    loop.advance(30.0);
    // Thirty ticks make thirty checks, each recorded as false, meaning that it was not allowed to
    // prompt. The parentheses matter: they ask for 30 elements, where braces would list two.
    EXPECT_EQ(permission.checks, std::vector<bool>(30, false));
    // The count starts in open, so neither appearing nor a poll that finds the same value may
    // announce anything.
    EXPECT_EQ(announcements, 0);
    EXPECT_TRUE(workspace.openedURLs.empty());
}

// The poll runs only between appear and disappear. Destroying the model has to cancel the timer as
// well, or a later tick would call into an object that no longer exists.
TEST_F(OnboardingModelTest, PollStopsWhenHiddenAndWhenGone) {
    open(OnboardingStep::permission);
    EXPECT_TRUE(model->isPolling());
    model->disappear();
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(loop.activeTimerCount(), 0U);
    permission.checks.clear();
    loop.advance(5.0);
    EXPECT_TRUE(permission.checks.empty());

    model->appear();
    // A repeated appear must not start a second timer, which would double the checks and leave one
    // running after a single cancel.
    model->appear();
    EXPECT_EQ(loop.activeTimerCount(), 1U);
    model.reset();
    EXPECT_EQ(loop.activeTimerCount(), 0U);
    loop.advance(5.0);
    EXPECT_TRUE(permission.checks.empty());
}

TEST_F(OnboardingModelTest, WelcomeSkipsThePermissionStepWhenAlreadyGranted) {
    // Set before open, so the model starts out knowing that the permission is granted. Return on
    // the welcome step presses the footer button, which then goes straight to ready.
    permission.trusted = true;
    open(OnboardingStep::welcome);
    model->pressReturn();
    EXPECT_EQ(model->step(), OnboardingStep::ready);
    EXPECT_EQ(currentDots(model->screen()), (std::vector<bool>{false, false, true}));
}

TEST_F(OnboardingModelTest, WelcomeReadsTheLastPolledValueNotALiveOne) {
    open(OnboardingStep::welcome);
    // The loop does not advance, so no tick happens and the model still holds false. The button
    // follows what the screen shows, and the permission step appears although access has just been
    // granted.
    permission.trusted = true;  // granted, but not yet polled
    model->pressFooterButton();
    EXPECT_EQ(model->step(), OnboardingStep::permission);
}

// Return goes to the settings button here. That makes one check which may prompt, recorded as
// true, and opens one page, while the step stays where it is. Pressing "Later" would have moved on
// to ready.
TEST_F(OnboardingModelTest, ReturnOnMissingPermissionOpensSettingsNotLater) {
    open(OnboardingStep::permission);
    permission.checks.clear();
    model->pressReturn();
    EXPECT_EQ(model->step(), OnboardingStep::permission);
    EXPECT_EQ(permission.checks, std::vector<bool>{true});
    EXPECT_EQ(workspace.openedURLs.size(), 1U);
}

TEST_F(OnboardingModelTest, ATrayComingOrGoingRedrawsTheReadyStep) {
    // The Linux texts are needed because the Mac ones read the same with or without a tray, so the
    // message would not change.
    open(OnboardingStep::ready, ui::linuxOnboardingTexts(ui::x11PermissionTexts()));
    EXPECT_TRUE(model->trayAvailable());
    const std::string withTray = model->screen().message;

    model->setTrayAvailable(false);
    // Counts are exact here: one announcement for each real change and none for setting the same
    // value again.
    EXPECT_EQ(announcements, 1);
    EXPECT_NE(model->screen().message, withTray);
    model->setTrayAvailable(false);  // no change, no redraw
    EXPECT_EQ(announcements, 1);
    model->setTrayAvailable(true);
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(model->screen().message, withTray);
}

// The step has neither a default button nor a settings button. Calling pressSettingsButton
// directly must do nothing either, so the model checks that the button exists and does not depend
// on the window hiding it.
TEST_F(OnboardingModelTest, ReturnOnX11WithoutXTestDoesNothing) {
    open(OnboardingStep::permission, ui::linuxOnboardingTexts(ui::x11PermissionTexts()));
    permission.checks.clear();
    model->pressReturn();
    model->pressSettingsButton();
    EXPECT_EQ(model->step(), OnboardingStep::permission);
    EXPECT_TRUE(permission.checks.empty());
    EXPECT_TRUE(workspace.openedURLs.empty());
}

TEST_F(OnboardingModelTest, SettingsButtonExistsOnlyWhileMissing) {
    permission.trusted = true;
    open(OnboardingStep::permission);
    permission.checks.clear();
    // A press can still arrive after the permission came in. The model ignores it, so no prompt
    // and no page follow.
    model->pressSettingsButton();
    EXPECT_TRUE(permission.checks.empty());
    EXPECT_TRUE(workspace.openedURLs.empty());
}

// The footer button leads from welcome to permission and, as "Later", on to ready. Nothing is
// stored until the button on the ready step is pressed, and that works with the permission still
// missing.
TEST_F(OnboardingModelTest, LaterThenFinishCompletesOnboardingWithoutThePermission) {
    open(OnboardingStep::welcome);
    model->pressFooterButton();
    model->pressFooterButton();  // "Later"
    EXPECT_EQ(model->step(), OnboardingStep::ready);
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(defaults.hasValue("onboardingCompleted"));

    model->pressReturn();  // "Start using Lumeto"
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(defaults.boolValue("onboardingCompleted"));
    EXPECT_FALSE(model->granted());
}

// Opening at the permission step marks the second dot at once. Granting changes the content of the
// step but not its place, so the dots move only when Return presses "Continue".
TEST_F(OnboardingModelTest, ResumedAtPermissionNeverShowsTheFirstDotAsCurrent) {
    open(OnboardingStep::permission);
    EXPECT_EQ(currentDots(model->screen()), (std::vector<bool>{false, true, false}));
    permission.trusted = true;
    loop.advance(1.0);
    EXPECT_EQ(currentDots(model->screen()), (std::vector<bool>{false, true, false}));
    model->pressReturn();  // "Continue"
    EXPECT_EQ(currentDots(model->screen()), (std::vector<bool>{false, false, true}));
}

TEST_F(OnboardingModelTest, FinishActionMayDestroyTheModel) {
    // Built by hand instead of through open, because the finish action has to destroy the model
    // while its own pressFooterButton is still running. The model must therefore do its work
    // before calling the action and touch none of its members afterwards.
    model = std::make_unique<OnboardingModel>(OnboardingStep::ready, false,
                                              ui::macOnboardingTexts(), permissions, loop, [this] {
                                                  // Stored before the reset, since destroying the
                                                  // model can destroy this closure with it, and its
                                                  // captured pointer must not be read after that.
                                                  defaults.setBool("onboardingCompleted", true);
                                                  model.reset();
                                              });
    model->appear();
    model->pressFooterButton();
    EXPECT_EQ(model, nullptr);
    EXPECT_TRUE(defaults.boolValue("onboardingCompleted"));
    // appear started the poll, so a count of zero shows that destroying the model in the middle of
    // a press still cancels its timer.
    EXPECT_EQ(loop.activeTimerCount(), 0U);
}

// The window is closed on the permission step. The store records its writes, and an empty list
// shows that moving between steps saves nothing, so the completed flag stays unset.
TEST_F(OnboardingModelTest, ClosingWithoutFinishingStoresNothing) {
    open(OnboardingStep::welcome);
    model->pressFooterButton();
    model->disappear();
    model.reset();
    EXPECT_TRUE(defaults.writes.empty());
}

// Each Linux input path asks for what it needs: nothing where the compositor or XTest serves,
// the desktop's consent for the portal, and a system rule for the virtual input device.
TEST(OnboardingScreenTest, EachLinuxInputPathAsksForWhatItNeeds) {
    struct Case {
        std::string name;
        ui::PermissionTexts permission;
        std::string missingTitle;
        std::optional<std::string> button;
        std::string grantedTitle;
        // What the last step tells the user to do; only a path whose answer can change while
        // the window is open promises that the screen follows.
        std::string lastInstruction = "Come back here. This screen updates by itself.";
    };
    // An absent button means that there is nothing for the user to press, as with XTest or a
    // compositor's own input. For uinput the flag tells whether polkit is there: with it the
    // button installs the rule, without it the button shows the command.
    const std::vector<Case> cases{
        {"x11", ui::x11PermissionTexts(), "XTest is not available", std::nullopt,
         "Nothing to grant", "Then restart the X server and start Lumeto again."},
        {"compositor", ui::compositorPermissionTexts("KDE Plasma"), "Input is not available",
         std::nullopt, "Nothing to grant"},
        {"portal", ui::portalPermissionTexts(), "Allow remote input", "Allow Input",
         "Permission granted"},
        {"uinput with polkit", ui::uinputPermissionTexts(true), "Allow virtual input",
         "Install Rule", "Permission granted"},
        {"uinput without polkit", ui::uinputPermissionTexts(false), "Allow virtual input",
         "Show Command", "Permission granted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto texts = ui::linuxOnboardingTexts(c.permission);
        const auto missing = ui::onboardingScreen({OnboardingStep::permission, false}, texts);
        EXPECT_EQ(missing.title, c.missingTitle);
        EXPECT_EQ(missing.settingsButtonTitle, c.button);
        EXPECT_EQ(missing.instructions.size(), 3U);
        EXPECT_EQ(missing.instructions.back().text, c.lastInstruction);
        // Return opens the settings action where there is one and otherwise does nothing; it does
        // not become "Later".
        EXPECT_EQ(missing.defaultButton,
                  c.button ? OnboardingDefaultButton::settings : OnboardingDefaultButton::none);
        if (c.button) {
            // The first instruction names the button the step shows.
            EXPECT_NE(missing.instructions.front().text.find(*c.button), std::string::npos);
        }
        EXPECT_NE(missing.message.find("It never reads your screen or what you type."),
                  std::string::npos);

        // The panel's banner offers the same button, or none where there is nothing to do.
        const ui::AccessibilityBanner banner = ui::permissionBanner(c.permission);
        // The banner has no optional title: an empty string means no button. Both screens are
        // built from the same permission texts, so a new input path has to work in the two places.
        EXPECT_EQ(banner.buttonTitle, c.button.value_or(""));
        EXPECT_EQ(banner.message, "Without it, Lumeto can't move the mouse.");
        // The wording of the Mac banner must not appear on Linux.
        EXPECT_NE(banner.title, "Accessibility permission needed");

        const auto granted = ui::onboardingScreen({OnboardingStep::permission, true}, texts);
        EXPECT_EQ(granted.title, c.grantedTitle);
        EXPECT_FALSE(granted.settingsButtonTitle);
        EXPECT_EQ(granted.defaultButton, OnboardingDefaultButton::footer);
    }
    // The desktop's name is placed into the sentence as given, so "sway" keeps its small letter.
    EXPECT_EQ(ui::compositorPermissionTexts("sway").grantedExplanation,
              "On sway Lumeto needs no permission: it moves the pointer through the desktop's own "
              "input service. You can continue.");
}

}  // namespace
}  // namespace lumeto::testing
