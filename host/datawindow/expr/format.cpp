/*
 * Turns report values into display text, either by a plain default or under a format string of
 * sections split at ";". A number picks its section by sign, zero or null; strings, dates and
 * times use the first section, or the second for null. The chosen section loses its color and
 * [general] prefixes, has named patterns replaced from the locale, and is then read by the number,
 * date-time or string formatter. Numbers travel as decimal digit strings rather than doubles, so
 * rounding works on the digits a user sees. Apart from one constant default locale nothing is
 * shared between calls, so the order of calls does not matter.
 */
#include "host/datawindow/expr/format.h"

#include "host/base/text.h"
#include "host/datawindow/expr/calendar.h"
#include "host/datawindow/expr/locale.h"
#include "host/datawindow/expr/text.h"
#include "host/datawindow/expr/utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace fenqar::host::expr {

// The static is built once, on the first call, and lives to the end of the program, so callers may
// keep the reference.
const Locale& default_locale() {
    static const Locale loc;
    return loc;
}

namespace {

// A decimal reading of a double: value = 0.d1d2...dn * 10^point, at most 15 significant digits
// so that 1.005 rounds as written rather than as stored in binary.
struct Digits {
    std::string d = "0"; // no leading zeros except for zero itself
    int point = 1;       // digits before the decimal point
    // Compares the text only, so every step that can end in zero must return the default Digits
    // and not "", "00" or a zero with another point. digits_of and round_to both do so.
    bool zero() const { return d == "0"; }
};

// Lets snprintf round to 15 significant digits and takes the text apart. 1234.5 prints as
// 1.23450000000000e+03, which gives d = "12345" and point = 4; 0.05 gives d = "5" and point = -1.
// The sign is dropped and is the caller's to add.
Digits digits_of(double v) {
    Digits out;
    v = std::fabs(v);
    // NaN and the infinities also come out as zero here, which is why number_text tests for them
    // before it calls this.
    if (v == 0 || !std::isfinite(v)) {
        out.d = "0";
        out.point = 1;
        return out;
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    // d.dddddddddddddde[+-]xx
    std::string s(buf);
    const auto e = s.find('e');
    out.d = s.substr(0, 1) + s.substr(2, e - 2);
    // The printed exponent counts from after the first digit, while point counts from before it,
    // hence the + 1.
    out.point = std::atoi(s.c_str() + e + 1) + 1;
    // Trailing zeros go so that the length of d tells where the value ends; round_to and
    // number_text rely on this. One digit is left so that d is never empty.
    while (out.d.size() > 1 && out.d.back() == '0')
        out.d.pop_back();
    return out;
}

// Rounds half away from zero to `frac` digits after the point.
Digits round_to(Digits x, int frac) {
    if (x.zero()) return x;
    // Index in d of the first digit to drop. For 1.005 and two places, d = "1005" and point = 1,
    // so keep = 3, the 5 there rounds up and "100" becomes "101", that is 1.01.
    const long keep = static_cast<long>(x.point) + frac;
    // The value is more than one place below the last shown digit, so it cannot round up: 0.04 to
    // no places has keep = -1. With keep = 0 the first digit still decides, and 0.6 becomes 1.
    if (keep < 0) return Digits{};
    if (keep >= static_cast<long>(x.d.size())) return x;
    const bool up = x.d[static_cast<std::size_t>(keep)] >= '5';
    x.d.resize(static_cast<std::size_t>(keep));
    if (up) {
        // Carries leftwards through nines. When every kept digit was 9, or none was kept, i ends
        // below 0 and a new leading 1 moves the point: 9.96 to one place goes "99", "00", "100"
        // with point 2, which is 10.
        long i = keep - 1;
        while (i >= 0 && x.d[static_cast<std::size_t>(i)] == '9') {
            x.d[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i < 0) {
            x.d.insert(x.d.begin(), '1');
            ++x.point;
        } else {
            ++x.d[static_cast<std::size_t>(i)];
        }
    }
    // A carry leaves zeros at the end, and a value rounded away leaves nothing at all; both are
    // brought back to the form that zero() and the size checks expect.
    while (!x.d.empty() && x.d.back() == '0')
        x.d.pop_back();
    if (x.d.empty()) return Digits{};
    return x;
}

// Gives an empty text, not "0", for values below 1, so that a "#" place shows nothing there and
// only a "0" place writes a zero. Digits beyond the stored ones are zeros: d = "12" with point = 4
// gives "1200".
std::string int_part(const Digits& x) {
    if (x.zero() || x.point <= 0) return "";
    std::string s = x.d.substr(0, std::min<std::size_t>(x.d.size(), x.point));
    s.append(static_cast<std::size_t>(x.point) - s.size(), '0');
    return s;
}

std::string frac_part(const Digits& x, int n) {
    std::string s;
    for (int k = 0; k < n; ++k) {
        const long idx = static_cast<long>(x.point) + k;
        if (x.zero() || idx < 0 || idx >= static_cast<long>(x.d.size()))
            s += '0';
        else
            s += x.d[static_cast<std::size_t>(idx)];
    }
    return s;
}

using base::lower_ascii;

// Splits at ";" outside quotes and outside brackets.
std::vector<std::string> sections_of(std::string_view f) {
    // Starts with one section, so the result is never empty and callers may read element 0 even
    // for an empty format. Empty sections are kept: "0;;x" gives three.
    std::vector<std::string> out(1);
    char quote = 0;
    bool bracket = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\\' && i + 1 < f.size()) {
            // Quotes and escapes stay in the section text, because the formatters that read it
            // later interpret them again. An escaped character is copied at once so that it can
            // neither open a quote nor split.
            out.back() += c;
            ++i;
            out.back() += f[i];
            continue;
        } else if (bracket) {
            if (c == ']') bracket = false;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            bracket = true;
        } else if (c == ';') {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

// Expects a name already in lower case, as strip_prefix passes it. Besides the eight names, a text
// of one to ten decimal digits is taken as the color value itself, so [255] equals [red].
std::optional<long> color_named(const std::string& name) {
    static const struct {
        const char* name;
        long value;
    } colors[] = {{"black", 0},        {"blue", 16711680},    {"cyan", 16776960},
                  {"green", 65280},    {"magenta", 16711935}, {"red", 255},
                  {"white", 16777215}, {"yellow", 65535}};
    for (const auto& c : colors)
        if (name == c.name) return c.value;
    if (!name.empty() && name.size() <= 10 &&
        name.find_first_not_of("0123456789") == std::string::npos)
        return std::stol(name);
    return std::nullopt;
}

// Takes [color] prefixes off a section and reports whether it asked for [General].
struct Prefix {
    std::string rest;
    std::optional<long> color;
    bool general = false;
};

// Peels brackets off the front until one is neither a color nor general. "[red][general]" gives
// color 255, general set and an empty rest. With several colors the last one wins. A bracket such
// as [shortdate] stops the loop and stays in rest for expand_names.
Prefix strip_prefix(std::string_view sec) {
    Prefix p;
    std::string s(sec);
    while (true) {
        std::size_t i = 0;
        while (i < s.size() && s[i] == ' ')
            ++i;
        if (i >= s.size() || s[i] != '[') break;
        const auto close = s.find(']', i);
        if (close == std::string::npos) break;
        const std::string name = lower_ascii(s.substr(i + 1, close - i - 1));
        if (auto c = color_named(name)) {
            p.color = c;
        } else if (name == "general") {
            p.general = true;
        } else {
            break;
        }
        // Blanks before the bracket go with it; blanks after the last bracket remain and are shown
        // as literal text.
        s.erase(0, close + 1);
    }
    p.rest = s;
    // [general] also counts when it stands later in the section, after other text.
    if (lower_ascii(s).find("[general]") != std::string::npos) p.general = true;
    return p;
}

// Replaces the locale's named patterns in place, each occurrence once.
std::string expand_names(std::string_view f, const Locale& loc, bool numeric) {
    // Inserted patterns are not scanned again, so a pattern that holds a bracketed name cannot
    // expand without end. Brackets with an unknown name are copied through unchanged.
    std::string out;
    for (std::size_t i = 0; i < f.size();) {
        if (f[i] == '[') {
            const auto close = f.find(']', i);
            if (close != std::string_view::npos) {
                const std::string name = lower_ascii(f.substr(i + 1, close - i - 1));
                const std::string* rep = nullptr;
                // Keeps the chosen currency section alive while rep points to it.
                std::string cur;
                if (name == "shortdate" || name == "date") rep = &loc.short_date;
                if (name == "longdate") rep = &loc.long_date;
                if (name == "time") rep = &loc.time;
                if (name == "currency") {
                    // A currency keyword inside a larger section takes the positive pattern.
                    cur = numeric ? sections_of(loc.currency)[0] : loc.currency;
                    rep = &cur;
                }
                if (rep) {
                    out += *rep;
                    i = close + 1;
                    continue;
                }
            }
        }
        out += f[i++];
    }
    return out;
}

// The text of a section that shows no value (a null section): quoted text and escapes.
std::string literal_text(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            const auto close = s.find(c, i + 1);
            // A quote that is never closed runs to the end of the section. The number, date-time
            // and string formatters treat it the same way.
            const auto end = close == std::string_view::npos ? s.size() : close;
            out += s.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '\\' && i + 1 < s.size()) {
            out += s[++i];
        } else {
            out += c;
        }
    }
    return out;
}

// ---- numbers --------------------------------------------------------------------------------

struct NumItem {
    enum Kind { literal, digit, point, exponent } kind;
    std::string text; // literal text, or the placeholder character
    bool exp_plus = false;
};

// A number section after parsing: the items in display order, plus the counts of digit places in
// each part. Rendering needs these totals before it writes the first digit, to know how many
// digits overflow the places and where to round.
struct NumFormat {
    std::vector<NumItem> items;
    int int_places = 0, frac_places = 0, exp_places = 0, percents = 0;
    bool grouping = false, has_exp = false, has_point = false;
};

// Reads a section once from left to right, with part moving from integer to fraction or exponent
// and never back. "#,##0.00" gives four integer places, two fraction places and grouping.
// Characters with no meaning where they stand become literals, such as a second point.
NumFormat parse_number_format(std::string_view s) {
    NumFormat nf;
    enum Part { ip, fp, ep } part = ip;
    auto lit = [&](std::string t) {
        // Neighboring literals are joined into one item.
        if (!nf.items.empty() && nf.items.back().kind == NumItem::literal)
            nf.items.back().text += t;
        else
            nf.items.push_back({NumItem::literal, std::move(t)});
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            const auto close = s.find(c, i + 1);
            const auto end = close == std::string_view::npos ? s.size() : close;
            lit(std::string(s.substr(i + 1, end - i - 1)));
            i = end;
        } else if (c == '\\' && i + 1 < s.size()) {
            lit(std::string(1, s[++i]));
        } else if (c == '[') {
            const auto close = s.find(']', i);
            if (close == std::string_view::npos) {
                lit("[");
            } else {
                i = close; // unknown keywords show nothing
            }
        } else if (c == '0' || c == '#' || c == '?') {
            nf.items.push_back({NumItem::digit, std::string(1, c)});
            if (part == ip) ++nf.int_places;
            if (part == fp) ++nf.frac_places;
            if (part == ep) ++nf.exp_places;
        } else if (c == '.' && part == ip && !nf.has_point) {
            nf.items.push_back({NumItem::point, "."});
            nf.has_point = true;
            part = fp;
        } else if (c == ',' && part == ip && nf.int_places > 0 && i + 1 < s.size() &&
                   (s[i + 1] == '#' || s[i + 1] == '0' || s[i + 1] == ',')) {
            // A comma counts as grouping only between integer places. It adds no item, because
            // render_number places separators by digit position and not where the comma stood; in
            // other positions it is shown as written.
            nf.grouping = true;
        } else if (c == '%') {
            ++nf.percents;
            // The sign is shown where it stands, while the count makes render_number scale the
            // value.
            lit("%");
        } else if ((c == 'E' || c == 'e') && !nf.has_exp && i + 2 < s.size() &&
                   (s[i + 1] == '+' || s[i + 1] == '-') && (s[i + 2] == '0' || s[i + 2] == '#')) {
            nf.items.push_back({NumItem::exponent, std::string(1, c), s[i + 1] == '+'});
            nf.has_exp = true;
            part = ep;
            // Skips the sign, which is already held in exp_plus. The digit places after it are
            // read by the following turns as exponent places.
            ++i;
        } else {
            lit(std::string(1, c));
        }
    }
    return nf;
}

// Formats |v| (the sign is the caller's); `negative_sign` asks for a leading "-" when the
// shown digits are not all zero.
// The digits of a (not negative) rounded to the format's places; with an exponent, scaled to
// the format's integer places and the power of ten in exp10.
Digits rounded_digits(double a, const NumFormat& nf, int& exp10) {
    Digits x = digits_of(a);
    exp10 = 0;
    if (!nf.has_exp) return round_to(x, nf.frac_places);
    // At least one integer digit is kept even when the format has no integer place. For 12345 in
    // "0.00E+00" the point moves from 5 to 1, exp10 becomes 4 and rounding leaves 1.23.
    const int lead = std::max(1, nf.int_places);
    if (!x.zero()) {
        exp10 = x.point - lead;
        x.point = lead;
        x = round_to(x, nf.frac_places);
        // Rounding can add a digit: 9.996 in "0.00E+00" becomes 10 with point 2. Moving the point
        // back to lead and raising exp10 by one gives 1.00E+01.
        if (x.point > lead) {
            exp10 += x.point - lead;
            x.point = lead;
        }
    }
    return x;
}

// Whether the decimal separator shows: a fraction digit that is not zero, or a 0 or ? place
// after the point (before any exponent).
bool shows_fraction(const NumFormat& nf, std::string_view fpart) {
    if (fpart.find_first_not_of('0') != std::string_view::npos) return true;
    // With only "#" places after the point, a whole number shows no separator: 5 in "0.##" is "5",
    // while "0.0#" gives "5.0".
    bool shown = false;
    for (std::size_t k = 0; k < nf.items.size(); ++k) {
        if (nf.items[k].kind != NumItem::point) continue;
        for (std::size_t m = k + 1; m < nf.items.size(); ++m) {
            const auto& it = nf.items[m];
            if (it.kind == NumItem::exponent) break;
            if (it.kind == NumItem::digit && (it.text == "0" || it.text == "?")) shown = true;
        }
    }
    return shown;
}

// Rounds first and then walks the items, filling digit places from the finished digit strings. The
// sign of v is ignored; negative_sign says whether a minus is wanted, since a section for negative
// values may mark them in its own way.
std::string render_number(double v, const NumFormat& nf, bool negative_sign, const Locale& loc) {
    double a = std::fabs(v);
    // Each percent sign multiplies by 100, up to four of them, so 0.25 in "0%" shows as 25%.
    for (int k = 0; k < nf.percents && k < 4; ++k)
        a *= 100;
    if (nf.int_places + nf.frac_places == 0) {
        std::string out;
        for (const auto& it : nf.items)
            if (it.kind == NumItem::literal) out += it.text;
        return out; // a format of literals alone shows no digit
    }
    int exp10 = 0;
    const Digits x = rounded_digits(a, nf, exp10);
    const std::string ipart = int_part(x);
    const std::string fpart = frac_part(x, nf.frac_places);
    const bool all_zero = x.zero();

    std::string out;
    // The test uses the rounded digits, so -0.001 in "0.00" shows "0.00" without a minus.
    if (negative_sign && !all_zero) out += '-';
    const long L = static_cast<long>(ipart.size());
    const long K = nf.int_places;
    long j = 0;        // integer placeholder index from the left
    long fk = 0;       // fraction placeholder index
    long ek = 0;       // exponent placeholder index
    // Marks where "#" places stop showing digits. For 1.05 in "0.###" the fraction is "050" and
    // last_nz is 1, so the inner zero is kept and the last one is dropped.
    long last_nz = -1; // last non-zero fraction digit
    for (long k = 0; k < static_cast<long>(fpart.size()); ++k)
        if (fpart[static_cast<std::size_t>(k)] != '0') last_nz = k;
    const bool any_frac_shown = shows_fraction(nf, fpart);
    const std::string exp_digits = std::to_string(std::abs(exp10));
    enum Part { ip, fp, ep } part = ip;
    auto put_int_digit = [&](char d, long pos) {
        out += d;
        // pos counts from the right, so a separator follows each digit with a multiple of three
        // digits after it. Padding zeros pass through here as well: 12 in "0,000" gives "0,012".
        if (nf.grouping && pos > 0 && pos % 3 == 0) out += loc.thousands_separator;
    };
    for (const auto& it : nf.items) {
        switch (it.kind) {
        case NumItem::literal:
            out += it.text;
            break;
        case NumItem::point:
            part = fp;
            if (any_frac_shown) out += loc.decimal_separator;
            break;
        case NumItem::exponent:
            part = ep;
            out += it.text;
            if (exp10 < 0)
                out += '-';
            else if (it.exp_plus)
                out += '+';
            break;
        case NumItem::digit: {
            const char ph = it.text[0];
            if (part == ip) {
                const long r = K - 1 - j; // position from the right
                // Digits beyond the number of places are written before the first place, so none
                // is lost. 1234567 in "#,##0" has L = 7 and K = 4: "1,23" comes out here and the
                // four places add "4,567".
                if (j == 0 && L > K) {
                    for (long q = 0; q < L - K; ++q)
                        put_int_digit(ipart[static_cast<std::size_t>(q)], L - 1 - q);
                }
                if (r < L) {
                    put_int_digit(ipart[static_cast<std::size_t>(L - 1 - r)], r);
                } else if (ph == '0') {
                    put_int_digit('0', r);
                } else if (ph == '?') {
                    // A "?" place without a digit writes a blank, which keeps the width of the
                    // column; a "#" place writes nothing.
                    out += ' ';
                }
                ++j;
            } else if (part == fp) {
                if (fk <= last_nz || ph == '0')
                    out += fpart[static_cast<std::size_t>(fk)];
                else if (ph == '?')
                    out += ' ';
                ++fk;
            } else {
                const long r = nf.exp_places - 1 - ek;
                const long EL = static_cast<long>(exp_digits.size());
                // As with the integer part, an exponent longer than its places puts the extra
                // digits first.
                if (ek == 0 && EL > nf.exp_places) out += exp_digits.substr(0, EL - nf.exp_places);
                if (r < EL)
                    out += exp_digits[static_cast<std::size_t>(EL - 1 - r)];
                else if (ph == '0')
                    out += '0';
                ++ek;
            }
            break;
        }
        }
    }
    return out;
}

std::string format_number(double v, const std::vector<std::string>& secs, bool is_null,
                          std::optional<long>& color, const Locale& loc) {
    // Chooses among the positive;negative;zero;null sections. Only the first section gets an
    // automatic minus: -5 in "0;(0)" shows "(5)", but in "0" it shows "-5". An empty negative or
    // zero section falls back to the first.
    std::size_t idx = 0;
    bool sign = false;
    if (is_null) {
        // A null shows nothing unless the format has a fourth section.
        if (secs.size() < 4) return "";
        idx = 3;
    } else if (v < 0 && secs.size() >= 2 && !secs[1].empty()) {
        idx = 1;
    } else if (v == 0 && secs.size() >= 3 && !secs[2].empty()) {
        idx = 2;
    } else {
        sign = v < 0;
    }
    Prefix p = strip_prefix(secs[idx]);
    color = p.color;
    if (is_null) return literal_text(p.rest);
    // The rest of the section is not shown with [general], and number_text writes its own minus.
    if (p.general) return number_text(v);
    const std::string body = expand_names(p.rest, loc, true);
    return render_number(v, parse_number_format(body), sign, loc);
}

// ---- dates and times ------------------------------------------------------------------------

std::string pad(long v, std::size_t width) {
    // The width is a minimum, so longer numbers are not cut. The sign is dropped.
    std::string s = std::to_string(v < 0 ? -v : v);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return s;
}

// Counts the run of the same letter (either case) starting at i.
std::size_t run(std::string_view s, std::size_t i) {
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "Mm" is one run. The index
    // i must lie inside s.
    const char c = static_cast<char>(s[i] | 0x20);
    std::size_t n = 0;
    while (i + n < s.size() && static_cast<char>(s[i + n] | 0x20) == c)
        ++n;
    return n;
}

bool starts_ci(std::string_view s, std::size_t i, std::string_view word) {
    // The index i must not exceed s.size(), or the unsigned subtraction would wrap round.
    if (s.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if ((s[i + k] | 0x20) != (word[k] | 0x20)) return false;
    return true;
}

// Hours count to 12 when the section shows a morning/afternoon marker outside quotes.
bool shows_am_pm(std::string_view f) {
    // The whole section is scanned before any field is written, because the marker normally stands
    // after the hour it affects.
    char quote = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (quote) {
            if (f[i] == quote) quote = 0;
        } else if (f[i] == '"' || f[i] == '\'') {
            quote = f[i];
        } else if (starts_ci(f, i, "am/pm") || starts_ci(f, i, "a/p")) {
            return true;
        }
    }
    return false;
}

// Whether the run of n m's at f[i] stands for minutes: right after an hour, or before a seconds
// field with only separators between; else it is the month.
bool minutes_at(std::string_view f, std::size_t i, std::size_t n, bool after_hour) {
    // Three or more m's ask for a month name and so are never minutes. In "mm:ss" the scan passes
    // the colon and finds an s, so they are minutes; in "mm/dd" the slash stops it and they are
    // the month.
    if (n > 2) return false;
    if (after_hour) return true;
    std::size_t k = i + n;
    while (k < f.size() && (f[k] == ':' || f[k] == ' ' || f[k] == '.'))
        ++k;
    return k < f.size() && (f[k] | 0x20) == 's';
}

// One field: a run of n letters lc (d, y, h, s, f or m) of the date-time.
void append_field(std::string& out, char lc, std::size_t n, bool minute, bool twelve,
                  const DateTime& dt, const Locale& loc) {
    switch (lc) {
    case 'd':
        if (n == 1)
            out += std::to_string(dt.date.day);
        else if (n == 2)
            out += pad(dt.date.day, 2);
        else if (n == 3)
            out += loc.day_abbrevs[static_cast<std::size_t>(weekday(dt.date))];
        else
            out += loc.day_names[static_cast<std::size_t>(weekday(dt.date))];
        break;
    case 'y':
        if (n <= 2)
            out += pad(dt.date.year % 100, 2);
        else
            out += pad(dt.date.year, 4);
        break;
    case 'h': {
        int h = dt.time.hour;
        if (twelve) {
            // Midnight and noon both give 0 after the remainder and show as 12; 13 shows as 1.
            h %= 12;
            if (h == 0) h = 12;
        }
        out += n == 1 ? std::to_string(h) : pad(h, 2);
        break;
    }
    case 's':
        out += n == 1 ? std::to_string(dt.time.second) : pad(dt.time.second, 2);
        break;
    case 'f': {
        // Pads to six digits before cutting, so that leading zeros count: 5000 microseconds with
        // "fff" gives "005". Digits are cut off, not rounded.
        const std::string us = pad(dt.time.microsecond, 6);
        out += us.substr(0, std::min<std::size_t>(n, 6));
        break;
    }
    case 'm':
        if (minute) {
            out += n == 1 ? std::to_string(dt.time.minute) : pad(dt.time.minute, 2);
        } else if (n == 1) {
            out += std::to_string(dt.date.month);
        } else if (n == 2) {
            out += pad(dt.date.month, 2);
        } else if (n == 3) {
            // The name lists start at index 0, so the month must be 1 or more.
            out += loc.month_abbrevs[static_cast<std::size_t>(dt.date.month - 1)];
        } else {
            out += loc.month_names[static_cast<std::size_t>(dt.date.month - 1)];
        }
        break;
    default:
        break;
    }
}

// Walks the pattern once. Quoted text, escapes and the am/pm markers are tried before the letters,
// since the m's of "am/pm" would otherwise be read as fields. Characters that are no field letter
// are copied.
std::string format_datetime(const DateTime& dt, std::string_view f, const Locale& loc) {
    const bool twelve = shows_am_pm(f);
    std::string out;
    bool after_hour = false; // the last field was an hour: a following m means minutes
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        const char lc = static_cast<char>(c | 0x20);
        if (c == '"' || c == '\'') {
            const auto close = f.find(c, i + 1);
            const auto end = close == std::string_view::npos ? f.size() : close;
            out += f.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == '\\' && i + 1 < f.size()) {
            out += f[i + 1];
            i += 2;
            continue;
        }
        if (starts_ci(f, i, "am/pm")) {
            const bool pm = dt.time.hour >= 12;
            // The case of the marker's first letter picks the form: "AM/PM" writes the locale's
            // text as it stands, "am/pm" writes it in lower case.
            const bool upper = c == 'A';
            if (upper)
                out += pm ? loc.pm : loc.am;
            else
                out += utf8::lower(pm ? loc.pm : loc.am);
            i += 5;
            continue;
        }
        if (starts_ci(f, i, "a/p")) {
            const bool pm = dt.time.hour >= 12;
            out += c == 'A' ? (pm ? "P" : "A") : (pm ? "p" : "a");
            i += 3;
            continue;
        }
        const bool letter =
            lc == 'd' || lc == 'm' || lc == 'y' || lc == 'h' || lc == 's' || lc == 'f';
        if (!letter) {
            out += c;
            ++i;
            continue;
        }
        const std::size_t n = run(f, i);
        append_field(out, lc, n, lc == 'm' && minutes_at(f, i, n, after_hour), twelve, dt, loc);
        // Changes at fields only, so separators, quoted text and markers between an hour and its
        // m's do not break the link.
        after_hour = lc == 'h';
        i += n;
    }
    return out;
}

