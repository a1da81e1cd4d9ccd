// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "updater_fixture.h"

namespace lumeto::testing {
namespace {

class UpdaterDownloadTest : public UpdaterTest {
  protected:
    // Checks, is offered 2.0 and chooses Download.
    void reachDownload(const FeedItem& item) {
        if (!updater) {
            make();
        }
        updater->checkNow();
        transport.answerBody(feedWith({item}));
        ASSERT_EQ(dialog.last().kind, Kind::updateAvailable);
        dialog.choose(UpdateChoice::download);
    }
};

TEST_F(UpdaterDownloadTest, VerifiedArchiveIsSavedAndShown) {
    reachDownload(release());
    EXPECT_EQ(dialog.last().kind, Kind::downloading);
    EXPECT_FALSE(updater->canCheckForUpdates());
    ASSERT_EQ(transport.pendingCount(), 1u);
    EXPECT_EQ(transport.pending().url, kArchiveURL);
    EXPECT_EQ(transport.pending().maxBytes, archive.size());

    transport.answerBody(archive);
    ASSERT_EQ(dialog.last().kind, Kind::downloaded);
    EXPECT_EQ(dialog.last().text, "/home/user/Downloads/Lumeto-2.0.tar.gz");
    EXPECT_EQ(dialog.last().offer.version, "200");
    EXPECT_EQ(downloads.saved.at("Lumeto-2.0.tar.gz"), archive);
    EXPECT_TRUE(updater->canCheckForUpdates());
    EXPECT_TRUE(warnings().empty());

    dialog.reveal();
    EXPECT_EQ(workspace.openedURLs, std::vector<std::string>{"file:///home/user/Downloads"});
}

// Each request carries its deadline: the feed's fixed, the archive's grown by its size at the
// slowest rate waited for (whole milliseconds, rounded up).
TEST_F(UpdaterDownloadTest, TheFeedAndTheArchiveEachGetTheirDeadline) {
    UpdaterConfig c = config();
    c.deadlines =
        UpdateDeadlines{std::chrono::milliseconds(45'000), std::chrono::milliseconds(30'000), 1000};
    make(c);
    reachDownload(release());
    ASSERT_EQ(transport.requests.size(), 2u);
    EXPECT_EQ(transport.requests[0].deadline, std::chrono::milliseconds(45'000));
    EXPECT_EQ(transport.requests[1].deadline,
              std::chrono::milliseconds(30'000) + std::chrono::milliseconds(archive.size()));

    struct Case {
        std::uint64_t bytes;
        std::uint64_t rate;
        long long expectedMs;
    };
    const Case cases[] = {
        {0, 16 * 1024, 60'000},
        {16 * 1024, 16 * 1024, 61'000},
        {1, 16 * 1024, 60'001},
        {50ULL * 1024 * 1024, 16 * 1024, 60'000 + 3'200'000},
        {5, 0, 65'000},                               // no rate: one byte a second
        {~0ULL, 1, 60'000 + 7LL * 24 * 3600 * 1000},  // capped at a week
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.bytes) + " bytes at " + std::to_string(k.rate));
        UpdateDeadlines deadlines;
        deadlines.slowestBytesPerSecond = k.rate;
        EXPECT_EQ(deadlines.forArchive(k.bytes).count(), k.expectedMs);
    }
}

// Every refused download: one warning, the reason in the dialog, nothing saved.
TEST_F(UpdaterDownloadTest, EachRefusedDownloadWarnsOnceAndSavesNothing) {
    struct Case {
        const char* name;
        std::function<FetchResult(UpdaterDownloadTest&)> answer;
        std::string messageContains;
        bool saveFails = false;
    };
    const Case cases[] = {
        {"tampered byte",
         [](UpdaterDownloadTest& t) {
             std::string bytes = t.archive;
             bytes[3] = 'X';
             return FetchResult::success(bytes);
         },
         "signature is not valid"},
        {"truncated",
         [](UpdaterDownloadTest& t) {
             return FetchResult::success(t.archive.substr(0, t.archive.size() - 1));
         },
         "21 bytes instead of the 22"},
        {"longer than announced",
         [](UpdaterDownloadTest& t) { return FetchResult::success(t.archive + "!"); },
         "23 bytes instead of the 22"},
        {"dead server",
         [](UpdaterDownloadTest&) { return FetchResult::failure("The connection timed out."); },
         "Could not download the update. The connection timed out."},
        {"too large",
         [](UpdaterDownloadTest&) {
             return FetchResult::failure("The download is larger than announced.");
         },
         "larger than announced"},
        {"disk full", [](UpdaterDownloadTest& t) { return FetchResult::success(t.archive); },
         "Could not save the update. No space left on device", true},
    };
    for (const auto& c : cases) {
        logs.clear();
        downloads.saved.clear();
        downloads.failure.reset();
        if (c.saveFails) {
            downloads.failure = "No space left on device";
        }
        reachDownload(release());
        transport.answer(c.answer(*this));
        ASSERT_EQ(dialog.last().kind, Kind::error) << c.name;
        EXPECT_NE(dialog.last().text.find(c.messageContains), std::string::npos)
            << c.name << ": " << dialog.last().text;
        const auto lines = logs.lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].rfind("[WARNING] Lumeto: Update download refused: ", 0), 0u) << lines[0];
        EXPECT_TRUE(downloads.saved.empty()) << c.name;
        EXPECT_TRUE(updater->canCheckForUpdates()) << c.name;
    }
}

TEST_F(UpdaterDownloadTest, WrongKeySignatureIsRefused) {
    const TestSigningKey stranger;
    FeedItem item = signedFeedItem(stranger, "200", "2.0", kArchiveURL, archive);
    reachDownload(item);
    transport.answerBody(archive);
    ASSERT_EQ(dialog.last().kind, Kind::error);
    EXPECT_NE(dialog.last().text.find("signature is not valid"), std::string::npos);
    EXPECT_EQ(warnings().size(), 1u);
    EXPECT_TRUE(downloads.attempts.empty());
}

TEST_F(UpdaterDownloadTest, CancelledDownloadSavesNothing) {
    reachDownload(release());
    dialog.cancel();
    EXPECT_EQ(dialog.last().kind, Kind::closed);
    EXPECT_TRUE(updater->canCheckForUpdates());
    transport.answerBody(archive);
    EXPECT_EQ(dialog.last().kind, Kind::closed);
    EXPECT_TRUE(downloads.attempts.empty());
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(UpdaterDownloadTest, UnsafeArchiveNameIsMadeBare) {
    FeedItem item = release();
    item.archiveURL = "https://updates.example.org/x/..%2F..%2F.bashrc?v=2";
    reachDownload(item);
    transport.answerBody(archive);
    ASSERT_EQ(dialog.last().kind, Kind::downloaded);
    ASSERT_EQ(downloads.attempts.size(), 1u);
    EXPECT_EQ(downloads.attempts[0], "_2F.._2F.bashrc");
}

TEST_F(UpdaterDownloadTest, AStaleChoiceDoesNothing) {
    make();
    updater->checkNow();
    transport.answerBody(goodFeed());
    ASSERT_EQ(dialog.last().kind, Kind::updateAvailable);
    // The user starts another check before answering; it fails and replaces the offer.
    updater->checkNow();
    transport.answerFailure("The server did not answer.");
    ASSERT_EQ(dialog.last().kind, Kind::error);

    dialog.choose(UpdateChoice::download);  // the first offer's button, pressed late
    EXPECT_EQ(dialog.last().kind, Kind::error);
    EXPECT_FALSE(transport.hasPending());
    EXPECT_EQ(transport.requests.size(), 2u);
}

}  // namespace
}  // namespace lumeto::testing
