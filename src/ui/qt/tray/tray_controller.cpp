// SPDX-License-Identifier: MIT
#include "ui/qt/tray/tray_controller.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <utility>

#include "ui/qt/eye_icon_renderer.h"
#include "ui/qt/tray/panel_placement.h"
#include "ui/qt/tray/panel_popup.h"
#include "ui/qt/windows/about_box.h"
#include "ui/qt/windows/away_check_window.h"
#include "ui/qt/windows/away_check_window_host.h"
#include "ui/qt/windows/debug_window.h"
#include "ui/qt/windows/onboarding_window.h"
#include "ui/qt/windows/system_facts.h"

namespace lumeto::ui {
namespace {

TrayHooks withDefaults(TrayHooks hooks) {
    if (!hooks.isTrayAvailable) {
        hooks.isTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    }
    if (!hooks.terminate) {
        hooks.terminate = [] { QCoreApplication::quit(); };
    }
    if (!hooks.showAbout) {
        hooks.showAbout = [](const BuildVersion& version) { showAboutBox(version, nullptr); };
    }
    if (!hooks.currentDesktop) {
        hooks.currentDesktop = [] { return qEnvironmentVariable("XDG_CURRENT_DESKTOP"); };
    }
    if (!hooks.platformName) {
        hooks.platformName = [] { return QGuiApplication::platformName(); };
    }
    return hooks;
}

void bringForward(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

void centreOnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        QRect frame(QPoint(), window.size());
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

}  // namespace

QColor trayIconInk(const QColor& windowText, const QString& currentDesktop) {
    // Desktops whose bar is drawn in the application theme's colours.
    static const QStringList themedBars{
        QStringLiteral("KDE"),
        QStringLiteral("MATE"),
        QStringLiteral("LXDE"),
        QStringLiteral("GNOME-Classic"),
        QStringLiteral("GNOME-Flashback"),
    };
    bool themedBar = false;
    for (const QString& part : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        themedBar = themedBar || themedBars.contains(part.trimmed(), Qt::CaseInsensitive);
    }
    if (!themedBar) {
        return QColor(Qt::white);
    }
    if (windowText.isValid() && windowText.lightnessF() > 0.5) {
        return QColor(Qt::white);
    }
    return QColor(Qt::black);
}

TrayController::TrayController(TrayServices services, TrayHooks hooks, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      hooks_(withDefaults(std::move(hooks))),
      model_(services_.engine, services_.calendar, services_.formatters, services_.defaults,
             services_.permissions) {
    // The footer's entries act on the tray's windows. They run once the panel's own menu has
    // closed, so nothing is torn down under it.
    FooterActions& footer = services_.panel.footerActions;
    footer.onAbout = [this] {
        closePanel();
        afterThisTurn([this] { showAbout(); });
    };
    footer.onCheckForUpdates = [this, check = std::move(footer.onCheckForUpdates)] {
        closePanel();
        afterThisTurn(check);
    };
    footer.onDebug = nullptr;
    if (statusPanelEntries().offersDebug) {
        footer.onDebug = [this] {
            closePanel();
            afterThisTurn([this] { showDebugWindow(); });
        };
    }
    footer.onQuit = [this] { quit(); };
    if (services_.awayCheckFacts) {
        footer.onAwayCheck = [this] {
            closePanel();
            afterThisTurn([this] { showAwayCheck(); });
        };
        awayCheck_ = std::make_unique<AwayCheckWindowHost>([this] {
            return AwayCheckWindowModel::Services{services_.engine,     services_.panel.stats,
                                                  services_.formatters, services_.panel.clock,
                                                  services_.mainQueue,  services_.awayCheckFacts,
                                                  services_.homeFolder};
        });
    }

    const TrayMenuTexts texts = trayMenuTexts();
    menu_ = std::make_unique<QMenu>();
    QAction* open = menu_->addAction(QString::fromStdString(texts.open));
    connect(open, &QAction::triggered, this, [this] { openPanel(); });
    menu_->addSeparator();
    QAction* quitAction = menu_->addAction(QString::fromStdString(texts.quit));
    connect(quitAction, &QAction::triggered, this, [this] { quit(); });

    trayAvailable_ = hooks_.isTrayAvailable();
    if (trayAvailable_) {
        makeTrayIcon();
    }
    qApp->installEventFilter(this);
}

void TrayController::makeTrayIcon() {
    if (tray_) {
        return;
    }
    tray_ = std::make_unique<QSystemTrayIcon>();
    tray_->setContextMenu(menu_.get());
    connect(tray_.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    togglePanel();
                }
            });
    iconApplied_ = false;
    tooltip_.clear();
    if (refresher_) {
        refreshStatusItem();
        tray_->show();
    }
}

TrayController::~TrayController() {
    qApp->removeEventFilter(this);
    refresher_.reset();
    if (debug_) {
        delete debug_.data();
    }
    awayCheck_.reset();
    onboarding_.reset();
    popup_.reset();
    // Qt deletes a menu entry's platform twin (the D-Bus menu item) only when the entry is removed
    // from its menu, not when the menu goes, so the entries are removed first.
    if (menu_) {
        menu_->clear();
    }
    tray_.reset();
    menu_.reset();
}

void TrayController::start() {
    // The icon is refreshed with the clock only while what it shows can change with the clock
    // alone (a timed pause, working hours), and then at each whole minute, when such changes
    // happen; otherwise the engine's announcements bring every change.
    RefreshPolicy policy;
    policy.clockMatters = [this] { return model_.changesWithTheClock(); };
    policy.clock = &services_.clock;
    refresher_ = std::make_unique<StatusItemRefresher>(
        services_.engine.objectWillChange(), services_.mainQueue, [this] { refreshStatusItem(); },
        policy);
    if (tray_) {
        refreshStatusItem();
        tray_->show();
    }
    if (hooks_.watchTray) {
        QPointer<TrayController> self(this);
        hooks_.watchTray([self] {
            if (self) {
                self->trayMayHaveChanged();
            }
        });
    }

    if (const auto firstRun = model_.firstRunStart()) {
        showOnboarding(*firstRun);
    }
    if (!trayAvailable_) {
        services_.log.warning(
            "No system tray found; the panel opens as a window (the icon appears once a tray "
            "does)");
        fallBackToWindow();
    }
}

void TrayController::trayMayHaveChanged() {
    const bool available = hooks_.isTrayAvailable();
    if (available == trayAvailable_ || quitting_) {
        return;
    }
    trayAvailable_ = available;
    if (onboarding_) {
        onboarding_->model().setTrayAvailable(available);
    }
    if (available) {
        services_.log.info("A system tray appeared; the eye is docked there");
        if (tray_) {
            tray_->show();
        } else {
            makeTrayIcon();
        }
        if (popup_ && popup_->isOpen() && popup_->kind() == PanelWindowKind::window) {
            popup_->dismiss();
        }
        return;
    }
    services_.log.warning(
        "The system tray went away; the panel opens as a window (the icon comes back with a "
        "tray)");
    // An icon left without a host is hidden until the next one comes (an XEmbed icon would
    // otherwise stand on the desktop as a window of its own).
    if (tray_) {
        tray_->hide();
    }
    // A panel open as a popup at the vanished icon makes way for the window.
    if (popup_ && popup_->isOpen() && popup_->kind() != PanelWindowKind::window) {
        popup_->dismiss();
    }
    fallBackToWindow();
}

void TrayController::fallBackToWindow() {
    if (onboarding_ && onboarding_->isVisible()) {
        return;  // the panel follows when the first-run window goes (see eventFilter)
    }
    openPanel();
}

void TrayController::panelWindowClosedByUser() {
    if (quitting_ || trayAvailable_) {
        return;
    }
    // The window is the way in while no tray shows, but closing it is not quitting: Quit is in
    // its footer. The first close says once where Lumeto went.
    services_.log.info(
        "Panel window closed without a system tray; Lumeto keeps running (\"lumeto show\" "
        "opens it again)");
    if (!toldStillRunning_ && hooks_.notify) {
        // Where no notification service runs, a later close tries again.
        toldStillRunning_ =
            hooks_.notify(QStringLiteral("Lumeto is still running"),
                          QStringLiteral("Open it again from the app menu or with \"lumeto "
                                         "show\". To quit, use Quit at the foot of its window."));
    }
}

void TrayController::refreshStatusItem() {
    if (!tray_) {
        return;
    }
    const EyeIconState state = model_.iconState();
    const QColor ink = trayIconInk(QGuiApplication::palette().color(QPalette::WindowText),
                                   hooks_.currentDesktop());
    // Only real changes reach the tray host: an unchanged icon is not sent again.
    if (!iconApplied_ || state != iconState_ || ink != ink_) {
        iconApplied_ = true;
        iconState_ = state;
        ink_ = ink;
        tray_->setIcon(eyeIcon(state, ink));
        const QString description = eyeIconAccessibleDescription(state);
        menu_->setAccessibleName(description);
        menu_->setAccessibleDescription(description);
    }
    const QString tooltip = QString::fromStdString(model_.tooltipText());
    if (tooltip != tooltip_) {
        tooltip_ = tooltip;
        tray_->setToolTip(tooltip);
    }
}

PanelPopup& TrayController::panelPopup() {
    // The panel's window is made when it is first wanted, not at start.
    if (!popup_) {
        popup_ = std::make_unique<PanelPopup>(services_.panel);
        popup_->setOnWindowClosedByUser([this] { panelWindowClosedByUser(); });
    }
    return *popup_;
}

DebugWindow* TrayController::debugWindow() const {
    return debug_.data();
}

QString TrayController::accessibleDescription() const {
    return eyeIconAccessibleDescription(iconState_);
}

bool TrayController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && refresher_) {
        refreshStatusItem();
    }
    // Without a tray the panel's window follows the first-run window, however that closes.
    if (onboarding_ && watched == onboarding_.get() && event->type() == QEvent::Close) {
        afterThisTurn([this] {
            if (!trayAvailable_ && !quitting_ && onboarding_ && !onboarding_->isVisible()) {
                openPanel();
            }
        });
    }
    return QObject::eventFilter(watched, event);
}

