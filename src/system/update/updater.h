// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/announcer.h"
#include "base/clock.h"
#include "base/defaults_store.h"
#include "base/export.h"
#include "base/log.h"
#include "base/main_queue.h"
#include "platform/download_folder.h"
#include "platform/update_transport.h"
#include "platform/workspace.h"
#include "system/update/update_deadlines.h"
#include "system/update/update_feed_reader.h"
#include "system/update/update_user_interface.h"

namespace lumeto {

// What a build says about updates (CMake cache entries in this project).
struct UpdaterConfig {
    std::string feedURL;          // the appcast
    std::string publicKeyBase64;  // Ed25519, 32 bytes; empty: updates are not set up
    std::string version;          // our build number, compared with the feed's versions
    std::string shortVersion;     // what users read
    // A distribution package: only tell about a new version and link to its notes.
    bool distributionPackage = false;
    // How long the feed and an archive may take to arrive in all.
    UpdateDeadlines deadlines;
};

// The software-update service: reads the signed feed, verifies archives with the build's
// public key and drives the standard dialog. Observable through `announcer()`. Main thread.
class LUMETO_EXPORT Updater {
  public:
    // The feed, the key and the archives' signatures are read by `reader`: the key when the
    // updater is made, the rest as it arrives.
    Updater(UpdaterConfig config, UpdateTransport& transport, UpdateFeedReader& reader,
            DownloadFolder& downloads, UpdateUserInterface& dialog, Workspace& workspace,
            DefaultsStore& defaults, MainQueue& mainQueue, const Clock& clock, Log& log);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Set once: the build has a feed URL and a well-formed public key. When not, construction
    // writes one warning and nothing ever touches the network.
    bool isConfigured() const;
    // True when a user-initiated check can start now: configured and no check or download
    // runs.
    bool canCheckForUpdates() const;
    // Starts automatic checks when configured and switched on: the first one an interval after
    // the last check (at once when there never was one), then one every interval. Call once.
    void start();
    // A user-initiated check: every outcome is shown in the dialog. Does nothing while
    // canCheckForUpdates() is false.
    void checkNow();
    // The automatic-check setting (stored in the defaults; default on). Setting it announces
    // first, then stores.
    bool checksAutomatically() const;
    void setChecksAutomatically(bool on);

    Announcer& announcer();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumeto
