// SPDX-License-Identifier: MIT
#include "platform/linux/apps/desktop_entry_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace lumeto::testing {
namespace {

using linux_platform::applicationDirectories;
using linux_platform::desktopIdForPath;
using linux_platform::findDesktopEntry;
using linux_platform::XdgDataEnvironment;
using Paths = std::vector<std::string>;

TEST(ApplicationDirectories, FollowTheXdgVariablesThenTheFlatpakExports) {
    struct Case {
        const char* name;
        XdgDataEnvironment environment;
        Paths expected;
    };
    const Case cases[] = {
        {"defaults",
         {"/home/u", std::nullopt, std::nullopt},
         {"/home/u/.local/share/applications", "/usr/local/share/applications",
          "/usr/share/applications", "/home/u/.local/share/flatpak/exports/share/applications",
          "/var/lib/flatpak/exports/share/applications"}},
        {"variables set; empty, relative and repeated folders skipped",
         {"/home/u", "/d/h/", "/a:/b/::relative:/a"},
         {"/d/h/applications", "/a/applications", "/b/applications",
          "/d/h/flatpak/exports/share/applications",
          "/var/lib/flatpak/exports/share/applications"}},
        {"relative data home falls back to the home folder",
         {"/home/u", "rel/share", "/usr/share"},
         {"/home/u/.local/share/applications", "/usr/share/applications",
          "/home/u/.local/share/flatpak/exports/share/applications",
          "/var/lib/flatpak/exports/share/applications"}},
        {"exports already listed keep their place",
         {"/home/u", std::nullopt, "/var/lib/flatpak/exports/share/:/usr/share"},
         {"/home/u/.local/share/applications", "/var/lib/flatpak/exports/share/applications",
          "/usr/share/applications", "/home/u/.local/share/flatpak/exports/share/applications"}},
        {"no home at all",
         {std::nullopt, std::nullopt, "relative-only"},
         {"/usr/local/share/applications", "/usr/share/applications",
          "/var/lib/flatpak/exports/share/applications"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applicationDirectories(c.environment), c.expected) << c.name;
    }
}

constexpr const char* kApp = "[Desktop Entry]\nType=Application\nName=App\nExec=app\n";

class DesktopEntryLookup : public ::testing::Test {
  protected:
    std::string high() const { return tree.path("high/applications"); }
    std::string low() const { return tree.path("low/applications"); }
    Paths directories() const { return {high(), low()}; }

    std::optional<std::string> find(const std::string& id) const {
        const auto found = findDesktopEntry(directories(), id);
        return found ? std::optional(found->path) : std::nullopt;
    }

    TempTree tree;
};

TEST_F(DesktopEntryLookup, TheFirstFolderHoldingTheIdWins) {
    const auto lower = tree.write("low/applications/teams-for-linux.desktop", kApp);
    EXPECT_EQ(find("teams-for-linux"), lower);
    EXPECT_EQ(find("teams-for-linux.desktop"), lower);

    const auto higher = tree.write("high/applications/teams-for-linux.desktop", kApp);
    EXPECT_EQ(find("teams-for-linux"), higher);
    EXPECT_EQ(find("teams"), std::nullopt);
}

TEST_F(DesktopEntryLookup, DashesMayStandForSubfolders) {
    const auto nested = tree.write("low/applications/vendor/teams-for-linux.desktop", kApp);
    EXPECT_EQ(find("vendor-teams-for-linux"), nested);
    EXPECT_EQ(desktopIdForPath(directories(), nested), "vendor-teams-for-linux");
    EXPECT_EQ(desktopIdForPath(directories(), "/elsewhere/x/teams.desktop"), "teams");
}

TEST_F(DesktopEntryLookup, AnEntryThatSaysTheAppIsGoneHidesIt) {
    const auto program = tree.write("bin/app", "#!/bin/sh\n", 0755);
    const auto notExecutable = tree.write("bin/data", "", 0644);
    struct Case {
        const char* name;
        std::string highEntry;
        bool found;
    };
    const Case cases[] = {
        {"hidden", std::string(kApp) + "Hidden=true\n", false},
        {"not an application", "[Desktop Entry]\nType=Link\nURL=https://x\n", false},
        {"no type", "[Desktop Entry]\nName=x\nExec=app\n", false},
        {"TryExec missing", std::string(kApp) + "TryExec=" + tree.path("bin/none") + "\n", false},
        {"TryExec not executable", std::string(kApp) + "TryExec=" + notExecutable + "\n", false},
        {"TryExec present", std::string(kApp) + "TryExec=" + program + "\n", true},
        {"TryExec found in PATH", std::string(kApp) + "TryExec=sh\n", true},
        {"Hidden=false", std::string(kApp) + "Hidden=false\n", true},
    };
    tree.write("low/applications/app.desktop", kApp);
    for (const Case& c : cases) {
        const auto path = tree.write("high/applications/app.desktop", c.highEntry);
        EXPECT_EQ(find("app"), c.found ? std::optional(path) : std::nullopt) << c.name;
    }
}

TEST_F(DesktopEntryLookup, AFileThatDoesNotParseIsPassedOver) {
    tree.write("high/applications/app.desktop", "this is not a desktop entry\n");
    const auto lower = tree.write("low/applications/app.desktop", kApp);
    EXPECT_EQ(find("app"), lower);
}

TEST_F(DesktopEntryLookup, IdsThatCannotNameAFileFindNothing) {
    tree.write("low/applications/app.desktop", kApp);
    tree.write("low/secret.desktop", kApp);
    for (const char* id : {"", "../secret", "/app", "sub/app", ".desktop"}) {
        EXPECT_EQ(find(id), std::nullopt) << id;
    }
}

}  // namespace
}  // namespace lumeto::testing
