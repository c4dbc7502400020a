/*
 * Converts dates to day counts and back, checks dates and times, and reads them from text.
 * parse_datetime splits its text in two and passes the halves to parse_date and parse_time.
 * parse_date cuts its half into number and word tokens and decides from the count of words, the
 * length of the first number and the locale which token is the year, month or day. Parsed parts
 * pass valid_date or valid_time before a result is built, so unreadable or out-of-range input
 * gives no value. No state is kept between calls.
 */
#include "host/datawindow/expr/calendar.h"

#include "host/base/calendar.h"
#include "host/base/number.h"
#include "host/base/text.h"
#include "host/datawindow/expr/locale.h"
#include "host/datawindow/expr/utf8.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace fenqar::host::expr {

// Counts years from March, so that the leap day falls at the end of a year and needs no special
// case. For 1970-01-01, yy is 1969, era 4, yoe 369, mp 10 and doy 306, which makes doe 135080; 4 *
// 146097 + 135080 - 719468 is 0.
int64_t days_from_civil(int y, int m, int d) {
    const int64_t yy = static_cast<int64_t>(y) - (m <= 2 ? 1 : 0);
    // The shift by 399 makes the division round down for negative years too, which keeps yoe
    // within 0 to 399.
    const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    const int64_t yoe = yy - era * 400;
    const int64_t mp = (m + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Undoes days_from_civil step by step; the two must keep the same constants and the same
// March-based year.
Date civil_from_days(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. For day 0, doe is 135080 and the sum is
    // 135080 - 92 + 3 - 0 = 134991, which gives year 369 of the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // Month 0 is March, so 10 and 11 are January and February, which belong to the next calendar
    // year; the line below adds that year.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// Year and month are checked first, so days_in_month is asked only about a month from 1 to 12.
bool valid_date(int y, int m, int d) {
    if (y < min_year || y > max_year || m < 1 || m > 12 || d < 1) return false;
    return d <= base::days_in_month(y, m);
}

bool valid_time(int h, int mi, int s, int us) {
    return h >= 0 && h < 24 && mi >= 0 && mi < 60 && s >= 0 && s < 60 && us >= 0 && us < 1000000;
}

// The added 7 keeps the result from going negative before 1970: day -1 gives (-1 + 7 + 4) % 7 = 3,
// a Wednesday.
int weekday(const Date& d) {
    const int64_t z = days_from_civil(d.year, d.month, d.day);
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((z % 7) + 7 + 4) % 7);
}

int64_t seconds_of(const Time& t) {
    return static_cast<int64_t>(t.hour) * 3600 + t.minute * 60 + t.second;
}

namespace {

std::string_view trim(std::string_view s) {
    return base::trim(s, base::blanks);
}

// For numbers, text keeps the digits as written, because their count tells a four-digit year from
// a short one. Words are stored in lower case and have value 0.
struct Token {
    enum Kind { number, word } kind;
    std::string text;
    int value = 0;
};

// Splits a date text into numbers and words; separators are dropped.
std::vector<Token> tokens(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    // Eight tokens are more than a date can have, so a long text stops early and is then refused
    // for its token count.
    while (i < s.size() && out.size() < 8) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (std::isdigit(c)) {
            Token t{Token::number, {}, 0};
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                // Six digits fit an int, so atoi cannot overflow; further digits are consumed but
                // not kept.
                if (t.text.size() < 6) t.text += s[i];
                ++i;
            }
            t.value = std::atoi(t.text.c_str());
            out.push_back(t);
        } else if (std::isalpha(c)) {
            Token t{Token::word, {}, 0};
            while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) {
                if (t.text.size() < 12) t.text += base::lower_ascii(s[i]);
                ++i;
            }
            out.push_back(t);
        } else {
            ++i;
        }
    }
    return out;
}

// Expects a lower-case word. An unknown one gives 0, which make() then refuses as a month.
int month_of(const std::string& w, const Locale& loc) {
    for (int m = 0; m < 12; ++m) {
        if (w == utf8::lower(loc.month_names[m]) || w == utf8::lower(loc.month_abbrevs[m]))
            return m + 1;
    }
    return 0;
}

bool is_day_word(const std::string& w, const Locale& loc) {
    for (int d = 0; d < 7; ++d) {
        if (w == utf8::lower(loc.day_names[d]) || w == utf8::lower(loc.day_abbrevs[d])) return true;
    }
    return false;
}

// Decides by digits written, not by value: "24" gives 2024 and "99" gives 1999, while "0024" stays
// the year 24.
int full_year(const Token& t) {
    if (t.text.size() <= 2) return t.value < 50 ? 2000 + t.value : 1900 + t.value;
    return t.value;
}

// Order of day and month in the locale's short date: true when the day comes first.
bool day_first(const Locale& loc) {
    // "dd/MM/yyyy" has its d at 0 and M at 3, so the day comes first. A pattern lacking either
    // letter counts as month first.
    const auto d = loc.short_date.find_first_of("dD");
    const auto m = loc.short_date.find_first_of("mM");
    return d != std::string::npos && m != std::string::npos && d < m;
}

