// SPDX-License-Identifier: MIT
#include "base/calendar.h"

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <cstdint>

#include "base/system_time_zone.h"

namespace lumeto {

namespace {

// Instants further than this from 1970 (about three million years) are refused.
constexpr double kMaxAbsSeconds = 1.0e14;

// Abbreviated weekday, hour in the locale's cycle (with AM/PM where it uses one), minute.
constexpr char kWeekdayTimeSkeleton[] = "EEEjmm";

// The id a zone that cannot be loaded goes by; it behaves as UTC.
constexpr char kUnknownZone[] = "Etc/Unknown";

using Instant = cctz::time_point<cctz::seconds>;

// A Date split into whole seconds and the fraction of a second left over. Every zone offset is a
// whole number of seconds, so the calendar fields of an instant are those of its whole second,
// and the fraction is put back where a result keeps it (adding days).
struct SplitDate {
    Instant whole;
    double fraction = 0.0;
};

std::optional<SplitDate> split(Date date) {
    const double seconds = date.secondsSince1970;
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxAbsSeconds) {
        return std::nullopt;
    }
    const double whole = std::floor(seconds);
    return SplitDate{Instant(cctz::seconds(static_cast<std::int64_t>(whole))), seconds - whole};
}

std::optional<Date> toDate(Instant instant, double fraction) {
    const double seconds = static_cast<double>(instant.time_since_epoch().count());
    if (std::fabs(seconds) > kMaxAbsSeconds) {
        return std::nullopt;
    }
    return Date{seconds + fraction};
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Zone rules come from the system's time zone database (/usr/share/zoneinfo), the one the
// system clock and every other program read; ICU's built-in copy of the rules is older than the
// system's and would put some zones an hour off.
struct Zone {
    std::string id;
    cctz::time_zone rules;
};

Zone loadZone(const std::string& requestedId) {
    const std::string id = requestedId.empty() ? processTimeZoneId(tzVariable()) : requestedId;
    Zone zone;
    // An id from outside (the system's zone service, a caller) never reaches the file system
    // unless it is one; TZ may also name a zone file by its own path, as for the C library.
    const bool loadable = requestedId.empty() ? !id.empty() : looksLikeZoneId(id);
    if (loadable && cctz::load_time_zone(id, &zone.rules)) {
        zone.id = id;
    } else if (requestedId.empty() && !tzVariable()) {
        // The system names no zone, yet /etc/localtime may hold one: read it as the C library
        // would (cctz falls back to UTC when it cannot).
        zone.rules = cctz::local_time_zone();
        zone.id = kUnknownZone;
    } else {
        zone.rules = cctz::utc_time_zone();
        zone.id = kUnknownZone;
    }
    return zone;
}

icu::Locale makeLocale(const std::string& id) {
    if (id.empty()) {
        return icu::Locale::getDefault();
    }
    return icu::Locale(id.c_str());
}

// 1 = Sunday ... 7 = Saturday; cctz counts from Monday (0) to Sunday (6).
int weekdayNumber(const cctz::civil_day& day) {
    return (static_cast<int>(cctz::get_weekday(day)) + 1) % 7 + 1;
}

}  // namespace

struct Calendar::Impl {
    Zone zone;
    // The locale is made when a text first needs it: ICU reads its data to resolve even the
    // default locale's name, and the engine alone never needs one.
    std::string localeRequest;
    std::optional<icu::Locale> localeMade;
    // The formatters are built at their first use: the engine alone never formats a time, and
    // ICU's locale data is large. They format in a fixed offset, the zone's offset at the
    // instant formatted, so a text always shows the wall time the calendar computes.
    std::unique_ptr<icu::DateFormat> shortTime;
    std::unique_ptr<icu::DateFormat> weekdayTime;
    bool shortTimeBuilt = false;
    bool weekdayTimeBuilt = false;

    const icu::Locale& locale() {
        if (!localeMade) {
            localeMade = makeLocale(localeRequest);
        }
        return *localeMade;
    }

    // Drops the formatters built for the old locale.
    void dropFormatters() {
        shortTime.reset();
        weekdayTime.reset();
        shortTimeBuilt = false;
        weekdayTimeBuilt = false;
    }

