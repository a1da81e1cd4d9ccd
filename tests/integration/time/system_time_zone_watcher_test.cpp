// SPDX-License-Identifier: MIT
#include "platform/linux/time/system_time_zone_watcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "integration/update/event_loop_wait.h"
#include "support/engine_rig.h"
#include "support/integration/dbus_mock.h"
#include "support/integration/private_bus.h"
#include "support/temp_tree.h"

namespace lumeto::testing {
namespace {

namespace fs = std::filesystem;
using linux_platform::SystemTimeZoneWatcher;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const QString timedated = QString::fromLatin1(SystemTimeZoneWatcher::service);

// A private system bus with timedated on it, and an /etc of our own holding the localtime link.
class TimeZoneWatcherTest : public ::testing::Test {
  protected:
    TimeZoneWatcherTest() {
        fs::create_directories(etc);
        pointLinkAt("UTC");
        DbusMock::Setup setup;
        setup.templateName = "timedated";
        setup.parameters = R"({"Timezone": "UTC"})";
        setup.systemBus = true;
        setup.waitForName = SystemTimeZoneWatcher::service;
        mock = std::make_unique<DbusMock>(bus, setup);
    }

    SystemTimeZoneWatcher::Options options() const {
        SystemTimeZoneWatcher::Options o;
        o.files.localtimeLink = (etc / "localtime").string();
        o.files.timezoneFile = (etc / "timezone").string();
        return o;
    }
    std::unique_ptr<SystemTimeZoneWatcher> watch(SystemTimeZoneWatcher::Options o) {
        return std::make_unique<SystemTimeZoneWatcher>(
            bus.connection(QStringLiteral("watcher")),
            [this](const std::string& zone) { reported.push_back(zone); }, std::move(o));
    }

    // As timedated does it: a new link beside the old, renamed over it.
    void pointLinkAt(const std::string& zone) {
        const fs::path fresh = etc / ".localtime-new";
        fs::remove(fresh);
        fs::create_symlink("../usr/share/zoneinfo/" + zone, fresh);
        fs::rename(fresh, etc / "localtime");
    }
    // timedated's own method, which changes its Timezone property and says so.
    void setTimezone(const std::string& zone) {
        auto call = QDBusMessage::createMethodCall(
            timedated, QString::fromLatin1(SystemTimeZoneWatcher::path),
            QString::fromLatin1(SystemTimeZoneWatcher::interface), QStringLiteral("SetTimezone"));
        call << QString::fromStdString(zone) << false;
        ASSERT_EQ(bus.connection(QStringLiteral("control")).call(call).type(),
                  QDBusMessage::ReplyMessage);
    }

    TempTree tree;
    fs::path etc = fs::path(tree.root()) / "etc";
    PrivateBus bus;
    std::unique_ptr<DbusMock> mock;
    std::vector<std::string> reported;
};

TEST_F(TimeZoneWatcherTest, ReportsEachNewZoneOnceFromTimedatedOrTheLink) {
    const auto watcher = watch(options());
    ASSERT_TRUE(watcher->isFollowing());
    EXPECT_EQ(watcher->systemZone(), "UTC");

    setTimezone("Asia/Tokyo");
    ASSERT_TRUE(runEventLoopUntil([&] { return !reported.empty(); }));
    EXPECT_THAT(reported, ElementsAre("Asia/Tokyo"));

    // The link follows (timedated writes both): the same zone is not reported twice.
    pointLinkAt("Asia/Tokyo");
    // Someone relinks by hand: heard from the folder alone.
    pointLinkAt("Europe/Berlin");
    ASSERT_TRUE(runEventLoopUntil([&] { return reported.size() >= 2; }));
    drainPostedEvents();
    EXPECT_THAT(reported, ElementsAre("Asia/Tokyo", "Europe/Berlin"));

    // What is not a zone id is never reported.
    pointLinkAt("../../../etc/passwd");
    setTimezone("Not a zone; rm -rf /");
    setTimezone("America/New_York");
    ASSERT_TRUE(runEventLoopUntil([&] { return reported.size() >= 3; }));
    drainPostedEvents();
    EXPECT_THAT(reported, ElementsAre("Asia/Tokyo", "Europe/Berlin", "America/New_York"));
}

TEST_F(TimeZoneWatcherTest, WithoutALinkTheDebianFileNamesTheZone) {
    fs::remove(etc / "localtime");
    std::FILE* file = std::fopen((etc / "timezone").c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("Europe/Lisbon\n", file);
    std::fclose(file);
    const auto watcher = watch(options());
    EXPECT_EQ(watcher->systemZone(), "Europe/Lisbon");
}

// TZ pins the zone of this process, as of every program started with it.
TEST_F(TimeZoneWatcherTest, AProcessStartedWithTzKeepsItsZone) {
    auto o = options();
    o.tzVariable = "Europe/Paris";
    const auto watcher = watch(o);
    EXPECT_FALSE(watcher->isFollowing());

    setTimezone("Asia/Tokyo");
    pointLinkAt("Asia/Tokyo");
    EXPECT_FALSE(
        runEventLoopUntil([&] { return !reported.empty(); }, std::chrono::milliseconds(500)));
}

// A zone switch during a run, wired as the composition root wires it: the calendar reads the
// new zone and the engine ends its pause until tomorrow at the new zone's midnight.
TEST_F(TimeZoneWatcherTest, ASwitchDuringARunMovesThePauseUntilTomorrow) {
    EngineRig rig(utc(2025, 3, 3, 22, 0));  // Monday 22:00 UTC
    rig.start();
    rig.engine->pauseUntilTomorrow();
    ASSERT_EQ(rig.engine->pausedUntil(), utc(2025, 3, 4, 0, 0));
    const SystemTimeZoneWatcher watcher(
        bus.connection(QStringLiteral("watcher")),
        [&](const std::string& zone) {
            const std::string previous = rig.calendar.timeZoneId();
            rig.calendar.setTimeZone(zone);
            rig.engine->timeZoneDidChange(previous);
        },
        options());

    setTimezone("Asia/Tokyo");  // Tuesday 07:00 there
    ASSERT_TRUE(runEventLoopUntil([&] { return rig.calendar.timeZoneId() == "Asia/Tokyo"; }));
    EXPECT_EQ(rig.engine->pausedUntil(), utc(2025, 3, 4, 15, 0));  // Wednesday 00:00 there
    rig.loop.advance(17 * 3600 - 1);
    EXPECT_FALSE(rig.engine->isRunning());
    rig.loop.advance(1);
    EXPECT_TRUE(rig.engine->isRunning());
    rig.engine.reset();
}

}  // namespace
}  // namespace lumeto::testing
