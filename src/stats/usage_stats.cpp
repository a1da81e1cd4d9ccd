// SPDX-License-Identifier: MIT
#include "stats/usage_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

namespace lumeto {

namespace {

using Json = nlohmann::json;

// These names are part of the stored format: totalsFrom() looks them up and jsonFrom() writes
// them. Renaming one of the first four makes saved days unreadable; renaming the last makes its
// saved counts read as 0.
constexpr const char* coveredSecondsMember = "coveredSeconds";
constexpr const char* awaySavesMember = "awaySaves";
constexpr const char* nudgesMember = "nudges";
constexpr const char* teamsRelaunchesMember = "teamsRelaunches";
constexpr const char* unverifiedNudgesMember = "unverifiedNudges";

// A JSON integer that fits a signed 64-bit counter.
std::optional<std::int64_t> counterFrom(const Json& object, const char* member) {
    const auto found = object.find(member);
    if (found == object.end()) {
        return std::nullopt;
    }
    // Tested first because is_number_integer() is true for unsigned numbers as well, and reading a
    // too large one as signed would wrap it. 9223372036854775807 passes; one more is refused.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(value);
    }
    // Negative integers arrive here. A number written as 3.0 parses as floating point and is
    // refused.
    if (found->is_number_integer()) {
        return found->get<std::int64_t>();
    }
    return std::nullopt;
}

// The first four members are required; unverifiedNudges came later, so a day stored before it
// reads as none; unknown members are ignored.
std::optional<UsageTotals> totalsFrom(const Json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto covered = object.find(coveredSecondsMember);
    // Unlike the counters, this accepts whole and fractional numbers alike, so both 90 and 90.5
    // are read.
    if (covered == object.end() || !covered->is_number()) {
        return std::nullopt;
    }
    const double coveredSeconds = covered->get<double>();
    if (!std::isfinite(coveredSeconds)) {
        return std::nullopt;
    }
    const auto awaySaves = counterFrom(object, awaySavesMember);
    const auto nudges = counterFrom(object, nudgesMember);
    const auto teamsRelaunches = counterFrom(object, teamsRelaunchesMember);
    if (!awaySaves || !nudges || !teamsRelaunches) {
        return std::nullopt;
    }
    std::int64_t unverifiedNudges = 0;
    // Missing and malformed are told apart: a missing member leaves 0, while one that is present
    // but null or text rejects the whole object.
    if (object.contains(unverifiedNudgesMember)) {
        const auto stored = counterFrom(object, unverifiedNudgesMember);
        if (!stored) {
            return std::nullopt;
        }
        unverifiedNudges = *stored;
    }
    return UsageTotals{coveredSeconds, *awaySaves, *nudges, *teamsRelaunches, unverifiedNudges};
}

Json jsonFrom(const UsageTotals& totals) {
    return Json{{coveredSecondsMember, totals.coveredSeconds},
                {awaySavesMember, totals.awaySaves},
                {nudgesMember, totals.nudges},
                {teamsRelaunchesMember, totals.teamsRelaunches},
                {unverifiedNudgesMember, totals.unverifiedNudges}};
}

Json parsed(const ByteData& data) {
    // With exceptions off, malformed text gives a discarded value. That is not an object, so the
    // is_object() tests in both decoders turn it down.
    return Json::parse(data.begin(), data.end(), nullptr, /*allow_exceptions=*/false);
}

std::optional<std::map<std::string, UsageTotals>> decodeDays(const ByteData& data) {
    const Json document = parsed(data);
    if (!document.is_object()) {
        return std::nullopt;
    }
    std::map<std::string, UsageTotals> days;
    for (const auto& [key, value] : document.items()) {
        auto totals = totalsFrom(value);
        // One unreadable day rejects the whole map, and load() then sets the entire original aside
        // instead of loading the remaining days. An empty object is valid and gives an empty map.
        if (!totals) {
            return std::nullopt;
        }
        days[key] = *totals;
    }
    return days;
}

std::optional<UsageTotals> decodeTotals(const ByteData& data) {
    return totalsFrom(parsed(data));
}

// Compact UTF-8 JSON. Nothing is produced for a non-finite amount, which JSON cannot hold:
// writing it would turn the stored value into one that no longer reads back.
std::optional<ByteData> encoded(const Json& document, bool allFinite) {
    if (!allFinite) {
        return std::nullopt;
    }
    // The -1 asks for output without line breaks or indentation. The replace handler substitutes
    // invalid UTF-8 in a key, where the default handler would throw.
    const std::string text = document.dump(-1, ' ', false, Json::error_handler_t::replace);
    return ByteData(text.begin(), text.end());
}

std::optional<ByteData> encodeDays(const std::map<std::string, UsageTotals>& days) {
    Json document = Json::object();
    bool allFinite = true;
    for (const auto& [key, totals] : days) {
        // A single infinite or NaN amount in the map stops all of it from being encoded.
        allFinite = allFinite && std::isfinite(totals.coveredSeconds);
        document[key] = jsonFrom(totals);
    }
    return encoded(document, allFinite);
}

std::optional<ByteData> encodeTotals(const UsageTotals& totals) {
    return encoded(jsonFrom(totals), std::isfinite(totals.coveredSeconds));
}

// "20261216T103000Z".
std::string utcTimestamp(Date date) {
    // Rounding down keeps times before 1970 in the right second: -0.5 becomes -1, the last second
    // of 1969, where a plain cast would give 0.
    const auto seconds = static_cast<std::time_t>(std::floor(date.secondsSince1970));
    std::tm parts{};
    if (gmtime_r(&seconds, &parts) == nullptr) {
        return "unknown";
    }
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return std::string(text, length);
}

}  // namespace

