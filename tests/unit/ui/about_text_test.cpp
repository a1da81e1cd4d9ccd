// SPDX-License-Identifier: MIT
#include "ui/menubar/about_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lumeto::testing {
namespace {

using ui::BuildVersion;

TEST(AboutTextTest, VersionLineFallsBackForMissingBuildValues) {
    struct Case {
        const char* label;
        std::optional<std::string> shortVersion;
        std::optional<std::string> buildNumber;
        std::string expected;
    };
    // Each value falls back on its own, the version to 1.0 and the build number to 1, so 0.1.0
    // without a build number gives "Version 0.1.0 (1)". An empty string counts as missing, just
    // like nullopt.
    const Case cases[] = {
        {"both given", "1.4.2", "87", "Version 1.4.2 (87)"},
        {"both missing", std::nullopt, std::nullopt, "Version 1.0 (1)"},
        {"both empty", "", "", "Version 1.0 (1)"},
        {"no build number", "0.1.0", std::nullopt, "Version 0.1.0 (1)"},
        {"no version", std::nullopt, "12", "Version 1.0 (12)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const BuildVersion version{c.shortVersion, c.buildNumber};
        EXPECT_EQ(ui::versionLine(version), c.expected);
        const ui::AboutText about = ui::aboutText(version);
        // The two extra characters take in the blank line after the version. For "Version 1.4.2
        // (87)", 18 characters long, the first 20 are compared.
        EXPECT_EQ(about.message.substr(0, c.expected.size() + 2), c.expected + "\n\n");
    }
}

TEST(AboutTextTest, ComposesTheWholeBox) {
    const ui::AboutText about = ui::aboutText(BuildVersion{"2.0", "301"});
    EXPECT_EQ(about.title, "Lumeto - Keep Active");
    EXPECT_EQ(about.button, "OK");
    EXPECT_EQ(about.shortVersion, "2.0");
    EXPECT_EQ(about.buildNumber, "301");
    // The message is compared as a whole, so any change of wording or paragraph breaks must be
    // made here too.
    EXPECT_EQ(about.message,
              "Version 2.0 (301)\n\n"
              "Keeps your computer active to prevent messaging apps from marking you as away.\n\n"
              "Works with Teams, Slack, Zoom, and any app that reads system idle time.");
}

TEST(AboutTextTest, MissingValuesShowTheFallbacksInTheFields) {
    const ui::AboutText about = ui::aboutText(BuildVersion{});
    EXPECT_EQ(about.shortVersion, "1.0");
    EXPECT_EQ(about.buildNumber, "1");
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(about.message.rfind("Version 1.0 (1)\n\n", 0), 0U);
}

}  // namespace
}  // namespace lumeto::testing
