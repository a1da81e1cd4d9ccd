// SPDX-License-Identifier: MIT
// The updater with the real transport, the real download folder and a local server: what a
// user sees for each feed and archive the server hands out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "integration/update/event_loop_wait.h"
#include "integration/update/update_server.h"
#include "platform/linux/event_loop/qt_main_queue.h"
#include "platform/linux/update/qt_update_transport.h"
#include "platform/linux/update/xdg_download_folder.h"
#include "support/fake_platform.h"
#include "support/fake_update.h"
#include "support/log_capture.h"
#include "support/memory_defaults_store.h"
#include "support/temp_tree.h"
#include "support/update_feed_builder.h"
#include "system/update/update_url_policy.h"
#include "system/update/updater.h"

namespace lumeto::testing {
namespace {

using linux_platform::QtMainQueue;
using linux_platform::QtUpdateTransport;
using linux_platform::XdgDownloadFolder;
using Kind = FakeUpdateDialog::Kind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::chrono::milliseconds kStallTimeout{1000};
constexpr const char* kOurVersion = "100";
constexpr const char* kOurShortVersion = "1.4.0";

std::string archiveBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 37 + 11) & 0xff);
    }
    return bytes;
}

std::vector<std::string> warningsIn(const std::vector<std::string>& lines) {
    std::vector<std::string> warnings;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(warnings),
                 [](const std::string& line) { return line.rfind("[WARNING]", 0) == 0; });
    return warnings;
}

// One installed copy of the program, its update server and its download folder.
class UpdateEndToEndTest : public ::testing::Test {
  protected:
    // The updater as this build would make it; `publicKey` empty leaves it unconfigured.
    Updater& makeUpdater(std::string publicKey, bool distributionPackage = false) {
        UpdaterConfig config;
        config.feedURL = server_.url("/updates/appcast.xml");
        config.publicKeyBase64 = std::move(publicKey);
        config.version = kOurVersion;
        config.shortVersion = kOurShortVersion;
        config.distributionPackage = distributionPackage;
        config.deadlines = deadlines_;
        updater_ =
            std::make_unique<Updater>(config, transport_, reader_, folder_, dialog_, workspace_,
                                      defaults_, mainQueue_, clock_, logCapture_.log);
        return *updater_;
    }
    Updater& makeUpdater() { return makeUpdater(key_.publicKeyBase64()); }

    // A release `version` whose archive is served at `path`, signed with the test's key.
    FeedItem release(const std::string& version, const std::string& shortVersion,
                     const std::string& path, const std::string& archive) {
        FeedItem item = signedFeedItem(key_, version, shortVersion, server_.url(path), archive);
        item.releaseNotesURL = server_.url("/notes/" + shortVersion + ".html");
        return item;
    }
    void serveFeed(const std::vector<FeedItem>& items) {
        server_.route("/updates/appcast.xml", {{"body", appcastXML(items)}});
    }

    bool waitForDialog(Kind kind) {
        return runEventLoopUntil(
            [&] { return !dialog_.shown.empty() && dialog_.last().kind == kind; });
    }
    // Runs the check the user asked for up to the offer of an update.
    void checkUpToTheOffer() {
        ASSERT_TRUE(updater_->canCheckForUpdates());
        updater_->checkNow();
        EXPECT_FALSE(updater_->canCheckForUpdates());
        ASSERT_TRUE(waitForDialog(Kind::updateAvailable))
            << (dialog_.shown.empty() ? "" : dialog_.last().text);
    }
    // Waits until the updater is idle again and nothing more is on its way.
    void waitUntilIdle() {
        EXPECT_TRUE(runEventLoopUntil([&] { return updater_->canCheckForUpdates(); }));
        drainPostedEvents();
    }

