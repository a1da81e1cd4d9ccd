// SPDX-License-Identifier: MIT
#include "ui/update/update_dialog_model.h"

#include <cstdio>
#include <utility>

namespace lumeto::ui {

namespace {

// Turns each report from the updater into the texts and buttons of one dialog state, and the
// user's actions back into the updater's callbacks. A show method builds a content value and hands
// it to present(), which replaces the old state and notifies onChange_; callbacks for the new
// state are stored after that. When an action has a callback, it is taken out and run, and the
// dialog is then hidden unless generation_ shows that the callback already presented or hid
// something. Versions go through shownVersion() before they enter a text.
constexpr const char* appName = "Lumeto";
// A feed may say anything; a version longer than this is cut where it is shown.
constexpr std::size_t longestShownVersion = 32;

// In UTF-8 the bytes after the first of a multi-byte character have the top bits 10. For "é" (C3
// A9), C3 masks to C0 and starts a character, while A9 masks to 80 and continues it.
bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

// The version as the dialog shows it: one line, of reasonable length, cut on a character
// boundary.
std::string shownVersion(const std::string& version) {
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < version.size(); ++i) {
        const char c = version[i];
        if (!isContinuationByte(c)) {
            // Checked only where a new character starts, so the continuation bytes of the 32nd are
            // still copied. A version of 32 characters comes back whole; one of 40 ASCII
            // characters stops at i = 32 and gets the ellipsis.
            if (characters == longestShownVersion) {
                return shown + "\u2026";
            }
            ++characters;
        }
        // Line breaks, tabs and other ASCII control characters become spaces, which keeps the
        // version on one line. The cast matters: where char is signed, UTF-8 bytes above 0x7F
        // would be negative and count as control characters.
        const bool control = static_cast<unsigned char>(c) < 0x20U || c == '\x7f';
        shown += control ? ' ' : c;
    }
    return shown;
}

// Prefers the short version and falls back to the full one when the offer has none.
std::string offeredVersion(const UpdateOffer& offer) {
    return shownVersion(offer.shortVersion.empty() ? offer.version : offer.shortVersion);
}

// Lets a long path wrap at its folders: a zero-width space after each slash.
std::string breakableAtSlashes(const std::string& path) {
    std::string broken;
    // Going byte by byte is fine for UTF-8, where '/' never occurs inside a multi-byte character.
    // The result is for display only, as the added characters make it a different path.
    for (char c : path) {
        broken += c;
        if (c == '/') {
            broken += "\u200B";
        }
    }
    return broken;
}

UpdateDialogButton button(UpdateDialogAction action, std::string title, UpdateButtonRole role,
                          bool isDefault = false) {
    return UpdateDialogButton{action, std::move(title), role, isDefault};
}

UpdateDialogContent contentIn(UpdateDialogState state) {
    UpdateDialogContent content;
    content.state = state;
    return content;
}

}  // namespace