    icu::DateFormat* shortTimeFormat() {
        if (!shortTimeBuilt) {
            shortTimeBuilt = true;
            shortTime.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale()));
            useGregorianCalendar(shortTime.get());
        }
        return shortTime.get();
    }

    icu::DateFormat* weekdayTimeFormat() {
        if (!weekdayTimeBuilt) {
            weekdayTimeBuilt = true;
            weekdayTime = makeWeekdayTimeFormat();
            useGregorianCalendar(weekdayTime.get());
        }
        return weekdayTime.get();
    }

    std::unique_ptr<icu::DateFormat> makeWeekdayTimeFormat() {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale(), status));
        if (U_FAILURE(status) || !generator) {
            return nullptr;
        }
        const icu::UnicodeString pattern =
            generator->getBestPattern(icu::UnicodeString(kWeekdayTimeSkeleton), status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale(), status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        return format;
    }

    // Formatters read fields in the Gregorian calendar, whatever calendar the locale prefers.
    void useGregorianCalendar(icu::DateFormat* format) {
        if (format == nullptr) {
            return;
        }
        UErrorCode status = U_ZERO_ERROR;
        icu::GregorianCalendar gregorian(icu::SimpleTimeZone(0, icu::UnicodeString("UTC")),
                                         locale(), status);
        if (U_SUCCESS(status)) {
            format->setCalendar(gregorian);
        }
    }

    // Empty for an instant the calendar cannot place.
    std::optional<DateParts> partsOf(Date date) const {
        const auto at = split(date);
        if (!at) {
            return std::nullopt;
        }
        const cctz::civil_second civil = cctz::convert(at->whole, zone.rules);
        return DateParts{.year = static_cast<int>(civil.year()),
                         .month = civil.month(),
                         .day = civil.day(),
                         .hour = civil.hour(),
                         .minute = civil.minute(),
                         .second = civil.second(),
                         .weekday = weekdayNumber(cctz::civil_day(civil))};
    }

    // The instant of a wall time: one skipped by a daylight-saving change becomes the next
    // existing time (the change itself), one that occurs twice its first occurrence.
    Instant instantOf(const cctz::civil_second& wallTime) const {
        return cctz::convert(wallTime, zone.rules);
    }

    std::optional<Date> settingTime(Date day, int hour, int minute, int second) const {
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
            return std::nullopt;
        }
        const auto at = split(day);
        if (!at) {
            return std::nullopt;
        }
        // The day stays as computed from the instant; only the time of day changes.
        const cctz::civil_day civilDay(cctz::convert(at->whole, zone.rules));
        return toDate(instantOf(cctz::civil_second(civilDay.year(), civilDay.month(),
                                                   civilDay.day(), hour, minute, second)),
                      0.0);
    }

    std::string format(icu::DateFormat* formatter, Date date) const {
        const auto at = split(date);
        if (formatter == nullptr || !at) {
            return {};
        }
        const int offsetSeconds = zone.rules.lookup(at->whole).offset;
        formatter->setTimeZone(
            icu::SimpleTimeZone(offsetSeconds * 1000, icu::UnicodeString(zone.id.c_str())));
        icu::UnicodeString text;
        formatter->format(static_cast<UDate>(at->whole.time_since_epoch().count()) * 1000.0, text);
        return toUtf8(text);
    }
};

Calendar::Calendar(const std::string& timeZoneId, const std::string& localeId)
    : impl_(std::make_unique<Impl>()) {
    impl_->zone = loadZone(timeZoneId);
    impl_->localeRequest = localeId;
}

Calendar::~Calendar() = default;

void Calendar::setTimeZone(const std::string& timeZoneId) {
    Zone zone = loadZone(timeZoneId);
    std::lock_guard lock(mutex_);
    impl_->zone = std::move(zone);
}

void Calendar::setLocale(const std::string& localeId) {
    std::lock_guard lock(mutex_);
    impl_->localeRequest = localeId;
    impl_->localeMade.reset();
    impl_->dropFormatters();
}

