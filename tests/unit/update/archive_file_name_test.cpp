// SPDX-License-Identifier: MIT
#include "system/update/archive_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeto::testing {
namespace {

TEST(ArchiveFileName, KeepsOnlyASafeBareName) {
    struct Case {
        std::string url;
        std::string expected;
    };
    const Case cases[] = {
        {"https://example.org/releases/Lumeto-1.4.zip", "Lumeto-1.4.zip"},
        {"https://example.org/Lumeto-1.4.tar.gz?token=abc#top", "Lumeto-1.4.tar.gz"},
        {"https://example.org/dl/..", "Lumeto-140.update"},
        {"https://example.org/dl/.hidden", "hidden"},
        {"https://example.org/dl/a%2F..%2Fb.zip", "a_2F.._2Fb.zip"},
        {"https://example.org/", "Lumeto-140.update"},
        {"https://example.org", "Lumeto-140.update"},
        {"https://example.org/na me;rm -rf.zip", "na_me_rm_-rf.zip"},
        {"https://example.org/" + std::string(300, 'a') + ".zip", std::string(128, 'a')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(archiveFileName(c.url, "140"), c.expected) << c.url;
    }
}

TEST(ArchiveFileName, FolderURLIsPercentEncoded) {
    EXPECT_EQ(folderURLOf("/home/ann/Downloads/Lumeto-1.4.zip"), "file:///home/ann/Downloads");
    EXPECT_EQ(folderURLOf("/home/ann/My Files/Lumeto.zip"), "file:///home/ann/My%20Files");
    EXPECT_EQ(folderURLOf("/home/\xC3\xA4/x.zip"), "file:///home/%C3%A4");
    EXPECT_EQ(folderURLOf("/x.zip"), "file:///");
}

}  // namespace
}  // namespace lumeto::testing
