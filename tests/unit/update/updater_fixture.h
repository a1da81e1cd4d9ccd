// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/fake_update.h"
#include "support/log_capture.h"
#include "support/memory_defaults_store.h"
#include "support/update_feed_builder.h"
#include "support/virtual_run_loop.h"
#include "system/update/update_schedule.h"
#include "system/update/updater.h"

namespace lumeto::testing {

// An Updater over fakes and virtual time, with a signing key and a signed archive of version
// 2.0 (build 200) at kArchiveURL. Our own build is 1.0 (100).
class UpdaterTest : public ::testing::Test {
  public:  // table cases reach the fixture through a reference
    static constexpr const char* kFeedURL = "https://updates.example.org/updates/appcast.xml";
    static constexpr const char* kArchiveURL = "https://updates.example.org/Lumeto-2.0.tar.gz";
    static constexpr const char* kNotesURL = "https://updates.example.org/notes/2.0.html";

    UpdaterConfig config() const {
        UpdaterConfig c;
        c.feedURL = kFeedURL;
        c.publicKeyBase64 = key.publicKeyBase64();
        c.version = "100";
        c.shortVersion = "1.0";
        return c;
    }

    Updater& make(UpdaterConfig c) {
        updater = std::make_unique<Updater>(std::move(c), transport, reader, downloads, dialog,
                                            workspace, defaults, loop, loop, logs.log);
        subscription = updater->announcer().subscribe([this] {
            ++announcements;
            seenCanCheck.push_back(updater->canCheckForUpdates());
        });
        return *updater;
    }
    Updater& make() { return make(config()); }

    FeedItem release() const {
        // Build 200 is above our own 100, which makes this item an update to offer.
        FeedItem item = signedFeedItem(key, "200", "2.0", kArchiveURL, archive);
        item.releaseNotesURL = kNotesURL;
        return item;
    }
    std::string feedWith(const std::vector<FeedItem>& items) const { return appcastXML(items); }
    std::string goodFeed() const { return feedWith({release()}); }

    std::vector<std::string> warnings() const {
        std::vector<std::string> found;
        for (const auto& line : logs.lines()) {
            // rfind with position 0 is a starts-with test; lines of other levels or from other
            // sources are left out.
            if (line.rfind("[WARNING] Lumeto: ", 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }

    TestSigningKey key;
    const std::string archive = std::string("\x1f\x8b archive of 2.0 \x00\x01\x02", 22);
    VirtualRunLoop loop;
    MemoryDefaultsStore defaults;
    LogCapture logs;
    FakeUpdateTransport transport;
    LinkedUpdateFeedReader reader;
    FakeDownloadFolder downloads;
    FakeUpdateDialog dialog;
    FakeWorkspace workspace;
    std::unique_ptr<Updater> updater;
    Subscription subscription;
    int announcements = 0;
    std::vector<bool> seenCanCheck;  // what subscribers read when told (the old value)
};

using Kind = FakeUpdateDialog::Kind;

}  // namespace lumeto::testing