    std::vector<std::string> savedFiles() const {
        std::vector<std::string> names;
        if (std::filesystem::exists(downloadDirectory_)) {
            for (const auto& entry : std::filesystem::directory_iterator(downloadDirectory_)) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    TempTree tree_;
    UpdateServer server_{tree_.mkdir("server")};
    TestSigningKey key_;
    std::string downloadDirectory_ = tree_.path("Downloads");
    SystemClock clock_;
    QtMainQueue mainQueue_{clock_};
    QtUpdateTransport transport_{isAllowedUpdateURL, kStallTimeout};
    LinkedUpdateFeedReader reader_;
    XdgDownloadFolder folder_{downloadDirectory_};
    // Short, so that a trickling server is given up on soon; still well past the stall timeout.
    UpdateDeadlines deadlines_{std::chrono::milliseconds(3000), std::chrono::milliseconds(3000),
                               1024 * 1024};
    FakeUpdateDialog dialog_;
    FakeWorkspace workspace_;
    MemoryDefaultsStore defaults_;
    LogCapture logCapture_;
    std::unique_ptr<Updater> updater_;
};

TEST_F(UpdateEndToEndTest, TellsTheUserTheyAreUpToDate) {
    const std::string archive = archiveBytes(1000);
    server_.serveBytes("/Lumeto-1.4.0.tar.gz", archive);
    serveFeed({release("99", "1.3.9", "/Lumeto-1.3.9.tar.gz", archive),
               release(kOurVersion, kOurShortVersion, "/Lumeto-1.4.0.tar.gz", archive)});
    makeUpdater();

    updater_->checkNow();
    ASSERT_TRUE(waitForDialog(Kind::upToDate));
    waitUntilIdle();

    EXPECT_THAT(dialog_.kinds(), ElementsAre(Kind::checking, Kind::upToDate));
    EXPECT_EQ(dialog_.last().text, kOurShortVersion);
    EXPECT_TRUE(warningsIn(logCapture_.lines()).empty());
    EXPECT_EQ(server_.requests(), std::vector<std::string>{"GET /updates/appcast.xml"});
    EXPECT_TRUE(savedFiles().empty());
}

TEST_F(UpdateEndToEndTest, DownloadsVerifiesSavesAndShowsTheNewestRelease) {
    const std::string older = archiveBytes(2000);
    const std::string newest = archiveBytes(150'000);
    server_.serveBytes("/Lumeto-1.4.5.tar.gz", older);
    server_.serveBytes("/Lumeto-1.5.0.tar.gz", newest);
    serveFeed({release("105", "1.4.5", "/Lumeto-1.4.5.tar.gz", older),
               release("110", "1.5.0", "/Lumeto-1.5.0.tar.gz", newest)});
    makeUpdater();

    checkUpToTheOffer();
    const UpdateOffer offer = dialog_.last().offer;
    EXPECT_EQ(offer.version, "110");
    EXPECT_EQ(offer.shortVersion, "1.5.0");
    EXPECT_EQ(offer.releaseNotesURL, server_.url("/notes/1.5.0.html"));
    EXPECT_EQ(offer.length, newest.size());
    EXPECT_TRUE(offer.canDownload);

    dialog_.choose(UpdateChoice::download);
    EXPECT_EQ(dialog_.last().kind, Kind::downloading);
    EXPECT_FALSE(updater_->canCheckForUpdates());
    ASSERT_TRUE(waitForDialog(Kind::downloaded)) << dialog_.last().text;
    waitUntilIdle();

    const std::string path = downloadDirectory_ + "/Lumeto-1.5.0.tar.gz";
    EXPECT_EQ(dialog_.last().text, path);
    EXPECT_EQ(savedFiles(), std::vector<std::string>{"Lumeto-1.5.0.tar.gz"});
    EXPECT_TRUE(readText(path) == newest);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    dialog_.reveal();
    ASSERT_EQ(workspace_.openedURLs.size(), 1u);
    EXPECT_THAT(workspace_.openedURLs[0], StartsWith("file://"));
    EXPECT_THAT(workspace_.openedURLs[0], HasSubstr("Downloads"));
    EXPECT_TRUE(warningsIn(logCapture_.lines()).empty());
}

// What the server does wrong with the archive or its item, and what the user is told.
struct RefusalCase {
    const char* name;
    // Sets up the server for the genuine `archive`; returns the feed's items.
    std::function<std::vector<FeedItem>(const std::string& archive)> arrange;
    bool downloadFirst;   // the refusal comes when the archive arrives
    const char* message;  // part of the message the dialog shows and the log line carries
};

TEST_F(UpdateEndToEndTest, EachRefusalIsShownLoggedOnceAndSavesNothing) {
    const std::string archive = archiveBytes(40'000);
    const std::string path = "/Lumeto-1.5.0.tar.gz";
    const auto newRelease = [&](const std::string& bytes) {
        return release("110", "1.5.0", path, bytes);
    };
    using Items = std::vector<FeedItem>;
    const RefusalCase cases[] = {
        {"tampered archive",
         [&](const std::string& bytes) {
             std::string tampered = bytes;
             tampered[tampered.size() / 2] ^= 0x01;
             server_.serveBytes(path, tampered);
             return Items{newRelease(bytes)};
         },
         true, "signature is not valid"},
        {"wrongly signed",
         [&](const std::string& bytes) {
             server_.serveBytes(path, bytes);
             FeedItem item = newRelease(bytes);
             item.signature = TestSigningKey().signatureBase64(bytes);
             return Items{item};
         },
         true, "signature is not valid"},
        {"truncated: the connection ends early",
         [&](const std::string& bytes) {
             server_.route(path, {{"behaviour", "close_early"},
                                  {"body", std::string(bytes.size(), 'x')},
                                  {"send_bytes", 1000}});
             return Items{newRelease(bytes)};
         },
         true, "The update server closed the connection early"},
        {"truncated: a shorter archive than announced",
         [&](const std::string& bytes) {
             server_.serveBytes(path, bytes.substr(0, bytes.size() - 1));
             return Items{newRelease(bytes)};
         },
         true, "instead of the 40000 the feed announced"},
        {"a longer archive than announced",
         [&](const std::string& bytes) {
             server_.serveBytes(path, bytes + "trailer");
             return Items{newRelease(bytes)};
         },
         true, "The update server sent more than the expected 40000 bytes"},
        {"unsigned item",
         [&](const std::string& bytes) {
             server_.serveBytes(path, bytes);
             FeedItem item = newRelease(bytes);
             item.signature.clear();
             return Items{item};
         },
         false, "not signed"},
        {"archive redirected off HTTPS",
         [&](const std::string& bytes) {
             server_.route(path, {{"behaviour", "redirect"},
                                  {"location", "http://downloads.example.com" + path}});
             return Items{newRelease(bytes)};
         },
         true, "The update server redirected to an insecure address"},
        {"archive stalls",
         [&](const std::string& bytes) {
             server_.route(path, {{"behaviour", "stall"},
                                  {"body", std::string(bytes.size(), 'x')},
                                  {"send_bytes", 5000}});
             return Items{newRelease(bytes)};
         },
         true, "The update server stopped responding"},
        {"archive address off HTTPS",
         [&](const std::string& bytes) {
             FeedItem item = newRelease(bytes);
             item.archiveURL = "http://downloads.example.com" + path;
             return Items{item};
         },
         false, "not secure"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveFeed(c.arrange(archive));
        dialog_.shown.clear();
        logCapture_.clear();
        makeUpdater();

        updater_->checkNow();
        if (c.downloadFirst) {
            ASSERT_TRUE(waitForDialog(Kind::updateAvailable)) << dialog_.last().text;
            dialog_.choose(UpdateChoice::download);
        }
        ASSERT_TRUE(waitForDialog(Kind::error));
        waitUntilIdle();

        EXPECT_THAT(dialog_.last().text, HasSubstr(c.message));
        const auto warnings = warningsIn(logCapture_.lines());
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(logCapture_.lines());
        EXPECT_THAT(warnings[0], HasSubstr(dialog_.last().text));
        EXPECT_TRUE(savedFiles().empty());
        EXPECT_TRUE(updater_->canCheckForUpdates());
    }
}

// The feed itself cannot be had or read: the check ends with a message and one log line.
TEST_F(UpdateEndToEndTest, AFeedThatCannotBeReadEndsTheCheck) {
    struct Case {
        const char* name;
        nlohmann::json feedRoute;
        const char* message;
    };
    const Case cases[] = {
        {"malformed feed", {{"body", "<rss version=\"2.0\"><channel><item>"}}, "not valid XML"},
        {"feed redirected off HTTPS",
         {{"behaviour", "redirect"}, {"location", "http://updates.example.com/appcast.xml"}},
         "The update server redirected to an insecure address"},
        {"slow server", {{"behaviour", "silent"}}, "The update server stopped responding"},
        {"missing feed", {{"status", 404}}, "HTTP status 404"},
        {"trickling server",
         {{"behaviour", "drip"},
          {"chunk", 1},
          {"interval_ms", 50},
          {"body", std::string(5000, ' ')}},
         "The update server took too long to send it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.route("/updates/appcast.xml", c.feedRoute);
        dialog_.shown.clear();
        logCapture_.clear();
        makeUpdater();

        updater_->checkNow();
        ASSERT_TRUE(waitForDialog(Kind::error));
        waitUntilIdle();

        EXPECT_THAT(dialog_.kinds(), ElementsAre(Kind::checking, Kind::error));
        EXPECT_THAT(dialog_.last().text, HasSubstr(c.message));
        const auto warnings = warningsIn(logCapture_.lines());
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(logCapture_.lines());
        EXPECT_THAT(warnings[0], HasSubstr(c.message));
        EXPECT_TRUE(savedFiles().empty());
    }
}

// An archive that trickles in is given up on at its deadline (a base time plus its size at the
// slowest rate waited for); the user can check again at once.
TEST_F(UpdateEndToEndTest, ATricklingArchiveEndsTheDownloadAndChecksCanStartAgain) {
    const std::string archive = archiveBytes(20'000);
    const std::string file = tree_.write("slow-archive", archive);
    server_.route("/Lumeto-1.5.0.tar.gz",
                  {{"behaviour", "drip"}, {"chunk", 1}, {"interval_ms", 50}, {"body_file", file}});
    serveFeed({release("110", "1.5.0", "/Lumeto-1.5.0.tar.gz", archive)});
    makeUpdater();

    checkUpToTheOffer();
    dialog_.choose(UpdateChoice::download);
    EXPECT_FALSE(updater_->canCheckForUpdates());
    ASSERT_TRUE(waitForDialog(Kind::error)) << dialog_.last().text;
    waitUntilIdle();

    EXPECT_EQ(dialog_.last().text,
              "Could not download the update. The update server took too long to send it");
    EXPECT_TRUE(updater_->canCheckForUpdates());
    EXPECT_TRUE(savedFiles().empty());
}

TEST_F(UpdateEndToEndTest, ADeadServerEndsTheCheck) {
    makeUpdater();
    server_.stop();

    updater_->checkNow();
    ASSERT_TRUE(waitForDialog(Kind::error));
    waitUntilIdle();

    EXPECT_THAT(dialog_.last().text, HasSubstr("Failed to connect to the update server"));
    EXPECT_EQ(warningsIn(logCapture_.lines()).size(), 1u);
    EXPECT_TRUE(updater_->canCheckForUpdates());
}

// Only older releases on offer: nothing to install, the user is up to date, one log line.
TEST_F(UpdateEndToEndTest, ADowngradeIsNeverOffered) {
    const std::string archive = archiveBytes(1000);
    server_.serveBytes("/Lumeto-1.3.0.tar.gz", archive);
    serveFeed({release("90", "1.3.0", "/Lumeto-1.3.0.tar.gz", archive),
               release("99", "1.3.9", "/Lumeto-1.3.0.tar.gz", archive)});
    makeUpdater();

    updater_->checkNow();
    ASSERT_TRUE(waitForDialog(Kind::upToDate));
    waitUntilIdle();

    EXPECT_THAT(dialog_.kinds(), ElementsAre(Kind::checking, Kind::upToDate));
    EXPECT_EQ(warningsIn(logCapture_.lines()).size(), 1u);
    EXPECT_EQ(server_.requests(), std::vector<std::string>{"GET /updates/appcast.xml"});
    EXPECT_TRUE(savedFiles().empty());
}

// A distribution package tells about the release and links to its notes; it never fetches
// the archive.
TEST_F(UpdateEndToEndTest, ADistributionPackageOnlyLinksToTheReleaseNotes) {
    const std::string archive = archiveBytes(3000);
    server_.serveBytes("/Lumeto-1.5.0.tar.gz", archive);
    serveFeed({release("110", "1.5.0", "/Lumeto-1.5.0.tar.gz", archive)});
    makeUpdater(key_.publicKeyBase64(), /*distributionPackage=*/true);

    checkUpToTheOffer();
    EXPECT_FALSE(dialog_.last().offer.canDownload);
    dialog_.choose(UpdateChoice::download);
    drainPostedEvents();

    EXPECT_EQ(workspace_.openedURLs, std::vector<std::string>{server_.url("/notes/1.5.0.html")});
    EXPECT_EQ(server_.requests(), std::vector<std::string>{"GET /updates/appcast.xml"});
    EXPECT_TRUE(savedFiles().empty());
}

// Without a public key the build never talks to the server.
TEST_F(UpdateEndToEndTest, AnUnconfiguredBuildNeverTouchesTheNetwork) {
    serveFeed({});
    defaults_.setDouble("updateLastCheckTime", 0.0);
    makeUpdater("");
    updater_->start();
    updater_->checkNow();
    drainPostedEvents();

    EXPECT_FALSE(updater_->isConfigured());
    EXPECT_FALSE(updater_->canCheckForUpdates());
    EXPECT_TRUE(dialog_.shown.empty());
    EXPECT_EQ(warningsIn(logCapture_.lines()).size(), 1u);
    EXPECT_TRUE(server_.requests().empty());
}

// Automatic checks: an update found is offered straight away, unless the user skipped it; a
// failure is only logged.
TEST_F(UpdateEndToEndTest, AnAutomaticCheckOffersANewRelease) {
    const std::string archive = archiveBytes(3000);
    server_.serveBytes("/Lumeto-1.5.0.tar.gz", archive);
    serveFeed({release("110", "1.5.0", "/Lumeto-1.5.0.tar.gz", archive)});
    makeUpdater();

    updater_->start();  // never checked before: due at once
    ASSERT_TRUE(waitForDialog(Kind::updateAvailable));

    EXPECT_THAT(dialog_.kinds(), ElementsAre(Kind::updateAvailable));
    EXPECT_EQ(dialog_.last().offer.version, "110");
    EXPECT_TRUE(warningsIn(logCapture_.lines()).empty());
}

TEST_F(UpdateEndToEndTest, AnAutomaticCheckStaysQuietAboutASkippedRelease) {
    const std::string archive = archiveBytes(3000);
    server_.serveBytes("/Lumeto-1.5.0.tar.gz", archive);
    serveFeed({release("110", "1.5.0", "/Lumeto-1.5.0.tar.gz", archive)});
    defaults_.setValue("updateSkippedVersion", PropertyValue(std::string("110")));
    makeUpdater();

    updater_->start();
    ASSERT_TRUE(runEventLoopUntil([&] { return !server_.requests().empty(); }));
    waitUntilIdle();

    EXPECT_TRUE(dialog_.shown.empty());
    EXPECT_TRUE(warningsIn(logCapture_.lines()).empty());
}

TEST_F(UpdateEndToEndTest, AnAutomaticCheckThatFailsIsOnlyLogged) {
    server_.route("/updates/appcast.xml", {{"status", 500}});
    makeUpdater();

    updater_->start();
    ASSERT_TRUE(runEventLoopUntil([&] { return !logCapture_.lines().empty(); }));
    waitUntilIdle();

    EXPECT_TRUE(dialog_.shown.empty());
    const auto warnings = warningsIn(logCapture_.lines());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_THAT(warnings[0], HasSubstr("HTTP status 500"));
}

}  // namespace
}  // namespace lumeto::testing
