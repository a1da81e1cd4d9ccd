// SPDX-License-Identifier: MIT
#include "support/widgets/panel_rig.h"

#include "ui/qt/windows/away_check_window.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "ui/qt/widgets/look_mapping.h"
#include "ui/qt/widgets/rounded_fill.h"
#include "widgets/windows/window_test_support.h"

namespace lumeto::testing {
namespace {

using ui::AwayCheckFacts;
using ui::AwayCheckWindow;
using ui::CheckMark;

// The starting point in which each fact is a good one. A test spoils single fields before open(),
// so a row that turns amber or red can be traced to the field that was changed.
AwayCheckFacts wellDesktop() {
    AwayCheckFacts facts;
    facts.idleSource = "XSync IDLETIME";
    facts.idleReading = IdleReading::value(4.0);
    facts.inputPath = "XTest";
    facts.sleepInhibitor = "logind";
    facts.inhibitorListed = true;
    facts.teams = ui::TeamsClient::teamsForLinux;
    facts.teamsRunning = true;
    return facts;
}

// The check window over the live engine on fake ports and virtual time.
class AwayCheckWindowTest : public ::testing::Test, public PanelRig {
  protected:
    // Starts the engine before the window is built over it. The window gets the desktop facts
    // through a callback that copies the member when called, so a test sets desktop before open()
    // for the first reading to include its changes.
    void open() {
        start();
        loop.runPending();
        window = std::make_unique<AwayCheckWindow>(
            ui::AwayCheckWindowModel::Services{*engine, stats, formatters, loop, loop,
                                               [this] { return desktop; }, "/home/ada"},
            [this] { ++closes; });
        window->show();
        settle();
    }