UsageStats::UsageStats(DefaultsStore& defaults, const Calendar& calendar, const Clock& clock,
                       MainQueue& mainQueue, Log& log)
    : defaults_(defaults), calendar_(calendar), mainQueue_(mainQueue), log_(log) {
    // The clock is read just once, to name a possible corrupt copy; later events bring their own
    // dates.
    load(clock.now());
}

// The two keys are read independently: a damaged day map leaves the lifetime totals in use, and
// the other way round. A value that yields no byte data is treated like bytes that do not decode.
void UsageStats::load(Date now) {
    if (const auto stored = defaults_.value(settings::usageStatsDays.name)) {
        const auto* data = stored->as<ByteData>();
        auto decoded = data ? decodeDays(*data) : std::nullopt;
        if (decoded) {
            days_ = std::move(*decoded);
        } else {
            keepUnreadableValue(settings::usageStatsDays.name, *stored, now);
        }
    }
    if (const auto stored = defaults_.value(settings::usageStatsLifetime.name)) {
        const auto* data = stored->as<ByteData>();
        const auto decoded = data ? decodeTotals(*data) : std::nullopt;
        if (decoded) {
            lifetime_ = *decoded;
        } else {
            keepUnreadableValue(settings::usageStatsLifetime.name, *stored, now);
        }
    }
}

// The unreadable original is moved aside under a key of its own, so that nothing the user had
// is lost and the next start does not meet (and copy) it again; the next save writes the
// current state under the key.
void UsageStats::keepUnreadableValue(const char* key, const PropertyValue& value, Date now) {
    const std::string copyKey = std::string(key) + ".corrupt-" + utcTimestamp(now);
    // Copied before the original is removed, so between the two calls the value is never absent
    // from both keys.
    defaults_.setValue(copyKey, value);
    defaults_.removeValue(key);
    log_.warning("Stored " + std::string(key) + " could not be read; kept a copy as " + copyKey);
}

void UsageStats::record(Date date, Change change) {
    if (mainQueue_.isMainThread()) {
        apply(date, change);
        return;
    }
    // The queued call holds a plain this, so the object must still exist when it runs.
    mainQueue_.post([this, date, change = std::move(change)] { apply(date, change); });
}

