// SPDX-License-Identifier: MIT
#include "base/plist_file_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/keyed_date_archive.h"
#include "support/log_capture.h"
#include "support/scoped_environment.h"
#include "support/temp_tree.h"

namespace lumeto::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Folder listings and the search for moved copies compare against this name, and it is also the
// last part of the default path.
constexpr const char* kFileName = "org.lumeto.Lumeto.plist";

// A file that is missing or cannot be opened gives an empty string, just like an empty file, so
// tests that care check for existence separately.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces earlier content and closes the file before returning. The parent folder must already
// exist; a failed open is not reported.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Sorted because directory iteration has no fixed order. Hidden files are listed too, so leftover
// temporary files would be seen.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The mask removes the file type and keeps the permission bits along with setuid, setgid and
// sticky. If stat fails, the test is marked as failed and the result is 0.
unsigned modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777u;
}

// Takes over the tree and frees it, so the caller must not use root afterwards.
std::string binaryPlist(plist_t root) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // Built with an explicit length because binary plists contain zero bytes.
    std::string encoded(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return encoded;
}

// Root bypasses the permission bits, so tests that provoke failures with chmod would not see them.
bool runningAsRoot() {
    return ::geteuid() == 0;
}

// The one copy of a damaged settings file that loading kept beside it.
std::optional<fs::path> onlyCopyAside(const fs::path& folder) {
    // Counts each entry other than the settings file as a copy. With more than one it records a
    // failure and returns the last by name; with none it returns nothing.
    std::optional<fs::path> found;
    for (const auto& name : entriesOf(folder)) {
        if (name != kFileName) {
            if (found) {
                ADD_FAILURE() << "more than one copy: " << name;
            }
            found = folder / name;
        }
    }
    return found;
}

// A fresh folder under /tmp for each test, removed afterwards.
class PlistFileStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { file_ = folder_ / kFileName; }

    // Must be declared before folder_, which is initialised from it.
    TempTree tree_{"lumeto-store-test", "/tmp"};
    const fs::path folder_ = tree_.folder();
    fs::path file_;
    LogCapture capture_;
};

// Covers the alternatives and their edges: both ends of the 64-bit range, a double with a whole
// value, empty containers, text outside ASCII and nesting.
const PropertyDictionary& everyKindOfValue() {
    static const PropertyDictionary values = {
        {"true", true},
        {"false", false},
        {"zero", std::int64_t{0}},
        {"negative", std::int64_t{-5}},
        {"smallest", std::numeric_limits<std::int64_t>::min()},
        {"largest", std::numeric_limits<std::int64_t>::max()},
        {"tenth", 0.1},
        {"whole double", 60.0},
        {"tiny", -2.5e-300},
        {"huge", 1.0e300},
        {"empty text", ""},
        {"text", "h\xc3\xa9llo, \xe2\x98\x95"},
        {"empty data", ByteData{}},
        {"data", ByteData{0, 1, 0x7f, 0x80, 0xff}},
        {"empty array", PropertyArray{}},
        {"array", PropertyArray{2, 4, 6, "seven", PropertyArray{true}}},
        {"empty dictionary", PropertyDictionary{}},
        {"dictionary", PropertyDictionary{{"a", 1.5}, {"b", PropertyDictionary{{"c", "d"}}}}},
    };
    return values;
}

TEST_F(PlistFileStoreTest, EveryKindOfValueSurvivesAReloadFromDisk) {
    {
        // The inner scope destroys this store before the reload, so the values checked below can
        // only have come from the file.
        PlistFileStore store(file_, capture_.log);
        for (const auto& [key, value] : everyKindOfValue()) {
            store.setValue(key, value);
        }
    }
    EXPECT_THAT(readBytes(file_), StartsWith("bplist00"));

    const PlistFileStore reloaded(file_, capture_.log);
    for (const auto& [key, value] : everyKindOfValue()) {
        const auto loaded = reloaded.value(key);
        ASSERT_TRUE(loaded.has_value()) << key;
        // Compares the held type as well as the value, so that 60.0 may not come back as the
        // integer 60.
        EXPECT_EQ(loaded->storage.index(), value.storage.index()) << key;
        EXPECT_TRUE(*loaded == value) << key;
    }
    EXPECT_TRUE(capture_.lines().empty());
}

