// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QStringList>
#include <string>
#include <vector>

#include "hotkey_rig.h"
#include "platform/linux/shortcut/portal_global_shortcut.h"
#include "support/integration/dbus_mock.h"
#include "support/integration/private_bus.h"
#include "ui/menubar/engine_actions.h"

namespace lumeto::testing {
namespace {

using linux_platform::PortalGlobalShortcut;
using Phase = ShortcutStatus::Phase;

// Drives the portal-backed shortcut against a scripted GlobalShortcuts portal on a private bus,
// with the hotkey and an engine stacked on top, and checks both ends: the sessions and bindings
// the portal recorded, and what the engine, the menu and the log made of them. A test acts through
// setOn() or through the mock's own control methods, then spins the Qt event loop until the phase,
// the session list or the engine shows the effect. Nothing may be checked straight after such a
// call, because the portal's answers come back as bus messages.
const QString service = QString::fromLatin1(PortalGlobalShortcut::service);
const QString mainPath = QString::fromLatin1(PortalGlobalShortcut::path);
const QString shortcutId = QString::fromLatin1(PortalGlobalShortcut::shortcutId);

DbusMock::Setup portalSetup(const std::string& file, const std::string& parameters = {}) {
    DbusMock::Setup setup;
    setup.templateName = mockTemplateDir() + "/" + file;
    setup.parameters = parameters;
    // Both templates used here stand under the same bus name, so this holds for the portal without
    // global shortcuts as well.
    setup.waitForName = service.toStdString();
    return setup;
}

// A scripted GlobalShortcuts portal on a private session bus, our adapter on it, and the
// hotkey over an engine.
struct PortalRig {
    explicit PortalRig(const std::string& parameters = {})
        : portal(bus, portalSetup("xdg_desktop_portal_global_shortcuts.py", parameters)) {}

    // For mock methods that answer with a list of strings: constFirst() needs a reply with at
    // least one value in it.
    std::vector<std::string> texts(const char* method) const {
        std::vector<std::string> out;
        const QVariantList reply = portal.control(service, mainPath, QString::fromLatin1(method));
        for (const QString& text : reply.constFirst().toStringList()) {
            out.push_back(text.toStdString());
        }
        return out;
    }
    // This just asks the mock to activate the shortcut. The hotkey hears of it through the event
    // loop, so callers wait with runUntil() or settleBus() before they look.
    void press() const { portal.control(service, mainPath, QStringLiteral("Press"), {shortcutId}); }
    bool waitForPhase(Phase phase) {
        return runUntil([&] { return shortcut.status().phase == phase; });
    }

