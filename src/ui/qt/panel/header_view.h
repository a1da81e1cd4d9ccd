// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "ui/menubar/panel_header_model.h"
#include "ui/qt/panel/panel_context.h"

class QLabel;

namespace lumeto::ui {

class LookLabel;
class RoundedFill;
class ToggleSwitch;

// The panel's first row: Lumeto's icon, its name, the live status line (a dot in the status
// colour and the status text) and the on/off switch of the engine; below it, while the desktop
// ignored the last nudge, a warning line whose button opens the "Why do I still show Away?"
// check. Follows the engine and refreshes itself every few seconds so that relative times stay
// fresh.
class HeaderView : public QWidget {
    Q_OBJECT

  public:
    HeaderView(PanelContext& context, bool accessibilityGranted, QWidget* parent = nullptr);
    ~HeaderView() override;

    // The permission banner the header asks for, if any, and its action.
    std::optional<AccessibilityBanner> banner() const;
    void openAccessibilitySettings();

  private:
    void refresh();

    // Declared before the widgets it updates are built; its calls arrive only on later turns
    // of the main queue, and it is destroyed (stopping them) before the child widgets are.
    PanelHeaderModel model_;
    QLabel* icon_ = nullptr;
    RoundedFill* statusDot_ = nullptr;
    LookLabel* statusText_ = nullptr;
    ToggleSwitch* runningSwitch_ = nullptr;
    QWidget* nudgeWarning_ = nullptr;
};

// The warning shown under the header while synthetic input is not allowed: an orange triangle,
// what is missing and why it matters, and a button that asks for the permission.
class AccessibilityBannerView : public QWidget {
    Q_OBJECT

  public:
    AccessibilityBannerView(const AccessibilityBanner& banner, std::function<void()> openSettings,
                            QWidget* parent = nullptr);

  private:
    std::function<void()> openSettings_;
};

}  // namespace lumeto::ui
