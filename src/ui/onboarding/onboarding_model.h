// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/announcer.h"
#include "base/export.h"
#include "base/main_queue.h"
#include "system/permissions_handler.h"

namespace lumeto::ui {

// The three steps of the first-run window, in the order of its step indicator.
enum class OnboardingStep { welcome, permission, ready };

inline constexpr std::array<OnboardingStep, 3> allOnboardingSteps{
    OnboardingStep::welcome, OnboardingStep::permission, OnboardingStep::ready};

// What the permission step says on this platform. The platform layer picks one; the step shows
// it as it is. `settingsButtonTitle` is absent where there is nothing to open, and then the step
// has no button of its own.
struct PermissionTexts {
    std::string missingTitle;
    std::string missingExplanation;
    std::vector<std::string> instructions;  // numbered 1, 2, 3 … in this order
    std::optional<std::string> settingsButtonTitle;
    std::string grantedTitle;
    std::string grantedExplanation;
    // The panel's warning banner while the permission is missing: its title, and its button
    // (absent where the button would have nothing to do).
    std::string bannerTitle = "Accessibility permission needed";
    std::optional<std::string> bannerButtonTitle = "Open Settings";
};

// The Accessibility permission of macOS: a switch in System Settings.
PermissionTexts macAccessibilityPermissionTexts();
// The Linux paths' texts are in linux_permission_texts.h.

// What the window says about the platform it runs on: the welcome step's tagline, the ready
// step's text and the permission step's texts. Every other text is the same everywhere.
struct OnboardingTexts {
    std::string welcomeMessage;
    std::string readyMessage;
    PermissionTexts permission;
    // The ready step's text while the desktop shows no system tray; absent where there always
    // is one.
    std::optional<std::string> readyMessageWithoutTray = std::nullopt;
};

// A Mac with its menu bar and the Accessibility permission.
OnboardingTexts macOnboardingTexts();
// A Linux desktop, with or without a system tray, and the permission of the session's input
// backend. `gnome`: the desktop is GNOME, whose top bar shows tray icons once the AppIndicator
// extension is on.
LUMETO_EXPORT OnboardingTexts linuxOnboardingTexts(PermissionTexts permission, bool gnome = false);

enum class OnboardingColour { accent, green, secondary, primary };
enum class OnboardingTextStyle { title2Semibold, body, captionBold };

// The large picture at the top of a step: the application's own icon, or a named symbol.
struct OnboardingHero {
    bool isApplicationIcon = false;
    std::string symbol;      // empty for the application icon
    double pointSize = 0.0;  // symbol font size; 0 for the application icon
    double width = 0.0;      // 0: as wide as the picture
    double height = 0.0;
    OnboardingColour colour = OnboardingColour::accent;

    bool operator==(const OnboardingHero&) const = default;
};

struct OnboardingFeatureRow {
    std::string symbol;
    std::string text;

    bool operator==(const OnboardingFeatureRow&) const = default;
};

struct OnboardingInstructionRow {
    int number = 0;
    std::string text;

    bool operator==(const OnboardingInstructionRow&) const = default;
};

struct OnboardingStepDot {
    OnboardingStep step = OnboardingStep::welcome;
    bool isCurrent = false;
    OnboardingColour colour = OnboardingColour::secondary;
    double opacity = 1.0;

