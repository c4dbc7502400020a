// Values as SQLite hands them back, and their conversion to the column types of a report.
#pragma once

#include "host/datawindow/value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fenqar::host::sql {

// One cell of a result row, in the storage class SQLite gave it.
struct DbValue {
    enum class Kind : uint8_t { null, integer, real, text, blob };
    Kind kind = Kind::null;
    int64_t integer = 0;
    double real = 0;
    std::string text; // text and blob bytes

    static DbValue of_integer(int64_t v) { return {Kind::integer, v, 0, {}}; }
    static DbValue of_real(double v) { return {Kind::real, 0, v, {}}; }
    static DbValue of_text(std::string v) { return {Kind::text, 0, 0, std::move(v)}; }
    static DbValue of_blob(std::string v) { return {Kind::blob, 0, 0, std::move(v)}; }
    bool operator==(const DbValue&) const = default;
};

// Converts a cell to a report column type as written in a definition: char(n) and string give
// text; long, ulong, int, longlong give whole numbers (a fraction is cut off, a value out of the
// type's range does not convert); number and real numbers; decimal(n) a decimal rounded to n
// places; date, datetime, timestamp and time their kinds. Dates and times are read from ISO
// text ("yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss[.ffffff]", "hh:mm[:ss[.ffffff]]", "T" accepted
// between date and time) or from numbers as SQLite's date functions read them with the 'auto'
// modifier: 0 to 5373484.5 a Julian day number, else Unix seconds. A null gives a null of the
// type; nullopt when the cell does not denote a value of the type. Unknown types take text.
std::optional<Value> column_value(const DbValue& cell, std::string_view column_type);

// A column type read once, for converting every cell of its column.
struct ColumnConversion {
    enum class Kind : uint8_t { text, whole, number, decimal, date, datetime, time };
    Kind kind = Kind::text;
    double min = 0, max = 0; // range of a whole-number type
    int scale = -1;          // decimal places of decimal(n); -1 without
};
// Unknown types take text, as above.
ColumnConversion column_conversion(std::string_view column_type);
std::optional<Value> column_value(const DbValue& cell, const ColumnConversion& type);

// A cell as it stands: numbers for integer and real, text for text and blob.
Value natural_value(const DbValue& cell);

// The value type of a column type (as above); nullopt for a type the runtime does not know.
std::optional<ValueType> column_value_type(std::string_view column_type);

// Text forms in which dates and times are bound and compared: SQLite's own ISO forms.
std::string iso_text(const Date& d);
std::string iso_text(const Time& t); // ".ffffff" only when there are microseconds
std::string iso_text(const DateTime& dt);

std::optional<Date> parse_iso_date(std::string_view text);         // a date-time gives its date
std::optional<Time> parse_iso_time(std::string_view text);         // a date-time gives its time
std::optional<DateTime> parse_iso_datetime(std::string_view text); // a date alone is at midnight
// The host's number grammar (host/base/number.h) with white space and line breaks around it,
// as stored texts have them.
std::optional<double> parse_number_text(std::string_view text);
// Shortest text that reads back exactly: "12", "0.5".
std::string number_text(double v);

} // namespace fenqar::host::sql
