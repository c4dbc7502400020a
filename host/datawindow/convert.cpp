/*
 * Turns cell values into text and back, and from one value type to another. Text is trimmed, then
 * read by cursor helpers that move an index forward; each public parser accepts a result only when
 * that index has reached the end. from_text picks the parser for a type, and convert handles typed
 * values directly, passing strings on to from_text. Throughout, an empty optional means the input
 * does not fit the type, while a null Value means there was nothing to convert.
 */
#include "host/datawindow/convert.h"

#include "host/base/calendar.h"
#include "host/base/number.h"
#include "host/base/text.h"
#include "host/datawindow/syntax.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace fenqar::host {

namespace {

using base::days_in_month;

// Blanks at both ends, and a carriage return left at the end of an imported line.
std::string_view trim(std::string_view s) {
    return base::trim_end(base::trim_start(s, base::blanks), " \t\r");
}

// Reads 1..max digits at s[i]; advances i.
std::optional<int> digits(std::string_view s, std::size_t& i, int max) {
    // With max at 4 or less, as the callers here pass, v cannot overflow. Digits beyond max stay
    // unread, so the caller meets them as a wrong separator or as leftover text.
    int v = 0, n = 0;
    while (i < s.size() && n < max && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        ++i;
        ++n;
    }
    // No digit was found, and i has not moved.
    if (n == 0) return std::nullopt;
    return v;
}

// Reads year, month and day from s[i] on and leaves i behind the day. Text after the date is the
// caller's concern, which lets parse_datetime go on from there.
std::optional<Date> date_at(std::string_view s, std::size_t& i) {
    auto y = digits(s, i, 4);
    if (!y || i >= s.size() || (s[i] != '-' && s[i] != '/')) return std::nullopt;
    // The second separator must equal the first: 2024/1/5 is read, 2024/1-5 is not.
    char sep = s[i++];
    auto m = digits(s, i, 2);
    if (!m || i >= s.size() || s[i] != sep) return std::nullopt;
    ++i;
    auto d = digits(s, i, 2);
    // The month is checked before days_in_month uses it as an array index. 2023-02-29 fails here,
    // 2024-02-29 passes.
    if (!d || *m < 1 || *m > 12 || *d < 1 || *d > days_in_month(*y, *m)) return std::nullopt;
    return Date{*y, *m, *d};
}

// Reads H:M with optional seconds, and a fraction only after seconds. One-digit parts are
// accepted, so 7:5 is five past seven.
std::optional<Time> time_at(std::string_view s, std::size_t& i) {
    auto h = digits(s, i, 2);
    if (!h || i >= s.size() || s[i] != ':') return std::nullopt;
    ++i;
    auto mi = digits(s, i, 2);
    if (!mi) return std::nullopt;
    int sec = 0, micro = 0;
    if (i < s.size() && s[i] == ':') {
        ++i;
        auto se = digits(s, i, 2);
        if (!se) return std::nullopt;
        sec = *se;
        if (i < s.size() && s[i] == '.') {
            ++i;
            int n = 0;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                // Digits after the sixth are consumed but dropped, not rounded: .1234567 gives
                // 123456.
                if (n < 6) micro = micro * 10 + (s[i] - '0');
                ++n;
                ++i;
            }
            if (n == 0) return std::nullopt;
            // Scales a short fraction to microseconds: .5 is read as 5 with n = 1, and five more
            // steps make it 500000.
            for (; n < 6; ++n)
                micro *= 10;
        }
    }
    if (*h > 23 || *mi > 59 || sec > 59) return std::nullopt;
    return Time{*h, *mi, sec, micro};
}

