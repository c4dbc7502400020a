/*
 * Converts SQLite cells into typed report values, and dates, times and numbers back into text. A
 * declared type is first parsed into a ColumnConversion; column_value then branches on its kind
 * and reads the cell through number_of or datetime_of, so text and numeric cells share one path.
 * Calendar text is read by small readers that move a common position forward, and the public
 * parsers accept a text only if nothing is left over. A cell that does not fit yields nullopt up
 * to the caller, while a null cell becomes a typed null. Nothing is kept between calls.
 */
#include "host/datawindow/sql/column_value.h"

#include "host/base/calendar.h"
#include "host/base/number.h"
#include "host/base/text.h"
#include "host/datawindow/expr/calendar.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace fenqar::host::sql {
namespace {

using base::lower_ascii;

// Stored texts may end in line breaks too.
std::string_view trim_white(std::string_view s) {
    return base::trim(s, base::white_space);
}

using Kind = ColumnConversion::Kind;
using ColumnType = ColumnConversion;

// The part before "(" picks the type, so "CHAR(20)" and "char" are the same. Keeping nullopt for
// unknown names lets column_value_type report them, while column_conversion turns them into text.
std::optional<ColumnType> column_type_of(std::string_view type) {
    std::string t = lower_ascii(trim_white(type));
    std::string base = t.substr(0, t.find('('));
    base = std::string(trim_white(base));
    ColumnType ct;
    // A fresh ColumnType already has kind text, so nothing needs setting.
    if (base == "char" || base == "string" || base == "varchar" || base == "blob") return ct;
    if (base == "long") {
        ct.kind = Kind::whole;
        ct.min = -2147483648.0;
        ct.max = 2147483647.0;
        return ct;
    }
    if (base == "ulong") {
        ct.kind = Kind::whole;
        // min keeps its default of 0, which is what makes negative values fail the range check.
        ct.max = 4294967295.0;
        return ct;
    }
    if (base == "int") {
        ct.kind = Kind::whole;
        ct.min = -32768;
        ct.max = 32767;
        return ct;
    }
    if (base == "longlong") {
        ct.kind = Kind::whole;
        ct.min = -9223372036854775808.0;
        ct.max = 9223372036854775807.0;
        return ct;
    }
    if (base == "number" || base == "real") {
        ct.kind = Kind::number;
        return ct;
    }
    if (base == "decimal") {
        ct.kind = Kind::decimal;
        auto open = t.find('(');
        if (open != std::string::npos) {
            // decimal(n) or decimal(p,n): the last figure is the scale
            auto close = t.find(')', open);
            // The view points into t, so it must not outlive this function. For "decimal(10,2)"
            // open is 7 and close is 12, giving the 4 characters "10,2", and the part after the
            // comma is "2". A missing ")" takes the rest of the text.
            std::string_view inside(t.data() + open + 1,
                                    (close == std::string::npos ? t.size() : close) - open - 1);
            auto comma = inside.rfind(',');
            if (comma != std::string_view::npos) inside = inside.substr(comma + 1);
            inside = trim_white(inside);
            int n = 0;
            auto [p, ec] = std::from_chars(inside.data(), inside.data() + inside.size(), n);
            // The figure must fill the whole part and lie in 0 to 18. Otherwise scale stays -1 and
            // column_value leaves the number unrounded: "decimal(2x)" stops at the x and sets no
            // scale.
            if (ec == std::errc() && p == inside.data() + inside.size() && n >= 0 && n <= 18)
                ct.scale = n;
        }
        return ct;
    }
    if (base == "date") {
        ct.kind = Kind::date;
        return ct;
    }
    if (base == "datetime" || base == "timestamp") {
        ct.kind = Kind::datetime;
        return ct;
    }
    if (base == "time") {
        ct.kind = Kind::time;
        return ct;
    }
    return std::nullopt;
}

// Whole numbers share ValueType::number with fractions; their range is enforced in column_value,
// not by the value type.
ValueType value_type_of_kind(Kind k) {
    switch (k) {
    case Kind::text:
        return ValueType::string;
    case Kind::whole:
    case Kind::number:
        return ValueType::number;
    case Kind::decimal:
        return ValueType::decimal;
    case Kind::date:
        return ValueType::date;
    case Kind::datetime:
        return ValueType::datetime;
    case Kind::time:
        return ValueType::time;
    }
    return ValueType::string;
}

// Reads exactly `n` digits at `pos`.
bool digits(std::string_view s, size_t& pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Position and result change only after all n digits have passed, so a failed read leaves both
    // as they were.
    pos += n;
    out = v;
    return true;
}

using base::days_in_month;

// The month is tested before days_in_month is called, so that function is asked only about months
// 1 to 12.
bool valid(const Date& d) {
    return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= days_in_month(d.year, d.month);
}

// yyyy-mm-dd (or with "/") at the start of s; pos moves past it.
std::optional<Date> read_date(std::string_view s, size_t& pos) {
    Date d;
    if (!digits(s, pos, 4, d.year)) return std::nullopt;
    if (pos >= s.size() || (s[pos] != '-' && s[pos] != '/')) return std::nullopt;
    // The first separator is remembered because the second must match it: "2024-01/05" is refused.
    char sep = s[pos++];
    if (!digits(s, pos, 2, d.month) || pos >= s.size() || s[pos++] != sep ||
        !digits(s, pos, 2, d.day))
        return std::nullopt;
    if (!valid(d)) return std::nullopt;
    return d;
}

// hh:mm[:ss[.f…]] at pos; a trailing "Z" is accepted and ignored.
std::optional<Time> read_time(std::string_view s, size_t& pos) {
    Time t;
    if (!digits(s, pos, 2, t.hour) || pos >= s.size() || s[pos++] != ':' ||
        !digits(s, pos, 2, t.minute))
        return std::nullopt;
    if (pos < s.size() && s[pos] == ':') {
        ++pos;
        if (!digits(s, pos, 2, t.second)) return std::nullopt;
        if (pos < s.size() && s[pos] == '.') {
            ++pos;
            int figures = 0;
            int micro = 0;
            while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
                // Figures after the sixth are consumed but dropped, so the fraction is cut, not
                // rounded, and micro stays below 1000000.
                if (figures < 6) {
                    micro = micro * 10 + (s[pos] - '0');
                    ++figures;
                }
                ++pos;
            }
            if (figures == 0) return std::nullopt;
            // Short fractions are scaled up to microseconds: ".5" gives micro 5 after one figure,
            // and five more steps make it 500000.
            for (; figures < 6; ++figures)
                micro *= 10;
            t.microsecond = micro;
        }
    }
    if (pos < s.size() && s[pos] == 'Z') ++pos;
    // Two digits can hold up to 99, so the ranges are checked here; a seconds value of 60 is
    // refused.
    if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
// A number as SQLite's 'auto' modifier reads it: a Julian day number or Unix seconds.
std::optional<DateTime> datetime_of_number(double x) {
    if (!std::isfinite(x)) return std::nullopt;
    int64_t micros = 0;
    // 2440587.5 is the Julian day of 1970-01-01 00:00, so 2440588.25 lies 0.75 day later: 64800000
    // ms, or 18:00. This range is tested first, so small numbers are day numbers and not seconds.
    // Days before year 1 pass here and are turned away by valid() below.
    if (x >= 0.0 && x < 5373484.5) {
        // Julian day numbers hold about a millisecond of precision; round to it.
        double ms = std::round((x - 2440587.5) * 86400000.0);
        micros = static_cast<int64_t>(ms) * 1000;
    } else if (x >= -210866760000.0 && x <= 253402300799.0) {
        micros = static_cast<int64_t>(std::round(x * 1e6));
    } else {
        return std::nullopt;
    }
    const int64_t day_us = 86400000000LL;
    // Division rounds towards zero, but days must round down so that rest stays within one day.
    // For -1 microsecond this gives day -1 and rest 86399999999, which is 23:59:59.999999 on
    // 1969-12-31.
    int64_t days = micros >= 0 ? micros / day_us : -((-micros + day_us - 1) / day_us);
    int64_t rest = micros - days * day_us;
    DateTime dt;
    dt.date = expr::civil_from_days(days);
    if (!valid(dt.date)) return std::nullopt;
    dt.time.hour = static_cast<int>(rest / 3600000000LL);
    dt.time.minute = static_cast<int>(rest / 60000000LL % 60);
    dt.time.second = static_cast<int>(rest / 1000000LL % 60);
    dt.time.microsecond = static_cast<int>(rest % 1000000LL);
    return dt;
}

// Null and blob cells have no number. Integers are carried as double, so one beyond 2^53 takes the
// nearest double.
std::optional<double> number_of(const DbValue& cell) {
    switch (cell.kind) {
    case DbValue::Kind::integer:
        return static_cast<double>(cell.integer);
    case DbValue::Kind::real:
        return cell.real;
    case DbValue::Kind::text:
        return parse_number_text(cell.text);
    default:
        return std::nullopt;
    }
}

// Text is read as ISO text only: "2440588" stored as text is not tried as a day number, although
// the same integer would be.
std::optional<DateTime> datetime_of(const DbValue& cell) {
    if (cell.kind == DbValue::Kind::text) return parse_iso_datetime(cell.text);
    auto n = number_of(cell);
    if (!n || cell.kind == DbValue::Kind::blob) return std::nullopt;
    return datetime_of_number(*n);
}

// Halves round away from zero. If scaling overflows, as for 1e300 with 18 places, r is not finite
// and the value comes back unrounded. The caller must pass a scale of 0 or more.
double round_to(double v, int scale) {
    double f = std::pow(10.0, scale);
    double r = std::round(v * f) / f;
    return std::isfinite(r) ? r : v;
}

} // namespace

