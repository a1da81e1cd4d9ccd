// SPDX-License-Identifier: MIT
// Which input path the composition root picks in a Wayland session, against the real headless
// compositors, and what the first-run window then asks of the user.
#include "app/linux_backends.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/input/uinput_input_poster.h"
#include "support/integration/wayland_compositor.h"
#include "support/log_capture.h"
#include "support/memory_defaults_store.h"
#include "support/scoped_environment.h"
#include "support/virtual_run_loop.h"
#include "ui/onboarding/linux_permission_texts.h"

namespace lumeto::testing {
namespace {

// Compares whole lines, so the wanted text has to include the level and the "Lumeto: " prefix.
bool contains(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const auto& line : lines) {
        if (line == wanted) {
            return true;
        }
    }
    return false;
}

TEST(LinuxInputSelectionTest, EachCompositorGetsItsOwnInputPathAndItsOwnPermissionStep) {
    struct Case {
        CompositorKind kind;
        std::string desktop;  // XDG_CURRENT_DESKTOP
        // Left empty for KWin, like the texts, because its round ends before either is compared.
        std::string line;
        ui::PermissionTexts texts;
        bool trusted;
    };
    // KWin shows its fake input only to programs its desktop files name; this test binary has
    // none, and the private bus has no portal, so only uinput is left there.
    const std::vector<Case> cases{
        {CompositorKind::Mutter, "GNOME",
         "[INFO] Lumeto: Input backend: org.gnome.Mutter.RemoteDesktop",
         ui::compositorPermissionTexts("GNOME"), true},
        {CompositorKind::Sway, "sway", "[INFO] Lumeto: Input backend: zwlr_virtual_pointer_v1",
         ui::compositorPermissionTexts("sway"), true},
        {CompositorKind::Kwin, "KDE", "", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(compositorName(c.kind));
        if (const auto reason = HeadlessCompositor::unavailableReason(c.kind); !reason.empty()) {
            GTEST_SKIP() << reason;
        }
        HeadlessCompositor compositor(c.kind);
        ASSERT_TRUE(compositor.isRunning()) << compositor.startError();
        // Built after the compositor, whose addresses it needs, and before the selection, which
        // has to see this session. It is destroyed first at the end of the round, so the variables
        // are back before the compositor stops.
        ScopedEnvironment environment({{"WAYLAND_DISPLAY", compositor.socketPath()},
                                       {"XDG_RUNTIME_DIR", compositor.runtimeDir()},
                                       {"DBUS_SESSION_BUS_ADDRESS", compositor.sessionBusAddress()},
                                       {"XDG_CURRENT_DESKTOP", c.desktop}});
        VirtualRunLoop loop;
        MemoryDefaultsStore defaults;
        LogCapture log;

        const LinuxInput input =
            selectLinuxInput(linkedSessionModules(), true, defaults, loop, log.log);

        // Fatal, since both pointers are dereferenced below.
        ASSERT_TRUE(input.poster);
        ASSERT_TRUE(input.permission);
        if (c.kind == CompositorKind::Kwin) {
            // Whether uinput can be opened depends on the machine running the test, so trust is
            // compared with a live probe instead of a fixed value.
            const bool writable = lumeto::linux_platform::UinputInputPoster::canOpenDevice();
            EXPECT_EQ(input.permissionTexts.missingTitle, "Allow virtual input");
            EXPECT_EQ(input.permission->isTrusted(false), writable);
            // Skips the rest, including opening the pointer source, which could fail where uinput
            // is not writable.
            continue;
        }
        EXPECT_TRUE(contains(log.lines(), c.line)) << ::testing::PrintToString(log.lines());
        EXPECT_EQ(input.permissionTexts.grantedExplanation, c.texts.grantedExplanation);
        EXPECT_EQ(input.permission->isTrusted(false), c.trusted);
        // There is no settings page to send the user to on these two paths.
        EXPECT_FALSE(input.permission->settingsURL());
        // The chosen path works: its pointer source opens on this compositor.
        EXPECT_TRUE(input.poster->openPointerSource().ok);
    }
}

TEST(LinuxInputSelectionTest, TheDesktopsNameComesFromTheSession) {
    struct Case {
        // Separates a variable that is unset (nullopt) from one that is set but empty; both must
        // give the fallback.
        std::optional<std::string> value;
        std::string expected;
    };
    // The variable is a colon-separated list and only its first entry counts: "Hyprland:wlroots"
    // gives "Hyprland", while ":wlroots" has an empty first entry and gives the fallback, not
    // "wlroots". "KDE" is turned into the name shown to users.
    const std::vector<Case> cases{
        {std::nullopt, "your compositor"},
        {"", "your compositor"},
        {"sway", "sway"},
        {"KDE", "KDE Plasma"},
        {"Hyprland:wlroots", "Hyprland"},
        {":wlroots", "your compositor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        // Lives for one round, so each case starts from the test's own environment again.
        const ScopedEnvironment environment("XDG_CURRENT_DESKTOP", c.value);
        EXPECT_EQ(currentDesktopName("your compositor"), c.expected);
    }
}

}  // namespace
}  // namespace lumeto::testing
