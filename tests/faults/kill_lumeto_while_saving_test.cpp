// SPDX-License-Identifier: MIT
// The real `lumeto --headless` on a private session bus, made to save by its own front door and
// killed with SIGKILL at random moments: the settings file is always a property list holding
// the value before or a value after the changes of that round, the next start removes any
// temporary file a kill left, and a clean stop (SIGTERM) right after a change keeps it.
//
// What makes it save: the idle monitor on the bus reports a long idle time, so every start of
// monitoring (the start itself, and each SetEnabled(true) after SetEnabled(false)) counts one
// away save in the statistics, which are written to the settings file at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/plist_file_store.h"
#include "support/integration/dbus_mock.h"
#include "support/integration/private_bus.h"
#include "support/integration/spawned_process.h"
#include "support/log_capture.h"
#include "support/temp_tree.h"
#include "support/wait_until.h"

namespace lumeto::testing {
namespace {

namespace fs = std::filesystem;

const QString service = QStringLiteral("org.lumeto.Lumeto");
const QString objectPath = QStringLiteral("/org/lumeto/Lumeto");
const QString interface = QStringLiteral("org.lumeto.Lumeto1");

std::set<std::string> temporaryFiles(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") && name.find(".tmp-") != std::string::npos) {
            names.insert(name);
        }
    }
    return names;
}

// The settings file as the next start reads it: whether it was a clean property list, and
// the lifetime count of away saves in it (0 when there is none yet).
struct OnDisk {
    bool clean = false;
    std::vector<std::string> complaints;
    std::int64_t awaySaves = 0;
};

OnDisk readSettings(const fs::path& file) {
    LogCapture capture;
    const PlistFileStore store(file, capture.log);
    OnDisk result;
    result.complaints = capture.lines();
    result.clean = result.complaints.empty();
    if (const auto data = store.dataValue("usageStatsLifetime")) {
        const QJsonDocument json = QJsonDocument::fromJson(QByteArray(
            reinterpret_cast<const char*>(data->data()), static_cast<qsizetype>(data->size())));
        result.awaySaves = json.object().value(QStringLiteral("awaySaves")).toInteger(-1);
    }
    return result;
}

class LumetoKilledWhileSaving : public ::testing::Test {
  protected:
    LumetoKilledWhileSaving() {
        fs::create_directories(tree.path("runtime"));
        fs::permissions(tree.path("runtime"), fs::perms::owner_all);
        fs::create_directories(folder);
        DbusMock::Setup idle;
        idle.templateName = mockTemplateDir() + "/mutter_idle_monitor.py";
        idle.waitForName = "org.gnome.Mutter.IdleMonitor";
        idle.parameters = R"({"IdleTime": 86400000})";  // a day
        idleMonitor = std::make_unique<DbusMock>(session, idle);
    }

    SpawnedProcess::Options options() const {
        SpawnedProcess::Options options;
        options.quiet = true;
        options.environment = {
            {"DBUS_SESSION_BUS_ADDRESS", session.address()},
            {"DBUS_SYSTEM_BUS_ADDRESS", system.address()},
            {"XDG_CONFIG_HOME", tree.path("config")},
            {"XDG_RUNTIME_DIR", tree.path("runtime")},
            {"HOME", tree.root()},
            {"XDG_SESSION_TYPE", "x11"},
            {"LANG", "en_US.UTF-8"},
            {"TZ", "UTC"},
        };
        options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_ID", "LC_ALL",
                                    "LC_TIME"};
        return options;
    }

    // Starts the program and waits until its name on the bus is its own (the killed one's may
    // not have been let go yet).
    std::unique_ptr<SpawnedProcess> start() {
        auto program = std::make_unique<SpawnedProcess>(
            std::vector<std::string>{LUMETO_PROGRAM, "--headless"}, options());
        QDBusConnection bus = session.connection(QStringLiteral("owner"));
        const auto ownerIsNew = [&] {
            const QDBusReply<uint> owner = bus.interface()->servicePid(service);
            return owner.isValid() && static_cast<pid_t>(owner.value()) == program->pid();
        };
        if (!waitUntil(ownerIsNew, std::chrono::seconds(30))) {
            return nullptr;
        }
        return program;
    }

    QDBusMessage setEnabled(bool on) const {
        auto message = QDBusMessage::createMethodCall(service, objectPath, interface,
                                                      QStringLiteral("SetEnabled"));
        message.setArguments({on});
        return message;
    }

    TempTree tree;
    fs::path folder = fs::path(tree.path("config")) / "lumeto";
    fs::path file = folder / "org.lumeto.Lumeto.plist";
    PrivateBus session;
    PrivateBus system;
    std::unique_ptr<DbusMock> idleMonitor;
};