std::optional<Date> make(int y, int m, int d) {
    if (!valid_date(y, m, d)) return std::nullopt;
    return Date{y, m, d};
}

} // namespace

std::optional<Date> parse_date(std::string_view s, const Locale& loc) {
    s = trim(s);
    if (s.empty()) return std::nullopt;
    std::vector<Token> ts = tokens(s);
    // A leading day name ("Monday, January 15, 2024") says nothing the rest does not.
    if (!ts.empty() && ts[0].kind == Token::word && is_day_word(ts[0].text, loc))
        ts.erase(ts.begin());
    if (ts.size() != 3) return std::nullopt;
    int words = 0;
    for (const auto& t : ts)
        words += t.kind == Token::word ? 1 : 0;
    if (words == 0) {
        // A first number of three or more digits is the year, whatever the locale says. Otherwise
        // the year comes last and the locale settles 3/4/2024.
        if (ts[0].text.size() >= 3) return make(ts[0].value, ts[1].value, ts[2].value);
        if (day_first(loc)) return make(full_year(ts[2]), ts[1].value, ts[0].value);
        return make(full_year(ts[2]), ts[0].value, ts[1].value);
    }
    if (words != 1) return std::nullopt;
    if (ts[0].kind == Token::word) { // January 15, 2024
        return make(full_year(ts[2]), month_of(ts[0].text, loc), ts[1].value);
    }
    if (ts[1].kind == Token::word) { // 15-Jan-2024 or 2024-Jan-15
        if (ts[0].text.size() >= 3)
            return make(ts[0].value, month_of(ts[1].text, loc), ts[2].value);
        return make(full_year(ts[2]), month_of(ts[1].text, loc), ts[0].value);
    }
    return std::nullopt;
}

std::optional<Time> parse_time(std::string_view s, const Locale& loc) {
    s = trim(s);
    int part[3] = {0, 0, 0};
    int count = 0;
    int us = 0;
    std::size_t i = 0;
    while (count < 3) {
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
        int v = 0, digits = 0;
        // Reading stops after three digits, so v stays small. A fourth digit is left over and
        // refused later as an unknown suffix.
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && digits < 3) {
            v = v * 10 + (s[i] - '0');
            ++i;
            ++digits;
        }
        part[count++] = v;
        if (i < s.size() && s[i] == ':') {
            ++i;
            continue;
        }
        break;
    }
    // An hour alone, even "10 pm", is not a time; minutes are required.
    if (count < 2) return std::nullopt;
    if (count == 3 && i < s.size() && s[i] == '.') {
        ++i;
        int digits = 0;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            if (digits < 6) {
                us = us * 10 + (s[i] - '0');
                ++digits;
            }
            ++i;
        }
        if (digits == 0) return std::nullopt;
        // Pads to microseconds: ".5" is read as 5 and becomes 500000. Digits past the sixth were
        // cut off above, not rounded.
        for (; digits < 6; ++digits)
            us *= 10;
    }
    std::string rest = utf8::lower(trim(s.substr(i)));
    if (!rest.empty()) {
        const bool pm = rest == "pm" || rest == "p" || rest == utf8::lower(loc.pm);
        const bool am = rest == "am" || rest == "a" || rest == utf8::lower(loc.am);
        if (!pm && !am) return std::nullopt;
        // With a suffix the hour must be on the 12-hour clock, so "13:00 pm" is refused. 12 am
        // becomes 0, 12 pm stays 12 and 1 pm becomes 13.
        if (part[0] < 1 || part[0] > 12) return std::nullopt;
        if (pm && part[0] != 12) part[0] += 12;
        if (am && part[0] == 12) part[0] = 0;
    }
    if (!valid_time(part[0], part[1], part[2], us)) return std::nullopt;
    return Time{part[0], part[1], part[2], us};
}

std::optional<DateTime> parse_datetime(std::string_view s, const Locale& loc) {
    s = trim(s);
    // The time, when there is one, is the part from the last blank before the first colon.
    const auto colon = s.find(':');
    // A text without a colon is a date alone and gets midnight as its time.
    if (colon == std::string_view::npos) {
        auto d = parse_date(s, loc);
        if (!d) return std::nullopt;
        return DateTime{*d, Time{}};
    }
    // Searching back from the colon skips the blanks within the date and ignores the one before
    // "pm": "Jan 15, 2024 3:05 pm" is cut just before the 3. A later capital T wins over a blank,
    // as in "2024-01-15T10:30".
    auto cut = s.rfind(' ', colon);
    const auto tee = s.rfind('T', colon);
    if (tee != std::string_view::npos && (cut == std::string_view::npos || tee > cut)) cut = tee;
    if (cut == std::string_view::npos) return std::nullopt;
    auto d = parse_date(s.substr(0, cut), loc);
    auto t = parse_time(s.substr(cut + 1), loc);
    if (!d || !t) return std::nullopt;
    return DateTime{*d, *t};
}

std::optional<double> parse_number(std::string_view s) {
    return base::parse_number(trim(s));
}

} // namespace fenqar::host::expr
