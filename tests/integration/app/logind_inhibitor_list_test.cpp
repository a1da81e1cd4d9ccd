// SPDX-License-Identifier: MIT
#include "app/logind_inhibitor_list.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "integration/power/power_test_support.h"
#include "platform/linux/power/logind_inhibitor.h"

namespace lumeto::testing {
namespace {

// What logind lists, through the query the check asks it with, against the logind mock: the
// inhibitors Lumeto takes there are found by who took them.
TEST(LogindInhibitorList, ListsWhatLogindHoldsAndFindsLumetosOwn) {
    // Declared first so that it is destroyed last: the mock and the inhibitor below both talk over
    // this bus.
    PrivateBus systemBus;
    DbusMock logind = startLogind(systemBus);
    // Asked before anything is taken: the result holds a value with nothing in it, which is
    // distinct from having no answer at all.
    const auto empty = listLogindInhibitors(adapterBus(systemBus));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());

    linux_platform::LogindInhibitor inhibitor(adapterBus(systemBus));
    const AssertionResult held = createNow(inhibitor, AssertionType::preventUserIdleSystemSleep,
                                           "Lumeto: Preventing system sleep");
    ASSERT_EQ(held.code, 0);

    const auto listed = listLogindInhibitors(adapterBus(systemBus));
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 1u);
    const ListedInhibitor& entry = listed->front();
    // The sleep assertion reaches logind as "sleep" in mode "block", and the reason given to
    // createNow arrives unchanged as `why`.
    EXPECT_EQ(entry.what, "sleep");
    EXPECT_EQ(entry.who, "Lumeto");
    EXPECT_EQ(entry.why, "Lumeto: Preventing system sleep");
    EXPECT_EQ(entry.mode, "block");
    // The mock answers in the name of uid 1000 whoever asks.
    EXPECT_TRUE(listsLumetoInhibitor(*listed, entry.uid));
    EXPECT_FALSE(listsLumetoInhibitor(*listed, entry.uid + 1));

    EXPECT_EQ(releaseNow(inhibitor, held.id), 0);
    // The query is repeated until the entry is gone. A query without an answer counts as "not
    // yet", so a failed listing cannot pass for a release.
    EXPECT_TRUE(waitUntilWithEvents([&] {
        const auto now = listLogindInhibitors(adapterBus(systemBus));
        return now && !listsLumetoInhibitor(*now, entry.uid);
    }));
}

TEST(LogindInhibitorList, WithoutLogindThereIsNoAnswer) {
    PrivateBus systemBus;
    EXPECT_FALSE(listLogindInhibitors(adapterBus(systemBus)));
}

TEST(LogindInhibitorList, OnlyInhibitorsLumetoTookInThisUsersNameCount) {
    // Each row fails uid 1000 for a different reason: the first has the uid but another `who`, the
    // second has "Lumeto" but uid 1001. Both must match within one row, so 1000 finds nothing and
    // 1001 finds the second, although it blocks "idle" and not "sleep".
    const std::vector<ListedInhibitor> others{
        {"sleep", "GNOME Shell", "screen locked", "delay", 1000, 20},
        {"idle", "Lumeto", "Lumeto: Preventing display sleep", "block", 1001, 30},
    };
    EXPECT_FALSE(listsLumetoInhibitor(others, 1000));
    EXPECT_TRUE(listsLumetoInhibitor(others, 1001));
    EXPECT_FALSE(listsLumetoInhibitor({}, 1000));
}

}  // namespace
}  // namespace lumeto::testing