PanelAnchor TrayController::panelAnchor() const {
    PanelAnchor anchor;
    if (tray_) {
        anchor.icon = tray_->geometry();
    }
    anchor.cursor = QCursor::pos();
    const QPoint at = anchor.icon.isValid() ? anchor.icon.center() : anchor.cursor;
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen != nullptr) {
        anchor.screen = screen->geometry();
        anchor.available = screen->availableGeometry();
    }
    return anchor;
}

void TrayController::togglePanel() {
    panelPopup().toggle(panelAnchor(), panelWindowKind(hooks_.platformName(), trayAvailable_));
}

void TrayController::openPanel() {
    panelPopup().open(panelAnchor(), panelWindowKind(hooks_.platformName(), trayAvailable_));
}

void TrayController::closePanel() {
    if (popup_) {
        popup_->dismiss();
    }
}

void TrayController::showOnboarding(FirstRunStart start) {
    const OnboardingStep step =
        start == FirstRunStart::permission ? OnboardingStep::permission : OnboardingStep::welcome;
    const bool granted = model_.isAccessibilityTrusted();
    if (onboarding_) {
        onboarding_->restart(step, granted);
    } else {
        onboarding_ = std::make_unique<OnboardingWindow>(step, granted, services_.onboardingTexts,
                                                         services_.permissions, services_.mainQueue,
                                                         [this] { completeOnboarding(); });
        if (awayCheck_) {
            onboarding_->setOpenAwayCheck([this] { showAwayCheck(); });
        }
    }
    onboarding_->model().setTrayAvailable(trayAvailable_);
    centreOnScreen(*onboarding_);
    bringForward(*onboarding_);
}

