// Conversions between the typed values of the data buffer and their text, as the runtime
// reads imported text and writes a report's data.
#pragma once

#include "host/datawindow/value.h"

#include <optional>
#include <string>
#include <string_view>

namespace fenqar::host {

// The value type of a column type as a definition writes it: char(n) and string give text;
// long, ulong, int, number, real give numbers; decimal(n) decimals; date, time, datetime and
// timestamp their kinds. An unknown type holds text.
ValueType value_type_of(std::string_view column_type);

// Text of a value: numbers in the shortest form that reads back exactly ("12", "0.5"),
// dates "YYYY-MM-DD", times "HH:MM:SS" (with ".ffffff" when there are microseconds),
// date-times both joined by a blank, booleans "true"/"false"; "" for null.
std::string to_text(const Value& value);

// Reads text as a value of `type`; nullopt when the text does not denote one. Blanks around
// the text are ignored for every type but text. Empty text reads as a null of the type.
std::optional<Value> from_text(std::string_view text, ValueType type);

// Converts a value to `type` as the runtime does between item types: numbers and text both
// ways, dates, times and date-times among each other and to text; nullopt when impossible.
// A null converts to a null of `type`.
std::optional<Value> convert(const Value& value, ValueType type);

// The host's number grammar (host/base/number.h) after the trim of item texts.
std::optional<double> parse_number(std::string_view text);
std::optional<Date> parse_date(std::string_view text);
std::optional<Time> parse_time(std::string_view text);
// A date alone reads as that date at midnight.
std::optional<DateTime> parse_datetime(std::string_view text);

} // namespace fenqar::host