// Removing a key that was never set must not even create the file, while removing a stored key has
// to reach the disk.
TEST_F(PlistFileStoreTest, RemovedValuesStayRemovedAndRemovingNothingWritesNothing) {
    {
        PlistFileStore store(file_, capture_.log);
        store.removeValue("never set");
        EXPECT_FALSE(fs::exists(file_));
        store.setValue("kept", 1);
        store.setValue("dropped", 2);
        store.removeValue("dropped");
    }
    const PlistFileStore reloaded(file_, capture_.log);
    EXPECT_EQ(reloaded.value("kept"), PropertyValue(1));
    EXPECT_FALSE(reloaded.hasValue("dropped"));
}

TEST_F(PlistFileStoreTest, WritesArePrivateAndLeaveNoTemporaryFiles) {
    writeBytes(file_, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>old</key><true/></dict></plist>)");
    ::chmod(file_.c_str(), 0644);

    // Starts from an XML file with mode 0644, so the checks below show that a write tightens the
    // mode and keeps values loaded earlier.
    PlistFileStore store(file_, capture_.log);
    for (int i = 0; i < 5; ++i) {
        store.setDouble("checkInterval", 30.0 + i);
    }
    // Owner read and write only, although the file it replaces was readable by others.
    EXPECT_EQ(modeOf(file_), 0600u);
    // Five writes must leave a single entry; a temporary file left behind would appear in this
    // listing.
    EXPECT_THAT(entriesOf(folder_), ElementsAre(kFileName));
    EXPECT_THAT(readBytes(file_), StartsWith("bplist00"));
    EXPECT_TRUE(PlistFileStore(file_, capture_.log).boolValue("old"));
}

TEST_F(PlistFileStoreTest, MissingFoldersAreCreatedPrivate) {
    // Two folder levels are missing here, and both must be created with access for the owner only.
    const fs::path file = folder_ / "config" / "lumeto" / kFileName;
    PlistFileStore store(file, capture_.log);
    store.setBool("useWorkingHours", true);

    EXPECT_EQ(modeOf(folder_ / "config"), 0700u);
    EXPECT_EQ(modeOf(folder_ / "config" / "lumeto"), 0700u);
    EXPECT_TRUE(PlistFileStore(file, capture_.log).boolValue("useWorkingHours"));
    EXPECT_TRUE(capture_.lines().empty());
}

// Neither opening nor querying a store may touch the disk, and a missing file is a normal first
// start that deserves no warning.
TEST_F(PlistFileStoreTest, MissingFileStartsEmptyQuietlyAndCreatesNothing) {
    const PlistFileStore store(file_, capture_.log);
    EXPECT_FALSE(store.hasValue("useWorkingHours"));
    EXPECT_EQ(store.path(), file_);
    EXPECT_TRUE(capture_.lines().empty());
    EXPECT_TRUE(entriesOf(folder_).empty());
}

TEST_F(PlistFileStoreTest, XmlFileLoadsAndIsRewrittenAsBinary) {
    writeBytes(file_, R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>autoLaunchTeams</key>
	<true/>
	<key>checkInterval</key>
	<real>45.5</real>
	<key>workingDays</key>
	<array>
		<integer>2</integer>
		<integer>-3</integer>
	</array>
	<key>name</key>
	<string>caf&#233; &amp; more</string>
	<key>blob</key>
	<data>AAEC/w==</data>
	<key>nested</key>
	<dict>
		<key>off</key>
		<false/>
	</dict>
	<key>when</key>
	<date>2025-12-16T10:30:00Z</date>
</dict>
</plist>
)");
    {
        PlistFileStore store(file_, capture_.log);
        EXPECT_EQ(store.value("autoLaunchTeams"), PropertyValue(true));
        EXPECT_EQ(store.value("checkInterval"), PropertyValue(45.5));
        EXPECT_EQ(store.value("workingDays"), PropertyValue(PropertyArray{2, -3}));
        EXPECT_EQ(store.value("name"), PropertyValue("caf\xc3\xa9 & more"));
        EXPECT_EQ(store.value("blob"), PropertyValue(ByteData{0, 1, 2, 0xff}));
        EXPECT_EQ(store.value("nested"), PropertyValue(PropertyDictionary{{"off", false}}));
        // Dates have no type of their own here: they read as seconds since 1970.
        EXPECT_EQ(store.value("when"), PropertyValue(1765881000.0));

        // One write converts the whole file, including values that were loaded from XML and never
        // changed.
        store.setBool("pauseWhenLocked", true);
    }
    EXPECT_THAT(readBytes(file_), StartsWith("bplist00"));
    const PlistFileStore reloaded(file_, capture_.log);
    EXPECT_TRUE(reloaded.boolValue("pauseWhenLocked"));
    EXPECT_EQ(reloaded.value("workingDays"), PropertyValue(PropertyArray{2, -3}));
    EXPECT_TRUE(capture_.lines().empty());
}