TEST_F(LumetoKilledWhileSaving, TheFileIsAlwaysOldOrNewAndTheNextStartLeavesNoTemporaryFile) {
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> delayMicroseconds(0, 60'000);
    std::uniform_int_distribution<int> burst(1, 6);
    QDBusConnection bus = session.connection(QStringLiteral("campaign"));

    // A few hundred kills, bounded to about a minute on a loaded machine (the case's own time
    // limit is two).
    constexpr int kills = 300;
    const auto stopBy = std::chrono::steady_clock::now() + std::chrono::seconds(55);
    int done = 0;
    int leftTemporary = 0;
    std::int64_t held = 0;
    std::set<std::string> leftByLastKill;
    for (; done < kills && std::chrono::steady_clock::now() < stopBy; ++done) {
        SCOPED_TRACE("kill " + std::to_string(done + 1));
        auto program = start();
        ASSERT_NE(program, nullptr) << "lumeto --headless took no name on the bus";
        for (const std::string& name : leftByLastKill) {
            EXPECT_FALSE(fs::exists(folder / name)) << name << " outlived the next start";
        }

        // Changes that each save, sent without waiting, and a kill somewhere among them.
        const int enables = burst(random);
        for (int i = 0; i < enables; ++i) {
            bus.send(setEnabled(false));
            bus.send(setEnabled(true));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        const int status = program->stop(SIGKILL);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        leftByLastKill = temporaryFiles(folder);
        leftTemporary += leftByLastKill.empty() ? 0 : 1;
        const OnDisk now = readSettings(file);
        ASSERT_TRUE(now.clean) << now.complaints.front();
        // The start's own check and each enable add at most one; nothing ever goes back.
        EXPECT_GE(now.awaySaves, held);
        EXPECT_LE(now.awaySaves, held + 1 + enables);
        held = now.awaySaves;
    }

    // One more start and a clean stop: no temporary file is left at all.
    auto last = start();
    ASSERT_NE(last, nullptr);
    const int status = last->stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(temporaryFiles(folder).empty());
    EXPECT_TRUE(readSettings(file).clean);

    std::printf(
        "%d kills of lumeto --headless, %lld away saves on disk at the end, a temporary "
        "file left by %d of them\n",
        done, static_cast<long long>(held), leftTemporary);
    EXPECT_GE(done, 20);
}

// SIGTERM right after a change: the clean stop writes what the last turn had not saved yet.
TEST_F(LumetoKilledWhileSaving, SigtermRightAfterAChangeKeepsIt) {
    auto program = start();
    ASSERT_NE(program, nullptr);
    QDBusConnection bus = session.connection(QStringLiteral("change"));
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(bus.call(setEnabled(false)).type(), QDBusMessage::ReplyMessage);
        ASSERT_EQ(bus.call(setEnabled(true)).type(), QDBusMessage::ReplyMessage);
    }
    const QDBusMessage statistics = bus.call(QDBusMessage::createMethodCall(
        service, objectPath, interface, QStringLiteral("GetStatistics")));
    ASSERT_EQ(statistics.type(), QDBusMessage::ReplyMessage);
    const qlonglong counted = qdbus_cast<QVariantMap>(statistics.arguments().value(0))
                                  .value(QStringLiteral("awaySaves"))
                                  .toLongLong();
    EXPECT_EQ(counted, 4);  // the start and three enables

    const int status = program->stop(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const OnDisk saved = readSettings(file);
    EXPECT_TRUE(saved.clean);
    EXPECT_EQ(saved.awaySaves, counted);
    EXPECT_TRUE(temporaryFiles(folder).empty());
}

}  // namespace
}  // namespace lumeto::testing
