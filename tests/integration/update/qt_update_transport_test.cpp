// SPDX-License-Identifier: MIT
#include "platform/linux/update/qt_update_transport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "integration/update/event_loop_wait.h"
#include "integration/update/update_server.h"
#include "support/temp_tree.h"
#include "system/update/update_url_policy.h"

namespace lumeto::testing {
namespace {

using linux_platform::QtUpdateTransport;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Fetches from a local server whose routes are scripted per path, and checks what the transport
// hands back: a whole body, or no body and a sentence naming the cause. A fetch fills a shared
// Answer from its callback while the test spins the Qt event loop; where it matters, the server's
// list of requests shows what really went over the network. Two limits on time are at work: this
// stall timeout, given to the transport when it is built and short so that silent servers cost
// about a second, and a deadline passed with each fetch.
constexpr std::chrono::milliseconds kStallTimeout{1000};
// Far beyond any transfer here that is meant to finish, even on a loaded machine.
constexpr std::chrono::milliseconds kGenerousDeadline{120'000};

// A fixed pattern with bytes of all kinds, zeros included, so text handling would damage it. Byte
// 2 is 262 & 0xff = 6, byte 7 is (917 + 1) & 0xff = 150. Without the i / 7 the pattern would
// repeat every 256 bytes, and a lost or swapped block of that size would go unseen.
std::string binaryBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    }
    return bytes;
}

// One fetch and everything the test wants to know about how it was answered.
struct Answer {
    // A count and not a flag, so that a second answer to the same fetch shows.
    int calls = 0;
    bool fetchReturned = false;
    bool calledInsideFetch = false;
    bool onMainThread = true;
    // Empty until the callback has run.
    std::optional<FetchResult> result;
};

class QtUpdateTransportTest : public ::testing::Test {
  protected:
    // Starts a fetch and returns without waiting. The callback shares ownership of the Answer, so
    // it has somewhere to write even if the test has let go of its own pointer.
    std::shared_ptr<Answer> fetch(const std::string& url, std::uint64_t maxBytes,
                                  std::chrono::milliseconds deadline = kGenerousDeadline) {
        auto answer = std::make_shared<Answer>();
        transport_->fetch(url, maxBytes, deadline, [answer](FetchResult result) {
            ++answer->calls;
            // fetchReturned is still false while transport_->fetch() is on the stack, so a
            // callback made from inside it is caught here. The flag stays set once raised,
            // whatever later calls do.
            answer->calledInsideFetch = answer->calledInsideFetch || !answer->fetchReturned;
            answer->onMainThread =
                QThread::currentThread() == QCoreApplication::instance()->thread();
            answer->result = std::move(result);
        });
        answer->fetchReturned = true;
        return answer;
    }

    // Fetches and waits for the answer; checks the promises every answer keeps.
    FetchResult fetchAndWait(const std::string& url, std::uint64_t maxBytes,
                             std::chrono::milliseconds deadline = kGenerousDeadline) {
        auto answer = fetch(url, maxBytes, deadline);
        // The wait gives up after its default 20 seconds, well before the generous deadline, so a
        // lost answer fails here instead of hanging the run.
        EXPECT_TRUE(runEventLoopUntil([&] { return answer->calls > 0; }))
            << "no answer for " << url;
        // Runs what is still queued after the first answer, so that a second one would be counted
        // by the next check.
        drainPostedEvents();
        EXPECT_EQ(answer->calls, 1);
        EXPECT_FALSE(answer->calledInsideFetch);
        EXPECT_TRUE(answer->onMainThread);
        // Lets a test without an answer go on to fail in its own checks instead of reading an
        // empty optional.
        return answer->result.value_or(FetchResult::failure("(no answer)"));
    }

