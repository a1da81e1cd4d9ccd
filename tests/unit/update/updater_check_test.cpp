// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "updater_fixture.h"

namespace lumeto::testing {
namespace {

TEST_F(UpdaterTest, UnconfiguredWarnsOnceAndNeverFetches) {
    struct Case {
        const char* name;
        std::string feedURL;
        std::string publicKey;
        std::string warningContains;
    };
    const TestSigningKey someKey;
    const Case cases[] = {
        {"no key", kFeedURL, "", "sets no update feed URL or public key"},
        {"no feed", "", someKey.publicKeyBase64(), "sets no update feed URL or public key"},
        {"neither", "", "", "sets no update feed URL or public key"},
        {"key not base64", kFeedURL, "not a key!", "not the base64 text of a 32-byte"},
        {"key too short", kFeedURL, toBase64(std::string(16, 'k')), "32-byte"},
    };
    for (const auto& c : cases) {
        logs.clear();
        transport.requests.clear();
        UpdaterConfig cfg = config();
        cfg.feedURL = c.feedURL;
        cfg.publicKeyBase64 = c.publicKey;
        Updater& u = make(cfg);
        u.start();
        u.checkNow();
        u.setChecksAutomatically(true);
        loop.advance(30 * 86400.0);

        EXPECT_FALSE(u.isConfigured()) << c.name;
        EXPECT_FALSE(u.canCheckForUpdates()) << c.name;
        EXPECT_TRUE(transport.requests.empty()) << c.name;
        EXPECT_TRUE(dialog.shown.empty()) << c.name;
        const auto lines = logs.lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].rfind("[WARNING] Lumeto: Updates are disabled: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.warningContains), std::string::npos) << lines[0];
    }
}

TEST_F(UpdaterTest, ConfiguredIsQuietAndReady) {
    Updater& u = make();
    EXPECT_TRUE(u.isConfigured());
    EXPECT_TRUE(u.canCheckForUpdates());
    EXPECT_TRUE(logs.lines().empty());
    EXPECT_TRUE(transport.requests.empty()) << "nothing happens before start() or checkNow()";
}

TEST_F(UpdaterTest, CheckingDisablesChecksAndAnnounces) {
    Updater& u = make();
    u.checkNow();
    EXPECT_FALSE(u.canCheckForUpdates());
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(dialog.kinds(), std::vector<Kind>{Kind::checking});
    ASSERT_EQ(transport.requests.size(), 1u);
    EXPECT_EQ(transport.requests[0].url, kFeedURL);
    EXPECT_GT(transport.requests[0].maxBytes, 0u);

    u.checkNow();  // already running: nothing new
    EXPECT_EQ(transport.requests.size(), 1u);

    transport.answerBody(goodFeed());
    EXPECT_TRUE(u.canCheckForUpdates());
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(seenCanCheck, (std::vector<bool>{true, false})) << "announced before each write";
}

TEST_F(UpdaterTest, OffersTheNewestReleaseAboveOurs) {
    FeedItem older = signedFeedItem(key, "150", "1.5", kArchiveURL, archive);
    FeedItem newest = release();
    newest.version = "1000";
    newest.shortVersion = "10.0";
    Updater& u = make();
    u.checkNow();
    transport.answerBody(feedWith({older, newest, release()}));

    ASSERT_EQ(dialog.last().kind, Kind::updateAvailable);
    const UpdateOffer& offer = dialog.last().offer;
    EXPECT_EQ(offer.version, "1000");
    EXPECT_EQ(offer.shortVersion, "10.0");
    EXPECT_EQ(offer.releaseNotesURL, kNotesURL);
    EXPECT_EQ(offer.length, archive.size());
    EXPECT_TRUE(offer.canDownload);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(UpdaterTest, UpToDateWhenNothingIsNewer) {
    struct Case {
        const char* name;
        std::vector<std::string> versions;
        bool warns;  // a feed offering only older versions is a refused downgrade
    };
    const Case cases[] = {
        {"empty feed", {}, false},
        {"same version", {"100", "90"}, false},
        {"same version spelled longer", {"100.0"}, false},
        {"only older", {"99", "50"}, true},
    };
    for (const auto& c : cases) {
        logs.clear();
        dialog.shown.clear();
        std::vector<FeedItem> items;
        for (const auto& v : c.versions) {
            items.push_back(signedFeedItem(key, v, v, kArchiveURL, archive));
        }
        Updater& u = make();
        u.checkNow();
        transport.answerBody(feedWith(items));
        EXPECT_EQ(dialog.kinds(), (std::vector<Kind>{Kind::checking, Kind::upToDate})) << c.name;
        EXPECT_EQ(dialog.last().text, "1.0") << c.name;
        EXPECT_EQ(warnings().size(), c.warns ? 1u : 0u) << c.name;
        EXPECT_TRUE(u.canCheckForUpdates()) << c.name;
    }
}

// Every way a check can fail: one warning, the message in the dialog, nothing offered.
TEST_F(UpdaterTest, EachFailedCheckWarnsOnceAndShowsWhy) {
    struct Case {
        const char* name;
        std::string feedURL;                              // empty: the fixture's
        std::function<FetchResult(UpdaterTest&)> answer;  // nullptr: no fetch expected
        std::string messageContains;
    };
    const auto body = [](auto make) {
        return [make](UpdaterTest& t) { return FetchResult::success(make(t)); };
    };
    const Case cases[] = {
        {"dead server", "",
         [](UpdaterTest&) { return FetchResult::failure("The server did not answer."); },
         "The server did not answer."},
        {"redirect off HTTPS", "",
         [](UpdaterTest&) { return FetchResult::failure("The server redirected to plain HTTP."); },
         "redirected"},
        {"feed over plain HTTP", "http://updates.example.org/appcast.xml", nullptr, "HTTPS"},
        {"malformed feed", "", body([](UpdaterTest&) { return std::string("<rss><chan"); }),
         "not valid XML"},
        {"not a feed", "", body([](UpdaterTest&) { return std::string("<html/>"); }),
         "not an RSS channel"},
        {"unsigned", "", body([](UpdaterTest& t) {
             FeedItem item = t.release();
             item.signature.clear();
             return t.feedWith({item});
         }),
         "not signed"},
        {"bad signature text", "", body([](UpdaterTest& t) {
             FeedItem item = t.release();
             item.signature = "%%%";
             return t.feedWith({item});
         }),
         "signature in the feed is malformed"},
        {"bad length", "", body([](UpdaterTest& t) {
             FeedItem item = t.release();
             item.length = "many";
             return t.feedWith({item});
         }),
         "invalid length"},
        {"archive over plain HTTP", "", body([](UpdaterTest& t) {
             FeedItem item = t.release();
             item.archiveURL = "http://updates.example.org/Lumeto-2.0.tar.gz";
             return t.feedWith({item});
         }),
         "HTTPS"},
        {"archive from a file", "", body([](UpdaterTest& t) {
             FeedItem item = t.release();
             item.archiveURL = "file:///etc/passwd";
             return t.feedWith({item});
         }),
         "HTTPS"},
    };
    for (const auto& c : cases) {
        logs.clear();
        dialog.shown.clear();
        transport.requests.clear();
        UpdaterConfig cfg = config();
        if (!c.feedURL.empty()) {
            cfg.feedURL = c.feedURL;
        }
        Updater& u = make(cfg);
        u.checkNow();
        if (c.answer) {
            ASSERT_EQ(transport.pendingCount(), 1u) << c.name;
            transport.answer(c.answer(*this));
        } else {
            EXPECT_TRUE(transport.requests.empty()) << c.name;
        }
        ASSERT_EQ(dialog.last().kind, Kind::error) << c.name;
        EXPECT_NE(dialog.last().text.find(c.messageContains), std::string::npos)
            << c.name << ": " << dialog.last().text;
        const auto lines = logs.lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].rfind("[WARNING] Lumeto: Update check failed: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(dialog.last().text), std::string::npos) << lines[0];
        EXPECT_TRUE(u.canCheckForUpdates()) << c.name;
        EXPECT_TRUE(downloads.attempts.empty()) << c.name;
    }
}

TEST_F(UpdaterTest, CancelledCheckIgnoresTheLateAnswer) {
    Updater& u = make();
    u.checkNow();
    dialog.cancel();
    EXPECT_TRUE(u.canCheckForUpdates());
    EXPECT_EQ(dialog.last().kind, Kind::closed);

    transport.answerBody(goodFeed());
    EXPECT_EQ(dialog.last().kind, Kind::closed);
    EXPECT_TRUE(logs.lines().empty());

    u.checkNow();  // a new check works as usual
    transport.answerBody(goodFeed());
    EXPECT_EQ(dialog.last().kind, Kind::updateAvailable);
}

TEST_F(UpdaterTest, AnswerAfterTheUpdaterIsGoneIsIgnored) {
    make().checkNow();
    updater.reset();
    transport.answerBody(goodFeed());
    EXPECT_EQ(dialog.kinds(), std::vector<Kind>{Kind::checking});
}

TEST_F(UpdaterTest, UnsafeReleaseNotesLinkIsDropped) {
    FeedItem item = release();
    item.releaseNotesURL = "javascript:alert(1)";
    make().checkNow();
    transport.answerBody(feedWith({item}));
    ASSERT_EQ(dialog.last().kind, Kind::updateAvailable);
    EXPECT_EQ(dialog.last().offer.releaseNotesURL, "");
}

TEST_F(UpdaterTest, ChoicesLaterAndSkip) {
    Updater& u = make();
    u.checkNow();
    transport.answerBody(goodFeed());
    dialog.choose(UpdateChoice::later);
    EXPECT_EQ(dialog.last().kind, Kind::closed);
    EXPECT_FALSE(defaults.hasValue(settings::updateSkippedVersion.name));

    u.checkNow();
    transport.answerBody(goodFeed());
    dialog.choose(UpdateChoice::skipThisVersion);
    EXPECT_EQ(dialog.last().kind, Kind::closed);
    EXPECT_EQ(skippedUpdateVersion(defaults), "200");

    // The user asking again still sees the skipped version.
    u.checkNow();
    transport.answerBody(goodFeed());
    EXPECT_EQ(dialog.last().kind, Kind::updateAvailable);
    EXPECT_EQ(transport.requests.size(), 3u);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(UpdaterTest, DistributionBuildOnlyTellsAndLinksTheNotes) {
    UpdaterConfig cfg = config();
    cfg.distributionPackage = true;
    FeedItem item = release();
    item.signature.clear();  // no archive is needed: even an unsigned one is only announced
    Updater& u = make(cfg);
    u.checkNow();
    transport.answerBody(feedWith({item}));
    ASSERT_EQ(dialog.last().kind, Kind::updateAvailable);
    EXPECT_FALSE(dialog.last().offer.canDownload);
    EXPECT_EQ(dialog.last().offer.releaseNotesURL, kNotesURL);

    dialog.choose(UpdateChoice::download);
    EXPECT_EQ(transport.requests.size(), 1u) << "never downloads";
    EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{kNotesURL});
    EXPECT_EQ(dialog.last().kind, Kind::closed);
    EXPECT_TRUE(u.canCheckForUpdates());
    EXPECT_TRUE(downloads.attempts.empty());
}

}  // namespace
}  // namespace lumeto::testing
