// SPDX-License-Identifier: MIT
// Settings files a fault-injection run found harmful, each loaded by the real store: none may
// crash, hang or stall the start, and none may lose what the file held.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "base/plist_file_store.h"
#include "support/log_capture.h"
#include "support/temp_tree.h"

namespace lumeto::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kFileName = "org.lumeto.Lumeto.plist";

std::string binaryPlist(plist_t root) {
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string encoded(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return encoded;
}

std::string xmlPlist(const std::string& body) {
    return R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)" + body +
           "</dict></plist>";
}

// `levels` arrays inside each other under the key "deep", written as binary by libplist
// itself (which still manages this depth) and about 6 bytes a level.
std::string deeplyNestedBinary(int levels) {
    plist_t root = plist_new_dict();
    plist_t current = plist_new_array();
    plist_dict_set_item(root, "deep", current);
    for (int level = 1; level < levels; ++level) {
        plist_t inner = plist_new_array();
        plist_array_append_item(current, inner);
        current = inner;
    }
    return binaryPlist(root);
}

std::string repeated(const std::string& part, std::size_t times) {
    std::string text;
    text.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += part;
    }
    return text;
}

std::vector<std::string> asideFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(std::string(kFileName) + ".corrupt-")) {
            names.push_back(name);
        }
    }
    return names;
}

// A binary dictionary whose key is a number (libplist takes it, then asserts on it).
std::string dictionaryWithANumberKey() {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "k", plist_new_bool(1));
    std::string bytes = binaryPlist(root);
    const auto key = bytes.find("\x51k");  // the one-character ASCII string "k"
    if (key != std::string::npos) {
        bytes[key] = '\x10';  // a one-byte integer instead
    }
    return bytes;
}

struct BadFile {
    const char* name;
    std::string bytes;
    const char* why;  // what the WARNING line gives as the reason, after "could not be read"
};

