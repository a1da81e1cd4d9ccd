// SPDX-License-Identifier: MIT
#include "platform/linux/apps/autostart_login_item.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "platform/linux/apps/desktop_entry.h"
#include "support/log_capture.h"
#include "support/memory_defaults_store.h"
#include "support/temp_tree.h"
#include "system/launch_at_login.h"

namespace lumeto::testing {
namespace {

using linux_platform::AutostartLoginItem;

// Reads the Exec line back as the argument list a launcher would use. A missing entry, a missing
// Exec key and a line that does not parse all give an empty list, so comparing with a one-element
// list fails in each of those cases.
std::vector<std::string> execArguments(const std::string& entryPath) {
    const auto entry = linux_platform::readDesktopEntry(entryPath);
    if (!entry || !entry->string("Exec")) {
        return {};
    }
    const auto parsed = linux_platform::parseExecLine(*entry->string("Exec"));
    const auto* arguments = std::get_if<std::vector<std::string>>(&parsed);
    return arguments ? *arguments : std::vector<std::string>{};
}

class AutostartLoginItemTest : public ::testing::Test {
  protected:
    // Only names the folder. The fixture does not create it, so registering has to.
    std::string autostart() const { return tree.path("config/autostart"); }

    // The order of these members matters: `program` is written through `tree`, and `item` is built
    // from both.
    TempTree tree;
    // The folder name holds spaces, double quotes and a dollar sign, which have to be quoted or
    // escaped in an Exec line. A plain path would not show whether the entry text does that.
    std::string program = tree.write("opt/My \"Apps\" $1/lumeto", "#!/bin/sh\n", 0755);
    AutostartLoginItem item{autostart(), program};
};

TEST_F(AutostartLoginItemTest, RegisterWritesTheEntryStatusReadsItUnregisterRemovesIt) {
    EXPECT_EQ(item.entryPath(), autostart() + "/org.lumeto.Lumeto.desktop");
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

    EXPECT_EQ(item.registerLoginItem(), std::nullopt);
    const auto entry = linux_platform::readDesktopEntry(item.entryPath());
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->string("Type"), "Application");
    EXPECT_EQ(entry->string("Name"), "Lumeto");
    EXPECT_EQ(entry->boolean("X-GNOME-Autostart-enabled"), true);
    // The path must come back as one argument, character for character. Left unquoted, its spaces
    // would split it into several.
    EXPECT_EQ(execArguments(item.entryPath()), std::vector<std::string>{program});
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
    // Only the entry itself is left: the temporary file went into it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(autostart()),
                            std::filesystem::directory_iterator()),
              1);

    // As with registering, std::nullopt means success and a string is the reason for a failure.
    EXPECT_EQ(item.unregisterLoginItem(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(item.entryPath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_EQ(item.unregisterLoginItem(), std::nullopt);  // nothing to remove is fine
}

TEST_F(AutostartLoginItemTest, StatusFollowsWhatTheDesktopWouldDo) {
    // Taken as text without registering, so that the cases can append keys to it. The "turned off"
    // case leaves two X-GNOME-Autostart-enabled lines if the text already says true, and the later
    // false has to decide.
    const std::string valid = item.entryText();
    struct Case {
        const char* name;
        std::string text;
        LoginItemStatus status;
    };
    // The statuses separate two situations: an entry that is readable but switched off or hidden
    // counts as notRegistered, while one that could not start anything (no group, no Exec, program
    // gone) counts as notFound.
    const Case cases[] = {
        {"as written", valid, LoginItemStatus::enabled},
        {"turned off in the session settings", valid + "X-GNOME-Autostart-enabled=false\n",
         LoginItemStatus::notRegistered},
        {"hidden", valid + "Hidden=true\n", LoginItemStatus::notRegistered},
        {"not a desktop entry", "garbage\n", LoginItemStatus::notFound},
        {"no Exec", "[Desktop Entry]\nType=Application\nName=Lumeto\n", LoginItemStatus::notFound},
        {"program gone", "[Desktop Entry]\nType=Application\nExec=" + tree.path("gone") + "\n",
         LoginItemStatus::notFound},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, and the one `item` must report the new status, so
        // status() has to look at the file on every call.
        tree.write("config/autostart/org.lumeto.Lumeto.desktop", c.text);
        EXPECT_EQ(item.status(), c.status) << c.name;
    }
    // Registering again replaces an entry the user turned off.
    EXPECT_EQ(item.registerLoginItem(), std::nullopt);
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

// Root ignores permissions, so the failures use a file or folder in the way instead.
TEST_F(AutostartLoginItemTest, FailuresSayWhatWentWrong) {
    tree.write("config/autostart", "a file where the folder should be");
    EXPECT_EQ(item.registerLoginItem(), "Failed to create " + autostart());
    // With a plain file in place of the folder there can be no entry below it, which reads as
    // notRegistered and not as a broken entry.
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);

    std::filesystem::remove(autostart());
    // Now the entry's own path is a folder with something in it, so it exists but cannot be
    // removed as a file.
    tree.write("config/autostart/org.lumeto.Lumeto.desktop/inside", "");
    EXPECT_EQ(item.unregisterLoginItem(),
              "Failed to remove " + item.entryPath() + ": Is a directory");

    // The autostart folder exists again at this point, so the message expected here has to come
    // from the empty program path and not from creating the folder.
    AutostartLoginItem nowhere(autostart(), "");
    EXPECT_EQ(nowhere.registerLoginItem(), "Failed to find the path of the running program");
}

TEST(AutostartLoginItemForCurrentUser, UsesTheConfigHomeAndTheRunningProgram) {
    TempTree tree;
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned. The optional keeps
    // "unset" apart from "set to an empty string", so that the right one can be put back.
    const std::optional<std::string> saved =
        oldConfig ? std::optional<std::string>(oldConfig) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", tree.path("cfg").c_str(), 1);

    // Made only after the variable is set, since the entry path has to come from it.
    AutostartLoginItem item = AutostartLoginItem::forCurrentUser();
    EXPECT_EQ(item.entryPath(), tree.path("cfg/autostart/org.lumeto.Lumeto.desktop"));
    ASSERT_EQ(item.registerLoginItem(), std::nullopt);
    // /proc/self/exe links to the test binary itself, which is the running program here.
    EXPECT_EQ(execArguments(item.entryPath()),
              std::vector<std::string>{std::filesystem::read_symlink("/proc/self/exe").string()});
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);

    if (saved) {
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

// LaunchAtLogin over the autostart entry: its plain lines and the mirror in the defaults.
TEST_F(AutostartLoginItemTest, LaunchAtLoginKeepsTheMirrorInStepWithTheFile) {
    MemoryDefaultsStore defaults;
    LogCapture logs;
    LaunchAtLogin launchAtLogin(item, defaults, logs.log);

    launchAtLogin.enable();
    EXPECT_TRUE(std::filesystem::exists(item.entryPath()));
    EXPECT_TRUE(defaults.boolValue(settings::launchAtLogin.name));
    EXPECT_TRUE(launchAtLogin.isEnabled());

    // The user deletes the entry by hand.
    std::filesystem::remove(item.entryPath());
    // The order of these two checks matters: isEnabled() finds the file gone and also corrects the
    // stored value, which enable() had left true.
    EXPECT_FALSE(launchAtLogin.isEnabled());
    EXPECT_FALSE(defaults.boolValue(settings::launchAtLogin.name));

    // The entry is already gone, yet this logs a success, because removing nothing is not an
    // error.
    launchAtLogin.disable();

    std::filesystem::remove_all(autostart());
    tree.write("config/autostart", "in the way");
    launchAtLogin.enable();
    // The value was false before the failed enable(), so this shows that a failure does not set
    // it. It is read before isEnabled(), which could have corrected it.
    EXPECT_FALSE(defaults.boolValue(settings::launchAtLogin.name));
    EXPECT_FALSE(launchAtLogin.isEnabled());

    // One line for each enable() or disable() call. The isEnabled() calls add none, not even the
    // one that changed the stored value.
    EXPECT_EQ(logs.take(),
              (std::vector<std::string>{
                  "Successfully registered app to launch at login",
                  "Successfully unregistered app from launching at login",
                  "Failed to register app to launch at login: Failed to create " + autostart(),
              }));
}

}  // namespace
}  // namespace lumeto::testing