std::string two(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string date_text(const Date& d) {
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
    return b;
}

std::string time_text(const Time& t) {
    std::string s = two(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
    if (t.microsecond != 0) {
        char b[16];
        std::snprintf(b, sizeof b, ".%06d", t.microsecond);
        s += b;
    }
    return s;
}

std::string number_text(double d) {
    if (std::isnan(d)) return "0";
    // Also catches negative zero, which would otherwise be written as -0.
    if (d == 0) return "0";
    char b[400];
    double a = std::fabs(d);
    // Without a precision, to_chars writes the shortest digits that read back as the same double.
    // Plain notation serves the middle range, so 0.1 stays 0.1, while 1e21 becomes 1e+21. The
    // buffer has room for either form.
    auto fmt = a >= 1e-5 && a < 1e21 ? std::chars_format::fixed : std::chars_format::general;
    auto r = std::to_chars(b, b + sizeof b, d, fmt);
    return std::string(b, r.ptr);
}

} // namespace

// Maps a declared column type to a value type, ignoring a size in parentheses: decimal(2) is
// looked up as decimal. A name in none of the lists, such as char(10), counts as string.
ValueType value_type_of(std::string_view column_type) {
    // Asked for every cell of an export: read in place, without a lowered copy.
    std::string_view name = trim(column_type);
    name = name.substr(0, name.find('('));
    // Cutting at the parenthesis can expose a blank, as in "decimal (2)".
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    auto is = [&](std::initializer_list<std::string_view> names) {
        for (std::string_view n : names)
            if (iequals(name, n)) return true;
        return false;
    };
    if (is({"long", "ulong", "int", "integer", "number", "real", "double", "float", "uint"}))
        return ValueType::number;
    if (is({"decimal", "dec"})) return ValueType::decimal;
    if (is({"date"})) return ValueType::date;
    if (is({"time"})) return ValueType::time;
    if (is({"datetime", "timestamp"})) return ValueType::datetime;
    return ValueType::string;
}

// Null becomes empty text, so in this form a null string and an empty one look alike.
std::string to_text(const Value& v) {
    if (v.is_null()) return "";
    switch (v.type()) {
    case ValueType::string:
        return v.str();
    case ValueType::number:
    case ValueType::decimal:
        return number_text(v.num());
    case ValueType::date:
        return date_text(v.date());
    case ValueType::time:
        return time_text(v.time());
    case ValueType::datetime:
        // The single space is one of the separators parse_datetime accepts, so this text can be
        // read back.
        return date_text(v.datetime().date) + " " + time_text(v.datetime().time);
    case ValueType::boolean:
        return v.boolean() ? "true" : "false";
    case ValueType::null_type:
        break;
    }
    return "";
}

std::optional<double> parse_number(std::string_view text) {
    return base::parse_number(trim(text));
}

std::optional<Date> parse_date(std::string_view text) {
    std::string_view s = trim(text);
    std::size_t i = 0;
    auto d = date_at(s, i);
    // Leftover text refuses the whole input. A date followed by a time fails here, and from_text
    // then tries parse_datetime.
    if (!d || i != s.size()) return std::nullopt;
    return d;
}

std::optional<Time> parse_time(std::string_view text) {
    std::string_view s = trim(text);
    std::size_t i = 0;
    auto t = time_at(s, i);
    if (!t || i != s.size()) return std::nullopt;
    return t;
}

std::optional<DateTime> parse_datetime(std::string_view text) {
    std::string_view s = trim(text);
    std::size_t i = 0;
    auto d = date_at(s, i);
    if (!d) return std::nullopt;
    // A date alone is a complete datetime with a default Time.
    if (i == s.size()) return DateTime{*d, Time{}};
    if (s[i] != ' ' && s[i] != 'T') return std::nullopt;
    // Skips a run of spaces and T's in any mix. If nothing follows, as in "2024-01-05T", time_at
    // finds no digits and the input is refused.
    while (i < s.size() && (s[i] == ' ' || s[i] == 'T'))
        ++i;
    auto t = time_at(s, i);
    if (!t || i != s.size()) return std::nullopt;
    return DateTime{*d, *t};
}

std::optional<Value> from_text(std::string_view text, ValueType type) {
    // Must come before the blank test: string text is kept untrimmed, and blank text stays a
    // string instead of becoming null.
    if (type == ValueType::string) return Value(std::string(text));
    if (trim(text).empty()) return Value::null(type);
    switch (type) {
    case ValueType::number:
    case ValueType::decimal:
        // The type is passed along so that a decimal does not turn into a plain number.
        if (auto d = parse_number(text)) return Value(*d, type);
        return std::nullopt;
    case ValueType::date:
        if (auto d = parse_date(text)) return Value(*d);
        // A datetime is accepted for a date column and its time is dropped.
        if (auto dt = parse_datetime(text)) return Value(dt->date);
        return std::nullopt;
    case ValueType::time:
        if (auto t = parse_time(text)) return Value(*t);
        // Here the date is dropped instead. A bare date also passes and gives the default Time.
        if (auto dt = parse_datetime(text)) return Value(dt->time);
        return std::nullopt;
    case ValueType::datetime:
        if (auto dt = parse_datetime(text)) return Value(*dt);
        return std::nullopt;
    case ValueType::boolean: {
        std::string t = lower(trim(text));
        if (t == "true" || t == "yes" || t == "1") return Value(true);
        if (t == "false" || t == "no" || t == "0") return Value(false);
        return std::nullopt;
    }
    case ValueType::string:
    case ValueType::null_type:
        break;
    }
    return Value::null(type);
}

// Null stays null under the new type, and a value already of that type is returned unchanged.
// Pairs with no sensible mapping, such as number to date or time to datetime, give an empty
// optional.
std::optional<Value> convert(const Value& v, ValueType type) {
    if (v.is_null()) return Value::null(type);
    if (v.type() == type) return v;
    switch (type) {
    case ValueType::string:
        return Value(to_text(v));
    case ValueType::number:
    case ValueType::decimal:
        if (v.is_numeric()) return Value(v.num(), type);
        if (v.type() == ValueType::boolean) return Value(v.boolean() ? 1.0 : 0.0, type);
        // Blank text comes back as null of the target type, not as a failure.
        if (v.type() == ValueType::string) return from_text(v.str(), type);
        return std::nullopt;
    case ValueType::date:
        if (v.type() == ValueType::datetime) return Value(v.datetime().date);
        if (v.type() == ValueType::string) return from_text(v.str(), type);
        return std::nullopt;
    case ValueType::time:
        if (v.type() == ValueType::datetime) return Value(v.datetime().time);
        if (v.type() == ValueType::string) return from_text(v.str(), type);
        return std::nullopt;
    case ValueType::datetime:
        if (v.type() == ValueType::date) return Value(DateTime{v.date(), Time{}});
        if (v.type() == ValueType::string) return from_text(v.str(), type);
        return std::nullopt;
    case ValueType::boolean:
        // Every nonzero number is true, whereas from_text accepts only 1 and 0 as numeric text:
        // the number 2 converts, the string "2" does not.
        if (v.is_numeric()) return Value(v.num() != 0);
        if (v.type() == ValueType::string) return from_text(v.str(), type);
        return std::nullopt;
    case ValueType::null_type:
        return Value();
    }
    return std::nullopt;
}

} // namespace fenqar::host