TEST_F(PlistFileStoreTest, DatesAndUidsInABinaryFileLoad) {
    plist_t root = plist_new_dict();
    // libplist takes seconds since 2001 and microseconds, so this is 787000000.25, or
    // 1765307200.25 counted from 1970.
    plist_dict_set_item(root, "when", plist_new_date(787000000, 250000));
    plist_dict_set_item(root, "uid", plist_new_uid(7));
    plist_dict_set_item(root, "flag", plist_new_bool(1));
    writeBytes(file_, binaryPlist(root));

    const PlistFileStore store(file_, capture_.log);
    EXPECT_EQ(store.value("when"), PropertyValue(787000000.25 + 978307200.0));
    // A UID has no type of its own in the store and reads as a plain integer.
    EXPECT_EQ(store.value("uid"), PropertyValue(7));
    EXPECT_TRUE(store.boolValue("flag"));
    EXPECT_TRUE(capture_.lines().empty());
}

TEST_F(PlistFileStoreTest, ArchivedDatesComeBackFromTheFile) {
    // An eighth of a second is exact in binary, so the comparison below needs no tolerance.
    const Date start = Date::fromUnix(1765872000.0 + 0.125);
    // This store is a temporary that is gone at the end of the statement; the next line reads the
    // file through a new one.
    PlistFileStore(file_, capture_.log).setValue("workingHoursStart", archiveDate(start));

    const auto data = PlistFileStore(file_, capture_.log).dataValue("workingHoursStart");
    ASSERT_TRUE(data.has_value());
    // Compares the optional directly, so a failed unarchive is reported as a mismatch and nothing
    // empty is dereferenced.
    EXPECT_EQ(unarchiveDate(*data), start);
}

