// SPDX-License-Identifier: MIT
#include "ui/onboarding/onboarding_model.h"

namespace lumeto::ui {

PermissionTexts macAccessibilityPermissionTexts() {
    return PermissionTexts{
        .missingTitle = "Allow Accessibility access",
        .missingExplanation =
            "macOS only lets apps move the pointer with Accessibility access. Lumeto uses it for "
            "that alone. It never reads your screen or what you type.",
        .instructions = {"Click Open System Settings below.", "Turn on the switch next to Lumeto.",
                         "Come back here. This screen updates by itself."},
        .settingsButtonTitle = "Open System Settings",
        .grantedTitle = "Permission granted",
        .grantedExplanation = "Lumeto can now keep you active. You can continue.",
        .bannerTitle = "Accessibility permission needed",
        .bannerButtonTitle = "Open Settings",
    };
}

OnboardingTexts macOnboardingTexts() {
    return OnboardingTexts{
        .welcomeMessage =
            "Keeps your Mac awake and your status active while you read, think or "
            "step away for a moment.",
        .readyMessage =
            "Lumeto lives in the menu bar. Click the eye icon to turn it on or off, "
            "pause it or change your schedule.",
        .permission = macAccessibilityPermissionTexts(),
    };
}

OnboardingTexts linuxOnboardingTexts(PermissionTexts permission, bool gnome) {
    std::string withoutTray =
        "This desktop shows no system tray, so Lumeto lives in its own window. Turn it on or "
        "off, pause it or change your schedule there. Closing the window keeps Lumeto running; "
        "open it again from the app menu or with \"lumeto show\".";
    if (gnome) {
        withoutTray += " The AppIndicator extension adds the eye to the top bar.";
    }
    return OnboardingTexts{
        .welcomeMessage =
            "Keeps your computer awake and your status active while you read, "
            "think or step away for a moment.",
        .readyMessage =
            "Lumeto lives in the system tray. Click the eye icon to turn it on or "
            "off, pause it or change your schedule.",
        .permission = std::move(permission),
        .readyMessageWithoutTray = std::move(withoutTray),
    };
}

namespace {

OnboardingHero applicationIcon() {
    return OnboardingHero{.isApplicationIcon = true,
                          .symbol = {},
                          .pointSize = 0,
                          .width = 88,
                          .height = 88,
                          .colour = OnboardingColour::primary};
}

OnboardingHero symbolHero(std::string symbol, double pointSize, OnboardingColour colour) {
    return OnboardingHero{.isApplicationIcon = false,
                          .symbol = std::move(symbol),
                          .pointSize = pointSize,
                          .width = 0,
                          .height = 64,
                          .colour = colour};
}

std::array<OnboardingStepDot, 3> stepDots(OnboardingStep current) {
    const OnboardingLayout layout;
    std::array<OnboardingStepDot, 3> dots{};
    for (std::size_t i = 0; i < allOnboardingSteps.size(); ++i) {
        const bool isCurrent = allOnboardingSteps[i] == current;
        dots[i] = OnboardingStepDot{
            .step = allOnboardingSteps[i],
            .isCurrent = isCurrent,
            .colour = isCurrent ? OnboardingColour::accent : OnboardingColour::secondary,
            .opacity = isCurrent ? 1.0 : layout.stepDotInactiveOpacity,
        };
    }
    return dots;
}

void fillWelcome(OnboardingScreen& screen, const OnboardingTexts& texts) {
    screen.hero = applicationIcon();
    screen.title = "Welcome to Lumeto";
    screen.message = texts.welcomeMessage;
    screen.features = {
        {"cursorarrow.motionlines", "Moves the pointer a few pixels only when you've been idle"},
        {"calendar", "Runs only during your working hours, if you want"},
        {"person.2", "Keeps Teams open so your status stays green"},
    };
}

void fillPermission(OnboardingScreen& screen, bool granted, const PermissionTexts& texts) {
    if (granted) {
        screen.hero = symbolHero("checkmark.shield.fill", 52, OnboardingColour::green);
        screen.title = texts.grantedTitle;
        screen.message = texts.grantedExplanation;
        return;
    }
    screen.hero = symbolHero("hand.raised.fill", 52, OnboardingColour::accent);
    screen.title = texts.missingTitle;
    screen.message = texts.missingExplanation;
    int number = 1;
    for (const auto& text : texts.instructions) {
        screen.instructions.push_back({number++, text});
    }
    screen.settingsButtonTitle = texts.settingsButtonTitle;
}

void fillReady(OnboardingScreen& screen, const OnboardingTexts& texts, bool trayAvailable) {
    screen.hero = symbolHero("eye.fill", 44, OnboardingColour::accent);
    screen.title = "You're all set";
    screen.message = !trayAvailable && texts.readyMessageWithoutTray
                         ? *texts.readyMessageWithoutTray
                         : texts.readyMessage;
}

}  // namespace

OnboardingFooterAction onboardingFooterAction(const OnboardingState& state) {
    switch (state.step) {
        case OnboardingStep::welcome:
            return state.granted ? OnboardingFooterAction::showReady
                                 : OnboardingFooterAction::showPermission;
        case OnboardingStep::permission:
            return OnboardingFooterAction::showReady;
        case OnboardingStep::ready:
            break;
    }
    return OnboardingFooterAction::finish;
}

OnboardingScreen onboardingScreen(const OnboardingState& state, const OnboardingTexts& texts) {
    OnboardingScreen screen;
    screen.dots = stepDots(state.step);
    screen.footerAction = onboardingFooterAction(state);
    screen.defaultButton = OnboardingDefaultButton::footer;
    switch (state.step) {
        case OnboardingStep::welcome:
            fillWelcome(screen, texts);
            screen.footerButtonTitle = "Continue";
            break;
        case OnboardingStep::permission:
            fillPermission(screen, state.granted, texts.permission);
            if (state.granted) {
                screen.footerButtonTitle = "Continue";
            } else {
                // "Later" never takes the Return key; the settings button does, where there is one.
                screen.footerButtonTitle = "Later";
                screen.defaultButton = screen.settingsButtonTitle
                                           ? OnboardingDefaultButton::settings
                                           : OnboardingDefaultButton::none;
            }
            break;
        case OnboardingStep::ready:
            fillReady(screen, texts, state.trayAvailable);
            screen.awayCheckButtonTitle = "Why do I still show Away?";
            screen.footerButtonTitle = "Start using Lumeto";
            break;
    }
    return screen;
}

OnboardingModel::OnboardingModel(OnboardingStep start, bool granted, OnboardingTexts texts,
                                 PermissionsHandler& permissions, MainQueue& mainQueue,
                                 std::function<void()> onFinish)
    : texts_(std::move(texts)),
      permissions_(permissions),
      mainQueue_(mainQueue),
      onFinish_(std::move(onFinish)),
      step_(announcer_, start),
      granted_(announcer_, granted),
      trayAvailable_(announcer_, true),
      self_(std::make_shared<OnboardingModel*>(this)) {}

OnboardingModel::~OnboardingModel() {
    disappear();
}

void OnboardingModel::appear() {
    if (pollTimer_) {
        return;
    }
    std::weak_ptr<OnboardingModel*> weak = self_;
    pollTimer_ = mainQueue_.scheduleRepeating(pollInterval, [weak] {
        if (auto self = weak.lock()) {
            (*self)->refreshGranted();
        }
    });
}

void OnboardingModel::disappear() {
    if (pollTimer_) {
        pollTimer_->invalidate();
        pollTimer_.reset();
    }
}

void OnboardingModel::refreshGranted() {
    const bool now = permissions_.isAccessibilityTrusted();
    // Only a change is worth a redraw; the check itself runs every second.
    if (now != granted_.get()) {
        granted_ = now;
    }
}

void OnboardingModel::setTrayAvailable(bool available) {
    if (available != trayAvailable_.get()) {
        trayAvailable_ = available;
    }
}

void OnboardingModel::pressFooterButton() {
    switch (onboardingFooterAction({step_, granted_, trayAvailable_})) {
        case OnboardingFooterAction::showPermission:
            step_ = OnboardingStep::permission;
            return;
        case OnboardingFooterAction::showReady:
            step_ = OnboardingStep::ready;
            return;
        case OnboardingFooterAction::finish:
            break;
    }
    // The host closes the window and may drop this model while the action runs.
    const auto finish = onFinish_;
    if (finish) {
        finish();
    }
}

void OnboardingModel::pressSettingsButton() {
    if (step_.get() != OnboardingStep::permission || granted_.get() ||
        !texts_.permission.settingsButtonTitle) {
        return;
    }
    permissions_.requestAccessibility();
}

void OnboardingModel::pressReturn() {
    switch (screen().defaultButton) {
        case OnboardingDefaultButton::footer:
            pressFooterButton();
            break;
        case OnboardingDefaultButton::settings:
            pressSettingsButton();
            break;
        case OnboardingDefaultButton::none:
            break;
    }
}

}  // namespace lumeto::ui
