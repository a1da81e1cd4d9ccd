// SPDX-License-Identifier: MIT
#include "base/log.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.h"

namespace lumeto::testing {
namespace {

// getline drops the line break, and a final break does not add an empty last line. Empty text
// gives an empty list.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Writes `perThread` lines from each of `threads` threads at once; line i of thread t reads
// "<t>:<i>:" followed by a long run of the thread's own letter.
void writeFromThreads(Log& log, int threads, int perThread) {
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop changes t while earlier threads
        // are already running. The log is shared by reference and outlives the threads, which are
        // joined below.
        writers.emplace_back([&log, t, perThread] {
            // Thread 0 writes a's, thread 1 b's and so on. The long run makes a mixed line easy to
            // detect; more than 26 threads would run past the letters.
            const std::string filler(200, static_cast<char>('a' + t));
            for (int i = 0; i < perThread; ++i) {
                // Alternates between the prefixed and the plain call, so the two are also tested
                // against each other.
                if (i % 2 == 0) {
                    log.info(std::to_string(t) + ":" + std::to_string(i) + ":" + filler);
                } else {
                    log.plain(std::to_string(t) + ":" + std::to_string(i) + ":" + filler);
                }
            }
        });
    }
    // Joining is required before the output is read, and destroying a joinable std::thread would
    // end the program.
    for (auto& writer : writers) {
        writer.join();
    }
}

// Every line is one whole line of one writer, and every line written is there once.
void expectWholeLines(const std::vector<std::string>& lines, int threads, int perThread) {
    // Together with the check for duplicates and the set comparison below, the count shows that
    // each line arrived exactly once.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
    std::set<std::string> expected;
    for (int t = 0; t < threads; ++t) {
        const std::string filler(200, static_cast<char>('a' + t));
        for (int i = 0; i < perThread; ++i) {
            const std::string body = std::to_string(t) + ":" + std::to_string(i) + ":" + filler;
            expected.insert(i % 2 == 0 ? "[INFO] Lumeto: " + body : body);
        }
    }
    // Sets ignore the order, which depends on thread scheduling and is not promised.
    const std::set<std::string> seen(lines.begin(), lines.end());
    EXPECT_EQ(seen.size(), lines.size()) << "a line appeared twice";
    EXPECT_TRUE(seen == expected) << "a line was torn or mixed with another";
}

TEST(LogTest, FormatsTheLevelAndProductPrefix) {
    struct Case {
        LogLevel level;
        std::string message;
        std::string line;
    };
    // An empty message still gets the full prefix with its trailing space, and text outside ASCII
    // passes through unchanged.
    const std::vector<Case> cases{
        {LogLevel::info, "Background monitoring started",
         "[INFO] Lumeto: Background monitoring started"},
        {LogLevel::warning, "Sleep prevention assertion lost, refreshing...",
         "[WARNING] Lumeto: Sleep prevention assertion lost, refreshing..."},
        {LogLevel::error, "All simulation methods failed",
         "[ERROR] Lumeto: All simulation methods failed"},
        {LogLevel::info, "", "[INFO] Lumeto: "},
        {LogLevel::info, "Mouse jiggle: 2.0px at 90\u00b0",
         "[INFO] Lumeto: Mouse jiggle: 2.0px at 90\u00b0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Log::format(c.level, c.message), c.line);
    }
}

// The sink receives lines without a line break; plain() passes its text on with no level or
// product name.
TEST(LogTest, EachCallWritesOneLineToTheSink) {
    LogCapture capture;

    capture.log.info("x");
    capture.log.warning("careful");
    capture.log.error("broken");
    capture.log.write(LogLevel::warning, "written");
    capture.log.plain("Created system sleep assertion: 101");

    EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                   "[INFO] Lumeto: x",
                                   "[WARNING] Lumeto: careful",
                                   "[ERROR] Lumeto: broken",
                                   "[WARNING] Lumeto: written",
                                   "Created system sleep assertion: 101",
                               }));
}

// Errors go to standard output as well, in call order with the other lines, and each line ends in
// a single line break.
TEST(LogTest, DefaultLogWritesLinesToStandardOutput) {
    Log log;
    ::testing::internal::CaptureStdout();
    log.info("x");
    log.error("y");
    log.plain("plain line");
    const std::string written = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(written, "[INFO] Lumeto: x\n[ERROR] Lumeto: y\nplain line\n");
}

TEST(LogTest, LinesFromSeveralThreadsReachTheSinkWhole) {
    // The sink builds each line a character at a time in one shared buffer with no lock of
    // its own, so any overlap between two calls would tear lines apart.
    std::string buffer;
    // The buffer is declared before the log, so it outlives the sink that refers to it. The line
    // break is added here so that splitLines can separate the calls again.
    Log log([&buffer](std::string_view line) {
        for (const char c : line) {
            buffer.push_back(c);
        }
        buffer.push_back('\n');
    });

    writeFromThreads(log, 8, 200);

    expectWholeLines(splitLines(buffer), 8, 200);
}

// Repeats the check for the default sink, with 600 lines in total.
TEST(LogTest, LinesFromSeveralThreadsReachStandardOutputWhole) {
    Log log;
    ::testing::internal::CaptureStdout();
    writeFromThreads(log, 6, 100);
    const std::string written = ::testing::internal::GetCapturedStdout();

    expectWholeLines(splitLines(written), 6, 100);
}

}  // namespace
}  // namespace lumeto::testing

namespace lumeto::testing {
namespace {

// Each break character turns into one space, so "\r\n" at the end leaves two. A message therefore
// cannot produce a second line that looks like a log entry of its own.
TEST(LogFormat, MessagesWithLineBreaksStayOnOneLine) {
    EXPECT_EQ(Log::format(LogLevel::error, "Failed: first\nsecond\r\n"),
              "[ERROR] Lumeto: Failed: first second  ");
}

}  // namespace
}  // namespace lumeto::testing
