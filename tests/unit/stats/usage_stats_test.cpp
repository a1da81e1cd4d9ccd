// SPDX-License-Identifier: MIT
#include "stats/usage_stats.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/log_capture.h"
#include "support/memory_defaults_store.h"
#include "support/virtual_run_loop.h"

namespace lumeto::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Json = nlohmann::json;

// The run loop's clock starts here, so an unreadable value set aside at start gets the suffix
// 20261216T103000Z. Most events in these tests are dated in 2025, which shows that a total is
// filed under the event's date and not under the clock's.
constexpr Date creationMoment{1'797'417'000.0};  // 2026-12-16 10:30:00 UTC
constexpr Date march7Noon{1'741'366'800.0};      // 2025-03-07 12:00 in New York

ByteData bytes(const std::string& text) {
    return ByteData(text.begin(), text.end());
}

// A value of another kind gives a marker instead of a null dereference, so a wrong kind shows up
// as a readable mismatch in the failing check.
std::string text(const PropertyValue& value) {
    const auto* data = value.as<ByteData>();
    return data ? std::string(data->begin(), data->end()) : std::string("<not data>");
}

class UsageStatsTest : public ::testing::Test {
  protected:
    // Each call builds a new UsageStats over the same defaults, so a second call in a test stands
    // for a restart of the app: it sees just what the earlier object saved. The one virtual loop
    // fills two constructor parameters, and work queued on it waits until the test runs it.
    std::unique_ptr<UsageStats> makeStats() {
        return std::make_unique<UsageStats>(defaults, calendar, loop, loop, capture.log);
    }
    // Steps by calendar days rather than by 86,400 seconds, which matters for spans that cross a
    // clock change. The result is dereferenced unchecked, so the date must be one the calendar can
    // move.
    Date daysFrom(Date date, int days) const { return *calendar.addingDays(date, days); }
    // Keeps an absent key apart from a value that is not data: the first reads "<absent>", the
    // second "<not data>".
    std::string storedText(const char* key) const {
        const auto value = defaults.value(key);
        return value ? text(*value) : std::string("<absent>");
    }

    // Zone and locale are fixed so that the expected day keys do not depend on the machine that
    // runs the tests.
    Calendar calendar{"America/New_York", "en_US"};
    VirtualRunLoop loop{creationMoment};
    MemoryDefaultsStore defaults;
    LogCapture capture;
};

TEST_F(UsageStatsTest, DayKeyIsTheDayInTheCalendarsTimeZone) {
    const auto stats = makeStats();
    // The second moment is 22:00 on March 6 in New York, so a key made from the UTC day would be a
    // day late. The last two moments are one second apart and pin the change of key to local
    // midnight.
    const std::vector<std::pair<double, std::string>> cases = {
        {1'741'366'800, "2025-03-07"},  // 12:00 local
        {1'741'316'400, "2025-03-06"},  // 03:00 UTC is still the evening before
        {1'741'409'999, "2025-03-07"},  // 23:59:59 local
        {1'741'410'000, "2025-03-08"},  // midnight local
    };
    for (const auto& [seconds, key] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(stats->dayKey(Date{seconds}), key);
    }
}

TEST_F(UsageStatsTest, NothingStoredStartsEmptyAndWritesNothing) {
    const auto stats = makeStats();
    EXPECT_THAT(stats->days(), IsEmpty());
    EXPECT_EQ(stats->lifetime(), UsageTotals{});
    // Loading must not save: a start without history leaves the store untouched and logs nothing.
    EXPECT_THAT(defaults.writes, IsEmpty());
    EXPECT_THAT(capture.lines(), IsEmpty());
}

TEST_F(UsageStatsTest, EventsUpdateTheirDayAndTheLifetimeAndSaveBoth) {
    const auto stats = makeStats();
    const Date nextDay = daysFrom(march7Noon, 1);

    stats->recordNudge(march7Noon);
    // The positions in UsageTotals are covered seconds, away saves, nudges, Teams relaunches and
    // unverified nudges. The expected values here leave out the last one, which then counts as 0.
    EXPECT_EQ(stats->days().at("2025-03-07"), (UsageTotals{0.0, 0, 1, 0}));
    EXPECT_EQ(stats->lifetime(), (UsageTotals{0.0, 0, 1, 0}));
    // One event saves twice, first the day map and then the lifetime totals. The order is part of
    // the check.
    EXPECT_THAT(defaults.writes,
                ElementsAre(settings::usageStatsDays.name, settings::usageStatsLifetime.name));

    // The flag in a Delta decides whether an away save is counted, while the seconds are added
    // either way. These two calls therefore give 12.5 + 30.0 = 42.5 seconds but one save.
    stats->record(AwayTracker::Delta{12.5, true}, nextDay);
    stats->record(AwayTracker::Delta{30.0, false}, nextDay);
    stats->recordTeamsRelaunch(march7Noon);
    stats->recordUnverifiedNudge(march7Noon);

    EXPECT_EQ(stats->days().size(), 2u);
    EXPECT_EQ(stats->days().at("2025-03-07"), (UsageTotals{0.0, 0, 1, 1, 1}));
    EXPECT_EQ(stats->days().at("2025-03-08"), (UsageTotals{42.5, 1, 0, 0}));
    EXPECT_EQ(stats->lifetime(), (UsageTotals{42.5, 1, 1, 1, 1}));
    // Five events at two writes each make 10; saves are not gathered into fewer writes.
    EXPECT_EQ(defaults.writes.size(), 10u);
}

TEST_F(UsageStatsTest, SavesCompactJsonDataThatLoadsBack) {
    {
        // The inner scope destroys the object before the store is read, so what follows rests on
        // the stored data alone.
        const auto stats = makeStats();
        stats->record(AwayTracker::Delta{12.25, true}, march7Noon);
        stats->recordNudge(daysFrom(march7Noon, 1));
    }

    const auto days = defaults.value(settings::usageStatsDays.name);
    const auto lifetime = defaults.value(settings::usageStatsLifetime.name);
    ASSERT_TRUE(days && days->as<ByteData>());
    ASSERT_TRUE(lifetime && lifetime->as<ByteData>());
    // No key or number in the saved values contains white space, so a hit here can only come from
    // indented or spaced output.
    for (const std::string& stored : {text(*days), text(*lifetime)}) {
        EXPECT_EQ(stored.find_first_of(" \n\t\r"), std::string::npos) << stored;
    }
    // Comparing parsed values leaves member order free and lets 0 equal 0.0. That is why the
    // integer form of a counter needs its own check below: a counter saved as 1.0 would pass here
    // but be refused on loading.
    EXPECT_EQ(Json::parse(text(*days)), Json::parse(R"({
        "2025-03-07": {"coveredSeconds": 12.25, "awaySaves": 1, "nudges": 0, "teamsRelaunches": 0,
                       "unverifiedNudges": 0},
        "2025-03-08": {"coveredSeconds": 0, "awaySaves": 0, "nudges": 1, "teamsRelaunches": 0,
                       "unverifiedNudges": 0}})"));
    const Json lifetimeJson = Json::parse(text(*lifetime));
    EXPECT_EQ(lifetimeJson, Json::parse(R"({"coveredSeconds": 12.25, "awaySaves": 1,
                                             "nudges": 1, "teamsRelaunches": 0,
                                             "unverifiedNudges": 0})"));
    EXPECT_TRUE(lifetimeJson.at("awaySaves").is_number_integer());

    // Forgets the writes made by the two events, so the last check sees just those that loading
    // would cause.
    defaults.writes.clear();
    const auto reloaded = makeStats();
    EXPECT_EQ(reloaded->lifetime(), (UsageTotals{12.25, 1, 1, 0}));
    EXPECT_EQ(reloaded->days().at("2025-03-07"), (UsageTotals{12.25, 1, 0, 0}));
    EXPECT_EQ(reloaded->days().at("2025-03-08"), (UsageTotals{0.0, 0, 1, 0}));
    EXPECT_THAT(defaults.writes, IsEmpty());
}

// What a stored day map must look like to be read; anything else leaves the history empty.
TEST_F(UsageStatsTest, ReadsOnlyCompleteWellTypedDayMaps) {
    struct Case {
        std::string name;
        std::string stored;
        // An empty map stands both for a valid empty history and for a refused one; this table
        // does not tell them apart.
        std::map<std::string, UsageTotals> expected;
    };
    // A run of members without braces, so that a case can append to it. It has no
    // unverifiedNudges, the one counter that may be absent and then reads as 0.
    const std::string day = R"("coveredSeconds":1.5,"awaySaves":2,"nudges":3,"teamsRelaunches":4)";
    // One bad day refuses the whole map: where March 7 lacks teamsRelaunches, the complete March 6
    // is dropped as well. Counters must be written as integers, so 3.0 fails although its value is
    // whole, while the seconds may be 7 or 1.5. The counter beyond 64 bits is one more than the
    // largest signed value, 9223372036854775807.
    const std::vector<Case> cases = {
        {"complete, stored before unverified nudges were counted",
         "{\"2025-03-07\":{" + day + "}}",
         {{"2025-03-07", {1.5, 2, 3, 4, 0}}}},
        {"with unverified nudges",
         "{\"2025-03-07\":{" + day + R"(,"unverifiedNudges":2}})",
         {{"2025-03-07", {1.5, 2, 3, 4, 2}}}},
        {"unverified nudges as text",
         "{\"2025-03-07\":{" + day + R"(,"unverifiedNudges":"2"}})",
         {}},
        {"unknown members are ignored",
         "{\"2025-03-07\":{" + day + R"(,"extra":"x"}})",
         {{"2025-03-07", {1.5, 2, 3, 4}}}},
        {"whole-number seconds and whitespace",
         R"({ "2025-03-07" : { "coveredSeconds" : 7, "awaySaves":0,"nudges":0,"teamsRelaunches":0 } })",
         {{"2025-03-07", {7.0, 0, 0, 0}}}},
        {"empty map", "{}", {}},
        {"one day lacks teamsRelaunches",
         "{\"2025-03-06\":{" + day +
             R"(},"2025-03-07":{"coveredSeconds":1,"awaySaves":2,"nudges":3}})",
         {}},
        {"a counter as text",
         R"({"2025-03-07":{"coveredSeconds":1,"awaySaves":"2","nudges":3,"teamsRelaunches":4}})",
         {}},
        {"a fractional counter",
         R"({"2025-03-07":{"coveredSeconds":1,"awaySaves":2,"nudges":3.5,"teamsRelaunches":4}})",
         {}},
        {"a counter written as a decimal",
         R"({"2025-03-07":{"coveredSeconds":1,"awaySaves":2,"nudges":3.0,"teamsRelaunches":4}})",
         {}},
        {"a counter beyond 64 bits",
         R"({"2025-03-07":{"coveredSeconds":1,"awaySaves":9223372036854775808,"nudges":3,"teamsRelaunches":4}})",
         {}},
        {"seconds as null",
         R"({"2025-03-07":{"coveredSeconds":null,"awaySaves":2,"nudges":3,"teamsRelaunches":4}})",
         {}},
        {"a day that is not an object", R"({"2025-03-07":[1,2,3,4]})", {}},
        {"not an object", "[]", {}},
        {"not JSON", "{\"2025-03-07\":", {}},
        {"empty data", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own store and log, since a refused value is copied under a new key
        // and reported, which would otherwise leak into the next case.
        MemoryDefaultsStore store;
        store.values[settings::usageStatsDays.name] = bytes(c.stored);
        LogCapture lines;
        const UsageStats stats(store, calendar, loop, loop, lines.log);
        EXPECT_EQ(stats.days(), c.expected);
        // The lifetime is not rebuilt from the day map: with days stored but no lifetime value, it
        // starts at zero.
        EXPECT_EQ(stats.lifetime(), UsageTotals{});
    }
}

TEST_F(UsageStatsTest, ReadsOnlyACompleteWellTypedLifetime) {
    struct Case {
        std::string name;
        std::string stored;
        UsageTotals expected;
    };
    // The lifetime is a single flat object read by the same rules as one day: member order is
    // free, unknown members such as x are ignored, and a missing or mistyped counter refuses it
    // all. A day map fails because its counters lie one level too deep.
    const std::vector<Case> cases = {
        {"complete",
         R"({"teamsRelaunches":4,"nudges":3,"awaySaves":2,"coveredSeconds":1.5,"x":null})",
         {1.5, 2, 3, 4}},
        {"lacks nudges", R"({"coveredSeconds":1.5,"awaySaves":2,"teamsRelaunches":4})", {}},
        {"seconds as text",
         R"({"coveredSeconds":"1.5","awaySaves":2,"nudges":3,"teamsRelaunches":4})",
         {}},
        {"a day map instead",
         R"({"2025-03-07":{"coveredSeconds":1,"awaySaves":2,"nudges":3,"teamsRelaunches":4}})",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDefaultsStore store;
        store.values[settings::usageStatsLifetime.name] = bytes(c.stored);
        LogCapture lines;
        const UsageStats stats(store, calendar, loop, loop, lines.log);
        EXPECT_EQ(stats.lifetime(), c.expected);
        EXPECT_THAT(stats.days(), IsEmpty());
    }
}

TEST_F(UsageStatsTest, MovesAnUnreadableValueAsideOnce) {
    // Valid JSON that lacks nudges and teamsRelaunches, so it is refused for its content and not
    // for its syntax.
    const ByteData broken = bytes(R"({"2025-03-07":{"coveredSeconds":1,"awaySaves":2}})");
    defaults.values[settings::usageStatsDays.name] = broken;
    const std::string copyKey = "usageStatsDays.corrupt-20261216T103000Z";

    const auto stats = makeStats();
    EXPECT_THAT(stats->days(), IsEmpty());
    EXPECT_EQ(defaults.values.at(copyKey), PropertyValue(broken));
    // The value is moved, not just copied. If the original stayed, each start would find it again
    // and make another copy.
    EXPECT_FALSE(defaults.hasValue(settings::usageStatsDays.name));

    // A second start before any save finds nothing to copy again.
    loop.advance(60);
    // The clock now reads 10:31, so a second copy would get a name of its own and raise the count
    // to 2. Without the step it would overwrite the first copy unnoticed.
    makeStats();
    EXPECT_EQ(defaults.values.size(), 1u);
    EXPECT_THAT(capture.lines(),
                ElementsAre("[WARNING] Lumeto: Stored usageStatsDays could not be read; kept a "
                            "copy as " +
                            copyKey));

    // The next save starts a new map under the original key and leaves the copy as it was.
    stats->recordNudge(march7Noon);
    EXPECT_EQ(Json::parse(storedText(settings::usageStatsDays.name)),
              Json::parse(R"({"2025-03-07":{"coveredSeconds":0,"awaySaves":0,"nudges":1,
                              "teamsRelaunches":0,"unverifiedNudges":0}})"));
    EXPECT_EQ(defaults.values.at(copyKey), PropertyValue(broken));
    EXPECT_EQ(capture.lines().size(), 1u);
}

// Counters stop at their largest value instead of wrapping to the smallest.
TEST_F(UsageStatsTest, CountersAtTheirLargestValueStayThere) {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    // The largest value is itself valid and must load; only the additions that follow would pass
    // it.
    defaults.values[settings::usageStatsLifetime.name] = bytes(
        R"({"coveredSeconds":0,"awaySaves":9223372036854775807,"nudges":9223372036854775807,
            "teamsRelaunches":9223372036854775807})");
    const auto stats = makeStats();
    stats->recordNudge(march7Noon);
    stats->recordTeamsRelaunch(march7Noon);
    stats->record(AwayTracker::Delta{1.0, true}, march7Noon);

    EXPECT_EQ(stats->lifetime().nudges, largest);
    EXPECT_EQ(stats->lifetime().teamsRelaunches, largest);
    EXPECT_EQ(stats->lifetime().awaySaves, largest);
    // A counter at its limit must also survive being saved and loaded, or the history would be
    // refused at the next start.
    EXPECT_EQ(makeStats()->lifetime().nudges, largest);

    // Only the upper end is limited: largest + 1 and largest + largest both give largest, while 1
    // plus the smallest value is an ordinary sum, the smallest value + 1.
    UsageTotals sum{0.0, largest, largest, 1};
    sum += UsageTotals{0.0, 1, largest, std::numeric_limits<std::int64_t>::min()};
    EXPECT_EQ(sum,
              (UsageTotals{0.0, largest, largest, std::numeric_limits<std::int64_t>::min() + 1}));
}

TEST_F(UsageStatsTest, ValuesOfAnotherKindAreKeptAsideToo) {
    // A string and an integer stand where data is expected. Each copy keeps its original kind, and
    // the days are handled before the lifetime, which fixes the order of the two log lines.
    defaults.values[settings::usageStatsDays.name] = PropertyValue("not data");
    defaults.values[settings::usageStatsLifetime.name] = PropertyValue(std::int64_t{42});

    const auto stats = makeStats();
    EXPECT_THAT(stats->days(), IsEmpty());
    EXPECT_EQ(stats->lifetime(), UsageTotals{});
    EXPECT_EQ(defaults.values.at("usageStatsDays.corrupt-20261216T103000Z"),
              PropertyValue("not data"));
    EXPECT_EQ(defaults.values.at("usageStatsLifetime.corrupt-20261216T103000Z"),
              PropertyValue(std::int64_t{42}));
    EXPECT_THAT(capture.lines(),
                ElementsAre("[WARNING] Lumeto: Stored usageStatsDays could not be read; kept a "
                            "copy as usageStatsDays.corrupt-20261216T103000Z",
                            "[WARNING] Lumeto: Stored usageStatsLifetime could not be read; kept a "
                            "copy as usageStatsLifetime.corrupt-20261216T103000Z"));
}

TEST_F(UsageStatsTest, ObserversAreToldBeforeEachChange) {
    const auto stats = makeStats();
    std::vector<std::pair<std::size_t, std::int64_t>> seen;
    const auto subscription = stats->objectWillChange().subscribe(
        [&] { seen.emplace_back(stats->days().size(), stats->lifetime().nudges); });

    stats->recordNudge(march7Noon);
    // An event changes the days first and then the lifetime, with an announcement ahead of each.
    // The first call sees nothing changed; the second sees the new day while the lifetime still
    // has 0 nudges.
    EXPECT_THAT(seen, ElementsAre(std::pair<std::size_t, std::int64_t>{0, 0},
                                  std::pair<std::size_t, std::int64_t>{1, 0}));
}

// Only a map of more than 120 days is pruned, back to the day 120 days before the event.
TEST_F(UsageStatsTest, PrunesDaysOlderThanTheWindow) {
    struct Case {
        std::string name;
        std::vector<int> storedOffsets;  // days from the event's day
        std::vector<int> keptOffsets;
        // An event announces twice, for its day and for the lifetime; dropping old days adds a
        // third announcement.
        std::size_t announcements;
    };
    std::vector<int> last117;
    for (int offset = -117; offset <= -1; ++offset) {
        last117.push_back(offset);
    }
    std::vector<int> last119 = last117;
    last119.insert(last119.begin(), {-119, -118});

    // Takes the base list by value, so the shared lists stay unchanged between cases. The order of
    // offsets does not matter, because keys are compared as sets.
    auto with = [](std::vector<int> base, std::initializer_list<int> more) {
        base.insert(base.end(), more);
        return base;
    };
    // In the first case 117 + 2 stored days and the event's own make 120, which is not over the
    // limit, so even the day 300 days back stays. In the second, 119 + 4 and the event's own make
    // 124, so days -300 and -121 go while the cutoff day -120 stays. That leaves 122, because days
    // after the event are not dropped to reach 120.
    const std::vector<Case> cases = {
        {"120 days after the event are kept whole", with(last117, {-300, 5}),
         with(last117, {-300, 5, 0}), 2},
        {"a 121st day drops what lies before the cutoff day", with(last119, {-300, -121, -120, 5}),
         with(last119, {-120, 5, 0}), 3},
    };
    // Noon keeps the keys clear of midnight: day -120 is 2025-03-03, before the clocks went
    // forward, and a shift of one hour could not move it to a neighbouring day.
    const Date event = Date{1'751'385'600.0};  // 2025-07-01 12:00 in New York
    // Used only to turn offsets into keys. It works on the fixture's store, so it cannot touch the
    // store of the case under test.
    const auto keyMaker = makeStats();
    const auto keyFor = [&](int offset) { return keyMaker->dayKey(daysFrom(event, offset)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json stored = Json::object();
        for (int offset : c.storedOffsets) {
            stored[keyFor(offset)] = {
                {"coveredSeconds", 1}, {"awaySaves", 0}, {"nudges", 0}, {"teamsRelaunches", 0}};
        }
        MemoryDefaultsStore store;
        store.values[settings::usageStatsDays.name] = bytes(stored.dump());
        UsageStats stats(store, calendar, loop, loop, capture.log);
        std::size_t announcements = 0;
        const auto subscription = stats.objectWillChange().subscribe([&] { ++announcements; });

        stats.recordNudge(event);

        std::set<std::string> expectedKeys;
        for (int offset : c.keptOffsets) {
            expectedKeys.insert(keyFor(offset));
        }
        std::set<std::string> keys;
        for (const auto& [key, totals] : stats.days()) {
            keys.insert(key);
        }
        EXPECT_EQ(keys, expectedKeys);
        EXPECT_EQ(announcements, c.announcements);

        std::set<std::string> savedKeys;
        // The saved map must be pruned too, or the dropped days would come back at the next start.
        const Json saved = Json::parse(text(store.values.at(settings::usageStatsDays.name)));
        for (const auto& [key, value] : saved.items()) {
            savedKeys.insert(key);
        }
        EXPECT_EQ(savedKeys, expectedKeys);
        // Pruning takes nothing from the lifetime, and the stored days add nothing to it; the 1 is
        // the event itself.
        EXPECT_EQ(stats.lifetime().nudges, 1);
    }
}

// The window is made of calendar days ending with the end date's day, not of 24-hour periods.
// The end date lies in the week after the clocks went forward.
TEST_F(UsageStatsTest, SumsTheLastCalendarDays) {
    const Date end{1'741'836'600.0};  // Wednesday 2025-03-12 23:30 in New York
    const auto stats = makeStats();
    // Picks the calendar day first and sets the clock time afterwards, so the hour lost on March 9
    // cannot shift an event to another day.
    const auto atTime = [&](int dayOffset, int hour, int minute) {
        return *calendar.bySettingTime(daysFrom(end, dayOffset), hour, minute, 0);
    };
    // Uses the general form of record, which applies the given function to the event's day and to
    // the lifetime. Each event adds a different power of ten, so the digits of a sum show which
    // events it includes.
    const auto addNudges = [&](Date date, std::int64_t count) {
        stats->record(date, [count](UsageTotals& totals) { totals.nudges += count; });
    };
    addNudges(atTime(-7, 23, 50), 1);  // less than 7 x 24 h before the end, yet 7 days back
    addNudges(atTime(-6, 0, 10), 10);  // more than 6 x 24 h before the end, yet 6 days back
    addNudges(atTime(-3, 12, 0), 100);
    addNudges(atTime(0, 0, 5), 1000);
    addNudges(atTime(1, 0, 5), 10000);

    // Seven days cover offsets -6 to 0: 10 + 100 + 1000 = 1110. Eight days also take in the first
    // event, giving 1111. The 10000 falls on the day after the end date and stays out of every
    // sum, and a window of zero or fewer days is empty.
    const std::vector<std::pair<int, std::int64_t>> cases = {
        {7, 1110}, {1, 1000}, {8, 1111}, {0, 0}, {-3, 0}};
    for (const auto& [lastDays, nudges] : cases) {
        SCOPED_TRACE(lastDays);
        EXPECT_EQ(stats->totals(lastDays, end).nudges, nudges);
    }
    stats->record(AwayTracker::Delta{2.5, true}, atTime(-2, 8, 0));
    EXPECT_EQ(stats->totals(7, end), (UsageTotals{2.5, 1, 1110, 0}));
}

TEST_F(UsageStatsTest, RecordsFromAnotherThreadRunOnTheMainQueueInOrder) {
    const auto stats = makeStats();
    const Date dayOne = march7Noon;
    const Date dayTwo = daysFrom(march7Noon, 1);
    // Appending a digit gives a different result for a different order, unlike adding, so the sums
    // below prove the sequence and not just the number of calls.
    const auto appendDigit = [](double digit) {
        return [digit](UsageTotals& totals) {
            totals.coveredSeconds = totals.coveredSeconds * 10 + digit;
        };
    };

    std::thread worker([&] {
        stats->recordNudge(dayOne);
        stats->record(dayOne, appendDigit(1));
        stats->record(dayTwo, appendDigit(2));
        stats->recordNudge(dayTwo);
        stats->record(dayOne, appendDigit(3));
        stats->recordNudge(dayOne);
    });
    // Joining first makes sure that all six records are queued before the checks, so the empty
    // results show that they wait for the loop.
    worker.join();

    EXPECT_THAT(stats->days(), IsEmpty());
    EXPECT_THAT(defaults.writes, IsEmpty());

    loop.runPending();
    EXPECT_EQ(stats->days().at("2025-03-07"), (UsageTotals{13.0, 0, 2, 0}));
    EXPECT_EQ(stats->days().at("2025-03-08"), (UsageTotals{2.0, 0, 1, 0}));
    // The function runs separately on the day and on the lifetime. Day one gets digits 1 and 3 and
    // ends at 13, day two gets 2, and the lifetime takes all three in call order: 0, 1, 12, 123.
    EXPECT_EQ(stats->lifetime(), (UsageTotals{123.0, 0, 3, 0}));
    EXPECT_EQ(defaults.writes.size(), 12u);
}

TEST_F(UsageStatsTest, ANonFiniteAmountIsNeverWritten) {
    const auto stats = makeStats();
    stats->record(AwayTracker::Delta{5.0, false}, march7Noon);
    const std::string savedDays = storedText(settings::usageStatsDays.name);
    const std::string savedLifetime = storedText(settings::usageStatsLifetime.name);

    // JSON has no infinity, and the library writes it as null, which the reader refuses. Saving it
    // would cost the whole history at the next start, so the last finite values must stay in the
    // store.
    stats->record(AwayTracker::Delta{std::numeric_limits<double>::infinity(), false}, march7Noon);
    EXPECT_EQ(storedText(settings::usageStatsDays.name), savedDays);
    EXPECT_EQ(storedText(settings::usageStatsLifetime.name), savedLifetime);

    const auto reloaded = makeStats();
    EXPECT_EQ(reloaded->lifetime(), (UsageTotals{5.0, 0, 0, 0}));
}

}  // namespace
}  // namespace lumeto::testing
