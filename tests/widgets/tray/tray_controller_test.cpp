// SPDX-License-Identifier: MIT
#include "tray_fixture.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTest>

#include "ui/qt/panel/panel_view.h"
#include "ui/qt/tray/panel_popup.h"
#include "ui/qt/windows/debug_window.h"
#include "ui/qt/windows/onboarding_window.h"

namespace lumeto::testing {
namespace {

using ui::EyeIconState;

// US English short times put U+202F (narrow no-break space) before AM/PM.
QString us(const char* time, const char* marker) {
    // An ordinary space would look the same in a failure message but compare unequal, so the
    // character is given by its code. us("11:00", "AM") joins the three parts into one string.
    return QString::fromUtf8(time) + QChar(0x202F) + QString::fromUtf8(marker);
}

// A null widget fails inside this helper and skips the click, but the calling test goes on, as
// ASSERT_NE returns from the helper alone.
void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Compares the whole text, including an ellipsis character where there is one. A null result
// stands for a missing entry and is itself an expected outcome for the Debug entry.
QAction* menuAction(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// ---- the ink ----------------------------------------------------------------------------------

TEST(TrayIconInk, LightOnDarkBarsDarkOnLightOnes) {
    struct Case {
        const char* label;
        QColor windowText;
        const char* desktop;
        QColor expected;
    };
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    // The theme's text colour counts just on desktops whose bar follows the theme: dark text (20,
    // 20, 20) means a light bar and so black ink. Elsewhere the ink is white whatever the theme.
    // Names are compared as whole entries of the colon-separated list, so "NotKDEish" is not KDE,
    // and a Classic or Flashback entry outweighs the plain GNOME beside it. An invalid colour on a
    // themed bar gives black.
    const Case cases[] = {
        {"KDE's bar follows a light theme", QColor(20, 20, 20), "KDE", black},
        {"KDE's bar follows a dark theme", QColor(235, 235, 235), "KDE", white},
        {"MATE among others, names compared without case", QColor(20, 20, 20), "x:mate", black},
        {"GNOME's bar is dark even with a light theme", QColor(20, 20, 20), "GNOME", white},
        {"GNOME among others", QColor(20, 20, 20), "ubuntu:GNOME", white},
        {"Xfce's bar is dark", QColor(20, 20, 20), "XFCE", white},
        {"GNOME Classic's bar follows the theme", QColor(20, 20, 20), "GNOME-Classic:GNOME", black},
        {"GNOME Flashback's bar follows the theme", QColor(235, 235, 235), "GNOME-Flashback:GNOME",
         white},
        {"a name merely containing KDE is another desktop", QColor(20, 20, 20), "NotKDEish", white},
        {"no desktop named: a bare tray is usually dark", QColor(20, 20, 20), "", white},
        {"a themed bar without a known text colour", QColor(), "KDE", black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ui::trayIconInk(c.windowText, QString::fromLatin1(c.desktop)), c.expected);
    }
}

// ---- icon and tooltip ---------------------------------------------------------------------

class TrayControllerTest : public TrayTest {};

TEST_F(TrayControllerTest, IconAndTooltipFollowTheEngineOnTheNextTurn) {
    ui::TrayController& controller = startTray();
    // Drawn at once at launch.
    EXPECT_EQ(controller.iconState(), EyeIconState::active);
    EXPECT_EQ(controller.trayIcon().toolTip(), QStringLiteral("Active | System only"));
    EXPECT_EQ(controller.accessibleDescription(), QStringLiteral("Lumeto: active"));
    EXPECT_EQ(controller.trayMenu().accessibleName(), QStringLiteral("Lumeto: active"));
    EXPECT_FALSE(controller.trayIcon().icon().isNull());
    EXPECT_TRUE(controller.trayIcon().isVisible());

    // Four slots of 40 pixels, one for each state drawn below; a further call of keep() would
    // paint outside the image.
    QImage strip(4 * 40, 40, QImage::Format_ARGB32);
    strip.fill(QColor(40, 40, 40));
    QPainter painter(&strip);
    int slot = 0;
    // Draws the icon as it is now into the next slot. A 36 pixel icon gets 2 pixels on each side,
    // so the second starts at x = 42.
    auto keep = [&] {
        const QPixmap icon = controller.trayIcon().icon().pixmap(QSize(36, 36));
        painter.drawPixmap(slot++ * 40 + 2, 2, icon);
    };
    desktop = QStringLiteral("GNOME");  // white ink on the dark strip from the next drawing on
    loop.runPending();

    engine->stopMonitoring();
    // The engine announces before it writes: the icon waits for the next turn to read.
    EXPECT_EQ(controller.iconState(), EyeIconState::active);
    loop.runPending();
    EXPECT_EQ(controller.iconState(), EyeIconState::off);
    EXPECT_EQ(controller.trayIcon().toolTip(), QStringLiteral("Off"));
    EXPECT_EQ(controller.accessibleDescription(), QStringLiteral("Lumeto: off"));
    EXPECT_EQ(controller.iconInk(), QColor(Qt::white));
    keep();

    // The display mode is switched while monitoring is off, so it first shows in the tooltip after
    // the restart, as "Display on".
    engine->toggleKeepDisplayOn();
    // The pause is given as an end time in seconds, not as a length. An hour from now reads 11:00,
    // so the test clock stands at 10:00.
    engine->pause(loop.now() + 3600.0);
    loop.runPending();
    EXPECT_EQ(controller.iconState(), EyeIconState::paused);
    // A pause while off: no display mode, as nothing runs.
    EXPECT_EQ(controller.trayIcon().toolTip(), QStringLiteral("Paused until ") + us("11:00", "AM"));
    keep();

    // Starting again also ends the pause, as the return to the active state further down shows.
    // With hours from 12:00 to 18:00 and the clock still at 10:00, the state in between is
    // outsideHours.
    engine->startMonitoring();
    engine->setUseWorkingHours(true);
    engine->setWorkingHoursStart(utc(2025, 3, 3, 12, 0));
    engine->setWorkingHoursEnd(utc(2025, 3, 3, 18, 0));
    loop.runPending();
    EXPECT_EQ(controller.iconState(), EyeIconState::outsideHours);
    EXPECT_EQ(controller.trayIcon().toolTip(),
              QStringLiteral("Outside working hours | Display on | Hours: ") + us("12:00", "PM") +
                  QStringLiteral("-") + us("6:00", "PM") + QStringLiteral(" Mon\u2013Fri"));
    EXPECT_EQ(controller.trayMenu().accessibleName(),
              QStringLiteral("Lumeto: outside working hours"));
    keep();

    // Without hours to wait for, the engine is active again at the same clock time.
    engine->setUseWorkingHours(false);
    loop.runPending();
    EXPECT_EQ(controller.iconState(), EyeIconState::active);
    keep();
    // The painter has to let go of the image before it is saved.
    painter.end();
    EXPECT_TRUE(saveScreenshot(strip, "tray_icon_states.png"));
}

TEST_F(TrayControllerTest, ClockOnlyChangesShowAtTheMinute) {
    loop.setNow(utc(2025, 3, 3, 10, 1, 35));
    // The engine is started and given its hours before the tray exists, so the first drawing
    // already knows them and no later engine change can trigger a refresh.
    start();
    engine->setUseWorkingHours(true);
    engine->setWorkingHoursStart(utc(2025, 3, 3, 9, 0));
    engine->setWorkingHoursEnd(utc(2025, 3, 3, 10, 1));
    loop.runPending();
    ui::TrayController& controller = startTray();
    EXPECT_EQ(controller.iconState(), EyeIconState::active);

    // The hours take in the minute 10:01 and end as 10:02 begins; no engine change marks it.
    // The refresh at 10:02:00 finds them over.
    loop.advance(24.0);
    // 10:01:35 plus 24 seconds is 10:01:59, still within the last minute of the hours.
    EXPECT_EQ(controller.iconState(), EyeIconState::active);
    // This second reaches 10:02:00. Nothing in the engine changes, so the new state can come just
    // from the tray's own refresh at the minute.
    loop.advance(1.0);
    EXPECT_EQ(controller.iconState(), EyeIconState::outsideHours);
    EXPECT_TRUE(
        controller.trayIcon().toolTip().startsWith(QStringLiteral("Outside working hours")));
}

// A timed pause that ends tomorrow says so until midnight, and only the time after it.
TEST_F(TrayControllerTest, APauseEndingTomorrowReadsTodayAfterMidnight) {
    loop.setNow(utc(2025, 3, 3, 23, 59, 30));
    start();
    // The end lies on the next calendar day, though it is little more than nine hours away; the
    // wording goes by the date, not by the distance.
    engine->pause(utc(2025, 3, 4, 9, 0));
    loop.runPending();
    ui::TrayController& controller = startTray();
    EXPECT_EQ(controller.trayIcon().toolTip(),
              QStringLiteral("Paused until tomorrow ") + us("9:00", "AM"));
    // 23:59:30 plus 29 seconds is 23:59:59, the last second in which the end is still tomorrow.
    loop.advance(29.0);
    EXPECT_EQ(controller.trayIcon().toolTip(),
              QStringLiteral("Paused until tomorrow ") + us("9:00", "AM"));
    // Midnight falls on a full minute, so the minute refresh rewrites the text without any engine
    // change.
    loop.advance(1.0);
    EXPECT_EQ(controller.trayIcon().toolTip(), QStringLiteral("Paused until ") + us("9:00", "AM"));
}

TEST_F(TrayControllerTest, ThemeChangesRepaintTheEyeInTheNewInk) {
    // The palette belongs to the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QPalette original = QApplication::palette();
    ui::TrayController& controller = startTray();
    QPalette light = original;
    light.setColor(QPalette::WindowText, QColor(20, 20, 20));
    QApplication::setPalette(light);
    // No loop turn is run between setting the palette and this check: unlike an engine change, a
    // new theme repaints the icon at once. The dark text stands for a light bar, hence the black
    // ink.
    EXPECT_EQ(controller.iconInk(), QColor(Qt::black));

    QPalette dark = original;
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    EXPECT_EQ(controller.iconInk(), QColor(Qt::white));
    QApplication::setPalette(original);
}

// ---- the panel ----------------------------------------------------------------------------

TEST_F(TrayControllerTest, EachClickOnTheIconTogglesAFreshPanel) {
    ui::TrayController& controller = startTray();
    // The popup object stays the same for the life of the controller; it is the panel inside it
    // that is replaced on each opening.
    ui::PanelPopup& popup = controller.panelPopup();
    EXPECT_FALSE(popup.isOpen());

    // Emitting the signal by hand stands in for a click, so no real tray host is needed.
    controller.trayIcon().activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(popup.isOpen());
    QPointer<ui::PanelView> first = popup.panel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Lumeto"));
    // The slider moves the panel's own interval only, until released.
    auto* slider = first->findChild<QSlider*>(QStringLiteral("intervalSlider"));
    ASSERT_NE(slider, nullptr);
    // A slider held down counts as being dragged, so the value of 90 stays in this panel and isn't
    // passed to the engine.
    slider->setSliderDown(true);
    slider->setValue(90);
    loop.runPending();

    controller.trayIcon().activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(popup.isOpen());
    controller.trayIcon().activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(popup.isOpen());
    QPointer<ui::PanelView> second = popup.panel();
    EXPECT_NE(second, first);
    // The first panel's deletion may wait for Qt's pending events, so they are run before its
    // pointer is checked.
    settleQt();
    EXPECT_TRUE(first.isNull());
    ASSERT_FALSE(second.isNull());
    auto* freshSlider = second->findChild<QSlider*>(QStringLiteral("intervalSlider"));
    ASSERT_NE(freshSlider, nullptr);
    // The new panel takes its value from the engine, which still has 60; the unfinished drag to 90
    // went with the old panel.
    EXPECT_EQ(freshSlider->value(), 60);
    EXPECT_EQ(engine->checkInterval(), 60.0);
    // Three clicks make two openings, since the second click closed the panel.
    EXPECT_EQ(popup.openings(), 2);

    // Other activations leave the panel alone (the context menu is the host's to show).
    controller.trayIcon().activated(QSystemTrayIcon::Context);
    controller.trayIcon().activated(QSystemTrayIcon::MiddleClick);
    EXPECT_TRUE(popup.isOpen());
    EXPECT_EQ(popup.openings(), 2);
}

TEST_F(TrayControllerTest, TheIconsMenuOpensThePanelOrQuits) {
    ui::TrayController& controller = startTray();
    QMenu& menu = controller.trayMenu();
    // The separator counts as an action too, which puts Quit at index 2.
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Open Lumeto"));
    EXPECT_TRUE(menu.actions()[1]->isSeparator());
    EXPECT_EQ(menu.actions()[2]->text(), QStringLiteral("Quit Lumeto"));
    EXPECT_EQ(controller.trayIcon().contextMenu(), &menu);

    menu.actions()[0]->trigger();
    EXPECT_TRUE(controller.panelPopup().isOpen());
    // Opening an open panel keeps it (no second build).
    menu.actions()[0]->trigger();
    EXPECT_TRUE(controller.panelPopup().isOpen());
    // The entry opens and never toggles, so choosing it twice leaves one opening on the count.
    EXPECT_EQ(controller.panelPopup().openings(), 1);

    menu.actions()[2]->trigger();
    // Quitting stops the engine and calls the termination hook once; the hook just counts in these
    // tests, so the objects can still be checked.
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(terminations, 1);
}

TEST_F(TrayControllerTest, PanelActionsReachTheTray) {
    ui::TrayController& controller = startTray();
    controller.togglePanel();
    ui::PanelView* panel = controller.panelPopup().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(saveScreenshot(controller.panelPopup(), "tray_panel.png"));

    auto* more = panel->findChild<QMenu*>(QStringLiteral("moreMenu"));
    ASSERT_NE(more, nullptr);
    more->aboutToShow();  // the footer fills its menu as it opens
    // The Debug entry is left out altogether here, whereas the update check is listed but
    // disabled.
    EXPECT_EQ(menuAction(*more, QStringLiteral("Debug\u2026")), nullptr);
    QAction* updates = menuAction(*more, QStringLiteral("Check for Updates\u2026"));
    ASSERT_NE(updates, nullptr);
    EXPECT_FALSE(updates->isEnabled());

    QAction* about = menuAction(*more, QStringLiteral("About Lumeto"));
    ASSERT_NE(about, nullptr);
    about->trigger();
    // The panel closes at once; About comes once the menu is out of the way.
    EXPECT_FALSE(controller.panelPopup().isOpen());
    EXPECT_TRUE(aboutShown.empty());
    // The About request was queued when the entry was chosen and runs on this turn.
    loop.runPending();
    ASSERT_EQ(aboutShown.size(), 1u);
    EXPECT_EQ(aboutShown[0].shortVersion, std::optional<std::string>("2.3.4"));
    EXPECT_EQ(aboutShown[0].buildNumber, std::optional<std::string>("77"));

    controller.togglePanel();
    // The earlier panel closed with the About entry, so the button has to be found in the newly
    // built one; a pointer kept from before would be stale.
    ASSERT_TRUE(controller.panelPopup().isOpen());
    click(controller.panelPopup().panel()->findChild<QPushButton*>(QStringLiteral("quitButton")));
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(terminations, 1);
}

TEST_F(TrayControllerTest, NoControlIsFocusedWhenThePanelOpens) {
    ui::TrayController& controller = startTray();
    controller.openPanel();
    loop.runPending();
    settleQt();
    ui::PanelPopup& popup = controller.panelPopup();
    // The focus rests on the popup itself. On a button, a press of the space bar just after
    // opening would trigger it.
    EXPECT_EQ(popup.focusWidget(), &popup);
    QWidget* focused = QApplication::focusWidget();
    // Whether the window becomes active depends on the platform, so no focus at all is accepted as
    // well; a focused control is not.
    EXPECT_TRUE(focused == nullptr || focused == &popup);
}

TEST_F(TrayControllerTest, PanelWindowKindFollowsPlatformAndTray) {
    struct Case {
        const char* label;
        const char* platform;
        bool tray;
        Qt::WindowType expected;
    };
    const Case cases[] = {
        {"X11 with a tray: a popup", "xcb", true, Qt::Popup},
        {"Wayland with a tray: a dialog", "wayland", true, Qt::Dialog},
        {"Wayland over EGL with a tray: a dialog", "wayland-egl", true, Qt::Dialog},
        {"no tray: an ordinary window", "xcb", false, Qt::Window},
    };
    // One controller serves all the cases, which shows that platform and tray are read at each
    // opening rather than once at the start.
    ui::TrayController& controller = startTray();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The kind is settled when the panel opens, so a panel left over from the last case would
        // keep its old one.
        controller.closePanel();
        platform = QString::fromLatin1(c.platform);
        setTray(c.tray);
        controller.closePanel();  // a tray that went opened the window by itself
        controller.openPanel();
        EXPECT_EQ(controller.panelPopup().windowType(), c.expected);
        EXPECT_EQ(controller.panelPopup().windowTitle(), QStringLiteral("Lumeto"));
    }
}

// ---- without a tray -----------------------------------------------------------------------

TEST_F(TrayControllerTest, WithoutATrayThePanelOpensAsAWindowAndClosingItKeepsLumetoRunning) {
    // Has to be set before the tray starts, because the fallback window is opened during the
    // start.
    trayAvailable = false;
    defaults.setBool("onboardingCompleted", true);  // no first-run window first
    // The engine is started first and its log lines dropped, so what is collected next comes from
    // starting the tray.
    start();
    logs.clear();
    ui::TrayController& controller = startTray();
    int warnings = 0;
    for (const std::string& line : logs.take()) {
        // rfind with position 0 tests for a prefix: it matches just at the start of the line and
        // doesn't search the rest.
        warnings += line.rfind("[WARNING] Lumeto: No system tray found", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(warnings, 1);
    EXPECT_FALSE(controller.hasTrayIcon());  // made once a tray is there
    ui::PanelPopup& popup = controller.panelPopup();
    ASSERT_TRUE(popup.isOpen());
    // The platform plays no part here; without a tray the kind is an ordinary window.
    EXPECT_EQ(popup.kind(), ui::PanelWindowKind::window);

    popup.close();  // the window's close button
    EXPECT_EQ(terminations, 0);
    // With no icon left to click, closing the window could be taken for quitting. Monitoring goes
    // on instead, and the log and the notification say how to get the window back.
    EXPECT_TRUE(engine->isRunning());
    // take() also emptied the log after the start, so the whole list can be compared and an extra
    // line would fail the test.
    EXPECT_EQ(logs.take(), std::vector<std::string>{
                               "[INFO] Lumeto: Panel window closed without a system tray; Lumeto "
                               "keeps running (\"lumeto show\" opens it again)"});
    ASSERT_EQ(notifications.size(), 1U);
    EXPECT_EQ(notifications[0].first, QStringLiteral("Lumeto is still running"));
    EXPECT_EQ(notifications[0].second,
              QStringLiteral("Open it again from the app menu or with \"lumeto show\". To quit, "
                             "use Quit at the foot of its window."));

    // Said once: the next close only closes.
    controller.openPanel();
    popup.close();
    EXPECT_EQ(notifications.size(), 1U);
    EXPECT_EQ(terminations, 0);

    // Quit at the foot of the window quits.
    controller.openPanel();
    click(popup.findChild<QPushButton*>(QStringLiteral("quitButton")));
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(notifications.size(), 1U);
}

TEST_F(TrayControllerTest, WithoutANotificationServiceALaterCloseTriesAgain) {
    trayAvailable = false;
    defaults.setBool("onboardingCompleted", true);  // no first-run window first
    // The notification is still attempted and recorded, but reported as not shown.
    notificationServer = false;
    ui::TrayController& controller = startTray();
    controller.panelPopup().close();
    // An attempt that nobody showed doesn't count as having told the user, so the next close tries
    // again.
    EXPECT_EQ(notifications.size(), 1U);  // asked, and nobody showed it
    notificationServer = true;
    controller.openPanel();
    controller.panelPopup().close();
    // This one was shown, which settles the matter: the third close below adds none.
    EXPECT_EQ(notifications.size(), 2U);
    controller.openPanel();
    controller.panelPopup().close();
    EXPECT_EQ(notifications.size(), 2U);
    EXPECT_EQ(terminations, 0);
}

// A tray host that starts after Lumeto (autostart at login) and restarts later (a panel
// restart): the eye docks and the fallback window goes; the window comes back without it.
TEST_F(TrayControllerTest, ATrayThatComesDocksTheEyeAndOneThatGoesBringsTheWindowBack) {
    trayAvailable = false;
    defaults.setBool("onboardingCompleted", true);  // no first-run window first
    ui::TrayController& controller = startTray();
    ui::PanelPopup& popup = controller.panelPopup();
    // The fallback window has to be open first, or its closing below would prove nothing.
    ASSERT_TRUE(popup.isOpen());
    logs.clear();

    // Docking the icon closes the window through the program's own path, so neither the "still
    // running" notice nor its log line appears.
    setTray(true);
    EXPECT_FALSE(popup.isOpen());
    EXPECT_TRUE(controller.isTrayAvailable());
    ASSERT_TRUE(controller.hasTrayIcon());
    EXPECT_TRUE(controller.trayIcon().isVisible());
    // The icon is made at this moment and has its state and tooltip at once, without waiting for
    // an engine change or the next minute.
    EXPECT_EQ(controller.trayIcon().toolTip(), QStringLiteral("Active | System only"));
    EXPECT_EQ(logs.take(), std::vector<std::string>{
                               "[INFO] Lumeto: A system tray appeared; the eye is docked there"});
    EXPECT_TRUE(notifications.empty());  // closed for the user, not by them
    EXPECT_EQ(terminations, 0);

    // The icon opens the panel as a popup now.
    controller.trayIcon().activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(popup.isOpen());
    EXPECT_EQ(popup.kind(), ui::PanelWindowKind::popup);

    setTray(false);
    ASSERT_TRUE(popup.isOpen());
    // The popup opened from the icon is turned into an ordinary window, because there is no longer
    // an icon to open it again.
    EXPECT_EQ(popup.kind(), ui::PanelWindowKind::window);
    EXPECT_FALSE(controller.trayIcon().isVisible());  // hidden until a host takes it again
    EXPECT_EQ(logs.take(),
              std::vector<std::string>{"[WARNING] Lumeto: The system tray went away; the panel "
                                       "opens as a window (the icon comes back with a tray)"});

    // A repeated answer changes nothing.
    setTray(false);
    EXPECT_TRUE(logs.take().empty());
    // The icon made earlier is shown again and the window goes, as on the tray's first arrival.
    setTray(true);
    EXPECT_FALSE(popup.isOpen());
    EXPECT_TRUE(controller.trayIcon().isVisible());
    EXPECT_EQ(terminations, 0);
}

// Without a tray the first-run window comes first and alone; the panel's window follows it,
// whether the flow was finished or the window closed.
TEST_F(TrayControllerTest, WithoutATrayThePanelWindowFollowsTheFirstRunWindow) {
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish ? "finished" : "closed");
        // The old controller goes first, and then the stored values are cleared, so each round
        // begins as a true first run.
        tray.reset();
        defaults.values.clear();
        trayAvailable = false;
        ui::TrayController& controller = startTray();
        ui::OnboardingWindow* window = controller.onboardingWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(controller.panelPopup().isOpen());
        EXPECT_FALSE(window->model().trayAvailable());
        // Runs whatever might be queued, to show that the panel is held back for as long as the
        // first-run window is open and isn't merely late.
        loop.runPending();
        settleQt();
        EXPECT_FALSE(controller.panelPopup().isOpen());

        if (finish) {
            // Each press moves one step on, and the last one closes the window, which ends the
            // loop.
            while (window->isVisible()) {
                click(window->findChild<QPushButton*>(QStringLiteral("onboardingFooterButton")));
                loop.runPending();
                settleQt();
            }
            // Just the finished flow stores the flag; the panel follows in either case, so it
            // can't depend on the flag.
            EXPECT_TRUE(defaults.boolValue("onboardingCompleted"));
        } else {
            window->close();
        }
        // The panel's window is opened on a later turn, after the first-run window has finished
        // closing.
        loop.runPending();
        settleQt();
        ASSERT_TRUE(controller.panelPopup().isOpen());
        EXPECT_EQ(controller.panelPopup().kind(), ui::PanelWindowKind::window);
    }
}

// The ready step follows the tray while the first-run window shows; a tray that comes meanwhile
// opens no panel window after it.
TEST_F(TrayControllerTest, TheFirstRunWindowKnowsWhetherATrayShows) {
    trayAvailable = false;
    ui::TrayController& controller = startTray();
    ui::OnboardingWindow* window = controller.onboardingWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->model().trayAvailable());
    // The open window's model is updated in place, so its text can follow without the window being
    // rebuilt.
    setTray(true);
    EXPECT_TRUE(window->model().trayAvailable());
    EXPECT_FALSE(controller.panelPopup().isOpen());
    window->close();
    loop.runPending();
    settleQt();
    // Whether a panel window follows is decided by the tray at the moment of closing, not by the
    // one missing at the start.
    EXPECT_FALSE(controller.panelPopup().isOpen());
}

// With a tray the first run opens no panel window.
TEST_F(TrayControllerTest, WithATrayTheFirstRunOpensNoPanel) {
    ui::TrayController& controller = startTray();
    ASSERT_NE(controller.onboardingWindow(), nullptr);
    EXPECT_TRUE(controller.onboardingWindow()->model().trayAvailable());
    controller.onboardingWindow()->close();
    // The queue is run before looking, since a panel window would open on a later turn and be
    // missed by an immediate check.
    loop.runPending();
    settleQt();
    EXPECT_FALSE(controller.panelPopup().isOpen());
}

TEST_F(TrayControllerTest, QuittingClosesThePanelWindowWithoutTakingItForTheUser) {
    trayAvailable = false;
    defaults.setBool("onboardingCompleted", true);
    ui::TrayController& controller = startTray();
    // The window must be open for the close after quit() to mean anything.
    ASSERT_TRUE(controller.panelPopup().isOpen());
    controller.quit();
    EXPECT_EQ(terminations, 1);
    controller.panelPopup().close();  // what the application does with every window as it ends
    EXPECT_EQ(terminations, 1);
    // Once quitting has begun, a closing window no longer counts as the user's, so nobody is told
    // that Lumeto keeps running.
    EXPECT_TRUE(notifications.empty());
}

TEST_F(TrayControllerTest, WithATrayNothingOpensByItself) {
    logs.clear();
    ui::TrayController& controller = startTray();
    EXPECT_FALSE(controller.panelPopup().isOpen());
    // Goes through all the lines rather than comparing the whole log, as starting may log other
    // things; a failure prints the offending line.
    for (const std::string& line : logs.take()) {
        EXPECT_EQ(line.find("No system tray"), std::string::npos) << line;
    }
}

// ---- first run ----------------------------------------------------------------------------

TEST_F(TrayControllerTest, FirstRunWindowShowsWhereTheUserLeftOff) {
    struct Case {
        const char* label;
        std::optional<bool> completed;  // nothing stored when empty
        bool trusted;
        // Empty when no window is expected at all.
        std::optional<ui::OnboardingStep> expected;
    };
    // The stored flag decides first: unset or false starts at the welcome step whatever the
    // permission. With the flag true, a lost permission opens the window straight at the
    // permission step, and a granted one opens nothing.
    const Case cases[] = {
        {"never run", std::nullopt, true, ui::OnboardingStep::welcome},
        {"never finished, input refused", false, false, ui::OnboardingStep::welcome},
        {"finished, input lost since", true, false, ui::OnboardingStep::permission},
        {"finished and input allowed", true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The controller decides about the window when it starts, so each case needs a new one,
        // with the stored values and the permission in place beforehand.
        tray.reset();
        defaults.values.clear();
        if (c.completed) {
            // Left unstored for the first case, which keeps "never run" apart from a stored false.
            defaults.setBool("onboardingCompleted", *c.completed);
        }
        permission.trusted = c.trusted;
        ui::TrayController& controller = startTray();
        ui::OnboardingWindow* window = controller.onboardingWindow();
        if (!c.expected) {
            EXPECT_EQ(window, nullptr);
            continue;
        }
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Welcome to Lumeto"));
        EXPECT_EQ(window->model().step(), *c.expected);
        EXPECT_EQ(window->model().granted(), c.trusted);
    }
}

TEST_F(TrayControllerTest, FinishingTheFirstRunStoresTheFlagAndClosesTheWindow) {
    // The missing permission brings the permission step into the flow.
    permission.trusted = false;  // welcome, permission (missing), ready
    ui::TrayController& controller = startTray();
    ui::OnboardingWindow* window = controller.onboardingWindow();
    ASSERT_NE(window, nullptr);
    for (ui::OnboardingStep step :
         {ui::OnboardingStep::welcome, ui::OnboardingStep::permission, ui::OnboardingStep::ready}) {
        EXPECT_EQ(window->model().step(), step);
        // Checked before each press, the one on the ready step included: the flag is stored by the
        // last press, not by reaching that step.
        EXPECT_FALSE(defaults.boolValue("onboardingCompleted"));
        EXPECT_TRUE(window->isVisible());
        click(window->findChild<QPushButton*>(QStringLiteral("onboardingFooterButton")));
        loop.runPending();
        settleQt();
    }
    EXPECT_TRUE(defaults.boolValue("onboardingCompleted"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(controller.onboardingWindow(), window);  // kept for another showing
}

TEST_F(TrayControllerTest, ClosingTheFirstRunWindowStoresNothing) {
    ui::TrayController& controller = startTray();
    ASSERT_NE(controller.onboardingWindow(), nullptr);
    controller.onboardingWindow()->close();
    // Asks whether a value exists at all. boolValue() would also give false for a stored false and
    // so couldn't show that nothing was written.
    EXPECT_FALSE(defaults.value("onboardingCompleted").has_value());
}

// ---- debug window, quitting -----------------------------------------------------------------

TEST_F(TrayControllerTest, DebugWindowIsBroughtForwardWhileOpenAndRebuiltAfterItsClose) {
    ui::TrayController& controller = startTray();
    EXPECT_EQ(controller.debugWindow(), nullptr);
    controller.showDebugWindow();
    // A QPointer, because the window deletes itself some time after its closing and the test has
    // to see that happen.
    QPointer<ui::DebugWindow> first = controller.debugWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Debug Info"));

    controller.showDebugWindow();
    // The second call reuses the open window rather than building another.
    EXPECT_EQ(controller.debugWindow(), first.data());

    click(first->findChild<QPushButton*>(QStringLiteral("debugCloseButton")));
    // The controller forgets the window as soon as it closes, while the object itself may live
    // until Qt's pending events run; that is why the deletion is checked after settling.
    EXPECT_EQ(controller.debugWindow(), nullptr);
    settleQt();
    EXPECT_TRUE(first.isNull());

    controller.showDebugWindow();
    ASSERT_NE(controller.debugWindow(), nullptr);
    EXPECT_TRUE(controller.debugWindow()->isVisible());

    // Closed by the title bar's button: the next opening builds a new one too.
    QPointer<ui::DebugWindow> second = controller.debugWindow();
    second->close();
    settleQt();
    EXPECT_TRUE(second.isNull());
    controller.showDebugWindow();
    ASSERT_NE(controller.debugWindow(), nullptr);
    EXPECT_TRUE(controller.debugWindow()->isVisible());
}

TEST_F(TrayControllerTest, QuitStopsMonitoringThenEnds) {
    ui::TrayController& controller = startTray();
    // Without a running engine the check after quit() would pass for the wrong reason.
    ASSERT_TRUE(engine->isRunning());
    controller.quit();
    EXPECT_FALSE(engine->isRunning());
    EXPECT_EQ(terminations, 1);
}

}  // namespace
}  // namespace lumeto::testing