std::string number_text(double v) {
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    // The shortest form of a double needs at most 24 characters, so buf has room.
    if (ec != std::errc()) return "0";
    std::string s(buf, p);
    // Negative zero is shown as plain zero.
    return s == "-0" ? "0" : s;
}

std::optional<double> parse_number_text(std::string_view text) {
    return base::parse_number(trim_white(text));
}

std::string iso_text(const Date& d) {
    char buf[32];
    // Padding to fixed widths makes text order equal date order for years up to 9999, and gives
    // read_date the four and two digits it requires.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::string iso_text(const Time& t) {
    char buf[32];
    if (t.microsecond != 0)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%06d", t.hour, t.minute, t.second,
                      t.microsecond);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

std::string iso_text(const DateTime& dt) {
    return iso_text(dt.date) + " " + iso_text(dt.time);
}

// The whole text must be a proper date or date-time: a good date followed by a bad time gives no
// date.
std::optional<Date> parse_iso_date(std::string_view text) {
    auto dt = parse_iso_datetime(text);
    if (!dt) return std::nullopt;
    return dt->date;
}

std::optional<Time> parse_iso_time(std::string_view text) {
    std::string_view s = trim_white(text);
    size_t pos = 0;
    // A bare time is tried first. "2024-01-05 10:30" fails here because "20" is not followed by
    // ":", and then goes through the date-time parser.
    if (auto t = read_time(s, pos); t && pos == s.size()) return t;
    auto dt = parse_iso_datetime(s);
    if (!dt) return std::nullopt;
    return dt->time;
}