std::string Calendar::timeZoneId() const {
    std::lock_guard lock(mutex_);
    return impl_->zone.id;
}

std::string Calendar::localeId() const {
    std::lock_guard lock(mutex_);
    return impl_->locale().getName();
}

DateParts Calendar::parts(Date date) const {
    std::lock_guard lock(mutex_);
    return impl_->partsOf(date).value_or(DateParts{});
}

int Calendar::minuteOfDay(Date date) const {
    std::lock_guard lock(mutex_);
    const auto parts = impl_->partsOf(date);
    return parts ? parts->hour * 60 + parts->minute : 0;
}

int Calendar::weekday(Date date) const {
    std::lock_guard lock(mutex_);
    const auto parts = impl_->partsOf(date);
    return parts ? parts->weekday : 0;
}

std::optional<Date> Calendar::addingDays(Date date, int days) const {
    std::lock_guard lock(mutex_);
    const auto at = split(date);
    if (!at) {
        return std::nullopt;
    }
    // Adding to the day keeps the wall-clock time across a daylight-saving change.
    const cctz::civil_second wallTime = cctz::convert(at->whole, impl_->zone.rules);
    const cctz::civil_day day = cctz::civil_day(wallTime) + days;
    return toDate(
        impl_->instantOf(cctz::civil_second(day.year(), day.month(), day.day(), wallTime.hour(),
                                            wallTime.minute(), wallTime.second())),
        at->fraction);
}

std::optional<Date> Calendar::startOfDay(Date date) const {
    std::lock_guard lock(mutex_);
    return impl_->settingTime(date, 0, 0, 0);
}

bool Calendar::isSameDay(Date a, Date b) const {
    std::lock_guard lock(mutex_);
    const auto first = impl_->partsOf(a);
    const auto second = impl_->partsOf(b);
    return first && second && first->year == second->year && first->month == second->month &&
           first->day == second->day;
}

std::optional<Date> Calendar::bySettingTime(Date day, int hour, int minute, int second) const {
    std::lock_guard lock(mutex_);
    return impl_->settingTime(day, hour, minute, second);
}

std::optional<Date> Calendar::dateWithTimeOfDay(int hour, int minute) const {
    std::lock_guard lock(mutex_);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        return std::nullopt;
    }
    return toDate(impl_->instantOf(cctz::civil_second(2001, 1, 1, hour, minute, 0)), 0.0);
}

std::string Calendar::shortTimeText(Date date) const {
    std::lock_guard lock(mutex_);
    return impl_->format(impl_->shortTimeFormat(), date);
}

std::string Calendar::weekdayTimeText(Date date) const {
    std::lock_guard lock(mutex_);
    return impl_->format(impl_->weekdayTimeFormat(), date);
}

}  // namespace lumeto

namespace lumeto {

namespace {

std::vector<std::string> localeWeekdayNames(const icu::Locale& locale,
                                            icu::DateFormatSymbols::DtWidthType width) {
    std::vector<std::string> names(7);
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) {
        return names;
    }
    int32_t count = 0;
    // ICU's array is indexed by UCAL_SUNDAY (1) ... UCAL_SATURDAY (7); index 0 is unused.
    const icu::UnicodeString* days =
        symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, width);
    for (int32_t day = 1; day < count && day <= 7; ++day) {
        days[day].toUTF8String(names[static_cast<std::size_t>(day - 1)]);
    }
    return names;
}

}  // namespace

std::vector<std::string> Calendar::shortWeekdaySymbols() const {
    std::lock_guard lock(mutex_);
    return localeWeekdayNames(impl_->locale(), icu::DateFormatSymbols::ABBREVIATED);
}

std::vector<std::string> Calendar::veryShortWeekdaySymbols() const {
    std::lock_guard lock(mutex_);
    return localeWeekdayNames(impl_->locale(), icu::DateFormatSymbols::NARROW);
}

std::vector<std::string> Calendar::weekdaySymbols() const {
    std::lock_guard lock(mutex_);
    return localeWeekdayNames(impl_->locale(), icu::DateFormatSymbols::WIDE);
}

}  // namespace lumeto
