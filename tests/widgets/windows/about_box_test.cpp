// SPDX-License-Identifier: MIT
#include "ui/qt/windows/about_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "widgets/windows/window_test_support.h"

namespace lumeto::testing {
namespace {

using ui::BuildVersion;

// Joined straight onto the version line, so it opens with the blank line that parts the two. The
// test compares the whole text, which makes this wording part of what is checked.
const std::string aboutTail =
    "\n\nKeeps your computer active to prevent messaging apps from marking you as away.\n\n"
    "Works with Teams, Slack, Zoom, and any app that reads system idle time.";

TEST(AboutBoxTest, ShowsTheNameVersionAndOneOkButton) {
    struct Case {
        std::string name;
        BuildVersion version;
        std::string versionLine;
    };
    // A missing build number is shown as 1 and a missing version as 1.0, so an empty BuildVersion
    // gives "Version 1.0 (1)".
    const std::vector<Case> cases{
        {"from the build", {"0.1.0", "57"}, "Version 0.1.0 (57)"},
        {"no build number", {"0.1.0", std::nullopt}, "Version 0.1.0 (1)"},
        {"nothing from the build", {}, "Version 1.0 (1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QMessageBox> box(ui::makeAboutBox(c.version));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Lumeto - Keep Active"));
        EXPECT_EQ(box->text(), QStringLiteral("Lumeto - Keep Active"));
        EXPECT_EQ(box->informativeText().toStdString(), c.versionLine + aboutTail);
        // An assertion that ends the test, because front() below needs a list that is not empty.
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("OK"));
        EXPECT_EQ(box->defaultButton(), box->buttons().front());
        EXPECT_FALSE(box->iconPixmap().isNull());
        // Making the box must not show it: that is left to the caller.
        EXPECT_FALSE(box->isVisible());
    }
}

TEST(AboutBoxTest, LinesOfTheInformativeTextStayApart) {
    const std::unique_ptr<QMessageBox> box(ui::makeAboutBox({"0.1.0", "57"}));
    box->show();
    // Each paragraph on its own line: the box is taller than one line of text per paragraph.
    const auto labels = box->findChildren<QLabel*>();
    // Without a label that matches, the loop would check nothing and still pass.
    bool found = false;
    for (const QLabel* label : labels) {
        if (label->text() == box->informativeText()) {
            found = true;
            // Rich text would fold the newlines into spaces and run the paragraphs together.
            EXPECT_NE(label->textFormat(), Qt::RichText);
            // Three paragraphs and two blank lines make at least five lines, so more than four
            // line heights means that the breaks were kept.
            EXPECT_GT(label->height(), 4 * label->fontMetrics().height());
        }
    }
    EXPECT_TRUE(found);
    // This is the name QMessageBox itself gives to the label of its main text.
    const auto* name = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->font().bold());
    EXPECT_TRUE(saveScreenshot(*box, QStringLiteral("about.png")));
}

// showAboutBox returns only when the box is closed, so the click has to be queued before the call.
// The flag stays false if the queued step never met the expected box.
TEST(AboutBoxTest, ShowAboutBoxRunsModallyUntilOk) {
    bool sawModalBox = false;
    // Runs inside the box's own event loop, once it is up.
    QTimer::singleShot(0, [&sawModalBox] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        sawModalBox = box->isModal() && box->text() == QStringLiteral("Lumeto - Keep Active");
        // Ends the box's event loop, which lets showAboutBox return.
        box->buttons().front()->click();
    });
    ui::showAboutBox({"0.1.0", "57"});
    EXPECT_TRUE(sawModalBox);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace lumeto::testing
