// SPDX-License-Identifier: MIT
#include "tray_fixture.h"

#include <QMenu>

#include <QTest>

#include "ui/qt/panel/panel_view.h"
#include "ui/qt/tray/panel_popup.h"

namespace lumeto::testing {
namespace {

using ui::PanelWindowKind;

// Tests how the panel is shown, from the choice of window kind to the life of the popup itself.
// The first test needs just a platform name and a tray flag. The others open a real PanelPopup at
// a fixed bottom bar, then change the engine, the focus or the keyboard and look at the window.
// Changes arrive through two queues, the test loop and Qt's events, so both are run before
// anything that depends on them is measured.
TEST(PanelWindowKind, PopupOnX11DialogOnWaylandWindowWithoutATray) {
    struct Case {
        const char* platform;
        bool tray;
        PanelWindowKind expected;
    };
    // A missing tray outweighs the platform: "wayland" is a dialog with a tray and an ordinary
    // window without one.
    const Case cases[] = {
        {"xcb", true, PanelWindowKind::popup},      {"offscreen", true, PanelWindowKind::popup},
        {"wayland", true, PanelWindowKind::dialog}, {"wayland-egl", true, PanelWindowKind::dialog},
        {"xcb", false, PanelWindowKind::window},    {"wayland", false, PanelWindowKind::window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + (c.tray ? " with a tray" : " without a tray"));
        EXPECT_EQ(ui::panelWindowKind(QString::fromLatin1(c.platform), c.tray), c.expected);
    }
}

class PanelPopupTest : public TrayTest {
  protected:
    // The engine is started and its pending work run first, so the context and the popup are built
    // on a settled state.
    void SetUp() override {
        start();
        loop.runPending();
        context.emplace(panelContext());
        popup = std::make_unique<ui::PanelPopup>(*context);
    }