// Each "@" takes the next character of the value and everything else is literal. "12345" in "(@@@)
// @" gives "(123) 4": characters left over are not shown, and an "@" with no character left writes
// nothing.
std::string format_string(std::string_view s, std::string_view f) {
    std::string out;
    std::size_t si = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char c = f[i];
        if (c == '@') {
            if (si < s.size()) {
                const std::size_t start = si;
                // Moves si past one whole UTF-8 character, so a multi-byte character fills a
                // single "@".
                utf8::next(s, si);
                out += s.substr(start, si - start);
            }
        } else if (c == '"' || c == '\'') {
            const auto close = f.find(c, i + 1);
            const auto end = close == std::string_view::npos ? f.size() : close;
            out += f.substr(i + 1, end - i - 1);
            i = end;
        } else if (c == '\\' && i + 1 < f.size()) {
            out += f[++i];
        } else {
            out += c;
        }
    }
    return out;
}

// Fills the missing half of a plain date or time with a default one so that one formatter serves
// all three types. format_value calls it after numbers, booleans, strings and nulls are dealt
// with.
DateTime as_datetime(const Value& v) {
    switch (v.type()) {
    case ValueType::date:
        return DateTime{v.date(), Time{}};
    case ValueType::time:
        return DateTime{Date{}, v.time()};
    default:
        return v.datetime();
    }
}

