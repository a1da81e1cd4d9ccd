// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "base/calendar.h"
#include "base/clock.h"
#include "base/defaults_store.h"
#include "base/log.h"
#include "base/main_queue.h"
#include "engine/script_runner.h"
#include "format/display_formatters.h"
#include "system/permissions_handler.h"
#include "ui/check/away_check_model.h"
#include "ui/menubar/about_text.h"
#include "ui/menubar/status_item_model.h"
#include "ui/onboarding/onboarding_model.h"
#include "ui/qt/panel/panel_context.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace lumeto::ui {

class AwayCheckWindow;
class AwayCheckWindowHost;
class DebugWindow;
class OnboardingWindow;
class PanelPopup;
struct PanelAnchor;

// The ink the tray's eye is painted in: light on a dark bar, dark on a light one. Most bars are
// dark whatever the application theme (GNOME's top bar, Xfce, Cinnamon, LXQt, the bars of
// wlroots compositors, tint2), so the eye is white unless XDG_CURRENT_DESKTOP names, alone or
// among others, a desktop whose bar follows the theme (KDE, MATE, LXDE, GNOME Classic and
// Flashback): there it takes the lightness of the theme's window text.
QColor trayIconInk(const QColor& windowText, const QString& currentDesktop);

// What the tray works with. The application owns all of it for the life of the process.
struct TrayServices {
    ScriptRunner& engine;
    const Calendar& calendar;
    const DisplayFormatters& formatters;
    DefaultsStore& defaults;  // holds "onboardingCompleted"
    PermissionsHandler& permissions;
    MainQueue& mainQueue;
    const Clock& clock;
    Log& log;
    // What the panels are built from. The tray supplies the footer's About, Quit and debug
    // entries itself; a check-for-updates action given here runs after the panel has closed.
    PanelContext panel;
    OnboardingTexts onboardingTexts;
    BuildVersion version;
    // This desktop's facts for the "Why do I still show Away?" check (the engine's own are read
    // live); empty: the check is not offered. The home folder is written as "~" in its report.
    std::function<AwayCheckFacts()> awayCheckFacts{};
    std::string homeFolder{};
};

// The parts of the desktop the tray leans on; tests put their own in.
struct TrayHooks {
    std::function<bool()> isTrayAvailable;  // default: Qt's answer
    // Takes the action to run whenever isTrayAvailable's answer may have changed; default:
    // none, the answer at the start holds for the whole run.
    std::function<void(std::function<void()>)> watchTray;
    // Shows a desktop notification (summary, body); false where the desktop has no
    // notification service. Default: none.
    std::function<bool(const QString&, const QString&)> notify;
    std::function<void()> terminate;                     // default: QApplication::quit
    std::function<void(const BuildVersion&)> showAbout;  // default: the modal About box
    std::function<QString()> currentDesktop;             // default: $XDG_CURRENT_DESKTOP
    std::function<QString()> platformName;               // default: Qt's platform name
};

// The application's tray presence: the eye icon with its tooltip, kept in step with the engine;
// the panel it opens; the first-run and debug windows; About; quitting. Main thread only.
class TrayController : public QObject {
    Q_OBJECT

  public:
    explicit TrayController(TrayServices services, TrayHooks hooks = {}, QObject* parent = nullptr);
    ~TrayController() override;

    // The launch: shows the icon (refreshed on every engine announcement and every 10 s),
    // opens the first-run window when it is due, and, without a system tray, the panel as an
    // ordinary window so that Lumeto can still be reached (after the first-run window, when
    // that shows). From then on a tray that comes docks the eye and closes that window, and a
    // tray that goes brings the window back.
    void start();

    // The icon's click: opens the panel, or closes it when open.
    void togglePanel();
    void openPanel();
    void closePanel();
    void showDebugWindow();
    // The "Why do I still show Away?" window, built at its first opening.
    void showAwayCheck();
    void showAbout();
    // Stops monitoring, then ends the application (also on SIGINT, SIGTERM and SIGHUP).
    void quit();
    // The first-run window's finish: stores the flag and closes the window.
    void completeOnboarding();

    // What the icon shows now.
    EyeIconState iconState() const { return iconState_; }
    QColor iconInk() const { return ink_; }
    QString accessibleDescription() const;
    // The icon, made once a tray is there (Qt picks its kind of tray when the icon is made).
    QSystemTrayIcon& trayIcon() { return *tray_; }
    bool hasTrayIcon() const { return tray_ != nullptr; }
    bool isTrayAvailable() const { return trayAvailable_; }
    QMenu& trayMenu() { return *menu_; }
    // The panel's window, made on first use.
    PanelPopup& panelPopup();
    OnboardingWindow* onboardingWindow() const { return onboarding_.get(); }
    DebugWindow* debugWindow() const;
    AwayCheckWindow* awayCheckWindow() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void makeTrayIcon();
    void trayMayHaveChanged();
    // Without a tray: the panel as a window, unless the first-run window shows; that one comes
    // first and alone.
    void fallBackToWindow();
    void panelWindowClosedByUser();
    void refreshStatusItem();
    void showOnboarding(FirstRunStart start);
    PanelAnchor panelAnchor() const;
    void afterThisTurn(std::function<void()> action);

    TrayServices services_;
    TrayHooks hooks_;
    StatusItemModel model_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<PanelPopup> popup_;
    std::unique_ptr<OnboardingWindow> onboarding_;
    QPointer<DebugWindow> debug_;
    std::unique_ptr<AwayCheckWindowHost> awayCheck_;
    std::unique_ptr<StatusItemRefresher> refresher_;

    bool quitting_ = false;
    bool trayAvailable_ = true;
    bool toldStillRunning_ = false;
    bool iconApplied_ = false;
    EyeIconState iconState_ = EyeIconState::off;
    QColor ink_;
    QString tooltip_;
};

}  // namespace lumeto::ui
