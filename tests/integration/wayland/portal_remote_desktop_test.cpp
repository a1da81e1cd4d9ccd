// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/settings_keys.h"
#include "platform/linux/input/portal_handles.h"
#include "platform/linux/input/portal_input_permission.h"
#include "platform/linux/input/portal_remote_desktop_input_poster.h"
#include "platform/linux/input/restore_token_store.h"
#include "remote_input_helpers.h"
#include "support/memory_defaults_store.h"
#include "support/virtual_run_loop.h"

namespace lumeto::testing {
namespace {

using linux_platform::DefaultsRestoreTokenStore;
using linux_platform::PortalInputPermission;
using linux_platform::PortalRemoteDesktopInputPoster;
using linux_platform::RestoreTokenStore;
using State = PortalRemoteDesktopInputPoster::State;
using Strings = std::vector<std::string>;

// Taken from the poster's own constants, so the mock is waited for and controlled under the same
// name and path that the poster calls.
const QString service = QString::fromLatin1(PortalRemoteDesktopInputPoster::service);
const QString mainPath = QString::fromLatin1(PortalRemoteDesktopInputPoster::path);

// The kept token, in memory; written from the poster's thread, read by the test.
class MemoryTokenStore final : public RestoreTokenStore {
  public:
    explicit MemoryTokenStore(std::string token = {}) : token_(std::move(token)) {}
    // Goes through token() for the lock. It must not lock here as well, since std::mutex is not
    // recursive.
    std::string load() override { return token(); }
    void save(const std::string& token) override {
        const std::lock_guard lock(mutex_);
        token_ = token;
    }
    // Returns a copy made under the lock; a reference would be read after the lock is gone, while
    // save() may be writing on the poster's thread.
    std::string token() {
        const std::lock_guard lock(mutex_);
        return token_;
    }

  private:
    std::mutex mutex_;
    std::string token_;
};

// A scripted portal on a private session bus, and our poster and permission on it.
struct PortalRig {
    // `parameters` is JSON for the mock's template, and empty leaves its defaults. A `token` given
    // here is in the store before the poster is built, as if kept from an earlier run.
    explicit PortalRig(const std::string& parameters = {}, std::string token = {},
                       int startWaitMs = PortalRemoteDesktopInputPoster::defaultStartWaitMs)
        : portal(bus, mockFromTemplate("xdg_desktop_portal.py", service.toStdString(), parameters)),
          tokens(std::move(token)),
          poster(std::make_unique<PortalRemoteDesktopInputPoster>(
              QString::fromStdString(bus.address()), tokens, startWaitMs)),
          permission(*poster) {}

