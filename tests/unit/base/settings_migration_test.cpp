// SPDX-License-Identifier: MIT
#include "base/settings_migration.h"

#include <gmock/gmock.h>

#include <set>
#include <string>
#include <vector>

#include "base/settings_keys.h"
#include "support/memory_defaults_store.h"

namespace lumeto::testing {
namespace {

// Runs the settings migration against an in-memory store and checks both the resulting value and
// the exact list of keys written, so an unneeded rewrite fails even when the value is right. Each
// row seeds the store, migrates and compares, then migrates again to show that the second run
// writes nothing. A separate test walks the key table for name clashes.
struct MigrationCase {
    const char* name;
    PropertyDictionary stored;
    std::optional<bool> keepDisplayOn;  // what is stored afterwards
    std::vector<std::string> writes;
};

TEST(SettingsMigration, TheLegacySleepKeyIsCarriedOverOnceAndKept) {
    const MigrationCase cases[] = {
        {"legacy only, on", {{"preventSleep", true}}, true, {"keepDisplayOn"}},
        {"legacy only, off", {{"preventSleep", false}}, false, {"keepDisplayOn"}},
        {"legacy as a number", {{"preventSleep", std::int64_t{1}}}, true, {"keepDisplayOn"}},
        {"both: the new key wins", {{"preventSleep", true}, {"keepDisplayOn", false}}, false, {}},
        {"neither", {}, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDefaultsStore defaults;
        defaults.values = c.stored;
        migrateSettings(defaults);
        EXPECT_EQ(defaults.writes, c.writes);
        const auto stored = defaults.value("keepDisplayOn");
        EXPECT_EQ(stored.has_value(), c.keepDisplayOn.has_value());
        // The presence check above does not stop the test on a mismatch, so this guard keeps an
        // empty optional from being dereferenced.
        if (stored && c.keepDisplayOn) {
            EXPECT_EQ(*stored->as<bool>(), *c.keepDisplayOn);
        }
        EXPECT_EQ(defaults.hasValue("preventSleep"), c.stored.count("preventSleep") == 1);

        defaults.writes.clear();
        migrateSettings(defaults);
        EXPECT_TRUE(defaults.writes.empty()) << "a second run changes nothing";
    }
}

TEST(SettingsKeys, EveryNameAndLegacyNameIsUsedOnce) {
    // Current and legacy names share one set, so a legacy name that equals another key's current
    // name fails too.
    std::set<std::string> seen;
    for (const SettingKey& key : settings::all) {
        EXPECT_TRUE(seen.insert(key.name).second) << key.name;
        if (key.legacyName != nullptr) {
            EXPECT_TRUE(seen.insert(key.legacyName).second) << key.legacyName;
        }
    }
}

}  // namespace
}  // namespace lumeto::testing
