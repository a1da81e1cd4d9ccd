// SPDX-License-Identifier: MIT
#include "ui/update/update_dialog_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace lumeto::testing {
namespace {

using ui::UpdateButtonRole;
using ui::UpdateDialogAction;
using ui::UpdateDialogButton;
using ui::UpdateDialogModel;
using ui::UpdateDialogState;
using Action = UpdateDialogAction;
using Role = UpdateButtonRole;

// Drives the model behind the update dialog without a window, through the calls an updater makes
// and the presses a user makes, and checks the texts, the buttons and who gets told. Showing a
// state replaces the content together with the callbacks of the state before. A press on an
// offered button, or closing the window, hides the dialog and hands on the answer at most once,
// and the callback may itself show the next state. The offers made here are for version 1.3 while
// 1.2 is running, and the fixture's counters and lists record what came out of the model.
UpdateOffer offer(bool canDownload, std::string notes = "https://lumeto.org/notes/1.3.html") {
    UpdateOffer made;
    made.version = "130";
    made.shortVersion = "1.3";
    made.releaseNotesURL = std::move(notes);
    made.length = 4'200'000;
    made.canDownload = canDownload;
    return made;
}

// The model over a fake workspace: only https links may open. Records the updater's callbacks
// and every redraw.
struct UpdateDialogModelTest : ::testing::Test {
    UpdateDialogModel model{"1.2", workspace,
                            [](const std::string& url) { return url.rfind("https://", 0) == 0; },
                            [this] { ++redraws; }};

    std::function<void()> cancelCounter() {
        return [this] { ++cancels; };
    }
    // The answers are kept in a list, not as a last value, so that a second answer to the same
    // offer would show.
    std::function<void(UpdateChoice)> chooser() {
        return [this](UpdateChoice choice) { choices.push_back(choice); };
    }
    std::vector<Action> actions() const {
        std::vector<Action> made;
        for (const UpdateDialogButton& button : model.content().buttons) {
            made.push_back(button.action);
        }
        return made;
    }
    std::optional<UpdateDialogButton> defaultButton() const {
        for (const UpdateDialogButton& button : model.content().buttons) {
            if (button.isDefault) {
                return button;
            }
        }
        return std::nullopt;
    }

