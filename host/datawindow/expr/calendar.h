// Calendar arithmetic and the runtime's readings of dates and times from text.
#pragma once

#include "host/datawindow/value.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace fenqar::host::expr {

struct Locale;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int y, int m, int d);
Date civil_from_days(int64_t z);
bool valid_date(int y, int m, int d);
bool valid_time(int h, int mi, int s, int us);
// 0 = Sunday.
int weekday(const Date& d);
// Seconds since midnight, fractional part in microseconds dropped.
int64_t seconds_of(const Time& t);
// Dates the runtime accepts: 1000-01-01 up to 3000-12-31 is too narrow for stored data,
// so every year 1..9999 is accepted.
constexpr int min_year = 1, max_year = 9999;

// Text readings: ISO forms (2024-01-15, 2024/01/15), the locale's month/day order
// (1/15/2024, 1-15-24), month names (January 15, 2024; 15-Jan-2024), and for times
// hh:mm[:ss[.ffffff]] with an optional am/pm. Two-digit years: below 50 is 20xx.
std::optional<Date> parse_date(std::string_view s, const Locale& loc);
std::optional<Time> parse_time(std::string_view s, const Locale& loc);
std::optional<DateTime> parse_datetime(std::string_view s, const Locale& loc);
// The runtime's number test: the host's number grammar (host/base/number.h) with blanks and
// tabs around it.
std::optional<double> parse_number(std::string_view s);

} // namespace fenqar::host::expr
