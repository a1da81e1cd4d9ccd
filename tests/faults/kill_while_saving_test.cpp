// SPDX-License-Identifier: MIT
// kill -9 at random moments while the settings file is being saved: after every kill the file
// is a valid property list holding the last saved value or the one being saved, and the next
// start leaves no temporary file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/plist_file_store.h"
#include "support/log_capture.h"
#include "support/temp_tree.h"

// Starts a writer process again and again on one settings file, kills it after a random delay, and
// compares what it managed to print with what the file then holds. The writer's standard output is
// a pipe, so its last complete line gives the newest value known to be saved. Opening a
// PlistFileStore on the file plays the next start: it reads the value and clears leftovers. The
// value found is carried into the next round as its starting point.
extern char** environ;

namespace lumeto::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "org.lumeto.Lumeto.plist";

// Both fields stay -1 when the start failed. Otherwise the caller must reap pid, and lastReported
// closes output.
struct Writer {
    pid_t pid = -1;
    int output = -1;
};

Writer startWriter(const std::string& file) {
    int pipeFds[2];
    // Close-on-exec keeps the child from inheriting the pipe ends themselves; the copy made onto
    // its standard output stays open. With the parent's write end closed too, the writer's death
    // is what ends the reading.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::string program = LUMETO_SETTINGS_WRITER;
    std::string path = file;
    char* argv[] = {program.data(), path.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return {};
    }
    return {pid, pipeFds[0]};
}

// Everything the writer printed until its end: the last value it reported saved (0: none).
std::int64_t lastReported(int output) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(output, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(output);
    // A line cut off by the kill has no newline and is ignored: "7\n8\n9" gives 8, as stoll stops
    // at the newline after it.
    const auto end = text.rfind('\n');
    if (end == std::string::npos) {
        return 0;
    }
    const auto start = text.rfind('\n', end - 1);
    return std::stoll(text.substr(start == std::string::npos ? 0 : start + 1));
}

std::vector<std::string> temporaryFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(".") && name.find(".tmp-") != std::string::npos) {
            names.push_back(name);
        }
    }
    return names;
}

TEST(KillWhileSaving, TheFileIsAlwaysOldOrNewAndNoTemporaryFileStays) {
    const TempTree tree;
    const fs::path file = tree.path(kFileName);
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delayMicroseconds(0, 150000);

    // A few hundred kills, bounded in time on a loaded machine.
    constexpr int kills = 300;
    const auto stopBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int done = 0;
    int leftTemporary = 0;
    std::int64_t saved = 0;
    for (; done < kills && std::chrono::steady_clock::now() < stopBy; ++done) {
        const Writer writer = startWriter(file.string());
        ASSERT_GT(writer.pid, 0) << "cannot start " << LUMETO_SETTINGS_WRITER;
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        // Reaped before reading, so the pipe's write end is already closed and lastReported can't
        // wait on a live writer.
        ASSERT_EQ(::waitpid(writer.pid, &status, 0), writer.pid);
        const std::int64_t reported = lastReported(writer.output);
        // A writer killed before it printed tells nothing new, so the value from earlier rounds
        // stands.
        if (reported != 0) {
            saved = reported;
        }
        // Counted before the store below is opened, because opening it removes the leftovers.
        leftTemporary += temporaryFiles(tree.root()).empty() ? 0 : 1;

        SCOPED_TRACE("kill " + std::to_string(done + 1));
        LogCapture capture;
        const PlistFileStore store(file, capture.log);
        EXPECT_TRUE(capture.lines().empty()) << capture.lines().front();
        const auto value = store.value("counter");
        if (saved == 0 && !value) {
            continue;  // killed before its first save finished
        }
        ASSERT_TRUE(value.has_value());
        ASSERT_NE(value->as<std::int64_t>(), nullptr);
        const std::int64_t held = *value->as<std::int64_t>();
        // The kill can land after the file was replaced but before the value was printed: with 41
        // reported, the file may hold 41 or 42.
        EXPECT_TRUE(held == saved || held == saved + 1) << held << " after " << saved;
        // Taken from the file, not the report. If 42 was saved unreported and the next writer
        // saves 43 unreported, comparing with 41 would fail.
        saved = held;
        EXPECT_TRUE(temporaryFiles(tree.root()).empty());
    }
    std::printf("%d kills, the last saved value %lld, a temporary file left by %d of them\n", done,
                static_cast<long long>(saved), leftTemporary);
    // The time limit may end the loop early; too few kills would prove little.
    EXPECT_GE(done, 20);
}

}  // namespace
}  // namespace lumeto::testing
