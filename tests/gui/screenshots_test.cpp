// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/support/screen_grab.h"
#include "gui/support/screenshot_desk.h"
#include "support/widgets/panel_rig.h"
#include "ui/menubar/status_item_model.h"
#include "ui/onboarding/linux_permission_texts.h"
#include "ui/onboarding/onboarding_model.h"
#include "ui/qt/panel/panel_view.h"
#include "ui/qt/tray/panel_popup.h"
#include "ui/qt/windows/about_box.h"
#include "ui/qt/windows/debug_window.h"
#include "ui/qt/windows/onboarding_window.h"
#include "ui/qt/windows/system_facts.h"

namespace lumeto::testing {
namespace {

// Where a tray in a bar along the top of the screen would have the icon.
ui::PanelAnchor topBarAnchor(QScreen* screen) {
    // Without a screen the fallback has the size of the Xvfb screen that the test program starts,
    // 1280 by 800.
    const QRect whole = screen != nullptr ? screen->geometry() : QRect(0, 0, 1280, 800);
    ui::PanelAnchor anchor;
    // QRect::right() is the last column inside the rectangle, so on a 1280 by 800 screen at the
    // origin it is 1279, and the icon covers x 1239 to 1262 and y 4 to 27.
    anchor.icon = QRect(whole.right() - 40, whole.top() + 4, 24, 24);
    anchor.cursor = anchor.icon.center();
    anchor.screen = whole;
    // Only the top edge moves, down by the 32 pixels of the bar: 1280 by 800 leaves 1280 by 768
    // starting at y 32.
    anchor.available = whole.adjusted(0, 32, 0, 0);
    return anchor;
}

// A dark desktop theme for as long as it lives: the application palette a dark Qt theme gives.
class DarkPalette {
  public:
    // The current palette is copied in the initialiser, before the body replaces it, so the
    // destructor can put it back.
    DarkPalette() : saved_(QApplication::palette()) {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
        dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
        dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
        dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
        dark.setColor(QPalette::ButtonText, QColor(0xf0, 0xf0, 0xf0));
        dark.setColor(QPalette::Highlight, QColor(0x2f, 0x80, 0xed));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
        // Setting a role without a group sets it for all groups, so the greyed colours must come
        // after the general ones or they would be overwritten.
        dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
        dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
        dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
        QApplication::setPalette(dark);
    }
    ~DarkPalette() { QApplication::setPalette(saved_); }
    // A copy would put the saved palette back a second time, possibly while another theme is in
    // use.
    DarkPalette(const DarkPalette&) = delete;
    DarkPalette& operator=(const DarkPalette&) = delete;

  private:
    QPalette saved_;
};

// One state of the panel: `arrange` brings the desk into it, `expectedIcon` proves that it got
// there, and `dark` draws it under DarkPalette.
struct PanelCase {
    std::string name;
    std::function<void(Desk&)> arrange;
    ui::EyeIconState expectedIcon;
    bool dark = false;
};

std::ostream& operator<<(std::ostream& out, const PanelCase& c) {
    return out << c.name;
}

// Test names: the case's own name.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    // GoogleTest needs these names to be unique within a suite and made of letters, digits and
    // underscores, so a case called "active dark" would be refused where "active_dark" is
    // accepted.
    return param.param.name;
}

class PanelPicture : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PanelPicture, ShowsTheStateInThePopupAsTheXServerDrawsIt) {
    // The palette has to be in place before any widget is made. Declared first, it is also
    // destroyed last, so the old palette returns only after the popup and the desk are gone.
    std::optional<DarkPalette> theme;
    if (GetParam().dark) {
        theme.emplace();
    }
    Desk desk;
    GetParam().arrange(desk);
    desk.settle();
    // The state the picture is meant to show, as the tray icon would read it.
    ui::StatusItemModel status(*desk.engine, desk.calendar, desk.formatters, desk.defaults,
                               desk.permissions);
    // A wrong state ends the test here, before a picture is saved under a name that does not fit
    // it.
    ASSERT_EQ(status.iconState(), GetParam().expectedIcon);

    ui::PanelPopup popup(*desk.context);
    popup.open(topBarAnchor(QGuiApplication::primaryScreen()), ui::PanelWindowKind::popup);
    ASSERT_NE(popup.panel(), nullptr);
    const Shot shot = grabFromServer(popup, desk, "panel_" + GetParam().name);
    // The width is fixed at 310, while the height only has a lower bound, so a state may show more
    // or less content.
    EXPECT_EQ(shot.size.width(), 310);
    EXPECT_GT(shot.size.height(), 100);
    EXPECT_FALSE(shot.blank) << shot.path;
    popup.dismiss();
}

// Outside the hours: a schedule of 13:00 to 17:00 on a Monday at 10:00.
void scheduleExcludingNow(Desk& desk) {
    // With the desk's clock at 10:00 the start at 13:00 is still three hours away, so the engine
    // should report outsideHours.
    desk.engine->setUseWorkingHours(true);
    desk.engine->setWorkingHoursStart(utc(2025, 3, 3, 13, 0));
    desk.engine->setWorkingHoursEnd(utc(2025, 3, 3, 17, 0));
}