    // The virtual loop and Qt's event queue can each give the other new work, so one pass over
    // both may leave something waiting. Three turns let such a chain reach the widgets before a
    // test reads them.
    void settle() {
        for (int turn = 0; turn < 3; ++turn) {
            loop.runPending();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Takes turns between the simulation and the two event queues, since a step finished in one
    // may start the next in the other. Eight rounds is a generous bound, not the number of steps
    // in a nudge.
    void pumpNudge() {
        for (int turn = 0; turn < 8; ++turn) {
            simulation.runAll();
            settle();
        }
    }

    // Rows are found by object name, for example "checkRow:Idle time". The result is null when
    // there is no such row.
    QWidget* row(const std::string& title) const {
        return window->findChild<QWidget*>(QString::fromStdString("checkRow:" + title));
    }
    // A missing row gives "<no row>", so the comparison fails with a readable text instead of
    // following a null pointer.
    std::string rowText(const std::string& title, const char* part) const {
        QWidget* found = row(title);
        return found != nullptr ? labelText(*found, QString::fromLatin1(part)) : "<no row>";
    }
    // Needs a row that exists and has a mark, as neither pointer is checked. The fill is turned
    // into a colour with the mark's own palette, while roleColour() uses the window's, so
    // comparing them relies on both palettes agreeing.
    QColor markOf(const std::string& title) const {
        const auto* mark = row(title)->findChild<ui::RoundedFill*>(QStringLiteral("mark"));
        return ui::fillColor(mark->fill(), mark->palette());
    }
    QColor roleColour(ui::ColorRole role) const { return ui::roleColor(role, window->palette()); }
    QPushButton* button(const char* name) const {
        return window->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Declared before the window, so it is destroyed after it: the window's callback reads this
    // member.
    AwayCheckFacts desktop = wellDesktop();
    std::unique_ptr<AwayCheckWindow> window;
    int closes = 0;
};

// One amber cause, one red cause and the rest left well, so that all three colours are checked in
// a single window.
TEST_F(AwayCheckWindowTest, OneRowPerCauseWithItsMarkFindingAndAdvice) {
    desktop.teamsRunning = false;  // amber
    desktop.idleSource.reset();    // red
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Why do I still show Away?"));
    for (const char* title :
         {"Monitoring", "Idle time", "Nudges", "Chat apps' idle clock", "Sleep", "Teams"}) {
        // Ends the test on a missing row, because markOf() below follows the pointer unchecked.
        ASSERT_NE(row(title), nullptr) << title;
        EXPECT_EQ(rowText(title, "title"), title);
    }
    EXPECT_EQ(markOf("Monitoring"), roleColour(ui::ColorRole::green));
    EXPECT_EQ(markOf("Teams"), roleColour(ui::ColorRole::orange));
    EXPECT_EQ(markOf("Idle time"), roleColour(ui::ColorRole::red));
    EXPECT_EQ(rowText("Idle time", "finding"), "No idle source works on this desktop.");
    EXPECT_NE(rowText("Idle time", "advice"), "");
    EXPECT_TRUE(row("Idle time")->findChild<QWidget*>(QStringLiteral("advice"))->isVisible());
    // A green row has nothing to do.
    EXPECT_FALSE(row("Monitoring")->findChild<QWidget*>(QStringLiteral("advice"))->isVisible());
    EXPECT_EQ(labelText(*window, QStringLiteral("unverifiedNudges")),
              "Nudges your desktop ignored: 0 today, 0 in the last 7 days");
}

TEST_F(AwayCheckWindowTest, RowsFollowTheEngine) {
    open();
    EXPECT_EQ(markOf("Monitoring"), roleColour(ui::ColorRole::green));
    engine->stopMonitoring();
    settle();
    EXPECT_EQ(markOf("Monitoring"), roleColour(ui::ColorRole::red));
    EXPECT_EQ(rowText("Monitoring", "finding"), "Monitoring is off.");
}

TEST_F(AwayCheckWindowTest, TestNowCountsDownInTheNudgesRowAndShowsTheOutcomeThere) {
    open();
    // Searched for inside the row, since other rows have a child of the same name.
    QPushButton* test = row("Nudges")->findChild<QPushButton*>(QStringLiteral("testNowButton"));
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->isVisible());
    EXPECT_EQ(test->text(), QStringLiteral("Test now"));
    // Only the row of the input path offers it.
    EXPECT_FALSE(row("Sleep")->findChild<QWidget*>(QStringLiteral("testNowButton"))->isVisible());

    QTest::mouseClick(test, Qt::LeftButton);
    settle();
    EXPECT_EQ(rowText("Nudges", "testText"), "Keep still\u2026 3");
    // Disabled during the run, so a second click cannot start another test on top of it.
    EXPECT_FALSE(test->isEnabled());
    // Two of the three seconds pass, which takes the countdown from 3 to 1.
    loop.advance(2.0);
    settle();
    EXPECT_EQ(rowText("Nudges", "testText"), "Keep still\u2026 1");

    // Set before the last second runs out, so that when the countdown ends the idle reading is
    // that of someone who kept still.
    idle.setIdle(3);
    loop.advance(1.0);
    settle();
    EXPECT_EQ(rowText("Nudges", "testText"), "Checking\u2026");
    // The text stays at "Checking…" until the simulated nudge has been carried out and its result
    // has come back.
    pumpNudge();
    EXPECT_EQ(rowText("Nudges", "testText"), "Test: your desktop counted the pointer nudge.");
    EXPECT_TRUE(test->isEnabled());
    EXPECT_EQ(markOf("Nudges"), roleColour(ui::ColorRole::green));
    EXPECT_EQ(markOf("Chat apps' idle clock"), roleColour(ui::ColorRole::green));
}

TEST_F(AwayCheckWindowTest, CopyReportPutsTheDoctorsTextOnTheClipboard) {
    // Puts the home folder into a text that ends up in the report, so there is something to
    // shorten: "/home/ada/.X0" must come out as "~/.X0".
    desktop.idleReading = IdleReading::failure("the server at /home/ada/.X0 went away");
    open();
    // Emptied first, so that text left by an earlier test cannot pass for the copy.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(button("copyReportButton"), Qt::LeftButton);
    settle();
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied, ui::awayCheckReport(window->model().check(), "/home/ada"));
    EXPECT_NE(copied.find("PROBLEM  Idle time\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("~/.X0"), std::string::npos) << copied;
    // The full path must not be left anywhere in the report, not just in the line looked at above.
    EXPECT_EQ(copied.find("/home/ada"), std::string::npos) << copied;
    EXPECT_EQ(labelText(*window, QStringLiteral("copiedText")), "Copied to the clipboard.");
}

TEST_F(AwayCheckWindowTest, CloseRunsTheHostsAction) {
    open();
    QTest::mouseClick(button("closeButton"), Qt::LeftButton);
    EXPECT_EQ(closes, 1);
}

}  // namespace
}  // namespace lumeto::testing