// An untyped null counts as numeric, so it follows the four-section rule and not the format;null
// rule of strings and dates.
bool numeric_type(ValueType t) {
    return t == ValueType::number || t == ValueType::decimal || t == ValueType::null_type ||
           t == ValueType::boolean;
}

} // namespace

// Writes the shortest digits within 15 significant ones: 12.5 has d = "125" and point = 2, which
// gives "12" and then ".5".
std::string number_text(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    const Digits x = digits_of(d);
    if (x.zero()) return "0";
    std::string out = d < 0 ? "-" : "";
    // Switches to exponent form beyond 15 integer digits or when more than nine zeros would follow
    // the point. 1e15 has point 16 and shows as "1e+15"; 1e-10 has point -9 and is still written
    // out.
    if (x.point > 15 || x.point < -9) {
        out += x.d.substr(0, 1);
        if (x.d.size() > 1) out += "." + x.d.substr(1);
        const int e = x.point - 1;
        out += e < 0 ? "e-" : "e+";
        out += pad(std::abs(e), 2);
        return out;
    }
    if (x.point <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-x.point), '0') + x.d;
        return out;
    }
    const std::string ip = int_part(x);
    out += ip;
    if (static_cast<long>(x.d.size()) > x.point) out += "." + x.d.substr(x.point);
    return out;
}