// The two dark cases repeat "active" and "outside_hours" with the same arrangement and expected
// icon; their own names give them separate picture files.
INSTANTIATE_TEST_SUITE_P(
    States, PanelPicture,
    ::testing::Values(
        PanelCase{"active", [](Desk&) {}, ui::EyeIconState::active},
        PanelCase{"paused", [](Desk& d) { d.engine->pause(d.loop.now() + 3600.0); },
                  ui::EyeIconState::paused},
        PanelCase{"outside_hours", scheduleExcludingNow, ui::EyeIconState::outsideHours},
        PanelCase{"off", [](Desk& d) { d.engine->stopMonitoring(); }, ui::EyeIconState::off},
        PanelCase{"active_dark", [](Desk&) {}, ui::EyeIconState::active, true},
        PanelCase{"outside_hours_dark", scheduleExcludingNow, ui::EyeIconState::outsideHours,
                  true}),
    caseName<PanelCase>);

// One picture of the first-run window. `trayAvailable` and `gnome` default to the ordinary case,
// so only the "no tray" rows have to name them.
struct FirstRunCase {
    std::string name;
    ui::OnboardingStep step;
    bool granted;
    bool trayAvailable = true;
    bool gnome = false;
};

std::ostream& operator<<(std::ostream& out, const FirstRunCase& c) {
    return out << c.name;
}

class FirstRunPicture : public ::testing::TestWithParam<FirstRunCase> {};

TEST_P(FirstRunPicture, ShowsTheStepAtTheWindowsSize) {
    Desk desk;
    // The same value goes to the fake permission and to the window's constructor, so the window
    // does not start with one answer and then read another.
    desk.permission.trusted = GetParam().granted;
    ui::OnboardingWindow window(
        GetParam().step, GetParam().granted,
        ui::linuxOnboardingTexts(ui::x11PermissionTexts(), GetParam().gnome), desk.permissions,
        desk.loop, [] {});
    // Set before the window is shown, so the picture cannot catch the step with the tray's default
    // state.
    window.model().setTrayAvailable(GetParam().trayAvailable);
    window.show();
    const Shot shot = grabFromServer(window, desk, "onboarding_" + GetParam().name);
    const ui::OnboardingLayout layout = ui::OnboardingModel::layout();
    // The expected size is taken from the model's layout, so a change of layout needs no new
    // numbers here.
    EXPECT_EQ(shot.size, QSize(static_cast<int>(layout.width), static_cast<int>(layout.height)));
    EXPECT_FALSE(shot.blank) << shot.path;
    // Read after the grab, so a window that has moved on by itself fails; "permission_granted"
    // must still be on the permission step.
    EXPECT_EQ(window.model().step(), GetParam().step);
}

// The last two cases differ only in `gnome`, which selects the texts the window is given, and so
// show the missing tray with both sets.
INSTANTIATE_TEST_SUITE_P(
    Steps, FirstRunPicture,
    ::testing::Values(FirstRunCase{"welcome", ui::OnboardingStep::welcome, true},
                      FirstRunCase{"permission", ui::OnboardingStep::permission, false},
                      FirstRunCase{"permission_granted", ui::OnboardingStep::permission, true},
                      FirstRunCase{"ready", ui::OnboardingStep::ready, true},
                      FirstRunCase{"ready_no_tray", ui::OnboardingStep::ready, true, false},
                      FirstRunCase{"ready_no_tray_gnome", ui::OnboardingStep::ready, true, false,
                                   true}),
    caseName<FirstRunCase>);

// Only a least width of 300 is asked for here, not an exact size as for the first-run window.
TEST(DebugWindowPicture, ShowsTheEngineValuesAndTheSystemFacts) {
    Desk desk;
    ui::DebugWindow window(*desk.engine, desk.loop, desk.permissions, desk.loop,
                           ui::linuxSystemFactsSource(ui::BuildVersion{"0.1.0", "27"}), [] {});
    window.show();
    const Shot shot = grabFromServer(window, desk, "debug_window");
    EXPECT_GE(shot.size.width(), 300);
    EXPECT_FALSE(shot.blank) << shot.path;
}

TEST(AboutPicture, ShowsNameVersionAndPurpose) {
    Desk desk;
    // The caller owns the box, so the smart pointer deletes it at the end of the test, before the
    // desk.
    std::unique_ptr<QMessageBox> box(ui::makeAboutBox(ui::BuildVersion{"0.1.0", "27"}));
    ASSERT_NE(box, nullptr);
    // show() returns at once; exec() would wait in its own event loop for someone to close the
    // box, and the grab would never be reached.
    box->show();
    const Shot shot = grabFromServer(*box, desk, "about");
    EXPECT_FALSE(shot.blank) << shot.path;
    // Only the beginning is compared, so text may follow it: version "0.1.0" and build "27" must
    // give "Version 0.1.0 (27)".
    EXPECT_THAT(box->informativeText().toStdString(), ::testing::StartsWith("Version 0.1.0 (27)"));
}

}  // namespace
}  // namespace lumeto::testing
