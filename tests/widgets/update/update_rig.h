// SPDX-License-Identifier: MIT
#pragma once

#include "support/fake_update.h"
#include "support/update_feed_builder.h"
#include "support/widgets/panel_rig.h"

#include <memory>
#include <string>
#include <utility>

#include "system/update/updater.h"
#include "ui/qt/windows/update_dialog.h"

namespace lumeto::testing {

// The real updater and the real update dialog over a transport the test answers, a download
// folder in memory and the fake workspace, on virtual time. This build is 1.2 (build 120); its
// key is made for the test.
struct UpdateRig : PanelRig {
    static constexpr const char* feedURL = "https://updates.lumeto.org/updates/appcast.xml";
    static constexpr const char* archiveURL = "https://updates.lumeto.org/Lumeto-1.3.tar.gz";
    static constexpr const char* notesURL = "https://lumeto.org/notes/1.3.html";

    UpdaterConfig config(bool configured = true, bool distributionPackage = false) const {
        return UpdaterConfig{.feedURL = feedURL,
                             .publicKeyBase64 = configured ? key.publicKeyBase64() : "",
                             .version = "120",
                             .shortVersion = "1.2",
                             .distributionPackage = distributionPackage,
                             .deadlines = {}};
    }

    // Builds the dialog and the updater, and starts the updater.
    void makeUpdater(UpdaterConfig made) {
        dialog = std::make_unique<ui::UpdateDialog>(made.shortVersion, workspace);
        updater = std::make_unique<Updater>(std::move(made), transport, reader, downloads, *dialog,
                                            workspace, defaults, loop, loop, logs.log);
        updater->start();
    }

    // A feed offering 1.3 (build 130): the archive, signed with the test's key.
    std::string feedOffering13() const {
        FeedItem item = signedFeedItem(key, "130", "1.3", archiveURL, archive);
        item.releaseNotesURL = notesURL;
        return appcastXML({item});
    }
    // A feed whose newest item is this build.
    std::string feedWithOnlyThisBuild() const {
        return appcastXML({signedFeedItem(key, "120", "1.2", archiveURL, archive)});
    }

    TestSigningKey key;
    std::string archive = std::string(2048, 'L');
    FakeUpdateTransport transport;
    LinkedUpdateFeedReader reader;
    FakeDownloadFolder downloads;
    // Declared before the updater, which goes first.
    std::unique_ptr<ui::UpdateDialog> dialog;
    std::unique_ptr<Updater> updater;
};

}  // namespace lumeto::testing