    Strings notifications() const {
        return textsFrom(portal, service, mainPath, QStringLiteral("GetNotifications"));
    }
    Strings sessions() const {
        return textsFrom(portal, service, mainPath, QStringLiteral("GetSessions"));
    }
    unsigned calls(const char* method) const {
        return portal
            .control(service, mainPath, QStringLiteral("CountCalls"), {QString::fromLatin1(method)})
            .constFirst()
            .toUInt();
    }
    // A dictionary inside a D-Bus variant arrives as an unread QDBusArgument, so it has to be
    // unpacked with qdbus_cast; a plain toMap() would come back empty.
    QVariantMap selectOptions() const {
        const QVariant reply =
            portal.control(service, mainPath, QStringLiteral("GetSelectOptions")).constFirst();
        return qdbus_cast<QVariantMap>(reply.value<QDBusArgument>());
    }
    // The poster changes state on its own time, so this polls, and returns false after
    // remoteInputWait. It sees the state at the moment of each look: a state that is passed
    // through quickly can be missed.
    bool waitForState(State state) {
        return waitUntil([&] { return poster->state() == state; }, remoteInputWait);
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the poster finds the bus, the mock and the token store in place, and is gone
    // before any of them.
    PrivateBus bus;
    DbusMock portal;
    MemoryTokenStore tokens;
    // Held by pointer so that a test can destroy it early. The permission was built on it, so do
    // not use the permission after a reset().
    std::unique_ptr<PortalRemoteDesktopInputPoster> poster;
    PortalInputPermission permission;
};

// The leading colon goes and dots become underscores, as an object path allows neither: ":1.42"
// gives "1_42". Because the path follows from the name and the token, the caller can listen on it
// before it makes the call.
TEST(PortalHandlesTest, PathsFollowTheCallersUniqueName) {
    EXPECT_EQ(linux_platform::portalSenderPart(QStringLiteral(":1.42")).toStdString(), "1_42");
    EXPECT_EQ(linux_platform::portalRequestPath(QStringLiteral(":1.42"), QStringLiteral("t7"))
                  .toStdString(),
              "/org/freedesktop/portal/desktop/request/1_42/t7");
    EXPECT_EQ(linux_platform::portalSessionPath(QStringLiteral(":12.3"), QStringLiteral("s1"))
                  .toStdString(),
              "/org/freedesktop/portal/desktop/session/12_3/s1");
}

TEST(PortalRemoteDesktopTest, ConsentStartsTheSessionThatCarriesTheNudges) {
    // Answers after the reply, as a dialog would, and before it: we listen before calling.
    for (const char* parameters : {"", R"({"ResponseFirst": true})"}) {
        SCOPED_TRACE(parameters);
        // A new rig for each round, so the call counts start at zero and the first token granted
        // is "restore-1" again.
        PortalRig rig(parameters);
        EXPECT_TRUE(rig.poster->isAvailable());

        // The silent check asks nothing of the portal.
        EXPECT_FALSE(rig.permission.isTrusted(false));
        EXPECT_EQ(rig.calls("CreateSession"), 0u);

        // The request shows the dialog and returns at once; the answer comes later.
        rig.permission.isTrusted(true);
        ASSERT_TRUE(rig.waitForState(State::started)) << rig.poster->lastFailure();
        EXPECT_TRUE(rig.permission.isTrusted(false));
        // The mock numbers the tokens it grants from 1, whatever token it was handed: a second
        // session on the same mock yields "restore-2".
        EXPECT_EQ(rig.tokens.token(), "restore-1");

        const QVariantMap options = rig.selectOptions();
        // The device types are bits: keyboard 1 and pointer 2 make 3, and touch would add 4. A
        // persist mode of 2 asks that the consent last until it is revoked, which is what makes a
        // kept token useful.
        EXPECT_EQ(options.value(QStringLiteral("types")).toUInt(), 3u);
        EXPECT_EQ(options.value(QStringLiteral("persist_mode")).toUInt(), 2u);
        // With nothing stored the option is left out altogether, not sent as an empty text.
        EXPECT_FALSE(options.contains(QStringLiteral("restore_token")));

        LogCapture log;
        ASSERT_TRUE(jiggleOnWorker(*rig.poster, log, 4.0, 2))
            << ::testing::PrintToString(log.lines());
        ASSERT_TRUE(pressF15OnWorker(*rig.poster));
        // A distance of 4 in 2 steps is 4 / 2 = 2 for each step out, then -4 back in one go, so 2
        // + 2 - 4 = 0 and the pointer ends where it began. Key 185 is F15 in the kernel's key
        // codes, with 1 for press and 0 for release.
        EXPECT_EQ(rig.notifications(),
                  (Strings{"motion 2 0", "motion 2 0", "motion -4 0", "key 185 1", "key 185 0"}));

        // Asking again while it runs starts nothing new.
        rig.permission.isTrusted(true);
        EXPECT_EQ(rig.calls("CreateSession"), 1u);
    }
}

TEST(PortalRemoteDesktopTest, ARefusedStartLeavesNoSessionAndNoToken) {
    struct Case {
        const char* name;
        const char* parameters;
        const char* failure;
    };
    // The text depends on the response code, not on the step that failed: 1 reads as cancelled by
    // the user even when selecting the devices, and 2 reads as ended by the portal both at
    // creation and at the start.
    const Case cases[] = {
        {"the user cancels the dialog", R"({"StartResponse": 1})",
         "Failed to start the remote desktop portal session: the user cancelled it"},
        {"the dialog ends otherwise", R"({"StartResponse": 2})",
         "Failed to start the remote desktop portal session: the portal ended the request"},
        {"no session", R"({"CreateResponse": 2})",
         "Failed to start the remote desktop portal session: the portal ended the request"},
        {"devices refused", R"({"SelectResponse": 1})",
         "Failed to start the remote desktop portal session: the user cancelled it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortalRig rig(c.parameters);
        rig.permission.isTrusted(true);
        // Waits for the failure text because the state is no guide here: it is idle before the
        // request as well as after the refusal, so waiting for idle could succeed at once.
        ASSERT_TRUE(waitUntil([&] { return !rig.poster->lastFailure().empty(); }, remoteInputWait));
        EXPECT_EQ(rig.poster->state(), State::idle);
        EXPECT_EQ(rig.poster->lastFailure(), c.failure);
        EXPECT_FALSE(rig.permission.isTrusted(false));
        EXPECT_EQ(rig.tokens.token(), "");
        // The half-made session is closed.
        EXPECT_TRUE(waitUntil([&] { return rig.sessions().empty(); }, remoteInputWait));

        LogCapture log;
        EXPECT_FALSE(jiggleOnWorker(*rig.poster, log));
        // The jiggle repeats the stored reason as its single log line, so the user sees why
        // nothing moves.
        EXPECT_EQ(log.lines(), (Strings{std::string("[ERROR] Lumeto: ") + c.failure}));
        EXPECT_FALSE(pressF15OnWorker(*rig.poster));
        EXPECT_TRUE(rig.notifications().empty());
    }
}

TEST(PortalRemoteDesktopTest, WithoutConsentAJiggleFailsWithoutAskingTheUser) {
    PortalRig rig;
    LogCapture log;
    EXPECT_FALSE(jiggleOnWorker(*rig.poster, log));
    EXPECT_EQ(log.lines(), (Strings{"[ERROR] Lumeto: Failed to open the remote desktop portal "
                                    "session: the user has not allowed it yet"}));
    EXPECT_FALSE(pressF15OnWorker(*rig.poster));
    // Neither the jiggle nor the key press may open a dialog; without a kept token, consent has to
    // be requested through the permission.
    EXPECT_EQ(rig.calls("CreateSession"), 0u);
    EXPECT_EQ(rig.poster->state(), State::idle);
}

TEST(PortalRemoteDesktopTest, AKeptTokenRestoresTheSessionAtTheFirstJiggle) {
    // StartResponse 1 stands for a cancelled dialog, so the jiggle below can succeed only if the
    // kept token spares the user the dialog.
    PortalRig rig(R"({"ValidTokens": ["restore-7"], "StartResponse": 1})", "restore-7");
    // The earlier consent counts, without a word to the portal.
    EXPECT_TRUE(rig.permission.isTrusted(false));
    EXPECT_EQ(rig.calls("CreateSession"), 0u);

    LogCapture log;
    // The jiggle itself opens the session and waits for it before it posts, so no separate request
    // is needed.
    ASSERT_TRUE(jiggleOnWorker(*rig.poster, log)) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(rig.selectOptions().value(QStringLiteral("restore_token")).toString(),
              QStringLiteral("restore-7"));
    EXPECT_EQ(rig.notifications(), (Strings{"motion 2 0", "motion 2 0", "motion -4 0"}));
    // Tokens are single-use: the new one replaces it.
    EXPECT_EQ(rig.tokens.token(), "restore-1");
}

TEST(PortalRemoteDesktopTest, ATokenThePortalRefusesIsDropped) {
    PortalRig rig(R"({"UnknownTokenResponse": 2})", "stale");
    LogCapture log;
    EXPECT_FALSE(jiggleOnWorker(*rig.poster, log));
    EXPECT_EQ(log.lines(), (Strings{"[ERROR] Lumeto: Failed to start the remote desktop portal "
                                    "session: the portal ended the request"}));
    // The refused token must leave the store and the poster alike; otherwise the silent permission
    // check would go on reporting a consent that no longer works.
    EXPECT_EQ(rig.tokens.token(), "");
    EXPECT_FALSE(rig.poster->hasRestoreToken());
    EXPECT_FALSE(rig.permission.isTrusted(false));

    // The next jiggle does not try again on its own: that is the user's call.
    EXPECT_FALSE(jiggleOnWorker(*rig.poster, log));
    // Still one after two jiggles: the first tried the token, the second failed without a call.
    EXPECT_EQ(rig.calls("CreateSession"), 1u);
}

TEST(PortalRemoteDesktopTest, ASessionThePortalClosedIsRestoredFromTheToken) {
    PortalRig rig;
    rig.permission.isTrusted(true);
    ASSERT_TRUE(rig.waitForState(State::started));

    rig.portal.control(service, mainPath, QStringLiteral("CloseSessions"));
    // Idle proves the closing here because the started state was asserted first.
    ASSERT_TRUE(rig.waitForState(State::idle));
    EXPECT_EQ(rig.poster->lastFailure(), "The remote desktop portal session was closed");
    // The token from the consent is still good.
    EXPECT_TRUE(rig.permission.isTrusted(false));

    LogCapture log;
    ASSERT_TRUE(jiggleOnWorker(*rig.poster, log)) << ::testing::PrintToString(log.lines());
    // One session from the consent and one from the restore, each with a new token, hence
    // "restore-2" below.
    EXPECT_EQ(rig.calls("CreateSession"), 2u);
    EXPECT_EQ(rig.tokens.token(), "restore-2");
}

TEST(PortalRemoteDesktopTest, AJiggleWhileTheUserDecidesFailsAndTheNextOneWorks) {
    // The mock holds back its answer to Start, and 200 ms keeps the jiggle's wait for it short.
    PortalRig rig(R"({"HoldStart": true})", {}, /*startWaitMs=*/200);
    rig.permission.isTrusted(true);
    // The permission request returns before the portal is called, so wait until Start has arrived.
    // Otherwise the jiggle could run at an earlier step, and FinishStart would have nothing to
    // finish.
    ASSERT_TRUE(waitUntil([&] { return rig.calls("Start") == 1; }, remoteInputWait));

    LogCapture log;
    EXPECT_FALSE(jiggleOnWorker(*rig.poster, log));
    EXPECT_EQ(log.lines(), (Strings{"[ERROR] Lumeto: Failed to open the remote desktop portal "
                                    "session: still waiting for the user"}));
    // Giving up the wait does not give up the request: the session stays on its way and the late
    // answer still counts.
    EXPECT_EQ(rig.poster->state(), State::starting);

    // Response 0 means granted, next to the 1 and 2 of the refusals above.
    rig.portal.control(service, mainPath, QStringLiteral("FinishStart"), {0u});
    ASSERT_TRUE(rig.waitForState(State::started));
    EXPECT_TRUE(jiggleOnWorker(*rig.poster, log));
}

TEST(PortalRemoteDesktopTest, ThePosterClosesItsSessionWhenItGoes) {
    PortalRig rig;
    rig.permission.isTrusted(true);
    ASSERT_TRUE(rig.waitForState(State::started));
    EXPECT_EQ(rig.sessions().size(), 1u);

    rig.poster.reset();
    // Checked at once, without waitUntil: the poster's destructor has to get the close through to
    // the portal before it returns.
    EXPECT_TRUE(rig.sessions().empty());
}

TEST(PortalRemoteDesktopTest, AvailabilityNeedsThePortalWithKeyboardAndPointer) {
    {
        SCOPED_TRACE("keyboard, pointer and touch");
        PortalRig rig;
        EXPECT_TRUE(rig.poster->isAvailable());
    }
    {
        SCOPED_TRACE("touch only");
        // 4 is touch alone, with the keyboard and pointer bits both unset.
        PortalRig rig(R"({"AvailableDeviceTypes": 4})");
        EXPECT_FALSE(rig.poster->isAvailable());
    }
    {
        SCOPED_TRACE("no portal");
        // Built by hand because PortalRig would start the mock; on this bare bus nobody owns the
        // portal's name, and the error below carries the D-Bus error name in place of a response
        // code.
        PrivateBus bus;
        MemoryTokenStore tokens;
        PortalRemoteDesktopInputPoster poster(QString::fromStdString(bus.address()), tokens);
        EXPECT_FALSE(poster.isAvailable());
        // A request without a portal fails instead of hanging in "starting".
        poster.requestSession();
        ASSERT_TRUE(waitUntil([&] { return poster.state() == State::idle; }, remoteInputWait));
        EXPECT_EQ(poster.lastFailure(),
                  "Failed to start the remote desktop portal session "
                  "(org.freedesktop.DBus.Error.ServiceUnknown)");
    }
}

TEST(DefaultsRestoreTokenStoreTest, ReadsAtOnceAndWritesOnTheMainQueue) {
    MemoryDefaultsStore defaults;
    VirtualRunLoop mainQueue;
    DefaultsRestoreTokenStore store(defaults, mainQueue);
    EXPECT_EQ(store.load(), "");

    // Written past the store, straight into the defaults: load() has to look there each time and
    // not keep the empty answer from before.
    defaults.setValue(settings::remoteDesktopRestoreToken.name, PropertyValue("restore-3"));
    EXPECT_EQ(store.load(), "restore-3");

    store.save("restore-4");
    // Nothing touches the defaults off the main thread.
    EXPECT_EQ(store.load(), "restore-3");
    // save() merely queues the write, so the new token becomes visible once the main queue has
    // run. Until then load() gives the old one.
    mainQueue.runPending();
    EXPECT_EQ(store.load(), "restore-4");

    // An empty token removes the setting instead of storing an empty text, which is how a refused
    // token leaves no trace.
    store.save("");
    mainQueue.runPending();
    EXPECT_FALSE(defaults.hasValue(settings::remoteDesktopRestoreToken.name));

    // A value of another type reads as no token.
    defaults.setValue(settings::remoteDesktopRestoreToken.name, PropertyValue(true));
    EXPECT_EQ(store.load(), "");
}

}  // namespace
}  // namespace lumeto::testing
