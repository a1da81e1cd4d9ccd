// SPDX-License-Identifier: MIT
#include "base/system_time_zone.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_tree.h"

namespace lumeto::testing {
namespace {

namespace fs = std::filesystem;

// A folder standing in for /etc: a localtime link (or file) and a timezone file as given.
class SystemZoneFolder {
  public:
    SystemZoneFolder(const std::optional<std::string>& linkTarget,
                     const std::optional<std::string>& timezoneText) {
        files_.localtimeLink = tree_.path("localtime");
        files_.timezoneFile = tree_.path("timezone");
        if (linkTarget) {
            fs::create_symlink(*linkTarget, files_.localtimeLink);
        }
        if (timezoneText) {
            tree_.write("timezone", *timezoneText);
        }
    }
    const SystemZoneFiles& files() const { return files_; }

  private:
    TempTree tree_;
    SystemZoneFiles files_;
};

TEST(SystemTimeZone, TheProcessZoneIsTzElseWhatTheSystemNames) {
    struct Case {
        const char* name;
        std::optional<std::string> tz;
        std::optional<std::string> link;
        std::optional<std::string> timezoneFile;
        std::string expected;
    };
    const Case cases[] = {
        {"the link names it", std::nullopt, "/usr/share/zoneinfo/Europe/Berlin", "Asia/Tokyo\n",
         "Europe/Berlin"},
        {"a relative link", std::nullopt, "../usr/share/zoneinfo/America/Argentina/Salta",
         std::nullopt, "America/Argentina/Salta"},
        {"a link outside the zone folder: the file", std::nullopt, "/opt/zones/mine",
         "Asia/Tokyo\n", "Asia/Tokyo"},
        {"no link: the file", std::nullopt, std::nullopt, "Etc/GMT+5\n", "Etc/GMT+5"},
        {"a file that names no zone", std::nullopt, std::nullopt, "../../etc/passwd\n", ""},
        {"nothing names one", std::nullopt, std::nullopt, std::nullopt, ""},
        {"TZ wins over the system", "Asia/Tokyo", "/usr/share/zoneinfo/Europe/Berlin", std::nullopt,
         "Asia/Tokyo"},
        {"TZ with the C library's colon", ":Europe/Berlin", std::nullopt, std::nullopt,
         "Europe/Berlin"},
        {"TZ as the zone file's path", "/usr/share/zoneinfo/Asia/Tokyo", std::nullopt, std::nullopt,
         "Asia/Tokyo"},
        {"an empty TZ is UTC", "", "/usr/share/zoneinfo/Europe/Berlin", std::nullopt, "UTC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SystemZoneFolder folder(c.link, c.timezoneFile);
        EXPECT_EQ(processTimeZoneId(c.tz, folder.files()), c.expected);
    }
}

TEST(SystemTimeZone, ZoneIdsAreAsciiWordsJoinedBySlashes) {
    for (const char* id : {"UTC", "Europe/Berlin", "America/Argentina/Buenos_Aires", "Etc/GMT+5",
                           "Etc/GMT-14", "America/Port-au-Prince"}) {
        EXPECT_TRUE(looksLikeZoneId(id)) << id;
    }
    for (const char* id : {"", "/etc/localtime", "../zone", "Europe/../../x", "Europe/Berlin\n",
                           "Europe Berlin", "Zürich"}) {
        EXPECT_FALSE(looksLikeZoneId(id)) << id;
    }
    EXPECT_FALSE(looksLikeZoneId(std::string(65, 'a')));
}

}  // namespace
}  // namespace lumeto::testing
