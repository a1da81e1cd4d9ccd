// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/single_instance.h"
#include "support/temp_tree.h"

namespace lumeto::testing {
namespace {

// Checks the lock that allows one running instance per user, with a forked child playing the
// second process. The fixture points XDG_RUNTIME_DIR at a temporary folder, which keeps the tests
// away from the lock of an instance really running. A child reports by exit status or through a
// pipe and leaves with _exit, so it never goes on into the parent's remaining tests. The lock
// lasts as long as the object that acquire returned.
class SingleInstanceTest : public ::testing::Test {
  protected:
    SingleInstanceTest() { setenv("XDG_RUNTIME_DIR", folder_.root().c_str(), 1); }

    // Whether another process could take the lock now.
    static bool anotherProcessCanAcquire() {
        const pid_t child = fork();
        if (child == 0) {
            std::string error;
            _exit(SingleInstance::acquire(error) ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // The exit status means something only after a normal exit, so a child that crashed counts
        // as unable to take the lock.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    TempTree folder_{"lumeto-instance", "/tmp"};
};

TEST_F(SingleInstanceTest, OneHolderPerUserUntilItGoes) {
    EXPECT_EQ(SingleInstance::lockPath(), folder_.root() + "/org.lumeto.Lumeto.lock");
    {
        std::string error;
        // The end of this block destroys the holder, and that alone must free the lock for the
        // second try.
        auto held = SingleInstance::acquire(error);
        ASSERT_TRUE(held.has_value()) << error;
        EXPECT_FALSE(anotherProcessCanAcquire());
    }
    EXPECT_TRUE(anotherProcessCanAcquire());
}

TEST_F(SingleInstanceTest, TheRefusalNamesTheRunningProcess) {
    std::string error;
    auto held = SingleInstance::acquire(error);
    ASSERT_TRUE(held.has_value());
    int pipeFds[2];
    // The pipe must exist before the fork so that both processes share it. An exit status could
    // not carry the text.
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        std::string why;
        const bool got = SingleInstance::acquire(why).has_value();
        [[maybe_unused]] auto n = write(pipeFds[1], why.data(), why.size());
        _exit(got ? 0 : 1);
    }
    // While the parent keeps its own write end open, read would wait forever for a child that
    // wrote nothing.
    close(pipeFds[1]);
    char buffer[512] = {};
    [[maybe_unused]] auto n = read(pipeFds[0], buffer, sizeof buffer - 1);
    close(pipeFds[0]);
    waitpid(child, nullptr, 0);
    EXPECT_NE(std::string(buffer).find("already running for this user (process " +
                                       std::to_string(getpid()) + ")"),
              std::string::npos)
        << buffer;
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheLockIsPerUserInTmp) {
    // The fixture's constructor sets the variable again for each test, so removing it here does
    // not reach the others.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(SingleInstance::lockPath(),
              "/tmp/org.lumeto.Lumeto-" + std::to_string(getuid()) + ".lock");
    // A relative folder is treated like none, since it would make the lock depend on the working
    // directory.
    setenv("XDG_RUNTIME_DIR", "relative/dir", 1);
    EXPECT_EQ(SingleInstance::lockPath(),
              "/tmp/org.lumeto.Lumeto-" + std::to_string(getuid()) + ".lock");
}

}  // namespace
}  // namespace lumeto::testing
