// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/export.h"
#include "platform/workspace.h"
#include "system/update/update_user_interface.h"
#include "ui/menubar/panel_look.h"

namespace lumeto::ui {

// What the update dialog is showing.
enum class UpdateDialogState {
    hidden,
    checking,
    upToDate,
    updateAvailable,
    downloading,
    downloaded,
    error,
};

// What a button of the dialog does.
enum class UpdateDialogAction {
    cancel,            // ends the running check or download
    download,          // takes the offer
    skipThisVersion,   // never offer this version again
    remindLater,       // not now
    viewReleaseNotes,  // opens the notes of an offer that cannot be downloaded here
    showInFolder,      // shows the downloaded archive in the file manager
    ok,                // dismisses a message
};

// Where a button sits and what it means.
enum class UpdateButtonRole {
    accept,     // the answer the dialog leads to: on the trailing edge
    reject,     // dismisses the dialog: just before the accepting button
    alternate,  // a third way, set apart on the leading edge
};

struct UpdateDialogButton {
    UpdateDialogAction action = UpdateDialogAction::ok;
    std::string title;
    UpdateButtonRole role = UpdateButtonRole::accept;
    bool isDefault = false;  // Return presses it

    bool operator==(const UpdateDialogButton&) const = default;
};

struct UpdateDialogLayout {
    double width = 460.0;  // fixed; the height follows the texts
    Insets padding = Insets::all(20.0);
    double iconSize = 64.0;      // the application's icon, top-leading
    double iconSpacing = 16.0;   // icon to texts
    double textSpacing = 8.0;    // between title, message, link and progress bar
    double buttonSpacing = 8.0;  // between buttons
    double buttonsTop = 16.0;    // texts to the button row
    TextLook titleLook{.style = TextStyle::headline};
    TextLook messageLook{.style = TextStyle::callout};
    TextLook linkLook{.style = TextStyle::callout, .color = ColorRole::accent};
};

// Everything the dialog shows in one state.
struct UpdateDialogContent {
    UpdateDialogState state = UpdateDialogState::hidden;
    std::string windowTitle = "Software Update";
    std::string title;
    std::string message;  // may be empty; plain text, never markup
    // An indeterminate progress bar below the texts (checking, downloading).
    bool showsProgress = false;
    // A link to the release notes below the message; only for a notes address that may be
    // opened.
    bool showsNotesLink = false;
    std::string notesLinkTitle;
    // Leading to trailing as they are listed.
    std::vector<UpdateDialogButton> buttons;
    UpdateDialogLayout layout;
};

// "4.2 MB": a size in decimal units, as file managers show download sizes; empty for 0.
std::string formattedByteCount(std::uint64_t bytes);

// The standard update dialog without its window: what the updater asks it to show, each
// state's texts and buttons, and the user's answers passed back to the updater. Every callback
// the updater hands in is called at most once; a new state drops the callbacks of the one
// before. Closing the window while an offer waits answers "later"; while a check or download
// runs it cancels it. A callback may show the next state at once (the model is re-entrant).
// Main thread only.
class LUMETO_EXPORT UpdateDialogModel final : public UpdateUserInterface {
  public:
    // `currentShortVersion` is this build's version as users read it. Release notes open
    // through `workspace`, and only when `mayOpenLink` accepts their address. `onChange` runs
    // after every change of what the dialog shows, including the change to hidden.
    UpdateDialogModel(std::string currentShortVersion, Workspace& workspace,
                      std::function<bool(const std::string&)> mayOpenLink,
                      std::function<void()> onChange);

    // From the updater.
    void showChecking(std::function<void()> cancel) override;
    void showUpToDate(const std::string& currentShortVersion) override;
    void showUpdateAvailable(const UpdateOffer& offer,
                             std::function<void(UpdateChoice)> choose) override;
    void showDownloading(const UpdateOffer& offer, std::function<void()> cancel) override;
    void showDownloaded(const UpdateOffer& offer, const std::string& path,
                        std::function<void()> reveal) override;
    void showError(const std::string& message) override;
    void close() override;

    // What the dialog shows now.
    const UpdateDialogContent& content() const { return content_; }
    bool isShown() const { return content_.state != UpdateDialogState::hidden; }

    // From the user. A button the current state does not offer does nothing.
    void press(UpdateDialogAction action);
    // The release-notes link below the message.
    void openReleaseNotes();
    // The window was closed (title bar, Escape).
    void windowClosed();

  private:
    // Replaces what is shown; the callbacks of the previous state are dropped.
    void present(UpdateDialogContent content);
    void hide();
    bool offers(UpdateDialogAction action) const;
    bool openNotes();
    // Takes the state's callbacks out before running one, so that it may show the next state.
    void answer(UpdateChoice choice);
    void runCancel();

    std::string currentShortVersion_;
    Workspace& workspace_;
    std::function<bool(const std::string&)> mayOpenLink_;
    std::function<void()> onChange_;

    UpdateDialogContent content_;
    std::string notesURL_;
    std::function<void()> cancel_;
    std::function<void(UpdateChoice)> choose_;
    std::function<void()> reveal_;
    // Counts what was shown, so that an action can tell whether its callback moved on.
    std::uint64_t generation_ = 0;
};

}  // namespace lumeto::ui
