// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDBusConnectionInterface>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/linux/wayland/wayland_connection.h"
#include "support/integration/wayland_compositor.h"
#include "x_display_probe.h"

namespace lumeto::testing {
namespace {

using linux_platform::WaylandConnection;

struct LaunchCase {
    CompositorKind kind;
    bool xwayland;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in its
// output.
void PrintTo(const LaunchCase& param, std::ostream* out) {
    *out << compositorName(param.kind) << (param.xwayland ? " with Xwayland" : "");
}

// Test names may hold only letters, digits and underscores and must be unique within the suite, so
// the words are joined differently from PrintTo.
std::string caseName(const ::testing::TestParamInfo<LaunchCase>& info) {
    return std::string(compositorName(info.param.kind)) +
           (info.param.xwayland ? "_with_xwayland" : "_wayland_only");
}

// Each compositor comes up in its own runtime dir, takes Wayland clients on the socket path it
// reports, lists its globals, and is gone with its folders after the object is.
class CompositorLaunchTest : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(CompositorLaunchTest, StartsServesClientsAndCleansUp) {
    const LaunchCase param = GetParam();
    HeadlessCompositor::Options options;
    options.xwayland = param.xwayland;
    // An empty string means this compositor can run here with these options; anything else is the
    // reason shown for skipping.
    const std::string missing = HeadlessCompositor::unavailableReason(param.kind, options);
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }

    // Copied out of the compositor so that the checks after the inner block can still use them
    // once it has been destroyed.
    std::string runtimeDir;
    std::string socketPath;
    pid_t pid = -1;
    {
        HeadlessCompositor compositor(param.kind, options);
        ASSERT_TRUE(compositor.isRunning()) << compositor.startError();
        runtimeDir = compositor.runtimeDir();
        socketPath = compositor.socketPath();
        pid = compositor.pid();

        struct stat info {};
        ASSERT_EQ(stat(runtimeDir.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // With an absolute path a Wayland client can find the socket without XDG_RUNTIME_DIR,
        // which this test does not set for itself.
        ASSERT_EQ(socketPath.front(), '/');
        EXPECT_EQ(std::filesystem::path(socketPath).parent_path(), runtimeDir);

        // Declared after the compositor, so at the end of the block the client disconnects before
        // the compositor is taken down.
        WaylandConnection client(socketPath);
        ASSERT_TRUE(client.isConnected());
        EXPECT_NE(client.seat(), nullptr);
        EXPECT_TRUE(client.global("wl_compositor").has_value());
        std::cout << compositorName(param.kind) << " globals:";
        for (const char* name :
             {"ext_idle_notifier_v1", "org_kde_kwin_idle", "org_kde_kwin_fake_input",
              "zwlr_virtual_pointer_manager_v1", "zwp_virtual_keyboard_manager_v1"}) {
            // These go to the test output only, as a version or "-" when absent; no check depends
            // on them.
            const auto global = client.global(name);
            std::cout << " " << name << "=" << (global ? std::to_string(global->version) : "-");
        }
        std::cout << "\n";

        // Mutter puts its idle monitor on the session bus rather than among the Wayland globals,
        // so it is looked up there.
        if (param.kind == CompositorKind::Mutter) {
            auto bus = compositor.sessionBus();
            ASSERT_TRUE(bus.isConnected());
            EXPECT_TRUE(bus.interface()
                            ->isServiceRegistered(QStringLiteral("org.gnome.Mutter.IdleMonitor"))
                            .value());
        }

        if (param.xwayland) {
            // Fatal, because the probe below needs a display to connect to.
            ASSERT_FALSE(compositor.xDisplay().empty()) << compositor.startError();
            // Our tests run as root; the X client here is root even where the compositor is not.
            EXPECT_EQ(xDisplayProblem(compositor.xDisplay(), compositor.xAuthority()), "");
        } else {
            EXPECT_TRUE(compositor.xDisplay().empty());
        }
    }
    EXPECT_FALSE(std::filesystem::exists(runtimeDir));
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie still counts as
    // existing, so this also needs the child to have been reaped.
    EXPECT_NE(kill(pid, 0), 0) << "the compositor outlived its object";
}

INSTANTIATE_TEST_SUITE_P(Compositors, CompositorLaunchTest,
                         ::testing::Values(LaunchCase{CompositorKind::Mutter, false},
                                           LaunchCase{CompositorKind::Mutter, true},
                                           LaunchCase{CompositorKind::Sway, false},
                                           LaunchCase{CompositorKind::Sway, true},
                                           LaunchCase{CompositorKind::Kwin, false},
                                           LaunchCase{CompositorKind::Kwin, true}),
                         caseName);

// Stopping early (a compositor going away under its clients) ends the process but keeps the
// folders until the object goes; a restart brings it back on the same socket.
TEST(CompositorStopTest, StopBreaksItsClientsAndRestartComesBack) {
    const std::string missing = HeadlessCompositor::unavailableReason(CompositorKind::Kwin);
    if (!missing.empty()) {
        GTEST_SKIP() << missing;
    }
    HeadlessCompositor compositor(CompositorKind::Kwin);
    ASSERT_TRUE(compositor.isRunning()) << compositor.startError();
    // Connected before the stop, so that it is the client that loses its compositor.
    WaylandConnection client(compositor.socketPath());
    ASSERT_TRUE(client.isConnected());

    compositor.stop();

    EXPECT_FALSE(compositor.isRunning());
    EXPECT_TRUE(std::filesystem::exists(compositor.runtimeDir()));
    // The roundtrip needs an answer from the compositor, so it has to report the lost connection
    // instead of succeeding.
    EXPECT_FALSE(client.roundtrip());

    // Taken before the restart, so the comparison below is between the old path and the new one.
    const std::string socketPath = compositor.socketPath();
    ASSERT_TRUE(compositor.restart()) << compositor.startError();
    EXPECT_EQ(compositor.socketPath(), socketPath);
    // A new connection is needed, since a Wayland connection does not recover from a fatal error.
    WaylandConnection again(socketPath);
    EXPECT_TRUE(again.isConnected());
}

TEST(CompositorAvailabilityTest, NamesWhatIsMissing) {
    const char* savedPath = std::getenv("PATH");
    // Copied at once, because the pointer from getenv may not survive the setenv below.
    const std::string saved = savedPath == nullptr ? "" : savedPath;
    // With no real directory to search, the programs count as missing even on a machine that has
    // them. PATH is restored before the results are checked.
    setenv("PATH", "/nonexistent", 1);
    const std::string mutter = HeadlessCompositor::unavailableReason(CompositorKind::Mutter);
    const std::string kwin = HeadlessCompositor::unavailableReason(CompositorKind::Kwin);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(mutter, "mutter is not installed");
    EXPECT_EQ(kwin, "kwin_wayland is not installed");

    setenv("PATH", "/nonexistent", 1);
    // PATH is hidden again for the constructor alone. Construction without the program does not
    // throw: the object exists, is not running, and gives the same reason as unavailableReason.
    HeadlessCompositor absent(CompositorKind::Mutter);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(absent.isRunning());
    EXPECT_EQ(absent.startError(), "mutter is not installed");
}

}  // namespace
}  // namespace lumeto::testing