TEST_F(PlistFileStoreTest, DamagedFileIsMovedAsideAndTheStoreStartsEmpty) {
    plist_t array = plist_new_array();
    plist_array_append_item(array, plist_new_bool(1));
    // A valid dictionary is encoded and then loses its last 10 bytes, which belong to the trailer,
    // so the parser cannot locate the contents.
    std::string truncated = binaryPlist([] {
        plist_t root = plist_new_dict();
        plist_dict_set_item(root, "useWorkingHours", plist_new_bool(1));
        return root;
    }());
    truncated.resize(truncated.size() - 10);

    // Damage here also means a well-formed plist with the wrong kind of root. The noise is given
    // its length of 13 because it contains a zero byte, where a plain C string would end.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"text", "this is not a property list\n"},
        {"cut binary", truncated},
        {"empty", ""},
        {"root is an array", binaryPlist(array)},
        {"broken XML", "<?xml version=\"1.0\"?><plist><dict><key>a</key>"},
        {"binary noise", std::string("bplist00\x01\x02\xff\x00\x10", 13)},
    };
    // The copy's name is the original name plus a time stamp in the form 20251216T103000Z.
    const std::regex copyName(R"(org\.lumeto\.Lumeto\.plist\.corrupt-\d{8}T\d{6}Z)");
    int caseNumber = 0;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Each case gets its own folder, so onlyCopyAside sees a single copy and equal time stamps
        // cannot collide.
        const fs::path folder = folder_ / std::to_string(++caseNumber);
        const fs::path file = folder / kFileName;
        fs::create_directory(folder);
        writeBytes(file, bytes);

        PlistFileStore store(file, capture_.log);
        // The cut binary still contains this key's text, so nothing may be salvaged from a file
        // that does not parse.
        EXPECT_FALSE(store.hasValue("useWorkingHours"));

        const auto moved = onlyCopyAside(folder);
        ASSERT_TRUE(moved.has_value());
        EXPECT_TRUE(std::regex_match(moved->filename().string(), copyName)) << *moved;
        EXPECT_EQ(readBytes(*moved), bytes);
        EXPECT_FALSE(fs::exists(file));
        // take() is used so that each case sees only its own log lines; the check at the end of
        // the loop expects none after this warning.
        EXPECT_THAT(capture_.take(),
                    ElementsAre("[WARNING] Lumeto: Settings file " + file.string() +
                                " could not be read; moved it to " + moved->string() +
                                "; starting with default settings"));

        // The next write puts a new file in its place; what was moved aside stays.
        store.setBool("keepDisplayOn", true);
        EXPECT_TRUE(PlistFileStore(file, capture_.log).boolValue("keepDisplayOn"));
        EXPECT_EQ(readBytes(*moved), bytes);
        EXPECT_TRUE(capture_.take().empty());
    }
}

// Damaged data is set aside once: a second start, before any save, finds no file and keeps
// no second copy.
TEST_F(PlistFileStoreTest, ADamagedFileIsSetAsideOnceNotAtEveryStart) {
    writeBytes(file_, "damaged");
    // The first store moves the file away. The other two find no file, which is the quiet normal
    // case, so one copy and one warning remain.
    PlistFileStore first(file_, capture_.log);
    PlistFileStore second(file_, capture_.log);
    PlistFileStore third(file_, capture_.log);

    const auto names = entriesOf(folder_);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(readBytes(folder_ / names[0]), "damaged");
    EXPECT_EQ(capture_.lines().size(), 1u);
}

TEST_F(PlistFileStoreTest, DamagedFileThatCannotBeCopiedIsLeftUntouched) {
    if (runningAsRoot()) {
        GTEST_SKIP() << "folder permissions do not bind root";
    }
    writeBytes(file_, "damaged");
    ::chmod(folder_.c_str(), 0500);

    // With mode 0500 the folder can be listed but not changed, so the damaged file can be neither
    // moved nor replaced.
    PlistFileStore store(file_, capture_.log);
    // Saving must fail here as well and must not overwrite the damaged data, which is the only
    // copy.
    store.setBool("keepDisplayOn", true);

    EXPECT_EQ(readBytes(file_), "damaged");
    EXPECT_THAT(entriesOf(folder_), ElementsAre(kFileName));
    const auto lines = capture_.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The warning comes from loading in the constructor, the error from the save that setBool
    // triggers.
    EXPECT_THAT(lines[0], StartsWith("[WARNING] Lumeto: Settings file " + file_.string() +
                                     " could not be read; left it in place"));
    EXPECT_THAT(lines[1], StartsWith("[ERROR] Lumeto: Could not save settings to "));
}

TEST_F(PlistFileStoreTest, UnreadableFileIsMovedAside) {
    if (runningAsRoot()) {
        GTEST_SKIP() << "file permissions do not bind root";
    }
    writeBytes(file_, "private");
    ::chmod(file_.c_str(), 0);

    // Mode 0 prevents reading, but a rename needs write permission on the folder only, so the file
    // can still be moved. The copy keeps mode 0, which is why the test restores access before
    // comparing its bytes.
    const PlistFileStore store(file_, capture_.log);
    EXPECT_FALSE(fs::exists(file_));
    const auto moved = onlyCopyAside(folder_);
    ASSERT_TRUE(moved.has_value());
    ::chmod(moved->c_str(), 0600);
    EXPECT_EQ(readBytes(*moved), "private");
    // Unlike damaged content, a failed read adds the system's reason to the message.
    EXPECT_THAT(capture_.lines(),
                ElementsAre("[WARNING] Lumeto: Settings file " + file_.string() +
                            " could not be read: Permission denied; moved it to " +
                            moved->string() + "; starting with default settings"));
}

