// SPDX-License-Identifier: MIT
// The build's update settings as the program reads them. This test compiles the settings
// file with settings of its own (see CMakeLists.txt): a feed address and key pasted with
// stray blanks, no build number, a distribution package.
#include "app/update_config.h"

#include <gtest/gtest.h>

namespace lumeto::testing {
namespace {

TEST(UpdateConfigTest, ReadsTheBuildSettings) {
    const UpdaterConfig config = updaterConfigFromBuild();

    EXPECT_EQ(config.feedURL, "https://updates.example.org/updates/appcast.xml");
    EXPECT_EQ(config.publicKeyBase64, "c2lnbmVkIGJ5IHRoZSB0ZXN0cw==");
    // Without a build number the program reports the one About shows.
    EXPECT_EQ(config.version, "1");
    EXPECT_EQ(config.shortVersion, "2.3.4");
    EXPECT_TRUE(config.distributionPackage);
}

}  // namespace
}  // namespace lumeto::testing
