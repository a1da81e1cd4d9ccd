// SPDX-License-Identifier: MIT
// The power service's peers misbehaving while the engine relies on them: a service restarted
// while our inhibitors are held (it has forgotten them; we take them again at the next check),
// and a service that does not answer (nothing waits for it: the engine starts and the switch
// works at once, and the outcome comes with the answer or the timeout).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/settings_keys.h"
#include "integration/power/power_test_support.h"
#include "platform/linux/power/gnome_session_inhibitor.h"
#include "platform/linux/power/kde_power_inhibitor.h"
#include "platform/linux/power/logind_inhibitor.h"
#include "support/engine_rig.h"

namespace lumeto::testing {
namespace {

using ::testing::Contains;
using Lines = std::vector<std::string>;

bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// One inhibiting service: how to start it, our adapter for it, and how many inhibitors of ours
// it holds.
struct Peer {
    const char* name;
    std::function<DbusMock(const PrivateBus&)> start;
    std::function<std::unique_ptr<PowerAssertions>(const PrivateBus&)> adapter;
    std::function<std::size_t(const PrivateBus&, const DbusMock&)> held;
};

void PrintTo(const Peer& peer, std::ostream* os) {
    *os << peer.name;
}

const Peer gnomePeer{
    "gnome", [](const PrivateBus& bus) { return startGnomeSession(bus); },
    [](const PrivateBus& bus) -> std::unique_ptr<PowerAssertions> {
        return std::make_unique<linux_platform::GnomeSessionInhibitor>(adapterBus(bus));
    },
    [](const PrivateBus&, const DbusMock& mock) { return gnomeInhibitors(mock).size(); }};

const Peer kdePeer{"kde", [](const PrivateBus& bus) { return startKde(bus); },
                   [](const PrivateBus& bus) -> std::unique_ptr<PowerAssertions> {
                       return std::make_unique<linux_platform::KdePowerInhibitor>(adapterBus(bus));
                   },
                   [](const PrivateBus&, const DbusMock& mock) {
                       return kdeInhibitors(mock, kdePowerInterface).size() +
                              kdeInhibitors(mock, kdeScreenSaverInterface).size();
                   }};

const Peer logindPeer{
    "logind", [](const PrivateBus& bus) { return startLogind(bus); },
    [](const PrivateBus& bus) -> std::unique_ptr<PowerAssertions> {
        return std::make_unique<linux_platform::LogindInhibitor>(adapterBus(bus));
    },
    [](const PrivateBus& bus, const DbusMock&) { return logindInhibitors(bus).size(); }};

// The real engine on virtual time, keeping the display on too (so both assertions are held),
// its sleep preventer over the adapter for one peer on a private bus.
class EngineOverPeer {
  public:
    explicit EngineOverPeer(const Peer& peer)
        : peer_(peer), mock_(peer.start(bus_)), assertions_(peer.adapter(bus_)) {
        rig_.defaults.setBool(settings::keepDisplayOn.name, true);
    }
    // The engine goes first: it releases through the preventer when it stops.
    ~EngineOverPeer() { rig_.engine.reset(); }
    EngineOverPeer(const EngineOverPeer&) = delete;
    EngineOverPeer& operator=(const EngineOverPeer&) = delete;

    void start() { rig_.start({.sleepPreventer = &preventer_}); }
    std::size_t held() const { return peer_.held(bus_, *mock_); }
    void stopPeer() { mock_.reset(); }
    void restartPeer() {
        mock_.reset();
        mock_.emplace(peer_.start(bus_));
    }
    pid_t peerPid() const { return mock_->pid(); }

    EngineRig& rig() { return rig_; }
    SleepPreventer& preventer() { return preventer_; }
    bool logged(const std::string& line) { return contains(rig_.logs.lines(), line); }

