// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/linux_backends.h"
#include "platform/linux/shortcut/portal_global_shortcut.h"
#include "support/integration/dbus_mock.h"
#include "support/integration/private_bus.h"
#include "support/integration/xvfb_server.h"
#include "support/log_capture.h"

namespace lumeto::testing {
namespace {

// Sets DISPLAY (or unsets it, given nothing) for one test, then puts back what was there.
class ScopedDisplay {
  public:
    explicit ScopedDisplay(const std::optional<std::string>& display) {
        // Copied into a string at once, since the pointer from getenv() may not outlive the
        // setenv() or unsetenv() below.
        if (const char* old = std::getenv("DISPLAY")) {
            previous_ = old;
        }
        if (display) {
            setenv("DISPLAY", display->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    ~ScopedDisplay() {
        if (previous_) {
            setenv("DISPLAY", previous_->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    // A copy would put the old value back a second time, at the wrong moment.
    ScopedDisplay(const ScopedDisplay&) = delete;
    ScopedDisplay& operator=(const ScopedDisplay&) = delete;

  private:
    // Empty if DISPLAY was not set before, which the destructor answers by unsetting it; an empty
    // string would be a different state.
    std::optional<std::string> previous_;
};

DbusMock::Setup globalShortcutsPortal() {
    DbusMock::Setup setup;
    setup.templateName = mockTemplateDir() + "/xdg_desktop_portal_global_shortcuts.py";
    setup.waitForName = linux_platform::PortalGlobalShortcut::service;
    return setup;
}

TEST(GlobalShortcutSelectionTest, PortalFirstThenTheX11GrabElseTheKeyboardSettings) {
    // Also serves as the mark of a case without a shortcut: `available` is expected to be true
    // exactly where the chosen text differs from this.
    const std::string none = "none (bind `lumeto toggle` in the desktop's keyboard settings)";
    XvfbServer server;
    struct Case {
        const char* what;
        bool portal;
        std::optional<std::string> display;
        // Handed to the selection as its own argument, so a case can have Wayland and a reachable
        // X server together. The key grab must not be chosen there, even though DISPLAY is set.
        bool wayland;
        std::string chosen;
    };
    for (const Case& c : std::vector<Case>{
             {"portal and X server", true, server.display(), false,
              "xdg-desktop-portal GlobalShortcuts"},
             {"portal on Wayland", true, std::nullopt, true, "xdg-desktop-portal GlobalShortcuts"},
             {"X server without portal", false, server.display(), false, "X11 key grab"},
             {"Wayland without portal (Xwayland there)", false, server.display(), true, none},
             {"neither", false, std::nullopt, false, none},
         }) {
        SCOPED_TRACE(c.what);
        PrivateBus bus;
        // Declared after the bus so that the mock, where there is one, goes away before the bus it
        // is connected to.
        std::optional<DbusMock> portal;
        if (c.portal) {
            portal.emplace(bus, globalShortcutsPortal());
        }
        // Must be in place before the selection runs; it is undone at the end of each round, so no
        // case sees the DISPLAY of the one before.
        const ScopedDisplay display(c.display);
        LogCapture logs;
        bool available = false;
        std::string chosen;
        const auto shortcut = selectGlobalShortcut(linkedSessionModules(), c.wayland,
                                                   bus.connection(), logs.log, &available, &chosen);
        // Even with nothing to bind to, the caller gets an object it can use without a null check.
        ASSERT_NE(shortcut, nullptr);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(available, c.chosen != none);
        EXPECT_EQ(logs.lines(),
                  (std::vector<std::string>{"[INFO] Lumeto: Global shortcut: " + c.chosen}));
        if (!available) {
            // Asked anyway (the setting holds keys), it says where to go instead.
            std::string failure;
            shortcut->setHandlers(
                {{}, [&failure](const ShortcutStatus& status) { failure = status.failure; }});
            // The handlers are set first because the refusal is reported from within bind():
            // `failure` is read right after it, with no event loop run in between.
            shortcut->bind("Ctrl+Alt+Shift+L", {});
            EXPECT_EQ(failure,
                      "Cannot bind Ctrl+Alt+Shift+L: this desktop offers programs no global "
                      "shortcuts (no desktop portal with GlobalShortcuts, and not an X11 session)");
        }
    }
}

}  // namespace
}  // namespace lumeto::testing