// Damaged files: each is moved aside once (content intact), the store starts empty, one
// WARNING line says why, and the start never crashes or hangs.
TEST(BadSettingsFiles, DamagedFilesAreMovedAsideOnceAndTheStoreStartsEmpty) {
    const std::vector<BadFile> cases = {
        {"35,000 levels deep, binary", deeplyNestedBinary(35000),
         ": it is a property list nested more than 32 levels deep"},
        {"400,000 levels deep, XML",
         xmlPlist("<key>deep</key>" + repeated("<array>", 400000) + repeated("</array>", 400000)),
         ": it is a property list nested more than 32 levels deep"},
        {"33 levels deep",
         xmlPlist("<key>deep</key>" + repeated("<dict>", 33) + repeated("</dict>", 33)),
         ": it is a property list nested more than 32 levels deep"},
        {"1.2 million values",
         xmlPlist("<key>many</key><array>" + repeated("<true/>", 1200000) + "</array>"),
         ": it is a property list of more than 1048576 values"},
        {"over 16 MiB",
         xmlPlist("<key>big</key><string>" + std::string(17u << 20, 'x') + "</string>"),
         ": it is larger than 16777216 bytes"},
        {"root is a number", "<?xml version=\"1.0\"?><plist><integer>5</integer></plist>", ""},
        {"a key that is a number", dictionaryWithANumberKey(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempTree tree;
        const fs::path file = tree.write(kFileName, c.bytes);
        LogCapture capture;

        for (int start = 0; start < 3; ++start) {
            const PlistFileStore store(file, capture.log);
            EXPECT_FALSE(store.hasValue("deep"));
        }

        const auto aside = asideFiles(tree.root());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readText(tree.path(aside[0])), c.bytes);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_THAT(capture.lines(),
                    ElementsAre("[WARNING] Lumeto: Settings file " + file.string() +
                                " could not be read" + c.why + "; moved it to " +
                                tree.path(aside[0]) + "; starting with default settings"));
    }
}

// Large but sound files load whole, in linear time: indexed access into a list libplist read
// from a binary file walks it from its head each time (this took minutes).
TEST(BadSettingsFiles, ALongArrayLoads) {
    const TempTree tree;
    const std::size_t count = 200000;
    plist_t root = plist_new_dict();
    plist_t numbers = plist_new_array();
    for (std::size_t i = 0; i < count; ++i) {
        plist_array_append_item(numbers, plist_new_uint(i));
    }
    plist_dict_set_item(root, "numbers", numbers);
    const fs::path file = tree.write(kFileName, binaryPlist(root));
    LogCapture capture;
    const PlistFileStore store(file, capture.log);
    const auto loaded = store.value("numbers");
    ASSERT_TRUE(loaded.has_value());
    ASSERT_NE(loaded->as<PropertyArray>(), nullptr);
    ASSERT_EQ(loaded->as<PropertyArray>()->size(), count);
    EXPECT_EQ(loaded->as<PropertyArray>()->back(), PropertyValue(std::int64_t{count - 1}));
    EXPECT_TRUE(capture.lines().empty());
}

// A FIFO at the settings path: the start must not wait for a writer that never comes.
TEST(BadSettingsFiles, AFifoAtThePathNeitherHangsNorIsRead) {
    const TempTree tree;
    const fs::path file = tree.path(kFileName);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    LogCapture capture;

    auto loading = std::async(std::launch::async, [&] {
        const PlistFileStore store(file, capture.log);
        return store.hasValue("anything");
    });
    if (loading.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // Free the reader, so that the test can end, and fail.
        const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
        ::close(writer);
        FAIL() << "loading blocked on the FIFO";
    }
    EXPECT_FALSE(loading.get());
    EXPECT_THAT(capture.lines(),
                ElementsAre(HasSubstr("left it in place, as it is not a regular file")));
}

// Keys Lumeto never sets come back from a save exactly as they were: types it has no own
// kind for and integers above 2^63 included. (Strings holding NUL are cut at the NUL by
// libplist's own reader, before the store sees them.)
TEST(BadSettingsFiles, KeysNobodySetSurviveASaveExactly) {
    const TempTree tree;
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "date", plist_new_date(787000000, 250000));
    plist_dict_set_item(root, "uid", plist_new_uid(7));
    plist_dict_set_item(root, "unsigned", plist_new_uint((std::uint64_t{1} << 63) + 5));
    plist_dict_set_item(root, "nested", plist_new_array());
    plist_array_append_item(plist_dict_get_item(root, "nested"), plist_new_date(1, 2));
    const std::string original = binaryPlist(root);
    const fs::path file = tree.write(kFileName, original);
    LogCapture capture;
    {
        PlistFileStore store(file, capture.log);
        store.setBool("keepDisplayOn", true);
    }

    plist_t saved = nullptr;
    const std::string bytes = readText(file);
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &saved);
    ASSERT_TRUE(PLIST_IS_DICT(saved));
    plist_t expected = nullptr;
    plist_from_memory(original.data(), static_cast<std::uint32_t>(original.size()), &expected);
    for (const char* key : {"date", "uid", "unsigned", "nested"}) {
        SCOPED_TRACE(key);
        plist_t was = plist_dict_get_item(expected, key);
        plist_t is = plist_dict_get_item(saved, key);
        ASSERT_NE(is, nullptr);
        EXPECT_EQ(plist_get_node_type(is), plist_get_node_type(was));
        char* wasXml = nullptr;
        char* isXml = nullptr;
        std::uint32_t length = 0;
        plist_to_xml(was, &wasXml, &length);
        plist_to_xml(is, &isXml, &length);
        EXPECT_STREQ(isXml, wasXml);
        plist_to_xml_free(wasXml);
        plist_to_xml_free(isXml);
    }
    std::uint8_t on = 0;
    plist_get_bool_val(plist_dict_get_item(saved, "keepDisplayOn"), &on);
    EXPECT_EQ(on, 1);
    plist_free(expected);
    plist_free(saved);
    EXPECT_TRUE(capture.lines().empty());
}