// The empty result for 0 lets showDownloading() leave out the brackets when the size is not known.
std::string formattedByteCount(std::uint64_t bytes) {
    if (bytes == 0) {
        return {};
    }
    if (bytes < 1000) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    struct Unit {
        double size;
        const char* name;
    };
    static constexpr Unit units[] = {{1e3, "KB"}, {1e6, "MB"}, {1e9, "GB"}};
    const auto value = static_cast<double>(bytes);
    Unit unit = units[0];
    // The units ascend, so the last one that fits wins: 4,200,000 passes KB and MB but not GB and
    // gives "4.2 MB". Sizes beyond the table stay in GB, so 5e12 gives "5000.0 GB".
    for (const Unit& candidate : units) {
        if (value >= candidate.size) {
            unit = candidate;
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value / unit.size, unit.name);
    return text;
}

UpdateDialogModel::UpdateDialogModel(std::string currentShortVersion, Workspace& workspace,
                                     std::function<bool(const std::string&)> mayOpenLink,
                                     std::function<void()> onChange)
    : currentShortVersion_(std::move(currentShortVersion)),
      workspace_(workspace),
      mayOpenLink_(std::move(mayOpenLink)),
      onChange_(std::move(onChange)) {}

void UpdateDialogModel::showChecking(std::function<void()> cancel) {
    UpdateDialogContent content = contentIn(UpdateDialogState::checking);
    content.title = "Checking for updates\u2026";
    content.showsProgress = true;
    content.buttons = {button(UpdateDialogAction::cancel, "Cancel", UpdateButtonRole::reject)};
    present(std::move(content));
    // Stored after present(), which clears the callbacks; set earlier, it would be lost and Cancel
    // would only hide the dialog. The other show methods keep the same order.
    cancel_ = std::move(cancel);
}

void UpdateDialogModel::showUpToDate(const std::string& currentShortVersion) {
    // An empty argument falls back to the version given at construction.
    const std::string version =
        shownVersion(currentShortVersion.empty() ? currentShortVersion_ : currentShortVersion);
    UpdateDialogContent content = contentIn(UpdateDialogState::upToDate);
    content.title = "You're up to date!";
    content.message =
        std::string(appName) + " " + version + " is currently the newest version available.";
    content.buttons = {button(UpdateDialogAction::ok, "OK", UpdateButtonRole::accept, true)};
    present(std::move(content));
}

void UpdateDialogModel::showUpdateAvailable(const UpdateOffer& offer,
                                            std::function<void(UpdateChoice)> choose) {
    const std::string version = offeredVersion(offer);
    // Decided once, so that the link, the buttons and the stored address agree. Without a
    // mayOpenLink_ function no notes are offered.
    const bool notesMayOpen =
        !offer.releaseNotesURL.empty() && mayOpenLink_ && mayOpenLink_(offer.releaseNotesURL);

    UpdateDialogContent content = contentIn(UpdateDialogState::updateAvailable);
    content.title = std::string("A new version of ") + appName + " is available!";
    content.buttons = {button(UpdateDialogAction::skipThisVersion, "Skip This Version",
                              UpdateButtonRole::alternate)};
    if (offer.canDownload) {
        content.message = std::string(appName) + " " + version +
                          " is now available\u2014you have " + shownVersion(currentShortVersion_) +
                          ". Would you like to download it now?";
        content.showsNotesLink = notesMayOpen;
        if (notesMayOpen) {
            content.notesLinkTitle = "Release Notes for " + std::string(appName) + " " + version;
        }
        content.buttons.push_back(
            button(UpdateDialogAction::remindLater, "Remind Me Later", UpdateButtonRole::reject));
        content.buttons.push_back(
            button(UpdateDialogAction::download, "Download", UpdateButtonRole::accept, true));
    } else {
        // A distribution package is updated by the distribution: tell, and point to the notes.
        content.message = std::string(appName) + " " + version +
                          " is available from your distribution's software updates.";
        // Return always has a button to press: this one is the default only when there is no notes
        // button to take that place.
        content.buttons.push_back(button(UpdateDialogAction::remindLater, "Remind Me Later",
                                         UpdateButtonRole::reject, !notesMayOpen));
        if (notesMayOpen) {
            content.buttons.push_back(button(UpdateDialogAction::viewReleaseNotes,
                                             "View Release Notes", UpdateButtonRole::accept, true));
        }
    }
    present(std::move(content));
    // Left empty when the notes may not open, which makes openNotes() refuse as well.
    notesURL_ = notesMayOpen ? offer.releaseNotesURL : std::string();
    choose_ = std::move(choose);
}

void UpdateDialogModel::showDownloading(const UpdateOffer& offer, std::function<void()> cancel) {
    const std::string size = formattedByteCount(offer.length);
    UpdateDialogContent content = contentIn(UpdateDialogState::downloading);
    content.title = "Downloading update\u2026";
    content.message = std::string(appName) + " " + offeredVersion(offer) +
                      (size.empty() ? std::string() : " (" + size + ")") +
                      ". It is verified before it is kept.";
    content.showsProgress = true;
    content.buttons = {button(UpdateDialogAction::cancel, "Cancel", UpdateButtonRole::reject)};
    present(std::move(content));
    cancel_ = std::move(cancel);
}

void UpdateDialogModel::showDownloaded(const UpdateOffer& offer, const std::string& path,
                                       std::function<void()> reveal) {
    UpdateDialogContent content = contentIn(UpdateDialogState::downloaded);
    content.title = "Downloaded and verified";
    content.message = std::string(appName) + " " + offeredVersion(offer) + " was saved to " +
                      breakableAtSlashes(path) +
                      ". Its signature checks out; install it when you are ready.";
    content.buttons = {
        button(UpdateDialogAction::ok, "OK", UpdateButtonRole::reject),
        button(UpdateDialogAction::showInFolder, "Show in Folder", UpdateButtonRole::accept, true),
    };
    present(std::move(content));
    reveal_ = std::move(reveal);
}

void UpdateDialogModel::showError(const std::string& message) {
    UpdateDialogContent content = contentIn(UpdateDialogState::error);
    content.title = "Update Error!";
    content.message = message.empty() ? "An error occurred while checking for updates." : message;
    content.buttons = {button(UpdateDialogAction::ok, "OK", UpdateButtonRole::accept, true)};
    present(std::move(content));
}

void UpdateDialogModel::close() {
    hide();
}

void UpdateDialogModel::press(UpdateDialogAction action) {
    // Drops an action that does not belong to the current state, such as a late Download press
    // after the dialog has moved on to downloading.
    if (!offers(action)) {
        return;
    }
    switch (action) {
        case UpdateDialogAction::cancel:
            runCancel();
            return;
        case UpdateDialogAction::download:
            answer(UpdateChoice::download);
            return;
        case UpdateDialogAction::skipThisVersion:
            answer(UpdateChoice::skipThisVersion);
            return;
        case UpdateDialogAction::remindLater:
            answer(UpdateChoice::later);
            return;
        case UpdateDialogAction::viewReleaseNotes:
            // The notes must open before the answer, because answer() ends with the state replaced
            // or hidden, and both clear notesURL_. The offer counts as postponed whether or not
            // the notes opened.
            openNotes();
            answer(UpdateChoice::later);
            return;
        case UpdateDialogAction::showInFolder: {
            // Same pattern as answer(): the callback is moved to a local first, so it stays alive
            // while it runs even if it shows a new state and reveal_ is cleared.
            std::function<void()> reveal = std::exchange(reveal_, nullptr);
            const std::uint64_t shown = generation_;
            if (reveal) {
                reveal();
            }
            if (generation_ == shown) {
                hide();
            }
            return;
        }
        case UpdateDialogAction::ok:
            hide();
            return;
    }
}

// Unlike the View Release Notes button, the link gives no answer: the offer stays up, choose_ is
// kept and the link can be used again.
void UpdateDialogModel::openReleaseNotes() {
    if (content_.state == UpdateDialogState::updateAvailable && content_.showsNotesLink) {
        openNotes();
    }
}

void UpdateDialogModel::windowClosed() {
    switch (content_.state) {
        case UpdateDialogState::updateAvailable:
            answer(UpdateChoice::later);
            return;
        case UpdateDialogState::checking:
        case UpdateDialogState::downloading:
            runCancel();
            return;
        // Nothing is left to answer or cancel, so a close event that follows hide() has no effect.
        case UpdateDialogState::hidden:
            return;
        case UpdateDialogState::upToDate:
        case UpdateDialogState::downloaded:
        case UpdateDialogState::error:
            hide();
            return;
    }
}

// The count, content and callbacks are all updated before onChange_ runs, so a listener that reads
// content() sees the new state and no callback of the old one remains.
void UpdateDialogModel::present(UpdateDialogContent content) {
    ++generation_;
    content_ = std::move(content);
    notesURL_.clear();
    cancel_ = nullptr;
    choose_ = nullptr;
    reveal_ = nullptr;
    if (onChange_) {
        onChange_();
    }
}

void UpdateDialogModel::hide() {
    // Counted even if the dialog is already hidden, so a callback that calls close() is noticed by
    // the action that ran it. onChange_ runs only if something was showing, so repeated calls
    // notify once.
    ++generation_;
    notesURL_.clear();
    cancel_ = nullptr;
    choose_ = nullptr;
    reveal_ = nullptr;
    if (content_.state == UpdateDialogState::hidden) {
        return;
    }
    content_ = UpdateDialogContent{};
    if (onChange_) {
        onChange_();
    }
}

bool UpdateDialogModel::offers(UpdateDialogAction action) const {
    for (const UpdateDialogButton& offered : content_.buttons) {
        if (offered.action == action) {
            return true;
        }
    }
    return false;
}

bool UpdateDialogModel::openNotes() {
    // Asks mayOpenLink_ again at the moment of opening, so a refusal since the offer was shown
    // still holds.
    if (notesURL_.empty() || !mayOpenLink_ || !mayOpenLink_(notesURL_)) {
        return false;
    }
    return workspace_.openURL(notesURL_);
}

void UpdateDialogModel::answer(UpdateChoice choice) {
    std::function<void(UpdateChoice)> choose = std::exchange(choose_, nullptr);
    // Read before the callback runs. If it is 4 and choose() leads to showDownloading(), present()
    // makes it 5 and the new state stays; if it is still 4 afterwards, the dialog is hidden.
    // Without the comparison, hide() would wipe the download state and its cancel callback.
    const std::uint64_t shown = generation_;
    if (choose) {
        choose(choice);
    }
    // Unless the answer led straight to the next state (a download starting), the offer is
    // dealt with.
    if (generation_ == shown) {
        hide();
    }
}

void UpdateDialogModel::runCancel() {
    // Emptying cancel_ first means that a second press or a window close during the callback
    // cannot cancel twice. With no callback stored, the dialog is just hidden.
    std::function<void()> cancel = std::exchange(cancel_, nullptr);
    const std::uint64_t shown = generation_;
    if (cancel) {
        cancel();
    }
    if (generation_ == shown) {
        hide();
    }
}

}  // namespace lumeto::ui