    // The order of these members matters: the mock and the adapter connect to the bus, and the
    // hotkey keeps working on the adapter, so they are built downwards and torn down upwards.
    PrivateBus bus;
    DbusMock portal;
    PortalGlobalShortcut shortcut{bus.connection()};
    // Its constructor starts the engine, so monitoring already runs when a test begins.
    HotkeyOverEngine hotkey{shortcut};
};

TEST(PortalGlobalShortcutTest, BindsOurKeysAndEachPressSwitchesMonitoring) {
    PortalRig rig;
    ASSERT_TRUE(rig.shortcut.isAvailable());
    ScriptRunner& engine = rig.hotkey.engine();
    ASSERT_TRUE(engine.isRunning());

    rig.hotkey.hotkey->setOn(true);
    ASSERT_TRUE(rig.waitForPhase(Phase::bound)) << rig.shortcut.status().failure;
    // The portal's spelling of the keys, not the hotkey's own "Ctrl+Alt+Shift+L".
    EXPECT_EQ(rig.shortcut.status().trigger, "CTRL+ALT+SHIFT+l");
    // The handle is read back from the mock because the bound entry below starts with it.
    const auto sessions = rig.texts("GetSessions");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(rig.texts("GetBound"),
              (std::vector<std::string>{sessions.front() +
                                        " toggle-monitoring CTRL+ALT+SHIFT+l Turn Lumeto's "
                                        "monitoring on or off"}));

    // Activated: off, on, and on again out of a pause.
    rig.press();
    ASSERT_TRUE(runUntil([&] { return !engine.isRunning(); }));
    rig.press();
    ASSERT_TRUE(runUntil([&] { return engine.isRunning(); }));
    // The 900 seconds are on the engine's virtual clock, which this test does not advance, so the
    // pause cannot run out by itself and the press must be what ends it.
    ui::pauseUntil(engine, rig.hotkey.rig.loop.now() + 900.0);
    ASSERT_FALSE(engine.isRunning());
    rig.press();
    ASSERT_TRUE(runUntil([&] { return engine.isRunning(); }));
    EXPECT_FALSE(engine.pausedUntil().has_value());
    EXPECT_EQ(rig.hotkey.presses(), 3);

    // Off closes the session; the portal has nothing left to activate.
    rig.hotkey.hotkey->setOn(false);
    ASSERT_TRUE(runUntil([&] { return rig.texts("GetSessions").empty(); }));
    rig.press();
    // A wait cannot show that nothing was heard. This round trip makes sure that a signal sent for
    // the press would have been handled before the checks below.
    settleBus(rig.bus);
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(rig.hotkey.presses(), 3);
}

TEST(PortalGlobalShortcutTest, TheKeysTheUserPicksAreShown) {
    // The mock answers the binding with other keys than those asked for, as when the user picks
    // their own in the portal's dialog.
    PortalRig rig(R"({"UserTrigger": "Meta+F9"})");
    rig.hotkey.hotkey->setOn(true);
    ASSERT_TRUE(rig.waitForPhase(Phase::bound));
    EXPECT_EQ(rig.hotkey.hotkey->menuState().keys, "Meta+F9");

    // Changed later in the desktop's settings.
    rig.portal.control(service, mainPath, QStringLiteral("ChangeTrigger"),
                       {shortcutId, QStringLiteral("Ctrl+F12")});
    EXPECT_TRUE(runUntil([&] { return rig.hotkey.hotkey->menuState().keys == "Ctrl+F12"; }));
    EXPECT_EQ(rig.hotkey.hotkey->keys(), "Ctrl+Alt+Shift+L");  // what we asked for stays set
}

TEST(PortalGlobalShortcutTest, RefusalsAreLoggedOnceAndShown) {
    struct Case {
        const char* parameters;
        std::string failure;
    };
    // The sentence depends on the response code and not on the step that failed: 1 reads as
    // cancelled for the session and for the binding alike, 2 as ended by the portal.
    for (const Case& c : std::vector<Case>{
             {R"({"CreateResponse": 1})",
              "The desktop did not bind Ctrl+Alt+Shift+L: the user cancelled it"},
             {R"({"CreateResponse": 2})",
              "The desktop did not bind Ctrl+Alt+Shift+L: the portal ended the request"},
             {R"({"BindResponse": 1})",
              "The desktop did not bind Ctrl+Alt+Shift+L: the user cancelled it"},
         }) {
        SCOPED_TRACE(c.parameters);
        // A new rig for each case brings its own bus and log, so the counts below start from zero.
        PortalRig rig(c.parameters);
        rig.hotkey.hotkey->setOn(true);
        ASSERT_TRUE(rig.waitForPhase(Phase::failed));
        EXPECT_EQ(rig.shortcut.status().failure, c.failure);
        EXPECT_EQ(rig.hotkey.hotkey->menuState().failure, c.failure);
        EXPECT_EQ(rig.hotkey.linesStartingWith("[ERROR] Lumeto: " + c.failure), 1);
        // Together with the line above: the one error logged is this sentence, and no second one
        // stands beside it.
        EXPECT_EQ(rig.hotkey.linesStartingWith("[ERROR]"), 1);
        // A session the refused binding had opened is closed again.
        EXPECT_TRUE(runUntil([&] { return rig.texts("GetSessions").empty(); }));
    }
}

TEST(PortalGlobalShortcutTest, ASessionThePortalEndsIsShownAsAFailure) {
    PortalRig rig;
    rig.hotkey.hotkey->setOn(true);
    ASSERT_TRUE(rig.waitForPhase(Phase::bound));
    // The portal ends the session while the hotkey is still switched on, so this is a failure and
    // not a normal switching off.
    rig.portal.control(service, mainPath, QStringLiteral("CloseSessions"));
    ASSERT_TRUE(rig.waitForPhase(Phase::failed));
    EXPECT_EQ(rig.hotkey.hotkey->menuState().failure,
              "The desktop ended the global shortcut session");

    // Turning it on again opens a new session.
    rig.hotkey.hotkey->setOn(false);
    rig.hotkey.hotkey->setOn(true);
    EXPECT_TRUE(rig.waitForPhase(Phase::bound));
    // One session, not two: the one that the portal ended has left no entry behind.
    EXPECT_EQ(rig.texts("GetSessions").size(), 1u);
}

TEST(PortalGlobalShortcutTest, AvailableOnlyWhereThePortalOffersGlobalShortcuts) {
    {
        PortalRig rig;
        EXPECT_TRUE(rig.shortcut.isAvailable());
    }
    {
        PrivateBus bus;  // no portal at all
        PortalGlobalShortcut shortcut(bus.connection());
        EXPECT_FALSE(shortcut.isAvailable());
    }
    {
        PrivateBus bus;  // a portal with remote desktop and no global shortcuts
        // The portal's name is owned on this bus, so a look at the name alone would say yes; the
        // adapter has to find the GlobalShortcuts part itself.
        DbusMock portal(bus, portalSetup("xdg_desktop_portal.py"));
        PortalGlobalShortcut shortcut(bus.connection());
        EXPECT_FALSE(shortcut.isAvailable());
    }
}

}  // namespace
}  // namespace lumeto::testing
