// SPDX-License-Identifier: MIT
#include "update_rig.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "system/update/update_schedule.h"
#include "widgets/windows/window_test_support.h"

namespace lumeto::testing {
namespace {

using ui::UpdateDialogState;

// The assertions end only this helper, not the calling test: a missing or hidden button is
// recorded as a failure and the test goes on. The null check has to come first, as the later lines
// use the pointer.
void click(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The real dialog driven by the real updater; no automatic check falls due during a test.
class UpdateDialogTest : public ::testing::Test, public UpdateRig {
  protected:
    // The last check is stored as made just now before the updater is built; the other order would
    // let the updater start without that time. Running the pending work then lets anything queued
    // at launch happen here and not in the middle of a test.
    void open(bool distributionPackage = false) {
        defaults.setDouble(settings::updateLastCheckTime.name, loop.now().secondsSince1970);
        makeUpdater(config(true, distributionPackage));
        loop.runPending();
        ASSERT_FALSE(dialog->isVisible());
    }

    // Finds the button by object name, hidden or not, and gives null when there is none; click()
    // turns that null into a test failure.
    QPushButton* button(const char* name) const {
        return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // The visible buttons' titles, leading to trailing, and the default one's.
    std::vector<std::string> buttonRow() const {
        // Applies any layout still waiting, since showing or hiding buttons moves the others and
        // the sort below reads their positions.
        dialog->layout()->activate();
        std::vector<QPushButton*> shown;
        for (QPushButton* each : dialog->findChildren<QPushButton*>()) {
            if (each->isVisible()) {
                shown.push_back(each);
            }
        }
        // findChildren gives no screen order, so the row is sorted by x. These positions are
        // relative to the parent, so the comparison holds only while the buttons share one parent
        // widget.
        std::sort(shown.begin(), shown.end(),
                  [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        std::vector<std::string> titles;
        for (QPushButton* each : shown) {
            titles.push_back(each->text().toStdString() + (each->isDefault() ? " (default)" : ""));
        }
        return titles;
    }
    std::string title() const { return labelText(*dialog, QStringLiteral("updateTitle")); }
    std::string message() const { return labelText(*dialog, QStringLiteral("updateMessage")); }
    // The bar has to exist even while hidden, because the lookup result is used unchecked.
    bool progressShows() const {
        return dialog->findChild<QProgressBar*>(QStringLiteral("updateProgress"))->isVisible();
    }
    QLabel* notesLink() const { return dialog->findChild<QLabel*>("releaseNotesLink"); }
    void screenshot(const char* name) {
        QApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*dialog, QString::fromLatin1(name))) << name;
    }
};

TEST_F(UpdateDialogTest, ACheckThatFindsAnUpdateDownloadsVerifiesAndShowsIt) {
    open();
    // The request stays pending until the test answers it, so the checking state can be inspected
    // first. Each answerBody() below moves the dialog on before it returns, with no waiting.
    updater->checkNow();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Software Update"));
    EXPECT_EQ(title(), "Checking for updates\u2026");
    EXPECT_TRUE(progressShows());
    EXPECT_EQ(buttonRow(), (std::vector<std::string>{"Cancel"}));
    screenshot("update_checking.png");

    transport.answerBody(feedOffering13());
    EXPECT_EQ(dialog->model().content().state, UpdateDialogState::updateAvailable);
    EXPECT_EQ(title(), "A new version of Lumeto is available!");
    EXPECT_EQ(message(),
              "Lumeto 1.3 is now available\u2014you have 1.2. Would you like to download it now?");
    EXPECT_FALSE(progressShows());
    EXPECT_TRUE(notesLink()->isVisible());
    EXPECT_EQ(buttonRow(), (std::vector<std::string>{"Skip This Version", "Remind Me Later",
                                                     "Download (default)"}));
    screenshot("update_available.png");

    click(button("downloadButton"));
    ASSERT_EQ(transport.pendingCount(), 1u);
    EXPECT_EQ(transport.pending().url, archiveURL);
    // The download limit is the archive's exact length, so a longer body would exceed it.
    EXPECT_EQ(transport.pending().maxBytes, archive.size());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(title(), "Downloading update\u2026");
    EXPECT_EQ(message(), "Lumeto 1.3 (2.0 KB). It is verified before it is kept.");
    EXPECT_TRUE(progressShows());
    screenshot("update_downloading.png");

    transport.answerBody(archive);
    EXPECT_EQ(title(), "Downloaded and verified");
    EXPECT_EQ(downloads.saved.size(), 1u);
    EXPECT_EQ(buttonRow(), (std::vector<std::string>{"OK", "Show in Folder (default)"}));
    screenshot("update_downloaded.png");

    click(button("showInFolderButton"));
    ASSERT_EQ(workspace.openedURLs.size(), 1u);
    // Only the directory is searched for, which leaves the rest of the URL's form open.
    EXPECT_NE(workspace.openedURLs[0].find(downloads.directory), std::string::npos);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(UpdateDialogTest, UpToDateAndRefusalsAreShownUntilDismissed) {
    open();
    updater->checkNow();
    transport.answerBody(feedWithOnlyThisBuild());
    EXPECT_EQ(title(), "You're up to date!");
    EXPECT_EQ(message(), "Lumeto 1.2 is currently the newest version available.");
    EXPECT_EQ(buttonRow(), (std::vector<std::string>{"OK (default)"}));
    screenshot("update_up_to_date.png");
    click(button("okButton"));
    EXPECT_FALSE(dialog->isVisible());

    // A tampered archive: refused, shown, nothing kept.
    updater->checkNow();
    transport.answerBody(feedOffering13());
    click(button("downloadButton"));
    // One byte changes and the length stays the same, so a size comparison could not catch it.
    // This relies on byte 100 existing and not being X already.
    std::string tampered = archive;
    tampered[100] = 'X';
    transport.answerBody(tampered);
    EXPECT_EQ(title(), "Update Error!");
    EXPECT_NE(message().find("signature"), std::string::npos) << message();
    EXPECT_TRUE(downloads.saved.empty());
    screenshot("update_error.png");
    // Return presses the default button.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    // A refused download must not leave the updater busy: a new check can start once the error is
    // dismissed.
    EXPECT_TRUE(updater->canCheckForUpdates());
}

TEST_F(UpdateDialogTest, ClosingTheWindowAnswersLaterOrCancels) {
    open();
    updater->checkNow();
    transport.answerBody(feedOffering13());
    // The qualified call takes the base class's close, whatever the dialog class itself declares
    // under that name.
    dialog->QDialog::close();  // the title bar's close button
    EXPECT_FALSE(dialog->isVisible());
    // Closing counts as later, not as skip: nothing is stored, and the same version is offered
    // again further down.
    EXPECT_FALSE(defaults.value(settings::updateSkippedVersion.name).has_value());
    EXPECT_TRUE(updater->canCheckForUpdates());

    // Escape while checking ends the check: its late answer shows nothing.
    updater->checkNow();
    EXPECT_FALSE(updater->canCheckForUpdates());
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(updater->canCheckForUpdates());
    // The answer comes after the cancel and does offer an update, so only the cancelled state can
    // keep the dialog hidden.
    transport.answerBody(feedOffering13());
    EXPECT_FALSE(dialog->isVisible());

    // Cancel while downloading: nothing is saved.
    updater->checkNow();
    transport.answerBody(feedOffering13());
    click(button("downloadButton"));
    click(button("cancelButton"));
    EXPECT_FALSE(dialog->isVisible());
    // The archive is complete and unaltered, so only the cancel can be the reason that nothing is
    // saved.
    transport.answerBody(archive);
    EXPECT_TRUE(downloads.saved.empty());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(UpdateDialogTest, SkipThisVersionIsRemembered) {
    open();
    updater->checkNow();
    transport.answerBody(feedOffering13());
    click(button("skipButton"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(defaults.value(settings::updateSkippedVersion.name).has_value());
}

TEST_F(UpdateDialogTest, TheWindowIsKeptAndComesToTheFrontOnEachShow) {
    open();
    updater->checkNow();
    // A QPointer becomes null when its object is destroyed, so it can tell a hidden window from a
    // deleted one.
    QPointer<QDialog> kept(dialog.get());
    click(button("cancelButton"));
    // Carries out any deleteLater() now; without this the null check could pass while a deletion
    // was still queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(kept.isNull());
    EXPECT_FALSE(dialog->isVisible());

    // Another window has the focus when the updater next shows something.
    QWidget other;
    other.show();
    other.activateWindow();
    // Activation arrives asynchronously from the window system. It must be confirmed here, or the
    // dialog could be active at the end without having taken the focus from anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    updater->checkNow();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(title(), "Checking for updates\u2026");
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
}

TEST_F(UpdateDialogTest, ReleaseNotesOpenThroughTheWorkspace) {
    open();
    updater->checkNow();
    transport.answerBody(feedOffering13());
    ASSERT_TRUE(notesLink()->isVisible());
    EXPECT_TRUE(notesLink()->text().contains(QStringLiteral("Release Notes for Lumeto 1.3")));
    // The signal carries just "notes", yet the full notes address is opened, so the address comes
    // from the offer and not from the link's own target.
    Q_EMIT notesLink()->linkActivated(QStringLiteral("notes"));
    EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{notesURL});
    EXPECT_TRUE(dialog->isVisible());  // still waiting for an answer
}

TEST_F(UpdateDialogTest, ADistributionPackageOnlyTellsAndLinksToTheNotes) {
    open(true);
    updater->checkNow();
    transport.answerBody(feedOffering13());
    EXPECT_EQ(message(), "Lumeto 1.3 is available from your distribution's software updates.");
    EXPECT_FALSE(notesLink()->isVisible());
    EXPECT_EQ(buttonRow(), (std::vector<std::string>{"Skip This Version", "Remind Me Later",
                                                     "View Release Notes (default)"}));
    screenshot("update_available_distribution.png");
    click(button("releaseNotesButton"));
    EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{notesURL});
    // Unlike the notes link in the ordinary dialog, this button also answers the offer and closes
    // the window.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(transport.pendingCount(), 0u);  // nothing is downloaded
}

TEST_F(UpdateDialogTest, OnlySafeNotesAddressesAreLinked) {
    struct Case {
        const char* url;
        bool linked;
    };
    // Plain http passes for the loopback address but not for a public host, while the javascript
    // and file schemes are refused.
    const Case cases[] = {
        {"https://lumeto.org/notes/1.3.html", true},
        {"http://127.0.0.1:8080/notes.html", true},
        {"http://lumeto.org/notes/1.3.html", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
    };
    // A dialog without an updater, so each address reaches it directly. It is reused for all
    // cases, so a refused address must also hide the link left by an accepted one.
    ui::UpdateDialog alone("1.2", workspace);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        UpdateOffer offer{"130", "1.3", c.url, 10, true};
        alone.showUpdateAvailable(offer, [](UpdateChoice) {});
        auto* link = alone.findChild<QLabel*>("releaseNotesLink");
        EXPECT_EQ(link->isVisible(), c.linked);
        // Emitted for hidden links too, so a refused address is tested at opening as well as at
        // display. Of the five cases only the first two may reach the workspace, in that order.
        Q_EMIT link->linkActivated(QStringLiteral("notes"));
    }
    EXPECT_EQ(workspace.openedURLs, (std::vector<std::string>{"https://lumeto.org/notes/1.3.html",
                                                              "http://127.0.0.1:8080/notes.html"}));
}

TEST_F(UpdateDialogTest, TextFromTheFeedIsNeverMarkup) {
    ui::UpdateDialog alone("1.2", workspace);
    UpdateOffer offer{"130", "<b>1.3</b>", "https://lumeto.org/notes.html", 10, true};
    alone.showUpdateAvailable(offer, [](UpdateChoice) {});
    auto* message = alone.findChild<QLabel*>("updateMessage");
    // A plain text label shows tags as typed, so the version needs no escaping here and the raw
    // tag is expected in the text.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_TRUE(message->text().startsWith(QStringLiteral("Lumeto <b>1.3</b> is now")));
    auto* link = alone.findChild<QLabel*>("releaseNotesLink");
    // The link label does hold markup, so the version must be escaped there: <b> becomes
    // &lt;b&gt;. The next check makes sure that no raw copy stands beside the escaped one.
    EXPECT_TRUE(link->text().contains(QStringLiteral("&lt;b&gt;1.3&lt;/b&gt;")));
    EXPECT_FALSE(link->text().contains(QStringLiteral("<b>")));
}

}  // namespace
}  // namespace lumeto::testing