  private:
    const Peer& peer_;
    PrivateBus bus_;
    std::optional<DbusMock> mock_;
    std::unique_ptr<PowerAssertions> assertions_;
    EngineRig rig_;
    SleepPreventer preventer_{*assertions_, rig_.launcher, rig_.loop, rig_.loop, rig_.logs.log};
};

std::string info(const std::string& message) {
    return "[INFO] Lumeto: " + message;
}

class PeerRestartTest : public ::testing::TestWithParam<Peer> {};

TEST_P(PeerRestartTest, InhibitorsAreTakenAgainAtTheNextCheck) {
    EngineOverPeer setup(GetParam());
    setup.start();
    ASSERT_TRUE(waitUntilWithEvents([&] { return setup.preventer().isActive(); }));
    ASSERT_EQ(setup.held(), 2u);
    const std::uint32_t display = setup.preventer().displayAssertionID();
    const std::uint32_t system = setup.preventer().systemAssertionID();
    setup.rig().logs.clear();

    // The service restarts: it has forgotten our inhibitors, and we notice without a check.
    setup.restartPeer();
    ASSERT_EQ(setup.held(), 0u);
    ASSERT_TRUE(waitUntilWithEvents([&] { return !setup.preventer().isActive(); }));

    // The next check takes them again, and says so.
    setup.rig().loop.advance(60);
    ASSERT_TRUE(waitUntilWithEvents(
        [&] { return setup.logged(info("Sleep prevention refreshed successfully")); }));
    EXPECT_EQ(setup.held(), 2u);
    EXPECT_TRUE(setup.preventer().isActive());
    const Lines lines = setup.rig().logs.take();
    EXPECT_THAT(lines,
                Contains("[WARNING] Lumeto: Sleep prevention assertion lost, refreshing..."));
    EXPECT_THAT(lines,
                Contains("Display sleep assertion lost (ID: " + std::to_string(display) + ")"));
    EXPECT_THAT(lines,
                Contains("System sleep assertion lost (ID: " + std::to_string(system) + ")"));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("[ERROR]") != std::string::npos ||
                                       line.find("Failed") != std::string::npos;
                            }),
              0);

    // Held again, and nothing more to do at the check after.
    setup.rig().loop.advance(60);
    EXPECT_EQ(setup.rig().logs.take(), Lines{info("User is active (idle: 0s)")});
    EXPECT_EQ(setup.held(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerRestartTest, ::testing::Values(gnomePeer, kdePeer, logindPeer),
                         [](const ::testing::TestParamInfo<Peer>& row) {
                             return std::string(row.param.name);
                         });

// A peer that has stopped answering (a stopped process keeps its name on the bus). The engine
// starts and its switch works without waiting; the outcome comes when the peer answers after
// all, or when the call times out (then the keep-awake process stands in).
TEST(FrozenPeerTest, NothingWaitsForAPeerThatDoesNotAnswer) {
    struct Case {
        const char* name;
        bool thawed;
    };
    for (const Case c : {Case{"answers late", true}, Case{"never answers", false}}) {
        SCOPED_TRACE(c.name);
        EngineOverPeer setup(gnomePeer);
        ASSERT_EQ(kill(setup.peerPid(), SIGSTOP), 0);

        setup.start();
        // Start-up went on without the answer: monitoring runs and the first check was made.
        EXPECT_TRUE(setup.rig().engine->isRunning());
        EXPECT_TRUE(setup.logged(info("User is active (idle: 0s)")));
        EXPECT_TRUE(setup.preventer().isStarting());
        EXPECT_FALSE(setup.preventer().isActive());

        // A click on the switch (off, then on) does not wait either.
        setup.rig().engine->stopMonitoring();
        setup.rig().engine->startMonitoring();
        EXPECT_TRUE(setup.preventer().isStarting());
        EXPECT_FALSE(setup.logged(info("Sleep prevention applied: system + display")));

        if (c.thawed) {
            kill(setup.peerPid(), SIGCONT);
            ASSERT_TRUE(waitUntilWithEvents(
                [&] { return setup.logged(info("Sleep prevention applied: system + display")); },
                std::chrono::seconds(30)));
            EXPECT_FALSE(setup.rig().launcher.processes.size() > 0);
            // The abandoned first start's answers came too and were given back.
            EXPECT_TRUE(waitUntilWithEvents([&] { return setup.held() == 2; }));
        } else {
            // The timeout is the answer: refused, so the keep-awake process stands in.
            ASSERT_TRUE(
                waitUntilWithEvents([&] { return setup.rig().launcher.processes.size() == 1; },
                                    std::chrono::seconds(30)));
            EXPECT_TRUE(setup.logged("Failed to create display sleep assertion: -1"));
            EXPECT_TRUE(setup.logged("Failed to create system sleep assertion: -1"));
            setup.rig().loop.advance(1);  // its first second
            EXPECT_TRUE(setup.logged(info("Sleep prevention applied: system + display")));
            EXPECT_TRUE(setup.preventer().isActive());
            kill(setup.peerPid(), SIGCONT);
        }
    }
}

}  // namespace
}  // namespace lumeto::testing
