// SPDX-License-Identifier: MIT
#include "system/launch_at_login.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/log_capture.h"
#include "support/memory_defaults_store.h"

namespace lumeto::testing {
namespace {

class LaunchAtLoginTest : public ::testing::Test {
  protected:
    // Tells an absent value from a stored false, which boolValue alone cannot do because it reads
    // false for both.
    std::optional<bool> mirror() const {
        if (!defaults.hasValue(settings::launchAtLogin.name)) {
            return std::nullopt;
        }
        return defaults.boolValue(settings::launchAtLogin.name);
    }

    FakeLoginItemService service;
    MemoryDefaultsStore defaults;
    LogCapture logs;
    // Declared last because it is built from the three members above, and members are initialized
    // in the order of declaration.
    LaunchAtLogin launchAtLogin{service, defaults, logs.log};
};

TEST_F(LaunchAtLoginTest, EnableRegistersStoresTrueAndLogsPlainLine) {
    launchAtLogin.enable();

    EXPECT_EQ(service.registrations, 1);
    EXPECT_EQ(mirror(), true);
    EXPECT_EQ(logs.take(),
              std::vector<std::string>{"Successfully registered app to launch at login"});
    EXPECT_TRUE(launchAtLogin.isEnabled());
}

TEST_F(LaunchAtLoginTest, FailedRegistrationLogsTheErrorAndStoresFalse) {
    // Starts from true, so the false expected below proves that a failed registration writes the
    // mirror instead of leaving it alone.
    defaults.setBool(settings::launchAtLogin.name, true);
    service.registerError =
        "Failed to write /home/u/.config/autostart/x.desktop: Permission denied";

    launchAtLogin.enable();

    EXPECT_EQ(mirror(), false);
    EXPECT_EQ(logs.take(),
              std::vector<std::string>{"Failed to register app to launch at login: Failed to write "
                                       "/home/u/.config/autostart/x.desktop: Permission denied"});
    EXPECT_FALSE(launchAtLogin.isEnabled());
}

TEST_F(LaunchAtLoginTest, DisableUnregistersStoresFalseAndLogsPlainLine) {
    launchAtLogin.enable();
    // Drops the line logged by enable, so that the log checked below holds just what disable
    // wrote.
    logs.clear();

    launchAtLogin.disable();

    EXPECT_EQ(service.removals, 1);
    EXPECT_EQ(mirror(), false);
    EXPECT_EQ(logs.take(),
              std::vector<std::string>{"Successfully unregistered app from launching at login"});
    EXPECT_FALSE(launchAtLogin.isEnabled());
}

TEST_F(LaunchAtLoginTest, FailedRemovalLeavesTheMirrorAndStillReadsEnabled) {
    launchAtLogin.enable();
    logs.clear();
    service.unregisterError = "Failed to remove /a/b.desktop: Read-only file system";

    launchAtLogin.disable();

    // A failed removal leaves the login item in place, so the mirror must stay true. A failed
    // registration differs: it stores false, since nothing will launch the app.
    EXPECT_EQ(mirror(), true);
    EXPECT_EQ(logs.take(), std::vector<std::string>{
                               "Failed to unregister app from launching at login: Failed to "
                               "remove /a/b.desktop: Read-only file system"});
    EXPECT_TRUE(launchAtLogin.isEnabled());
}

// isEnabled follows the service, whatever the mirror says, and corrects the mirror.
TEST_F(LaunchAtLoginTest, IsEnabledReadsTheServiceAndCorrectsTheMirror) {
    struct Case {
        const char* name;
        LoginItemStatus status;
        std::optional<bool> storedBefore;
        bool expected;
        // Whether isEnabled must write. An absent mirror already reads as false, so it is written
        // only when the service says enabled; otherwise a write happens just when the stored value
        // disagrees.
        bool written;
    };
    // Of the statuses listed, only enabled counts as on. An item that awaits approval reads as
    // off, and a mirror of true is corrected to false.
    const Case cases[] = {
        {"enabled, mirror absent", LoginItemStatus::enabled, std::nullopt, true, true},
        {"enabled, mirror true", LoginItemStatus::enabled, true, true, false},
        {"removed by the user", LoginItemStatus::notRegistered, true, false, true},
        {"not registered, mirror absent", LoginItemStatus::notRegistered, std::nullopt, false,
         false},
        {"awaiting approval", LoginItemStatus::requiresApproval, true, false, true},
        {"not found", LoginItemStatus::notFound, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDefaultsStore store;
        if (c.storedBefore) {
            store.setBool(settings::launchAtLogin.name, *c.storedBefore);
        }
        // setBool records a write of its own, which would spoil the count for the cases that start
        // with a stored value.
        store.writes.clear();
        service.current = c.status;
        LaunchAtLogin subject(service, store, logs.log);

        EXPECT_EQ(subject.isEnabled(), c.expected);
        EXPECT_EQ(store.boolValue(settings::launchAtLogin.name), c.expected);
        EXPECT_EQ(store.writes.size(), c.written ? 1U : 0U);
    }
    // Correcting the mirror is silent: none of the cases logs a line.
    EXPECT_TRUE(logs.take().empty());
}

TEST_F(LaunchAtLoginTest, ReadingTwiceWritesTheMirrorAtMostOnce) {
    defaults.setBool(settings::launchAtLogin.name, true);
    defaults.writes.clear();
    service.current = LoginItemStatus::requiresApproval;

    EXPECT_FALSE(launchAtLogin.isEnabled());
    // The first call has already turned the mirror to false, so this one finds it in agreement
    // with the service and writes nothing. Callers may therefore poll isEnabled without causing
    // repeated writes.
    EXPECT_FALSE(launchAtLogin.isEnabled());

    // The key is spelled out here, so a change to the setting's stored name makes this check fail.
    EXPECT_EQ(defaults.writes, std::vector<std::string>{"launchAtLogin"});
}

}  // namespace
}  // namespace lumeto::testing
