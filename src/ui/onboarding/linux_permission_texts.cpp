// SPDX-License-Identifier: MIT
#include "ui/onboarding/linux_permission_texts.h"

namespace lumeto::ui {

namespace {

constexpr const char* comeBack = "Come back here. This screen updates by itself.";
constexpr const char* onlyForThat =
    "Lumeto uses it for that alone. It never reads your screen or what you type.";

}  // namespace

PermissionTexts x11PermissionTexts() {
    // XTest is part of the X server: nothing on this side can turn it on, and the display
    // keeps what it offers until its server restarts, so the step cannot change while shown.
    return PermissionTexts{
        .missingTitle = "XTest is not available",
        .missingExplanation =
            "On X11 Lumeto moves the pointer through XTest, an extension built into the X "
            "server, and this display's server has it turned off. " +
            std::string(onlyForThat),
        .instructions = {"Xorg: remove Option \"XTEST\" \"Disable\" from xorg.conf.",
                         "Xvfb, Xephyr, Xvnc: start them with +extension XTEST.",
                         "Then restart the X server and start Lumeto again."},
        .settingsButtonTitle = std::nullopt,
        .grantedTitle = "Nothing to grant",
        .grantedExplanation =
            "On X11 Lumeto needs no permission: XTest is available. You can continue.",
        .bannerTitle = "XTest is not available",
        .bannerButtonTitle = std::nullopt,
    };
}

PermissionTexts compositorPermissionTexts(const std::string& desktop) {
    return PermissionTexts{
        .missingTitle = "Input is not available",
        .missingExplanation = "Lumeto moves the pointer through " + desktop +
                              "'s own input service, and it did not answer. " + onlyForThat,
        .instructions = {"Log out and back in, so that " + desktop + " starts afresh.",
                         "Start Lumeto again.", comeBack},
        .settingsButtonTitle = std::nullopt,
        .grantedTitle = "Nothing to grant",
        .grantedExplanation = "On " + desktop +
                              " Lumeto needs no permission: it moves the pointer through the "
                              "desktop's own input service. You can continue.",
        .bannerTitle = "Input is not available",
        .bannerButtonTitle = std::nullopt,
    };
}

PermissionTexts portalPermissionTexts() {
    return PermissionTexts{
        .missingTitle = "Allow remote input",
        .missingExplanation =
            "Your desktop lets apps move the pointer only after you allow remote input once. " +
            std::string(onlyForThat),
        .instructions = {"Click Allow Input below.",
                         "Choose Share or Allow in the window your desktop shows.", comeBack},
        .settingsButtonTitle = "Allow Input",
        .grantedTitle = "Permission granted",
        .grantedExplanation = "Lumeto can now keep you active. You can continue.",
        .bannerTitle = "Remote input is not allowed yet",
        .bannerButtonTitle = "Allow Input",
    };
}

PermissionTexts uinputPermissionTexts(bool canInstallRule) {
    PermissionTexts texts{
        .missingTitle = "Allow virtual input",
        .missingExplanation =
            "This desktop has no input service for apps, so Lumeto moves the pointer with a "
            "virtual input device. A small system rule must allow your account to create it. " +
            std::string(onlyForThat),
        .instructions = {},
        .settingsButtonTitle = std::nullopt,
        .grantedTitle = "Permission granted",
        .grantedExplanation =
            "Lumeto can create its virtual input device and keep you active. You can continue.",
        .bannerTitle = "Virtual input is not allowed yet",
        .bannerButtonTitle = std::nullopt,
    };
    if (canInstallRule) {
        texts.instructions = {"Click Install Rule below.",
                              "Enter your password when the system asks for it.", comeBack};
        texts.settingsButtonTitle = "Install Rule";
        texts.bannerButtonTitle = "Install Rule";
    } else {
        texts.instructions = {"Click Show Command below.",
                              "Run the command from that page in a terminal.", comeBack};
        texts.settingsButtonTitle = "Show Command";
        texts.bannerButtonTitle = "Show Command";
    }
    return texts;
}

}  // namespace lumeto::ui
