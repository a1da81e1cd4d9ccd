// SPDX-License-Identifier: MIT
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <optional>
#include <string>

#include "app/linux_backends.h"
#include "platform/linux/input/uinput_device_access.h"
#include "support/log_capture.h"
#include "support/memory_defaults_store.h"
#include "support/scoped_environment.h"
#include "support/virtual_run_loop.h"

namespace lumeto::testing {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Session modules none of which can be loaded, as in an install missing its files; counts how
// often each was asked for.
struct MissingModules {
    static inline int x11Asked = 0;
    static inline int waylandAsked = 0;
    static inline int uinputAsked = 0;

    static const X11Module* x11(std::string& whyNot) {
        ++x11Asked;
        whyNot = "lumeto-x11.so: cannot open shared object file";
        return nullptr;
    }
    static const WaylandModule* wayland(std::string& whyNot) {
        ++waylandAsked;
        whyNot = "lumeto-wayland.so: cannot open shared object file";
        return nullptr;
    }
    static const UinputModule* uinput(std::string& whyNot) {
        ++uinputAsked;
        whyNot = "lumeto-uinput.so: cannot open shared object file";
        return nullptr;
    }
    static SessionModules table() {
        x11Asked = waylandAsked = uinputAsked = 0;
        return {&x11, &wayland, &uinput};
    }
};

const QDBusConnection noBus(QStringLiteral("no bus"));

// A module that cannot be loaded is said once per selection, and its candidates are passed
// over: the selection ends at the usual fallback, and nothing fails.
TEST(MissingSessionModule, ItsBackendsArePassedOverWithAWarning) {
    struct Case {
        const char* name;
        bool wayland;
        std::optional<std::string> display;
        std::string idleChosen;
        std::string inputLine;
        int x11Asked;
        int waylandAsked;
    };
    const std::vector<Case> cases = {
        {"X11 session", false, ":93", "none (idle time reads 0)",
         "[INFO] Lumeto: Input backend: none (no X server with XTest)", 2, 0},
        // Without a display the X11 module is not even asked for.
        {"no display", false, std::nullopt, "none (idle time reads 0)",
         "[INFO] Lumeto: Input backend: none (no X server with XTest)", 0, 0},
        {"Wayland session", true, std::nullopt, "none (idle time reads 0)",
         linux_platform::canOpenUinputDevice()
             ? "[INFO] Lumeto: Input backend: uinput"
             : "[INFO] Lumeto: Input backend: uinput (no write access to /dev/uinput yet)",
         0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment environment(std::map<std::string, std::string>{
            {"WAYLAND_DISPLAY", "lumeto-test-no-such-socket"}, {"DBUS_SESSION_BUS_ADDRESS", ""}});
        ScopedEnvironment display("DISPLAY", c.display);
        const SessionModules modules = MissingModules::table();
        LogCapture log;
        VirtualRunLoop loop;
        MemoryDefaultsStore defaults;

        std::string idleChosen;
        const auto idle = selectIdleTime(modules, c.wayland, noBus, log.log, &idleChosen);
        const LinuxInput input = selectLinuxInput(modules, c.wayland, defaults, loop, log.log);

        ASSERT_TRUE(idle);
        EXPECT_EQ(idleChosen, c.idleChosen);
        ASSERT_TRUE(input.poster);
        ASSERT_TRUE(input.permission);
        const auto lines = log.lines();
        EXPECT_THAT(lines, Contains(c.inputLine));
        EXPECT_EQ(MissingModules::x11Asked, c.x11Asked);
        EXPECT_EQ(MissingModules::waylandAsked, c.waylandAsked);
        // uinput stands last in a Wayland session and is made without its module: its posts
        // fail with the reason instead.
        EXPECT_EQ(MissingModules::uinputAsked, c.wayland ? 1 : 0);
        EXPECT_FALSE(input.poster->isAvailable());
        if (c.x11Asked > 0) {
            EXPECT_THAT(lines, Contains("[WARNING] Lumeto: The X11 backends could not be loaded: "
                                        "lumeto-x11.so: cannot open shared object file"));
        }
        if (c.waylandAsked > 0) {
            EXPECT_THAT(lines,
                        Contains("[WARNING] Lumeto: The Wayland backends could not be loaded: "
                                 "lumeto-wayland.so: cannot open shared object file"));
        }
        if (c.x11Asked == 0 && c.waylandAsked == 0) {
            EXPECT_THAT(lines, Not(Contains(::testing::HasSubstr("could not be loaded"))));
        }
    }
}

}  // namespace
}  // namespace lumeto::testing