void UsageStats::record(const AwayTracker::Delta& delta, Date date) {
    // The values are copied because the change may run later, when the caller's delta is gone. An
    // empty delta still goes through apply() and causes a save.
    const double covered = delta.covered;
    const bool saved = delta.saved;
    record(date, [covered, saved](UsageTotals& totals) {
        totals.coveredSeconds += covered;
        if (saved) {
            totals.awaySaves = saturatingSum(totals.awaySaves, 1);
        }
    });
}

void UsageStats::recordNudge(Date date) {
    record(date, [](UsageTotals& totals) { totals.nudges = saturatingSum(totals.nudges, 1); });
}

void UsageStats::recordUnverifiedNudge(Date date) {
    record(date, [](UsageTotals& totals) {
        totals.unverifiedNudges = saturatingSum(totals.unverifiedNudges, 1);
    });
}

void UsageStats::recordTeamsRelaunch(Date date) {
    record(date, [](UsageTotals& totals) {
        totals.teamsRelaunches = saturatingSum(totals.teamsRelaunches, 1);
    });
}

// Runs the same change twice, on the day and on the lifetime totals, so a change must depend only
// on the totals it is handed.
void UsageStats::apply(Date date, const Change& change) {
    const std::string key = dayKey(date);

    auto days = days_.get();
    // A day not seen before starts here with all its totals at zero.
    change(days[key]);
    days_ = std::move(days);

    auto lifetime = lifetime_.get();
    change(lifetime);
    lifetime_ = lifetime;

    // Pruned before saving so that the stored map is already trimmed. The lifetime totals are left
    // alone and go on counting days that have been dropped.
    prune(date);
    save();
}

void UsageStats::prune(Date relativeTo) {
    // The limit counts entries, not age: 100 entries spread over two years all stay.
    if (days_.get().size() <= static_cast<std::size_t>(keepDays)) {
        return;
    }
    const auto cutoff = calendar_.addingDays(relativeTo, -keepDays);
    if (!cutoff) {
        return;
    }
    // Day keys are zero-padded, so their text order is their date order.
    const std::string cutoffKey = dayKey(*cutoff);
    std::map<std::string, UsageTotals> kept;
    for (const auto& [key, totals] : days_.get()) {
        // The cutoff day itself is kept. For an event on 2026-12-16 the cutoff is 2026-08-18, so
        // that key stays and 2026-08-17 goes.
        if (key >= cutoffKey) {
            kept.emplace(key, totals);
        }
    }
    days_ = std::move(kept);
}

// Each value is written on its own: one that cannot be encoded keeps its earlier stored form while
// the other is still updated.
void UsageStats::save() {
    if (auto data = encodeDays(days_.get())) {
        defaults_.setValue(settings::usageStatsDays.name, std::move(*data));
    }
    if (auto data = encodeTotals(lifetime_.get())) {
        defaults_.setValue(settings::usageStatsLifetime.name, std::move(*data));
    }
}

UsageTotals UsageStats::totals(int lastDays, Date endingAt) const {
    UsageTotals sum;
    for (int i = 0; i < lastDays; ++i) {
        // Steps by calendar days, not by 86400 seconds, since a day with a clock change lasts 23
        // or 25 hours. Three days ending on 2026-12-16 look up the 16th, 15th and 14th; zero or
        // fewer days give empty totals.
        const auto day = calendar_.addingDays(endingAt, -i);
        if (!day) {
            continue;
        }
        const auto found = days_.get().find(dayKey(*day));
        if (found != days_.get().end()) {
            sum += found->second;
        }
    }
    return sum;
}

std::string UsageStats::dayKey(Date date) const {
    const DateParts parts = calendar_.parts(date);
    // Three ints of at most 11 characters and two dashes need 35 plus the terminator, so the text
    // is not cut and length stays within the buffer.
    char text[48];
    const int length =
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    // snprintf returns a negative number on failure; raised to 0 it gives an empty key, where the
    // cast alone would give a huge length.
    return std::string(text, static_cast<std::size_t>(std::max(length, 0)));
}

}  // namespace lumeto