    FakeWorkspace workspace;
    int redraws = 0;
    int cancels = 0;
    int reveals = 0;
    std::vector<UpdateChoice> choices;
};

TEST_F(UpdateDialogModelTest, EachStateHasItsTextsButtonsAndProgress) {
    struct Case {
        const char* name;
        // Takes the fixture as an argument, so that the table can use plain lambdas without
        // captures and still reach the model and its counters.
        std::function<void(UpdateDialogModelTest&)> show;
        UpdateDialogState state;
        std::string title;
        std::string message;
        std::vector<UpdateDialogButton> buttons;
        bool progress;
        bool notesLink;
    };
    // Buttons are compared in order, with action, label, role and whether the button is the
    // default. A distribution build swaps "Download" for "View Release Notes"; the separate notes
    // link then disappears, as the button does its work.
    const std::vector<Case> cases{
        {"checking",
         [](UpdateDialogModelTest& f) { f.model.showChecking(f.cancelCounter()); },
         UpdateDialogState::checking,
         "Checking for updates\u2026",
         "",
         {{Action::cancel, "Cancel", Role::reject, false}},
         true,
         false},
        {"up to date",
         [](UpdateDialogModelTest& f) { f.model.showUpToDate("1.2"); },
         UpdateDialogState::upToDate,
         "You're up to date!",
         "Lumeto 1.2 is currently the newest version available.",
         {{Action::ok, "OK", Role::accept, true}},
         false,
         false},
        {"update to download",
         [](UpdateDialogModelTest& f) { f.model.showUpdateAvailable(offer(true), f.chooser()); },
         UpdateDialogState::updateAvailable,
         "A new version of Lumeto is available!",
         "Lumeto 1.3 is now available\u2014you have 1.2. Would you like to download it now?",
         {{Action::skipThisVersion, "Skip This Version", Role::alternate, false},
          {Action::remindLater, "Remind Me Later", Role::reject, false},
          {Action::download, "Download", Role::accept, true}},
         false,
         true},
        {"update from the distribution",
         [](UpdateDialogModelTest& f) { f.model.showUpdateAvailable(offer(false), f.chooser()); },
         UpdateDialogState::updateAvailable,
         "A new version of Lumeto is available!",
         "Lumeto 1.3 is available from your distribution's software updates.",
         {{Action::skipThisVersion, "Skip This Version", Role::alternate, false},
          {Action::remindLater, "Remind Me Later", Role::reject, false},
          {Action::viewReleaseNotes, "View Release Notes", Role::accept, true}},
         false,
         false},
        {"update from the distribution without notes",
         [](UpdateDialogModelTest& f) {
             // With no address there is nothing to view, so that button goes and "Remind Me Later"
             // becomes the default in its place.
             f.model.showUpdateAvailable(offer(false, ""), f.chooser());
         },
         UpdateDialogState::updateAvailable,
         "A new version of Lumeto is available!",
         "Lumeto 1.3 is available from your distribution's software updates.",
         {{Action::skipThisVersion, "Skip This Version", Role::alternate, false},
          {Action::remindLater, "Remind Me Later", Role::reject, true}},
         false,
         false},
        {"downloading",
         [](UpdateDialogModelTest& f) { f.model.showDownloading(offer(true), f.cancelCounter()); },
         UpdateDialogState::downloading,
         "Downloading update\u2026",
         "Lumeto 1.3 (4.2 MB). It is verified before it is kept.",
         {{Action::cancel, "Cancel", Role::reject, false}},
         true,
         false},
        {"downloaded",
         [](UpdateDialogModelTest& f) {
             // The message is expected with a zero-width space after each slash, which lets a long
             // path wrap between folders. The file name itself is not split, and the text no
             // longer equals the plain path.
             f.model.showDownloaded(offer(true), "/home/u/Lumeto-1.3.tar.gz", [] {});
         },
         UpdateDialogState::downloaded,
         "Downloaded and verified",
         "Lumeto 1.3 was saved to /\u200Bhome/\u200Bu/\u200BLumeto-1.3.tar.gz. Its signature "
         "checks out; install it when you are ready.",
         {{Action::ok, "OK", Role::reject, false},
          {Action::showInFolder, "Show in Folder", Role::accept, true}},
         false,
         false},
        {"error",
         [](UpdateDialogModelTest& f) {
             f.model.showError("The update's signature is not valid.");
         },
         UpdateDialogState::error,
         "Update Error!",
         "The update's signature is not valid.",
         {{Action::ok, "OK", Role::accept, true}},
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog is not closed between rows, so each state must also clear what the one before
        // left behind, such as the notes link after the downloadable update.
        c.show(*this);
        const ui::UpdateDialogContent& content = model.content();
        EXPECT_TRUE(model.isShown());
        EXPECT_EQ(content.state, c.state);
        EXPECT_EQ(content.windowTitle, "Software Update");
        EXPECT_EQ(content.title, c.title);
        EXPECT_EQ(content.message, c.message);
        EXPECT_EQ(content.buttons, c.buttons);
        EXPECT_EQ(content.showsProgress, c.progress);
        EXPECT_EQ(content.showsNotesLink, c.notesLink);
    }
}

TEST_F(UpdateDialogModelTest, NotesLinkShowsOnlyForAnAddressThatMayOpen) {
    struct Case {
        std::string url;
        bool shows;
    };
    for (const Case& c : std::vector<Case>{{"https://lumeto.org/notes/1.3.html", true},
                                           {"http://lumeto.org/notes/1.3.html", false},
                                           {"file:///etc/passwd", false},
                                           {"", false}}) {
        SCOPED_TRACE(c.url);
        model.showUpdateAvailable(offer(true, c.url), chooser());
        EXPECT_EQ(model.content().showsNotesLink, c.shows);
        EXPECT_EQ(model.content().notesLinkTitle, c.shows ? "Release Notes for Lumeto 1.3" : "");
        // Called for the refused addresses as well. Hiding the link is not enough: opening has to
        // check the address itself, and the list below shows that only the https one came through.
        model.openReleaseNotes();
    }
    EXPECT_EQ(workspace.openedURLs,
              (std::vector<std::string>{"https://lumeto.org/notes/1.3.html"}));
    // Opening the notes is no answer: the offer still waits.
    EXPECT_TRUE(choices.empty());
    EXPECT_TRUE(model.isShown());
}

TEST_F(UpdateDialogModelTest, EachAnswerToAnOfferReachesTheUpdaterOnceAndCloses) {
    struct Case {
        bool canDownload;
        Action pressed;
        UpdateChoice expected;
        std::vector<std::string> opened;
    };
    // Viewing the notes of a distribution's update also answers the offer, with the same choice as
    // "Remind Me Later", because the dialog closes.
    const std::vector<Case> cases{
        {true, Action::download, UpdateChoice::download, {}},
        {true, Action::skipThisVersion, UpdateChoice::skipThisVersion, {}},
        {true, Action::remindLater, UpdateChoice::later, {}},
        {false, Action::skipThisVersion, UpdateChoice::skipThisVersion, {}},
        {false,
         Action::viewReleaseNotes,
         UpdateChoice::later,
         {"https://lumeto.org/notes/1.3.html"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pressed));
        // The rows share one fixture, so answers and opened addresses from the row before have to
        // go first.
        choices.clear();
        workspace.openedURLs.clear();
        model.showUpdateAvailable(offer(c.canDownload), chooser());
        model.press(c.pressed);
        model.press(c.pressed);  // a second press finds nothing to answer
        // A real window reports its closing after a press has hidden it. That report must not add
        // a "later" to the answer already given.
        model.windowClosed();
        EXPECT_EQ(choices, std::vector<UpdateChoice>{c.expected});
        EXPECT_EQ(workspace.openedURLs, c.opened);
        EXPECT_FALSE(model.isShown());
    }
}

TEST_F(UpdateDialogModelTest, ClosingTheWindowAnswersLaterOrCancelsOrDismisses) {
    model.showUpdateAvailable(offer(true), chooser());
    // Closing the window counts as "later" and not as skipping, so the version is not turned down
    // by accident.
    model.windowClosed();
    EXPECT_EQ(choices, std::vector<UpdateChoice>{UpdateChoice::later});
    EXPECT_FALSE(model.isShown());

    model.showChecking(cancelCounter());
    model.windowClosed();
    model.showDownloading(offer(true), cancelCounter());
    model.windowClosed();
    // One for the check and one for the download: closing the window during either of them cancels
    // it.
    EXPECT_EQ(cancels, 2);
    EXPECT_FALSE(model.isShown());

    // An error has no callback to answer, so closing simply hides it and the counters stay as they
    // were.
    model.showError("The update server did not answer.");
    model.windowClosed();
    EXPECT_FALSE(model.isShown());
    model.windowClosed();  // nothing shown: nothing happens
    EXPECT_EQ(cancels, 2);
    EXPECT_EQ(choices.size(), 1u);
}

TEST_F(UpdateDialogModelTest, ButtonsTheStateDoesNotOfferDoNothing) {
    model.showChecking(cancelCounter());
    // Every action except cancel, the one button of this state. A press that arrives late from an
    // earlier state must neither change the dialog nor reach the updater.
    for (Action action : {Action::download, Action::skipThisVersion, Action::remindLater,
                          Action::viewReleaseNotes, Action::showInFolder, Action::ok}) {
        model.press(action);
    }
    EXPECT_EQ(model.content().state, UpdateDialogState::checking);
    EXPECT_EQ(cancels, 0);

    model.showUpdateAvailable(offer(true), chooser());
    model.press(Action::viewReleaseNotes);  // only a distribution build offers this button
    EXPECT_TRUE(choices.empty());
    EXPECT_TRUE(workspace.openedURLs.empty());
}

TEST_F(UpdateDialogModelTest, ANewStateDropsTheCallbacksOfTheOneBefore) {
    model.showUpdateAvailable(offer(true), chooser());
    model.showChecking(cancelCounter());
    // If the offer's callback had been kept, this would also answer it with "later".
    model.windowClosed();
    EXPECT_TRUE(choices.empty());  // the replaced offer is not answered
    EXPECT_EQ(cancels, 1);

    model.showDownloading(offer(true), cancelCounter());
    // close() is the updater's own way out and drops the callback without calling it. The same
    // state ended through windowClosed() would have counted a cancel.
    model.close();
    model.windowClosed();
    EXPECT_EQ(cancels, 1);  // closed by the updater: nothing left to cancel
    EXPECT_FALSE(model.isShown());
}

TEST_F(UpdateDialogModelTest, ACallbackMayShowTheNextStateAtOnce) {
    // The updater starts the download from inside the answer, and closes from inside cancel.
    model.showUpdateAvailable(offer(true), [this](UpdateChoice) {
        model.showDownloading(offer(true), [this] { model.close(); });
    });
    // The model has to be finished with the offer before it calls back. If it hid the dialog
    // afterwards, it would wipe out the download state that was shown from inside the answer.
    model.press(Action::download);
    EXPECT_EQ(model.content().state, UpdateDialogState::downloading);

    model.press(Action::cancel);
    EXPECT_FALSE(model.isShown());

    model.showDownloaded(offer(true), "/tmp/Lumeto-1.3.tar.gz", [this] {
        ++reveals;
        model.showError("No file manager could show the file.");
    });
    // A failed reveal is reported from within the reveal itself, so the error has to remain after
    // the press has been handled.
    model.press(Action::showInFolder);
    EXPECT_EQ(reveals, 1);
    EXPECT_EQ(model.content().state, UpdateDialogState::error);
}

TEST_F(UpdateDialogModelTest, ShowInFolderRevealsOnceAndCloses) {
    model.showDownloaded(offer(true), "/tmp/Lumeto-1.3.tar.gz", [this] { ++reveals; });
    model.press(Action::showInFolder);
    // The first press has hidden the dialog, so this one finds no button to act on.
    model.press(Action::showInFolder);
    EXPECT_EQ(reveals, 1);
    EXPECT_FALSE(model.isShown());
}

TEST_F(UpdateDialogModelTest, RedrawsOnEveryShowAndOnceWhenHidden) {
    model.showChecking(cancelCounter());
    // The same state again is not skipped as unchanged, which lets a repeated check bring the
    // window back to the user.
    model.showChecking(cancelCounter());  // shown again: redrawn (and raised) again
    EXPECT_EQ(redraws, 2);
    // Hiding counts as one redraw. The two calls after it find the dialog hidden and add none.
    model.press(Action::cancel);
    EXPECT_EQ(redraws, 3);
    model.close();
    model.windowClosed();
    EXPECT_EQ(redraws, 3);
}

TEST_F(UpdateDialogModelTest, VersionsFromTheFeedAreShownOnOneLineAndCut) {
    UpdateOffer odd = offer(true);
    // The line break becomes a space, so a version text cannot add lines of its own to the
    // message.
    odd.shortVersion = "1.3\nbeta";
    model.showUpdateAvailable(odd, chooser());
    EXPECT_EQ(model.content().message,
              "Lumeto 1.3 beta is now available\u2014you have 1.2. Would you like to download it "
              "now?");

    // The limit is 32 characters, not bytes: 30 digits and two accented letters stay, then the
    // ellipsis follows. Each accented letter takes two bytes in UTF-8, so a cut after 32 bytes
    // would keep only one of them.
    odd.shortVersion = std::string(30, '9') + "\u00e9\u00e9\u00e9";  // 33 characters
    model.showDownloading(odd, cancelCounter());
    EXPECT_EQ(model.content().message, "Lumeto " + std::string(30, '9') +
                                           "\u00e9\u00e9\u2026 (4.2 MB). It is verified before "
                                           "it is kept.");

    odd.shortVersion.clear();  // then the build number stands in
    // A length of zero gives an empty size text, and the brackets around it are left out as well.
    odd.length = 0;            // and no size is given
    model.showDownloading(odd, cancelCounter());
    EXPECT_EQ(model.content().message, "Lumeto 130. It is verified before it is kept.");
}

TEST(UpdateDialogByteCountTest, UsesDecimalUnits) {
    struct Case {
        std::uint64_t bytes;
        std::string text;
    };
    // Units go up in steps of 1000, and the unit is chosen before rounding: 999'999'999 bytes are
    // still below a gigabyte, and 999.999999 then rounds to "1000.0 MB". Zero gives an empty text,
    // meaning that the size is not known, and 1 takes the singular.
    for (const Case& c : std::vector<Case>{{0, ""},
                                           {1, "1 byte"},
                                           {999, "999 bytes"},
                                           {1000, "1.0 KB"},
                                           {4'200'000, "4.2 MB"},
                                           {999'999'999, "1000.0 MB"},
                                           {3'500'000'000, "3.5 GB"}}) {
        EXPECT_EQ(ui::formattedByteCount(c.bytes), c.text) << c.bytes;
    }
}

}  // namespace
}  // namespace lumeto::testing