TEST_F(PlistFileStoreTest, SettingsPathThatIsAFolderIsLeftAlone) {
    // A folder takes the place of the settings file, so reading and saving both fail, yet its
    // contents must stay as they are.
    fs::create_directory(file_);
    writeBytes(file_ / "inside", "x");

    PlistFileStore store(file_, capture_.log);
    store.setBool("keepDisplayOn", true);

    EXPECT_EQ(readBytes(file_ / "inside"), "x");
    // The value is held in memory even though it could not be saved.
    EXPECT_TRUE(store.boolValue("keepDisplayOn"));
    const auto lines = capture_.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr("left it in place, as it is not a regular file"));
    EXPECT_THAT(lines[1],
                StartsWith("[ERROR] Lumeto: Could not save settings to " + file_.string() + ": "));
}

TEST_F(PlistFileStoreTest, FailedWriteLogsOneErrorAndKeepsTheValue) {
    struct Case {
        const char* name;
        fs::path file;
        std::function<void()> prepare;
        // Set for cases that rely on chmod and so cannot fail as intended when run by root.
        bool needsPermissions;
    };
    // In the first case a regular file stands where a folder is needed, which stops even root. In
    // the second the folder exists but refuses new entries.
    const std::vector<Case> cases = {
        {"folder is a file", folder_ / "blocker" / kFileName,
         [this] { writeBytes(folder_ / "blocker", "not a folder"); }, false},
        {"folder is read-only", folder_ / "locked" / kFileName,
         [this] {
             fs::create_directory(folder_ / "locked");
             ::chmod((folder_ / "locked").c_str(), 0500);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && runningAsRoot()) {
            // Skips only this case, so the other one is still checked when running as root.
            continue;
        }
        c.prepare();
        PlistFileStore store(c.file, capture_.log);
        // A failed save is reported through the log and not by an exception, so callers need no
        // error handling around a setter.
        EXPECT_NO_THROW(store.setDouble("checkInterval", 45.0));
        EXPECT_EQ(store.doubleValue("checkInterval"), 45.0);
        EXPECT_FALSE(fs::exists(c.file));

        const auto lines = capture_.take();
        // Creating folders and writing the file could each fail, but one call to a setter may log
        // only one line.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_THAT(lines[0], StartsWith("[ERROR] Lumeto: Could not save settings to " +
                                         c.file.string() + ": "));
    }
}

TEST(PlistFileStoreDefaultPathTest, FollowsXdgConfigHomeElseHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // An empty or relative XDG_CONFIG_HOME counts as unset, as the XDG base directory rules ask,
    // and the path falls back to .config under HOME.
    const std::vector<Case> cases = {
        {"/srv/config", "/home/ada", "/srv/config/lumeto/org.lumeto.Lumeto.plist"},
        {"/srv/config/", "/home/ada", "/srv/config/lumeto/org.lumeto.Lumeto.plist"},
        {nullptr, "/home/ada", "/home/ada/.config/lumeto/org.lumeto.Lumeto.plist"},
        {"", "/home/ada", "/home/ada/.config/lumeto/org.lumeto.Lumeto.plist"},
        {"relative/config", "/home/ada", "/home/ada/.config/lumeto/org.lumeto.Lumeto.plist"},
    };
    for (const auto& c : cases) {
        // The null check matters because a null C string stands for an unset variable and cannot
        // be printed as text.
        SCOPED_TRACE(c.xdg == nullptr ? "(unset)" : c.xdg);
        const ScopedEnvironment xdg("XDG_CONFIG_HOME", c.xdg);
        const ScopedEnvironment home("HOME", c.home);
        // Normalising first keeps the comparison independent of doubled separators, as a trailing
        // slash in the variable could cause.
        EXPECT_EQ(PlistFileStore::defaultPath().lexically_normal(), fs::path(c.expected));
    }
}

}  // namespace
}  // namespace lumeto::testing