std::optional<DateTime> parse_iso_datetime(std::string_view text) {
    std::string_view s = trim_white(text);
    size_t pos = 0;
    auto d = read_date(s, pos);
    if (!d) return std::nullopt;
    DateTime dt{*d, Time{}};
    if (pos == s.size()) return dt;
    if (s[pos] != ' ' && s[pos] != 'T') return std::nullopt;
    ++pos;
    auto t = read_time(s, pos);
    // Leftover characters refuse the text, so "2024-01-05 10:30+02:00" does not convert with its
    // offset silently lost.
    if (!t || pos != s.size()) return std::nullopt;
    dt.time = *t;
    return dt;
}

Value natural_value(const DbValue& cell) {
    switch (cell.kind) {
    case DbValue::Kind::null:
        return Value();
    case DbValue::Kind::integer:
        return Value(static_cast<double>(cell.integer));
    case DbValue::Kind::real:
        return Value(cell.real);
    case DbValue::Kind::text:
    case DbValue::Kind::blob:
        return Value(cell.text);
    }
    return Value();
}

std::optional<ValueType> column_value_type(std::string_view column_type) {
    auto ct = column_type_of(column_type);
    if (!ct) return std::nullopt;
    return value_type_of_kind(ct->kind);
}

ColumnConversion column_conversion(std::string_view column_type) {
    return column_type_of(column_type).value_or(ColumnType{});
}

std::optional<Value> column_value(const DbValue& cell, std::string_view column_type) {
    return column_value(cell, column_conversion(column_type));
}

std::optional<Value> column_value(const DbValue& cell, const ColumnConversion& ct) {
    // Nulls leave here, before the kinds are examined, so the default case under text below sees
    // only text and blob cells.
    if (cell.kind == DbValue::Kind::null) return Value::null(value_type_of_kind(ct.kind));
    switch (ct.kind) {
    case Kind::text:
        switch (cell.kind) {
        case DbValue::Kind::integer:
            return Value(std::to_string(cell.integer));
        case DbValue::Kind::real:
            return Value(number_text(cell.real));
        default:
            return Value(cell.text);
        }
    case Kind::whole: {
        auto n = number_of(cell);
        // NaN has to be stopped here: both range comparisons below would be false for it and let
        // it through.
        if (!n || !std::isfinite(*n)) return std::nullopt;
        // The fraction is cut before the range check, so 32767.9 fits an int as 32767. A value
        // such as -0.5 becomes negative zero, which the return turns into 0.
        double w = std::trunc(*n);
        if (w < ct.min || w > ct.max) return std::nullopt;
        return Value(w == 0 ? 0.0 : w);
    }
    case Kind::number: {
        auto n = number_of(cell);
        if (!n) return std::nullopt;
        return Value(*n);
    }
    case Kind::decimal: {
        auto n = number_of(cell);
        if (!n) return std::nullopt;
        return Value(ct.scale >= 0 ? round_to(*n, ct.scale) : *n, ValueType::decimal);
    }
    case Kind::date: {
        auto dt = datetime_of(cell);
        if (!dt) return std::nullopt;
        return Value(dt->date);
    }
    case Kind::datetime: {
        auto dt = datetime_of(cell);
        if (!dt) return std::nullopt;
        return Value(*dt);
    }
    case Kind::time: {
        // Text cannot go through datetime_of, which needs a date in front and would refuse
        // "10:30".
        if (cell.kind == DbValue::Kind::text) {
            auto t = parse_iso_time(cell.text);
            if (!t) return std::nullopt;
            return Value(*t);
        }
        auto dt = datetime_of(cell);
        if (!dt) return std::nullopt;
        return Value(dt->time);
    }
    }
    return std::nullopt;
}

} // namespace fenqar::host::sql
