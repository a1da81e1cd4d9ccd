// SPDX-License-Identifier: MIT
#include "base/calendar.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>

namespace lumeto {

namespace {

// Instants further than this from 1970 (about three million years) are refused. ICU's own
// range is a little wider, but a lenient ICU calendar silently pins values beyond it.
constexpr double kMaxAbsSeconds = 1.0e14;

// Abbreviated weekday, hour in the locale's cycle (with AM/PM where it uses one), minute.
constexpr char kWeekdayTimeSkeleton[] = "EEEjmm";

// A Date split into whole seconds (as ICU milliseconds) and the fraction of a second left over.
// Every zone offset is a whole number of seconds, so the calendar fields of an instant are those
// of its whole second: ICU then computes on exact integral values only, and the fraction is put
// back where a result keeps it (adding days).
struct SplitDate {
    UDate wholeMillis = 0.0;
    double fraction = 0.0;
};

std::optional<SplitDate> split(Date date) {
    const double seconds = date.secondsSince1970;
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxAbsSeconds) {
        return std::nullopt;
    }
    const double whole = std::floor(seconds);
    return SplitDate{whole * 1000.0, seconds - whole};
}

std::optional<Date> toDate(UDate millis, double fraction) {
    const double seconds = millis / 1000.0;
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxAbsSeconds) {
        return std::nullopt;
    }
    return Date{seconds + fraction};
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::unique_ptr<icu::TimeZone> makeZone(const std::string& id) {
    if (id.empty()) {
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    }
    // An unknown id yields ICU's "Etc/Unknown", which behaves as GMT.
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
}

icu::Locale makeLocale(const std::string& id) {
    if (id.empty()) {
        return icu::Locale::getDefault();
    }
    return icu::Locale(id.c_str());
}

}  // namespace

struct Calendar::Impl {
    std::unique_ptr<icu::TimeZone> zone;
    icu::Locale locale;
    std::unique_ptr<icu::Calendar> calendar;
    // The formatters are built at their first use: the engine alone never formats a time, and
    // the pattern generator behind the weekday format reads much of the locale's data.
    std::unique_ptr<icu::DateFormat> shortTime;
    std::unique_ptr<icu::DateFormat> weekdayTime;
    bool shortTimeBuilt = false;
    bool weekdayTimeBuilt = false;

    // Builds the calendar for the current zone and locale, and drops the formatters built for
    // the old ones. A part that ICU cannot build stays empty; the operations that need it then
    // answer "no result".
    void rebuild() {
        UErrorCode status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(*zone, locale, status);
        if (U_FAILURE(status)) {
            calendar.reset();
        } else {
            calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
            calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        }
        shortTime.reset();
        weekdayTime.reset();
        shortTimeBuilt = false;
        weekdayTimeBuilt = false;
    }

    // Each formatter is built at its first use: a time today needs the short one alone.
    icu::DateFormat* shortTimeFormat() {
        if (!shortTimeBuilt) {
            shortTimeBuilt = true;
            shortTime.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
            adoptCalendarAndZone(shortTime.get());
        }
        return shortTime.get();
    }

    icu::DateFormat* weekdayTimeFormat() {
        if (!weekdayTimeBuilt) {
            weekdayTimeBuilt = true;
            weekdayTime = makeWeekdayTimeFormat();
            adoptCalendarAndZone(weekdayTime.get());
        }
        return weekdayTime.get();
    }