    bool operator==(const OnboardingStepDot&) const = default;
};

// Which button the Return key presses.
enum class OnboardingDefaultButton { none, footer, settings };

// What the footer button does.
enum class OnboardingFooterAction { showPermission, showReady, finish };

// Everything one step shows, top to bottom, then the footer.
struct OnboardingScreen {
    OnboardingHero hero;
    std::string title;
    std::string message;                                 // secondary colour, lines centred
    std::vector<OnboardingFeatureRow> features;          // welcome only
    std::vector<OnboardingInstructionRow> instructions;  // permission step while missing
    std::optional<std::string> settingsButtonTitle;      // permission step while missing
    // Ready step: a link to the "Why do I still show Away?" check, where the host offers it.
    std::optional<std::string> awayCheckButtonTitle;
    std::array<OnboardingStepDot, 3> dots;
    std::string footerButtonTitle;
    OnboardingFooterAction footerAction = OnboardingFooterAction::finish;
    OnboardingDefaultButton defaultButton = OnboardingDefaultButton::footer;
};

// Sizes and spacings of the window in points, for the widgets to take as they are.
struct OnboardingLayout {
    double width = 460;
    double height = 480;
    double contentSpacing = 16;
    double contentMarginLeading = 32;
    double contentMarginTrailing = 32;
    double contentMarginTop = 28;
    double footerMarginLeading = 20;
    double footerMarginTrailing = 20;
    double footerMarginTop = 14;
    double footerMarginBottom = 14;
    bool footerLargeControls = true;
    double stepDotSize = 7;
    double stepDotSpacing = 6;
    double stepDotInactiveOpacity = 0.3;
    double featureColumnExtraTop = 6;
    double featureColumnSpacing = 10;
    double featureRowSpacing = 10;
    double featureSymbolWidth = 22;
    OnboardingColour featureSymbolColour = OnboardingColour::accent;
    double instructionColumnExtraTop = 4;
    double instructionColumnSpacing = 8;
    double instructionRowSpacing = 10;
    double instructionBadgeSize = 20;
    OnboardingColour instructionBadgeColour = OnboardingColour::secondary;
    double instructionBadgeOpacity = 0.15;
    OnboardingTextStyle instructionNumberStyle = OnboardingTextStyle::captionBold;
    double settingsButtonExtraTop = 4;
    bool settingsButtonLarge = true;
    OnboardingTextStyle titleStyle = OnboardingTextStyle::title2Semibold;
    OnboardingTextStyle messageStyle = OnboardingTextStyle::body;
    OnboardingColour messageColour = OnboardingColour::secondary;
};

struct OnboardingState {
    OnboardingStep step = OnboardingStep::welcome;
    bool granted = false;
    bool trayAvailable = true;
};

// The step as shown for this state.
LUMETO_EXPORT OnboardingScreen onboardingScreen(const OnboardingState& state,
                                                const OnboardingTexts& texts);
// What the footer button does in this state; never goes back to an earlier step.
OnboardingFooterAction onboardingFooterAction(const OnboardingState& state);

// The first-run window's state and actions. While shown it re-checks the permission once a
// second; a granted permission only changes how the permission step reads, never the step.
// Announces before every change. Main thread only.
class LUMETO_EXPORT OnboardingModel {
  public:
    static constexpr double pollInterval = 1.0;

    // `onFinish` is the host's finish action (it records that onboarding is completed and
    // closes the window); it may destroy this model.
    OnboardingModel(OnboardingStep start, bool granted, OnboardingTexts texts,
                    PermissionsHandler& permissions, MainQueue& mainQueue,
                    std::function<void()> onFinish);
    ~OnboardingModel();
    OnboardingModel(const OnboardingModel&) = delete;
    OnboardingModel& operator=(const OnboardingModel&) = delete;

    Announcer& objectWillChange() { return announcer_; }

    OnboardingStep step() const { return step_; }
    bool granted() const { return granted_; }
    bool trayAvailable() const { return trayAvailable_; }
    OnboardingScreen screen() const {
        return onboardingScreen({step_, granted_, trayAvailable_}, texts_);
    }
    static OnboardingLayout layout() { return {}; }

    // The window is shown / hidden: starts and stops the once-a-second check.
    void appear();
    void disappear();
    bool isPolling() const { return pollTimer_ != nullptr; }

    // One check of the permission, without a prompt.
    void refreshGranted();
    // The host tells whether the desktop shows a system tray now (the ready step says where
    // Lumeto lives).
    void setTrayAvailable(bool available);

    void pressFooterButton();
    // The permission step's own button; does nothing where the step shows none.
    void pressSettingsButton();
    // The Return key: presses the step's default button, if it has one.
    void pressReturn();

  private:
    OnboardingTexts texts_;
    PermissionsHandler& permissions_;
    MainQueue& mainQueue_;
    std::function<void()> onFinish_;
    Announcer announcer_;
    Published<OnboardingStep> step_;
    Published<bool> granted_;
    Published<bool> trayAvailable_;
    std::shared_ptr<Timer> pollTimer_;
    // Timer actions hold this weakly, so a late tick after destruction does nothing.
    std::shared_ptr<OnboardingModel*> self_;
};

}  // namespace lumeto::ui