void TrayController::completeOnboarding() {
    model_.completeOnboarding();
    if (onboarding_) {
        onboarding_->close();
    }
}

void TrayController::showDebugWindow() {
    const bool visible = debug_ && debug_->isVisible();
    if (debugWindowAction(static_cast<bool>(debug_), visible) == DebugWindowAction::bringForward) {
        bringForward(*debug_);
        return;
    }
    if (debug_) {
        debug_->deleteLater();
    }
    auto* window =
        new DebugWindow(services_.engine, services_.panel.clock, services_.permissions,
                        services_.mainQueue, linuxSystemFactsSource(services_.version), [this] {
                            // Its own Close: the window goes and is forgotten.
                            if (QPointer<DebugWindow> closing = debug_) {
                                debug_ = nullptr;
                                closing->close();
                            }
                        });
    // A debug window closed in any way goes; the next opening builds a new one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    debug_ = window;
    centreOnScreen(*window);
    bringForward(*window);
}

void TrayController::showAwayCheck() {
    if (awayCheck_) {
        awayCheck_->show();
    }
}

AwayCheckWindow* TrayController::awayCheckWindow() const {
    return awayCheck_ ? awayCheck_->window() : nullptr;
}

void TrayController::showAbout() {
    hooks_.showAbout(services_.version);
}

void TrayController::quit() {
    // Quitting closes every window; the panel's is not to be taken for the user's closing.
    quitting_ = true;
    model_.quit(hooks_.terminate);
}

void TrayController::afterThisTurn(std::function<void()> action) {
    if (!action) {
        return;
    }
    QPointer<TrayController> self(this);
    services_.mainQueue.post([self, action = std::move(action)] {
        if (self) {
            action();
        }
    });
}

}  // namespace lumeto::ui