std::string default_text(const Value& v, const Locale& loc) {
    // A value can have a type and still be null, so this comes before the accessors for the type
    // are used.
    if (v.is_null()) return "";
    switch (v.type()) {
    case ValueType::string:
        return v.str();
    case ValueType::number:
    case ValueType::decimal:
        return number_text(v.num());
    case ValueType::boolean:
        return v.boolean() ? "true" : "false";
    case ValueType::date:
        return format_datetime(DateTime{v.date(), Time{}}, loc.short_date, loc);
    case ValueType::time: {
        std::string s = format_datetime(DateTime{Date{}, v.time()}, "hh:mm:ss", loc);
        // Microseconds show only when present, and then with all six digits, so 5000 gives
        // ".005000".
        if (v.time().microsecond != 0) s += "." + pad(v.time().microsecond, 6);
        return s;
    }
    case ValueType::datetime: {
        std::string s = format_datetime(v.datetime(), loc.short_date + " hh:mm:ss", loc);
        if (v.datetime().time.microsecond != 0) s += "." + pad(v.datetime().time.microsecond, 6);
        return s;
    }
    case ValueType::null_type:
        break;
    }
    return "";
}

// Picks the path by the value's type. The format is split before its prefixes are taken and its
// names expanded, so a ";" inside an expanded name does not start a new section.
Formatted format_value(const Value& v, std::string_view format, const Locale& loc) {
    Formatted out;
    std::string fmt(format);
    // [currency] as a whole format brings the locale's sections.
    {
        std::string t = lower_ascii(fmt);
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        std::size_t b = 0;
        while (b < t.size() && t[b] == ' ')
            ++b;
        // Swapping in the whole pattern before the split lets its negative, zero and null sections
        // take effect; inside a larger format expand_names inserts only the first of them.
        if (t.substr(b) == "[currency]") fmt = loc.currency;
    }
    const std::vector<std::string> secs = sections_of(fmt);
    if (numeric_type(v.type())) {
        if (v.is_null()) {
            out.text = format_number(0, secs, true, out.color, loc);
            return out;
        }
        const double d = v.type() == ValueType::boolean ? (v.boolean() ? 1.0 : 0.0) : v.num();
        // A boolean is shown as 1 or 0 only if the format has a "#" or "0" place; otherwise it
        // shows as true or false.
        if (v.type() == ValueType::boolean && lower_ascii(fmt).find('#') == std::string::npos &&
            fmt.find('0') == std::string::npos) {
            out.text = default_text(v, loc);
            return out;
        }
        out.text = format_number(d, secs, false, out.color, loc);
        return out;
    }
    // Strings, dates and times: format;null.
    const std::size_t idx = v.is_null() ? 1 : 0;
    // With no second section a null gives empty text and no color.
    if (idx >= secs.size()) return out;
    Prefix p = strip_prefix(secs[idx]);
    out.color = p.color;
    if (v.is_null()) {
        out.text = literal_text(p.rest);
        return out;
    }
    if (p.general) {
        out.text = default_text(v, loc);
        return out;
    }
    const std::string body = expand_names(p.rest, loc, false);
    if (v.type() == ValueType::string) {
        if (body.find('@') != std::string::npos) {
            out.text = format_string(v.str(), body);
        } else if (auto n = parse_number(v.str())) {
            // Starts again with the full format, so that the parsed number can choose its own
            // section and color: a text read as -5 in "0;(0)" shows "(5)". The new value is no
            // string, so this goes one level deep. Numbers are tried before dates, and text that
            // is neither is shown as it is.
            out = format_value(Value(*n), format, loc);
        } else if (auto dt = parse_datetime(v.str(), loc)) {
            out = format_value(Value(*dt), format, loc);
        } else {
            out.text = v.str();
        }
        return out;
    }
    out.text = format_datetime(as_datetime(v), body, loc);
    return out;
}