    std::unique_ptr<icu::DateFormat> makeWeekdayTimeFormat() const {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status) || !generator) {
            return nullptr;
        }
        const icu::UnicodeString pattern =
            generator->getBestPattern(icu::UnicodeString(kWeekdayTimeSkeleton), status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status)) {
            return nullptr;
        }
        return format;
    }

    // Formatters read fields in this calendar's system and zone, not the locale's default ones.
    void adoptCalendarAndZone(icu::DateFormat* format) const {
        if (format == nullptr) {
            return;
        }
        if (calendar) {
            format->setCalendar(*calendar);
        }
        format->setTimeZone(*zone);
    }

    // Points the calendar at an instant; false when that cannot be done.
    bool setInstant(const SplitDate& at) {
        if (!calendar) {
            return false;
        }
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(at.wholeMillis, status);
        return U_SUCCESS(status);
    }

    std::optional<UDate> currentInstant() const {
        UErrorCode status = U_ZERO_ERROR;
        const UDate millis = calendar->getTime(status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        return millis;
    }

    std::optional<DateParts> partsAt(const SplitDate& at) {
        if (!setInstant(at)) {
            return std::nullopt;
        }
        UErrorCode status = U_ZERO_ERROR;
        DateParts parts;
        parts.year = calendar->get(UCAL_EXTENDED_YEAR, status);
        parts.month = calendar->get(UCAL_MONTH, status) + 1;
        parts.day = calendar->get(UCAL_DATE, status);
        parts.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
        parts.minute = calendar->get(UCAL_MINUTE, status);
        parts.second = calendar->get(UCAL_SECOND, status);
        parts.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        return parts;
    }

    std::optional<DateParts> partsOf(Date date) {
        const auto at = split(date);
        if (!at) {
            return std::nullopt;
        }
        return partsAt(*at);
    }

    std::optional<Date> settingTime(Date day, int hour, int minute, int second) {
        if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
            return std::nullopt;
        }
        const auto at = split(day);
        if (!at || !setInstant(*at)) {
            return std::nullopt;
        }
        // The day's fields stay as computed from the instant; only the time fields change.
        calendar->set(UCAL_HOUR_OF_DAY, hour);
        calendar->set(UCAL_MINUTE, minute);
        calendar->set(UCAL_SECOND, second);
        calendar->set(UCAL_MILLISECOND, 0);
        const auto millis = currentInstant();
        if (!millis) {
            return std::nullopt;
        }
        return toDate(*millis, 0.0);
    }

    std::string format(icu::DateFormat* formatter, Date date) const {
        const auto at = split(date);
        if (formatter == nullptr || !at) {
            return {};
        }
        icu::UnicodeString text;
        formatter->format(at->wholeMillis, text);
        return toUtf8(text);
    }
};

Calendar::Calendar(const std::string& timeZoneId, const std::string& localeId)
    : impl_(std::make_unique<Impl>()) {
    impl_->zone = makeZone(timeZoneId);
    impl_->locale = makeLocale(localeId);
    impl_->rebuild();
}

Calendar::~Calendar() = default;

void Calendar::setTimeZone(const std::string& timeZoneId) {
    std::lock_guard lock(mutex_);
    impl_->zone = makeZone(timeZoneId);
    impl_->rebuild();
}

void Calendar::setLocale(const std::string& localeId) {
    std::lock_guard lock(mutex_);
    impl_->locale = makeLocale(localeId);
    impl_->rebuild();
}

std::string Calendar::timeZoneId() const {
    std::lock_guard lock(mutex_);
    icu::UnicodeString id;
    impl_->zone->getID(id);
    return toUtf8(id);
}

std::string Calendar::localeId() const {
    std::lock_guard lock(mutex_);
    return impl_->locale.getName();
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
    if (!at || !impl_->setInstant(*at)) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Adding to the day field keeps the wall-clock time across a daylight-saving change.
    impl_->calendar->add(UCAL_DATE, days, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const auto millis = impl_->currentInstant();
    if (!millis) {
        return std::nullopt;
    }
    return toDate(*millis, at->fraction);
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
    if (!impl_->calendar || hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        return std::nullopt;
    }
    impl_->calendar->clear();
    impl_->calendar->set(2001, UCAL_JANUARY, 1, hour, minute, 0);
    const auto millis = impl_->currentInstant();
    if (!millis) {
        return std::nullopt;
    }
    return toDate(*millis, 0.0);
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
    return localeWeekdayNames(impl_->locale, icu::DateFormatSymbols::ABBREVIATED);
}

std::vector<std::string> Calendar::veryShortWeekdaySymbols() const {
    std::lock_guard lock(mutex_);
    return localeWeekdayNames(impl_->locale, icu::DateFormatSymbols::NARROW);
}

std::vector<std::string> Calendar::weekdaySymbols() const {
    std::lock_guard lock(mutex_);
    return localeWeekdayNames(impl_->locale, icu::DateFormatSymbols::WIDE);
}

}  // namespace lumeto
