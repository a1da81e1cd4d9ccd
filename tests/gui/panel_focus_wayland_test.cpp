// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/integration/spawned_process.h"
#include "support/integration/wayland_compositor.h"

namespace lumeto::testing {
namespace {

// The panel's window on Wayland closes when another client takes the focus, as the popup does
// on X11: on the real compositors, headless, with a second client's window opening over it.
class PanelFocusOnWayland : public ::testing::TestWithParam<CompositorKind> {
  protected:
    std::unique_ptr<SpawnedProcess> client(HeadlessCompositor& compositor, const char* mode) {
        SpawnedProcess::Options options;
        options.environment = {
            {"WAYLAND_DISPLAY", compositor.socketPath()},
            {"XDG_RUNTIME_DIR", compositor.runtimeDir()},
            {"DBUS_SESSION_BUS_ADDRESS", compositor.sessionBusAddress()},
            {"QT_QPA_PLATFORM", "wayland"},
            {"QT_WAYLAND_SHELL_INTEGRATION", "xdg-shell"},
            // Widgets draw into shared-memory buffers; without a client buffer integration Qt
            // never initialises EGL. Mesa's software driver, which EGL would load, keeps a block
            // to the end and is unloaded before LeakSanitizer looks, so the block cannot be told
            // from a leak of the probe's (it shows as an unknown module on some machines).
            {"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none"},
            // In sanitizer builds: Qt's own leaks are not the probe's.
            {"LSAN_OPTIONS", std::string("suppressions=") + LUMETO_LSAN_SUPPRESSIONS}};
        options.unsetEnvironment = {"DISPLAY"};
        options.captureStdout = true;
        return std::make_unique<SpawnedProcess>(
            std::vector<std::string>{LUMETO_PANEL_FOCUS_PROBE, mode}, options);
    }

    // The next line the client prints that is not Qt's own chatter.
    static std::string nextLine(SpawnedProcess& process) { return process.readStdoutLine(60'000); }
};

TEST_P(PanelFocusOnWayland, AnotherWindowTakingTheFocusClosesThePanel) {
    if (const std::string why = HeadlessCompositor::unavailableReason(GetParam()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    HeadlessCompositor compositor(GetParam());
    ASSERT_TRUE(compositor.isRunning()) << compositor.startError();

    auto panel = client(compositor, "panel");
    ASSERT_EQ(nextLine(*panel), "panel active") << compositor.logTail();
    EXPECT_TRUE(panel->isRunning());

    auto other = client(compositor, "other");
    ASSERT_EQ(nextLine(*other), "other active") << compositor.logTail();
    EXPECT_EQ(nextLine(*panel), "panel closed");
    EXPECT_EQ(panel->waitForExit(30'000), 0);
}

INSTANTIATE_TEST_SUITE_P(Compositors, PanelFocusOnWayland,
                         ::testing::Values(CompositorKind::Mutter, CompositorKind::Kwin),
                         [](const ::testing::TestParamInfo<CompositorKind>& kind) {
                             return std::string(compositorName(kind.param));
                         });

}  // namespace
}  // namespace lumeto::testing
