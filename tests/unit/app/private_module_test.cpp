// SPDX-License-Identifier: MIT
#include "app/private_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "test_module.h"

namespace lumeto::testing {
namespace {

// Checks that the folder of private modules is found and that a module loads only if its file,
// version and entry all fit. The loader hands back the module's table or null, and puts the reason
// for a refusal into a string the caller supplies. The cases use small modules built for this
// purpose, whose table holds the answer 42.
TEST(PrivateModuleTest, FolderIsFoundFromTheExecutablesOwnPath) {
    std::string whyNot;
    const std::string folder = privateModuleFolder(whyNot);
    EXPECT_EQ(whyNot, "");
    // Both paths are made canonical first, since one folder can be spelled in several ways, for
    // example through a symbolic link.
    EXPECT_EQ(std::filesystem::weakly_canonical(folder),
              std::filesystem::weakly_canonical(LUMETO_TEST_MODULE_DIR));
}

TEST(PrivateModuleTest, LoadsOnlyAModuleOfThisVersionThroughItsEntry) {
    struct Case {
        const char* file;
        const char* entry;
        const char* reason;  // empty: the module loads
    };
    const Case cases[] = {
        {"lumeto-test-current.so", "lumeto_test_module_v1", ""},
        {"lumeto-test-other.so", "lumeto_test_module_v1",
         "lumeto-test-other.so belongs to version 0.0.0-other, not " LUMETO_VERSION},
        {"lumeto-test-no-entry.so", "lumeto_test_module_v1",
         "lumeto-test-no-entry.so has no lumeto_test_module_v1"},
        {"lumeto-test-current.so", "lumeto_test_module_v2",
         "lumeto-test-current.so has no lumeto_test_module_v2"},
        {"lumeto-test-missing.so", "lumeto_test_module_v1",
         "lumeto-test-missing.so: cannot open shared object file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.entry);
        std::string whyNot;
        const auto* table =
            static_cast<const TestModule*>(loadPrivateModule(c.file, c.entry, whyNot));
        if (std::string(c.reason).empty()) {
            // ASSERT ends the test here on null, before the next line reads through the pointer.
            ASSERT_NE(table, nullptr) << whyNot;
            EXPECT_EQ(table->answer, 42);
        } else {
            EXPECT_EQ(table, nullptr);
            // Searches for the reason instead of comparing the whole text, so the message may
            // carry more around it, such as a path.
            EXPECT_NE(whyNot.find(c.reason), std::string::npos) << whyNot;
        }
    }
}

}  // namespace
}  // namespace lumeto::testing
