// SPDX-License-Identifier: MIT
// Settings writes made in one turn of the main queue reach the file as one atomic save, and
// nothing written is lost when the store ends before that turn is over.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/plist_file_store.h"
#include "support/engine_rig.h"
#include "support/log_capture.h"
#include "support/temp_tree.h"
#include "support/virtual_run_loop.h"

namespace lumeto::testing {
namespace {

constexpr const char* kFileName = "org.lumeto.Lumeto.plist";

// Counts the saves that land on the settings file: each is a rename onto its name.
class SaveCounter {
  public:
    explicit SaveCounter(const std::string& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watch_ = ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
    }
    ~SaveCounter() { ::close(fd_); }
    SaveCounter(const SaveCounter&) = delete;
    SaveCounter& operator=(const SaveCounter&) = delete;

    bool ready() const { return fd_ >= 0 && watch_ >= 0; }

    // Saves since the last call.
    int take() {
        int saves = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) {
                return saves;
            }
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name) == kFileName) {
                    ++saves;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

  private:
    int fd_;
    int watch_ = -1;
};

std::optional<PropertyValue> onDisk(const std::string& file, const std::string& key) {
    LogCapture capture;
    const PlistFileStore reader(file, capture.log);
    return reader.value(key);
}

class CoalescedSaves : public ::testing::Test {
  protected:
    TempTree tree;
    std::string file = tree.path(kFileName);
    SaveCounter saves{tree.root()};
    LogCapture capture;
};

TEST_F(CoalescedSaves, WritesInOneTurnAreOneSaveAfterIt) {
    ASSERT_TRUE(saves.ready());
    VirtualRunLoop loop;
    PlistFileStore store(file, capture.log, &loop);

    store.setBool("a", true);
    store.setDouble("b", 42);
    store.setBool("a", false);
    store.removeValue("b");
    store.setValue("c", PropertyValue(std::string("three")));
    EXPECT_EQ(saves.take(), 0) << "saved before the turn ended";
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(store.value("c"), PropertyValue(std::string("three")));

    loop.runPending();
    EXPECT_EQ(saves.take(), 1);
    EXPECT_EQ(onDisk(file, "a"), PropertyValue(false));
    EXPECT_EQ(onDisk(file, "b"), std::nullopt);

    // The next turn's write is a save of its own; a turn without writes saves nothing.
    store.setBool("a", true);
    loop.runPending();
    loop.runPending();
    EXPECT_EQ(saves.take(), 1);
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(CoalescedSaves, OneOptionToggleOfTheEngineIsOneSave) {
    ASSERT_TRUE(saves.ready());
    EngineRig rig;
    PlistFileStore store(file, capture.log, &rig.loop);
    EngineServices services = rig.services();
    auto engine = std::make_unique<ScriptRunner>(EngineServices{
        services.clock, services.mainQueue, services.simulationQueue, services.sleeper,
        services.random, services.log, store, services.calendar, services.idleTime, services.input,
        services.sessionEvents, services.workspace, services.sleepPreventer, services.usageStats});
    rig.loop.runPending();
    saves.take();

    struct Toggle {
        const char* key;
        void (ScriptRunner::*toggle)();
    };
    const Toggle toggles[] = {
        {"keepDisplayOn", &ScriptRunner::toggleKeepDisplayOn},
        {"pauseWhenLocked", &ScriptRunner::togglePauseWhenLocked},
        {"autoLaunchTeams", &ScriptRunner::toggleAutoLaunchTeams},
    };
    for (const auto& t : toggles) {
        SCOPED_TRACE(t.key);
        const bool before = store.boolValue(t.key);
        ((*engine).*t.toggle)();
        rig.loop.runPending();
        EXPECT_EQ(saves.take(), 1);
        EXPECT_EQ(onDisk(file, t.key), PropertyValue(!before));
    }
    engine.reset();
}

// A stop right after a change (the store ends before its save's turn comes): the value is on
// disk all the same, saved once.
TEST_F(CoalescedSaves, AStoreEndingBeforeTheTurnIsOverSavesWhatIsPending) {
    ASSERT_TRUE(saves.ready());
    VirtualRunLoop loop;
    {
        PlistFileStore store(file, capture.log, &loop);
        store.setDouble("checkInterval", 45);
        store.setBool("keepDisplayOn", true);
    }
    EXPECT_EQ(saves.take(), 1);
    EXPECT_EQ(onDisk(file, "checkInterval"), PropertyValue(45.0));
    EXPECT_EQ(onDisk(file, "keepDisplayOn"), PropertyValue(true));

    // Its posted save finds the store gone and does nothing.
    loop.runPending();
    EXPECT_EQ(saves.take(), 0);

    // flush() saves at once, and only when something is pending.
    PlistFileStore store(file, capture.log, &loop);
    store.flush();
    EXPECT_EQ(saves.take(), 0);
    store.setBool("keepDisplayOn", false);
    store.flush();
    EXPECT_EQ(saves.take(), 1);
    loop.runPending();
    EXPECT_EQ(saves.take(), 0);
    EXPECT_EQ(onDisk(file, "keepDisplayOn"), PropertyValue(false));
}

}  // namespace
}  // namespace lumeto::testing