// A settings file that is a link to a dotfile elsewhere: saves replace the link's target
// (atomically, in its folder) and keep the link; one INFO line says so.
TEST(BadSettingsFiles, ASymlinkedFileIsWrittenThroughAndStaysALink) {
    const TempTree tree;
    const fs::path target = tree.write("dotfiles/lumeto.plist", xmlPlist("<key>old</key><true/>"));
    const fs::path file = tree.path("config/" + std::string(kFileName));
    fs::create_directories(file.parent_path());
    fs::create_symlink("../dotfiles/lumeto.plist", file);
    LogCapture capture;
    {
        PlistFileStore store(file, capture.log);
        EXPECT_TRUE(store.boolValue("old"));
        store.setBool("keepDisplayOn", true);
        store.setBool("pauseWhenLocked", true);
    }
    EXPECT_TRUE(fs::is_symlink(file));
    const PlistFileStore reloaded(target, capture.log);
    EXPECT_TRUE(reloaded.boolValue("old"));
    EXPECT_TRUE(reloaded.boolValue("keepDisplayOn"));
    EXPECT_TRUE(reloaded.boolValue("pauseWhenLocked"));
    EXPECT_THAT(capture.lines(),
                ElementsAre("[INFO] Lumeto: Settings file " + file.string() +
                            " is a link; saving to its target " +
                            (file.parent_path() / "../dotfiles/lumeto.plist").string()));
}

// Temporary files of interrupted saves are removed at the next start; nothing else is.
TEST(BadSettingsFiles, StaleTemporaryFilesAreRemovedAndNothingElse) {
    const TempTree tree;
    const fs::path file = tree.write(kFileName, xmlPlist("<key>kept</key><true/>"));
    const std::vector<std::string> stale = {".org.lumeto.Lumeto.plist.tmp-Ab3xZ9",
                                            ".org.lumeto.Lumeto.plist.tmp-000000"};
    const std::vector<std::string> others = {
        ".org.lumeto.Lumeto.plist.tmp-toolong", "org.lumeto.Lumeto.plist.tmp-Ab3xZ9",
        ".other.plist.tmp-Ab3xZ9", "org.lumeto.Lumeto.plist.corrupt-20261216T103000Z"};
    for (const auto& name : stale) {
        tree.write(name, "half a save");
    }
    for (const auto& name : others) {
        tree.write(name, "not ours");
    }
    LogCapture capture;
    const PlistFileStore store(file, capture.log);
    EXPECT_TRUE(store.boolValue("kept"));
    for (const auto& name : stale) {
        EXPECT_FALSE(fs::exists(tree.path(name))) << name;
    }
    for (const auto& name : others) {
        EXPECT_EQ(readText(tree.path(name)), "not ours") << name;
    }
}

// libplist reads a key of stray UTF-8 continuation bytes from XML but writes a binary list it
// cannot read back: such a save is refused (one ERROR line) and the readable file stays.
TEST(BadSettingsFiles, ASaveThatWouldNotReadBackLeavesTheFileAsItWas) {
    const TempTree tree;
    const std::string bytes = xmlPlist(
        "<key>ok</key><true/><key>\x89\x93"
        "en</key><true/>");
    const fs::path file = tree.write(kFileName, bytes);
    LogCapture capture;
    PlistFileStore store(file, capture.log);
    EXPECT_TRUE(store.boolValue("ok"));

    store.setBool("keepDisplayOn", true);
    EXPECT_EQ(readText(file), bytes);
    EXPECT_THAT(capture.lines(),
                ElementsAre("[ERROR] Lumeto: Could not save settings to " + file.string() +
                            ": the settings could not be encoded"));
    EXPECT_TRUE(PlistFileStore(file, capture.log).boolValue("ok"));
}

}  // namespace
}  // namespace lumeto::testing