    // The server works in the tree's folder and the transport talks to the server, so the
    // transport is declared last and is destroyed first.
    TempTree tree_;
    UpdateServer server_{tree_.root()};
    // Held by pointer so that a test can destroy it while transfers are open. The address policy
    // is handed in, and it must let the local server's own addresses through.
    std::unique_ptr<QtUpdateTransport> transport_ =
        std::make_unique<QtUpdateTransport>(isAllowedUpdateURL, kStallTimeout);
};

TEST_F(QtUpdateTransportTest, ServerIsUp) {
    ASSERT_TRUE(server_.isRunning());
}

struct DeliveryCase {
    const char* name;
    nlohmann::json route;  // body_file is filled in by the test
    std::size_t size;
    std::uint64_t maxBytes;
};

// Whole bodies arrive byte for byte however the server hands them out, as long as they fit.
TEST_F(QtUpdateTransportTest, DeliversTheWholeBody) {
    // The limit is inclusive: 4096 bytes pass a limit of 4096, and an empty body passes a limit of
    // 0. The dripping body takes ten chunks of 100 bytes at 150 ms apart, about 1.5 s in all
    // against a stall timeout of 1 s, which shows that the timeout measures silence and not the
    // whole transfer.
    const DeliveryCase cases[] = {
        {"plain", nlohmann::json::object(), 300'000, 1'000'000},
        {"exactly at the limit", nlohmann::json::object(), 4096, 4096},
        {"empty", nlohmann::json::object(), 0, 0},
        {"without a length, until the connection ends",
         {{"announce_length", false}},
         70'000,
         70'000},
        // Slower in total than the stall timeout, but never silent for that long.
        {"dripping", {{"behaviour", "drip"}, {"chunk", 100}, {"interval_ms", 150}}, 1'000, 1'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = binaryBytes(c.size);
        const std::string file = tree_.write(std::string("body-") + c.name, bytes);
        nlohmann::json route = c.route;
        route["body_file"] = file;
        // The index of the case makes its path, "/0" for the first. This works because `c` is a
        // reference into the array; a copy would have an unrelated address.
        const std::string path = "/" + std::to_string(&c - cases);
        server_.route(path, route);

        const FetchResult result = fetchAndWait(server_.url(path), c.maxBytes);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_TRUE(result.error.empty());
        EXPECT_EQ(result.body.size(), bytes.size());
        // Compared inside EXPECT_TRUE so that a mismatch does not print up to 300,000 raw bytes;
        // the size check above gives the readable hint.
        EXPECT_TRUE(result.body == bytes);
    }
}

TEST_F(QtUpdateTransportTest, FollowsRedirectsThatStayOnAllowedAddresses) {
    const std::string bytes = binaryBytes(5000);
    server_.serveBytes("/archive.tar.gz", bytes);
    server_.route("/relative", {{"behaviour", "redirect"}, {"location", "/archive.tar.gz"}});
    // Two hops of different kinds: this one names a full address with status 301, the next one
    // just a path, which has to be resolved against the server that sent it.
    server_.route(
        "/absolute",
        {{"behaviour", "redirect"}, {"status", 301}, {"location", server_.url("/relative")}});

    // The limit is exactly the size of the archive, so it leaves no room for anything counted
    // beyond the final body.
    const FetchResult result = fetchAndWait(server_.url("/absolute"), bytes.size());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.body == bytes);
    // Each hop is requested once and in order.
    EXPECT_EQ(server_.requests(),
              (std::vector<std::string>{"GET /absolute", "GET /relative", "GET /archive.tar.gz"}));
}

struct RefusalCase {
    const char* name;
    nlohmann::json route;
    std::uint64_t maxBytes;
    const char* expectedError;
};

// Each way a server can fail or misbehave ends the fetch with a sentence naming the cause.
TEST_F(QtUpdateTransportTest, RefusesWhatTheServerGetsWrong) {
    const std::string body = binaryBytes(20'000);
    const std::string file = tree_.write("body", body);
    // Redirects to itself. The loop case below enters it from its own path, so it goes round until
    // the transport stops following.
    server_.route("/loop", {{"behaviour", "redirect"}, {"location", "/loop"}});
    // The limits are chosen so that one cause can apply at a time. 19,999 is one byte less than
    // the 20,000 of the file, and the stalled, silent and cut-off transfers have a limit of
    // 1,000,000 that they cannot reach. The endless error page does run past its limit, yet the
    // status is what must be reported.
    const RefusalCase cases[] = {
        {"not found",
         {{"status", 404}, {"body", "gone"}},
         1000,
         "The update server answered with HTTP status 404"},
        {"server error",
         {{"status", 500}, {"body", "oops"}},
         1000,
         "The update server answered with HTTP status 500"},
        {"an error page without end",
         {{"status", 503}, {"behaviour", "endless"}},
         10'000,
         "The update server answered with HTTP status 503"},
        {"a redirect off HTTPS",
         {{"behaviour", "redirect"}, {"location", "http://updates.example.com/appcast.xml"}},
         1000,
         "The update server redirected to an insecure address"},
        {"a redirect to another scheme",
         {{"behaviour", "redirect"}, {"location", "ftp://127.0.0.1/appcast.xml"}},
         1000,
         "The update server redirected to an insecure address"},
        {"a redirect loop",
         {{"behaviour", "redirect"}, {"location", "/loop"}},
         1000,
         "The update server redirected too many times"},
        {"a length above the limit",
         {{"body_file", file}},
         19'999,
         "The update server sent more than the expected 19999 bytes"},
        {"a body above the limit without a length",
         {{"body_file", file}, {"announce_length", false}},
         10'000,
         "The update server sent more than the expected 10000 bytes"},
        {"a body without end",
         {{"behaviour", "endless"}},
         100'000,
         "The update server sent more than the expected 100000 bytes"},
        {"a transfer that stalls",
         {{"behaviour", "stall"}, {"body_file", file}, {"send_bytes", 500}},
         1'000'000,
         "The update server stopped responding"},
        {"no answer at all",
         {{"behaviour", "silent"}},
         1'000'000,
         "The update server stopped responding"},
        {"a connection that ends early",
         {{"behaviour", "close_early"}, {"body_file", file}, {"send_bytes", 700}},
         1'000'000,
         "The update server closed the connection early"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = "/" + std::to_string(&c - cases);
        server_.route(path, c.route);

        const FetchResult result = fetchAndWait(server_.url(path), c.maxBytes);
        EXPECT_FALSE(result.ok);
        // Bytes that came before the failure are not handed on: the connection that ends early has
        // sent 700 of them by then.
        EXPECT_TRUE(result.body.empty());
        EXPECT_EQ(result.error, c.expectedError);
    }
}

// Addresses the policy refuses never reach the network; the answer still comes later, never
// from inside fetch(), and shows the address on one line.
TEST_F(QtUpdateTransportTest, RefusesAddressesOffHttpsBeforeAnyTraffic) {
    // Gives the server something to serve at the path used below, so a request that slipped
    // through would be answered and listed.
    server_.serveBytes("/appcast.xml", "<rss/>");
    const std::string port = std::to_string(server_.port());
    // Some of these name the running server's own host and port, so it is the scheme, the user
    // name or the line break that gets them refused, not an unreachable host.
    const std::string urls[] = {
        "http://updates.example.com/appcast.xml",
        "ftp://127.0.0.1:" + port + "/appcast.xml",
        "file:///etc/passwd",
        "",
        "http://user@127.0.0.1:" + port + "/appcast.xml",
        "http://127.0.0.1:" + port + "/appcast.xml\nINJECTED",
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        const FetchResult result = fetchAndWait(url, 1000);
        EXPECT_FALSE(result.ok);
        EXPECT_THAT(result.error, StartsWith("Refused an update address that is not HTTPS"));
        // Counts control characters, line breaks among them. The cast matters where char is
        // signed: a byte of 0x80 or more would be negative there and be counted as one.
        EXPECT_EQ(std::count_if(result.error.begin(), result.error.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                  0);
    }
    // Checked after the loop, so it covers all the addresses at once.
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(QtUpdateTransportTest, ReportsADeadServer) {
    // The address is taken while the server still runs; once it has stopped, nothing listens on
    // that port and the connection is refused instead of timing out.
    const std::string url = server_.url("/appcast.xml");
    server_.stop();

    const FetchResult result = fetchAndWait(url, 1000);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Failed to connect to the update server: the connection was refused");
}

TEST_F(QtUpdateTransportTest, SeveralFetchesAtOnceEachGetTheirOwnAnswer) {
    // The shorter body is the beginning of the longer one, as both come from the same pattern, so
    // it is the length that tells a mixed-up answer apart.
    const std::string first = binaryBytes(3000);
    const std::string second = binaryBytes(9000);
    server_.serveBytes("/first", first);
    server_.serveBytes("/second", second);
    server_.route("/missing", {{"status", 404}});

    // All three are started before the event loop runs again, so they are open at the same time.
    auto a = fetch(server_.url("/first"), 10'000);
    auto b = fetch(server_.url("/second"), 10'000);
    auto c = fetch(server_.url("/missing"), 10'000);
    ASSERT_TRUE(runEventLoopUntil([&] { return a->calls && b->calls && c->calls; }));
    drainPostedEvents();
    for (const auto* answer : {a.get(), b.get(), c.get()}) {
        EXPECT_EQ(answer->calls, 1);
    }
    EXPECT_TRUE(a->result->ok && a->result->body == first);
    EXPECT_TRUE(b->result->ok && b->result->body == second);
    EXPECT_EQ(c->result->error, "The update server answered with HTTP status 404");
}

// The server's certificate is checked: one that no authority signed ends the transfer.
TEST_F(QtUpdateTransportTest, RefusesAServerWhoseCertificateIsNotTrusted) {
    const std::string certificate = tree_.path("server.pem");
    const std::string key = tree_.path("server.key");
    SpawnedProcess::Options quiet;
    quiet.quiet = true;
    SpawnedProcess openssl({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                            "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
                            "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate},
                           quiet);
    // The files must be complete before the server below is started with them.
    ASSERT_EQ(openssl.waitForExit(30'000), 0);
    UpdateServer httpsServer(tree_.mkdir("https"), certificate, key);
    ASSERT_TRUE(httpsServer.isRunning());
    httpsServer.route("/appcast.xml", {{"body", "<rss/>"}});

    const FetchResult result = fetchAndWait(httpsServer.url("/appcast.xml"), 1000);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "Failed to make a secure connection to the update server");
    // The handshake fails before any HTTP is sent, so the server has no request to list.
    EXPECT_TRUE(httpsServer.requests().empty());
}

// A server that trickles, never silent for the stall timeout, is cut off at the request's
// deadline, counted from the first request across redirects; so is one whose error page
// trickles on.
TEST_F(QtUpdateTransportTest, ATricklingTransferEndsAtItsDeadline) {
    const std::string file = tree_.write("slow-body", binaryBytes(100'000));
    // One byte every 50 ms stays far below the stall timeout of 1 s, while 100,000 bytes would
    // need about 5,000 s. Neither the timeout nor the end of the body can therefore come before
    // the deadline of 1.5 s.
    const nlohmann::json trickle = {
        {"behaviour", "drip"}, {"chunk", 1}, {"interval_ms", 50}, {"body_file", file}};
    server_.route("/trickle", trickle);
    nlohmann::json errorPage = trickle;
    errorPage["status"] = 500;
    server_.route("/trickling-error", errorPage);
    server_.route("/moved", {{"behaviour", "redirect"}, {"location", server_.url("/trickle")}});
    const char* paths[] = {"/trickle", "/moved", "/trickling-error"};
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const FetchResult result =
            fetchAndWait(server_.url(path), 1'000'000, std::chrono::milliseconds(1500));
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.body.empty());
        // The status arrived ahead of the slow body and says more than the lateness, so it is the
        // cause reported.
        if (std::string(path) == "/trickling-error") {
            EXPECT_EQ(result.error, "The update server answered with HTTP status 500");
        } else {
            EXPECT_EQ(result.error, "The update server took too long to send it");
        }
    }
}

// Going away with transfers open drops them quietly: whoever waited is going away too.
TEST_F(QtUpdateTransportTest, DestroyingTheTransportDropsOpenTransfers) {
    server_.route("/silent", {{"behaviour", "silent"}});
    auto open = fetch(server_.url("/silent"), 1000);
    // Waits until the server has the request, so that the transfer is really under way when the
    // transport goes.
    ASSERT_TRUE(runEventLoopUntil([&] { return !server_.requests().empty(); }));
    // Refused by the policy, but the answer is still pending: it is not given from inside fetch(),
    // and the event loop does not run again before the reset.
    auto refused = fetch("http://updates.example.com/appcast.xml", 1000);

    transport_.reset();
    // Gives a callback left in the queue its chance to run; the test's own pointers keep both
    // Answers alive to be checked afterwards.
    drainPostedEvents();
    EXPECT_EQ(refused->calls, 0);
    EXPECT_EQ(open->calls, 0);
}

}  // namespace
}  // namespace lumeto::testing