    // An icon in a bar along the bottom of a 1920 x 1080 screen that reserves 32 pixels.
    const ui::PanelAnchor bottomBar{QRect(400, 1052, 24, 24), QPoint(), QRect(0, 0, 1920, 1080),
                                    QRect(0, 0, 1920, 1048)};
    // Declared before the popup, and so destroyed after it: the popup is built from this context.
    std::optional<ui::PanelContext> context;
    std::unique_ptr<ui::PanelPopup> popup;
};

TEST_F(PanelPopupTest, OpensAtTheIconWithThePanelsSize) {
    popup->open(bottomBar, PanelWindowKind::popup);
    ASSERT_TRUE(popup->isOpen());
    ASSERT_NE(popup->panel(), nullptr);
    EXPECT_EQ(popup->windowType(), Qt::Popup);
    EXPECT_EQ(popup->windowTitle(), QStringLiteral("Lumeto"));
    EXPECT_EQ(popup->width(), 310);
    EXPECT_EQ(popup->size(), popup->panel()->sizeHint());
    // Centred on the icon, standing on the reserved strip with the margin.
    const QRect frame = popup->frameGeometry();
    // The icon's centre is (400 + 423) / 2 = 411; a frame 310 wide starts at 411 - 154 = 257.
    EXPECT_EQ(frame.x(), 411 - (frame.width() - 1) / 2);
    // QRect::bottom() is the last row inside the frame, so one is added to get the edge, here
    // 1040.
    EXPECT_EQ(frame.bottom() + 1, 1048 - 8);
}

TEST_F(PanelPopupTest, GrowsWithItsSectionsAndKeepsItsFootAtTheIcon) {
    popup->open(bottomBar, PanelWindowKind::popup);
    // The first layout has to be finished, or the height and foot taken next would not be the
    // resting ones.
    settleQt();
    const int before = popup->height();
    const int foot = popup->frameGeometry().bottom();

    engine->setUseWorkingHours(true);  // the schedule shows its time and day rows
    // The loop hands the engine's change to the panel, then Qt lays out and resizes the window; in
    // the other order the new size would not be there yet.
    loop.runPending();
    settleQt();
    EXPECT_GT(popup->height(), before);
    EXPECT_EQ(popup->height(), popup->panel()->sizeHint().height());
    // The icon is below the panel, so growth has to move the top edge up. Keeping the top fixed
    // would push the foot over the bar.
    EXPECT_EQ(popup->frameGeometry().bottom(), foot);
    EXPECT_TRUE(saveScreenshot(*popup, "tray_panel_schedule.png"));

    engine->setUseWorkingHours(false);
    loop.runPending();
    settleQt();
    EXPECT_EQ(popup->height(), before);
    EXPECT_EQ(popup->frameGeometry().bottom(), foot);
}

TEST_F(PanelPopupTest, EscapeClosesThePopupAndTheDialog) {
    for (PanelWindowKind kind : {PanelWindowKind::popup, PanelWindowKind::dialog}) {
        popup->open(bottomBar, kind);
        ASSERT_TRUE(popup->isOpen());
        QTest::keyClick(popup.get(), Qt::Key_Escape);
        EXPECT_FALSE(popup->isOpen());
    }
    popup->open(bottomBar, PanelWindowKind::window);
    // Escape is for the kinds that come and go at the icon; the ordinary window stays.
    QTest::keyClick(popup.get(), Qt::Key_Escape);
    EXPECT_TRUE(popup->isOpen());
}

TEST_F(PanelPopupTest, AnOrdinaryWindowIsCentredAndOnlyItsUsersCloseIsReported) {
    int userCloses = 0;
    popup->setOnWindowClosedByUser([&] { ++userCloses; });
    popup->open(bottomBar, PanelWindowKind::window);
    EXPECT_EQ(popup->windowType(), Qt::Window);
    // The centre is that of the free area, (959, 523), not of the whole screen, whose middle row
    // is 539.
    EXPECT_EQ(popup->frameGeometry().center(), QRect(0, 0, 1920, 1048).center());

    // dismiss() is the program's own way to close the window and isn't reported, while close()
    // stands for the user's close button.
    popup->dismiss();
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(userCloses, 0);

    popup->open(bottomBar, PanelWindowKind::window);
    popup->close();
    EXPECT_EQ(userCloses, 1);

    // Popups and dialogs close all the time; that is never reported.
    popup->open(bottomBar, PanelWindowKind::popup);
    popup->close();
    EXPECT_EQ(userCloses, 1);
}

// The dialog (Wayland) closes when another window takes the focus, as a popup does; its own
// menu does not count, and an ordinary window stays.
TEST_F(PanelPopupTest, TheDialogClosesWhenAnotherWindowTakesTheFocus) {
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another application"));
    // setActiveWindow tells Qt directly, so the test doesn't depend on a window manager granting
    // the focus. Qt is settled on both sides of the loop because the focus change may queue loop
    // work, which may in turn post Qt events.
    auto activate = [&](QWidget& window) {
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        settleQt();
        loop.runPending();
        settleQt();
    };
    struct Case {
        PanelWindowKind kind;
        bool closes;
    };
    for (const Case& c : {Case{PanelWindowKind::dialog, true}, Case{PanelWindowKind::window, false},
                          Case{PanelWindowKind::popup, false}}) {
        // The enum class has no stream output, hence the cast.
        SCOPED_TRACE(static_cast<int>(c.kind));
        popup->open(bottomBar, c.kind);
        activate(*popup);
        ASSERT_TRUE(popup->isActiveWindow());
        activate(other);
        EXPECT_EQ(popup->isOpen(), !c.closes);
        // Two of the kinds are still open here, and the next round has to start from a closed
        // panel.
        popup->dismiss();
    }

    // Its More menu takes the keyboard, not the panel's place.
    popup->open(bottomBar, PanelWindowKind::dialog);
    activate(*popup);
    auto* menu = popup->findChild<QMenu*>(QStringLiteral("moreMenu"));
    ASSERT_NE(menu, nullptr);
    // popup() returns at once; exec() would wait in its own event loop until the menu closed.
    menu->popup(popup->mapToGlobal(QPoint(10, 10)));
    settleQt();
    loop.runPending();
    EXPECT_TRUE(popup->isOpen());
    menu->close();
    settleQt();
    loop.runPending();
    EXPECT_TRUE(popup->isOpen());
}

TEST_F(PanelPopupTest, ToggleAlternatesAndBuildsANewPanelEachOpening) {
    popup->toggle(bottomBar, PanelWindowKind::popup);
    // The QPointer turns null when the panel is deleted, which lets the test see the deletion
    // without touching freed memory.
    QPointer<ui::PanelView> first = popup->panel();
    ASSERT_TRUE(popup->isOpen());
    popup->toggle(bottomBar, PanelWindowKind::popup);
    EXPECT_FALSE(popup->isOpen());
    popup->toggle(bottomBar, PanelWindowKind::popup);
    EXPECT_TRUE(popup->isOpen());
    EXPECT_NE(popup->panel(), first.data());
    // A closed panel may live on until Qt's pending events have run, so its end is checked after
    // settling.
    settleQt();
    EXPECT_TRUE(first.isNull());
    // Three toggles make two openings, as the middle one closes.
    EXPECT_EQ(popup->openings(), 2);
}

}  // namespace
}  // namespace lumeto::testing
