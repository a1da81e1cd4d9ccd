// SPDX-License-Identifier: MIT
#include "platform/linux/update/xdg_download_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace lumeto::testing {
namespace {

using linux_platform::XdgDownloadFolder;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Gives bare names, hidden files included, in the unspecified order of directory_iterator. The
// callers therefore compare only with an empty list or a single name. A missing directory makes
// the iterator throw.
std::vector<std::string> entriesOf(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Masking with 07777 drops the file type but keeps the setuid, setgid and sticky bits, so a
// comparison with 0644 also fails if one of those is set. When stat fails the test is marked as
// failed and, as info starts zeroed, 0 comes back.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(XdgDownloadFolderTest, SavesTheBytesAtomicallyReadableByAll) {
    TempTree tree;
    XdgDownloadFolder folder(tree.path("downloads/updates"));  // not there yet
    // Holds a NUL byte in the middle and a byte outside ASCII, 12 bytes in all. A save that
    // handled the data as a C string would stop after the first 4.
    const std::string bytes =
        std::string("PK\x03\x04", 4) + std::string(1, '\0') + "binary" + "\xff";
    // Under this mask a file created with 0644 ends up as 0600 (0644 & ~077), so the mode check
    // below passes only if the folder sets the mode regardless of the umask. The mask belongs to
    // the whole process, so it is put back before the first ASSERT can leave the test.
    const mode_t previousMask = ::umask(077);

    // Starts non-empty so that the check for an empty error proves a successful save clears the
    // old text.
    std::string error = "stale";
    const auto path = folder.save("Lumeto-1.4.2.tar.gz", bytes, error);
    ::umask(previousMask);

    ASSERT_TRUE(path.has_value()) << error;
    EXPECT_EQ(*path, tree.path("downloads/updates/Lumeto-1.4.2.tar.gz"));
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(readText(*path), bytes);
    EXPECT_EQ(modeOf(*path), 0644u);
    // The exact list also rules out a temporary file left beside the archive.
    EXPECT_EQ(entriesOf(tree.path("downloads/updates")),
              std::vector<std::string>{"Lumeto-1.4.2.tar.gz"});
}

TEST(XdgDownloadFolderTest, ReplacesAnEarlierCopy) {
    TempTree tree;
    // The old content is longer than the new, so writing over it without truncating would leave a
    // tail, and its 0600 mode would show if the old file's permissions were carried over.
    tree.write("downloads/Lumeto.tar.gz", "an older and longer download", 0600);
    XdgDownloadFolder folder(tree.path("downloads"));

    std::string error;
    const auto path = folder.save("Lumeto.tar.gz", "new", error);

    ASSERT_TRUE(path.has_value()) << error;
    EXPECT_EQ(readText(*path), "new");
    EXPECT_EQ(modeOf(*path), 0644u);
    EXPECT_EQ(entriesOf(tree.path("downloads")), std::vector<std::string>{"Lumeto.tar.gz"});
}

// The name comes from the feed: anything but a bare, visible name is refused and nothing is
// written, neither in the folder nor beside it.
TEST(XdgDownloadFolderTest, RefusesNamesThatAreNotBareFileNames) {
    // The explicit length 8 keeps the embedded NUL, which a plain literal would cut to "arch". The
    // last name, at 256 bytes, is one over the usual Linux limit of 255 for a file name.
    const std::string names[] = {
        "",
        ".",
        "..",
        "../escaped.tar.gz",
        "sub/archive.tar.gz",
        "/tmp/archive.tar.gz",
        ".hidden.tar.gz",
        "archive\n.tar.gz",
        std::string("arch\0ive", 8),
        std::string(256, 'a'),
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // A new tree for each name keeps a file left by one case from affecting the next.
        TempTree tree;
        tree.mkdir("downloads");
        XdgDownloadFolder folder(tree.path("downloads"));

        std::string error;
        EXPECT_FALSE(folder.save(name, "payload", error).has_value());
        EXPECT_THAT(error, StartsWith("Refused to save the update: "));
        EXPECT_TRUE(entriesOf(tree.path("downloads")).empty());
        // Listing the root catches "../escaped.tar.gz", which would land next to the folder rather
        // than in it.
        EXPECT_EQ(entriesOf(tree.root()), std::vector<std::string>{"downloads"});
    }
}

// A link planted under the archive's name is not written through.
TEST(XdgDownloadFolderTest, DoesNotWriteThroughALinkInTheWay) {
    TempTree tree;
    const std::string victim = tree.write("victim.txt", "keep me");
    tree.mkdir("downloads");
    // Unlike the regular file in ReplacesAnEarlierCopy, a link under the name makes the save fail
    // instead of being replaced.
    std::filesystem::create_symlink(victim, tree.path("downloads/Lumeto.tar.gz"));
    XdgDownloadFolder folder(tree.path("downloads"));

    std::string error;
    EXPECT_FALSE(folder.save("Lumeto.tar.gz", "payload", error).has_value());
    EXPECT_THAT(error, HasSubstr("something other than a plain file has that name"));
    EXPECT_EQ(readText(victim), "keep me");
}

TEST(XdgDownloadFolderTest, ReportsAFolderThatCannotBeMade) {
    TempTree tree;
    // A regular file as the parent makes creating the folder fail even for root, which a
    // permission bit would not.
    tree.write("downloads", "a file where the folder should be");
    XdgDownloadFolder folder(tree.path("downloads/updates"));

    std::string error;
    EXPECT_FALSE(folder.save("Lumeto.tar.gz", "payload", error).has_value());
    EXPECT_EQ(error, "Failed to save the update to " +
                         tree.path("downloads/updates/Lumeto.tar.gz") +
                         ": the folder cannot be created");
}

// The folder for this user, from the environment the user's session gives.
class DownloadDirectoryTest : public ::testing::Test {
  protected:
    // Values are copied into strings before setenv, which may invalidate what getenv returned. A
    // variable that was not set gets no entry in saved_. Home and config are created, while the
    // cache is only a path, so the expected cache folder does not exist when the tests ask for it.
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            if (const char* value = std::getenv(name)) {
                saved_[name] = value;
            }
        }
        ::setenv("HOME", tree_.mkdir("home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", tree_.mkdir("config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", tree_.path("cache").c_str(), 1);
    }
    // No entry in saved_ means the variable was unset before the test, so it is removed rather
    // than set to an empty string.
    void TearDown() override {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            if (const auto it = saved_.find(name); it != saved_.end()) {
                ::setenv(name, it->second.c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }

    // The value goes between the quotes as given, so "$HOME/..." reaches the file unexpanded and
    // the code under test has to resolve it. The desktop entry comes first so that the reader must
    // pick the right key.
    void writeUserDirs(const std::string& downloadDir) {
        tree_.write("config/user-dirs.dirs",
                    "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                    "XDG_DOWNLOAD_DIR=\"" +
                        downloadDir + "\"\n");
    }

    TempTree tree_;
    std::map<std::string, std::string> saved_;
};

TEST_F(DownloadDirectoryTest, UsesTheDownloadFolderTheUserConfigured) {
    // The folder has to exist: a configured folder that is missing falls back to the cache, as the
    // next test shows.
    tree_.mkdir("home/Telechargements");
    writeUserDirs("$HOME/Telechargements");
    EXPECT_EQ(XdgDownloadFolder::directoryForCurrentUser(), tree_.path("home/Telechargements"));
}

TEST_F(DownloadDirectoryTest, FallsBackToTheCacheWhenThereIsNoUsableDownloadFolder) {
    struct Case {
        const char* name;
        // nullopt leaves out user-dirs.dirs altogether.
        std::optional<std::string> userDirsEntry;
        bool makeDefaultDownloads;
        bool withCacheHome;
        const char* expected;  // below the temporary root
    };
    // An entry of "$HOME/" leads to the cache even though ~/Downloads exists, whereas with no file
    // the same ~/Downloads is used. Without XDG_CACHE_HOME the cache is taken as .cache under
    // HOME.
    const Case cases[] = {
        {"configured folder missing", "$HOME/Missing", false, true, "cache/lumeto/updates"},
        {"download folder switched off", "$HOME/", true, true, "cache/lumeto/updates"},
        {"nothing configured, no ~/Downloads", std::nullopt, false, true, "cache/lumeto/updates"},
        {"nothing configured, ~/Downloads there", std::nullopt, true, true, "home/Downloads"},
        {"no XDG_CACHE_HOME", "$HOME/Missing", false, false, "home/.cache/lumeto/updates"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one tree, so leftovers go first; otherwise the "$HOME/" entry of the
        // second case would still apply in the third. Both calls accept a path that is not there.
        std::filesystem::remove_all(tree_.path("home/Downloads"));
        std::filesystem::remove(tree_.path("config/user-dirs.dirs"));
        if (c.userDirsEntry) {
            writeUserDirs(*c.userDirsEntry);
        }
        if (c.makeDefaultDownloads) {
            tree_.mkdir("home/Downloads");
        }
        if (c.withCacheHome) {
            ::setenv("XDG_CACHE_HOME", tree_.path("cache").c_str(), 1);
        } else {
            ::unsetenv("XDG_CACHE_HOME");
        }
        EXPECT_EQ(XdgDownloadFolder::directoryForCurrentUser(), tree_.path(c.expected));
    }
}

}  // namespace
}  // namespace lumeto::testing