// Fits a string into the places of a mask; other types use the mask as an ordinary format. "(555)
// 1234" in "###-####" gives "555-1234", since "#" passes over the brackets and the blank.
std::string apply_edit_mask(const Value& v, std::string_view mask, const Locale& loc) {
    if (v.is_null()) return "";
    if (v.type() != ValueType::string) return format_value(v, mask, loc).text;
    const std::string& s = v.str();
    std::string out;
    std::size_t si = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char m = mask[i];
        if (m == '#' || m == 'a' || m == 'x' || m == '!' || m == '^') {
            // Characters of the value that the position cannot take are passed over.
            while (si < s.size()) {
                const std::size_t start = si;
                // Advances si whether or not the character fits, so a passed-over character is not
                // offered to later places. Mask "#a" with "b1" gives "1".
                const char32_t c = utf8::next(s, si);
                const bool fits = m == '#'   ? utf8::is_digit(c)
                                  : m == 'a' ? (utf8::is_digit(c) || utf8::is_alpha(c))
                                             : true;
                if (!fits) continue;
                if (m == '!')
                    utf8::append(out, utf8::to_upper(c));
                else if (m == '^')
                    utf8::append(out, utf8::to_lower(c));
                else
                    out += s.substr(start, si - start);
                break;
            }
        } else {
            // Literals are written even after the value has run out: "12" in "###-##" gives "12-".
            out += m;
        }
    }
    return out;
}

} // namespace fenqar::host::expr
