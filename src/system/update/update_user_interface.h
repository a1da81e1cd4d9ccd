// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lumeto {

// An update the feed offers, as the dialog shows it.
struct UpdateOffer {
    std::string version;          // the build number that orders releases
    std::string shortVersion;     // what users read, e.g. "1.4.2"
    std::string releaseNotesURL;  // may be empty
    std::uint64_t length = 0;     // of the archive, in bytes
    // A self-managed install downloads and shows the archive; a distribution package only
    // tells and links to the release notes.
    bool canDownload = true;
};

enum class UpdateChoice { download, skipThisVersion, later };

// The standard update dialog. One dialog at a time: each call replaces what it shows.
// Main thread.
class UpdateUserInterface {
  public:
    virtual ~UpdateUserInterface() = default;
    // A user-initiated check is running; `cancel` ends it.
    virtual void showChecking(std::function<void()> cancel) = 0;
    // The feed has nothing newer than `currentShortVersion`.
    virtual void showUpToDate(const std::string& currentShortVersion) = 0;
    // A newer version; `choose` is called at most once with the user's answer (closing the
    // dialog counts as later).
    virtual void showUpdateAvailable(const UpdateOffer& offer,
                                     std::function<void(UpdateChoice)> choose) = 0;
    // The archive is being downloaded; `cancel` ends it.
    virtual void showDownloading(const UpdateOffer& offer, std::function<void()> cancel) = 0;
    // The archive arrived, its length and signature hold; `reveal` shows it in the file manager.
    virtual void showDownloaded(const UpdateOffer& offer, const std::string& path,
                                std::function<void()> reveal) = 0;
    // The check or the download failed or was refused; `message` says why, for the user.
    virtual void showError(const std::string& message) = 0;
    // Closes whatever the dialog shows (e.g. a cancelled check).
    virtual void close() = 0;
};

}  // namespace lumeto
