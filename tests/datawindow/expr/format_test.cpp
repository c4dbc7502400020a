/*
 * Formats numbers, dates, times and strings through display formats and compares the resulting
 * text, with the default locale unless a test brings its own. Colours are checked separately,
 * because the table helper looks at the text alone. Edit masks go through their own function and
 * give different meanings to some characters. The last test feeds malformed and very long formats,
 * where finishing is what counts.
 */
#include "host/datawindow/expr/format.h"
#include "host/datawindow/expr/locale.h"

#include <gtest/gtest.h>

namespace fenqar::host::expr {
namespace {

struct Case {
    Value value;
    const char* format;
    const char* text;
};

// Compares only the text of the result; a colour named in a format passes unnoticed here.
void check(const std::vector<Case>& cases, const Locale& loc = default_locale()) {
    for (const auto& c : cases)
        EXPECT_EQ(format_value(c.value, c.format, loc).text, c.text) << "format " << c.format;
}

// Sections split by semicolons serve positive, negative, zero and null values in that order. A
// negative section supplies its own sign, so -5 shows as ($5.00) with no minus. Rounding comes
// before layout: 999.996 becomes 1,000.00 with its separator, 99999 moves up to 1.0E+05, and
// -0.004 loses its sign along with its digits. Digits fill from the right, so 5551234 in ###-####
// gives 555-1234.
TEST(Format, Numbers) {
    check({
        {1234.5, "#,##0.00", "1,234.50"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {0, "#,##0.00", "0.00"},
        {0.004, "0.00", "0.00"},
        {-0.004, "0.00", "0.00"},
        {1.005, "0.00", "1.01"},
        {999.996, "#,##0.00", "1,000.00"},
        {5, "#,##0.##", "5"},
        {5.1, "#,##0.##", "5.1"},
        {0.25, "0%", "25%"},
        {0.1234, "0.0%", "12.3%"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.00012345, "0.00E+00", "1.23E-04"},
        {12345, "0.0e-0", "1.2e4"},
        {99999, "0.0E+00", "1.0E+05"},
        {0, "0.00E+00", "0.00E+00"},
        {5, "$#,##0.00;($#,##0.00)", "$5.00"},
        {-5, "$#,##0.00;($#,##0.00)", "($5.00)"},
        {0, "#,##0;(#,##0);\"zero\"", "zero"},
        {0, "#,##0;;0", "0"},
        {Value::null(ValueType::number), "#,##0;(#,##0);zero;\"n/a\"", "n/a"},
        {Value::null(ValueType::number), "#,##0", ""},
        {42, "[RED]#,##0", "42"},
        {-42, "#,##0;[RED](#,##0)", "(42)"},
        {1234.5, "[General]", "1234.5"},
        {1234.5, "[general]", "1234.5"},
        {-1234.5, "[currency]", "($1,234.50)"},
        {1234.5, "[Currency]", "$1,234.50"},
        {7, "\"No. \"000", "No. 007"},
        {7, "'#'0", "#7"},
        {7, "\\#0", "#7"},
        {5551234, "###-####", "555-1234"},
        {12, "0000", "0012"},
        {12.345, "#", "12"},
        {0.5, "#", "1"},
        {0.4, "#.#", ".4"},
        {3, "??.0", " 3.0"},
        {1e20, "#,##0", "100,000,000,000,000,000,000"},
    });
}

// The colour comes from the section that was chosen, so 1 has none where only the negative section
// names red. Red is the lowest byte, hence 255 for red and 16711680 for blue, and a number in
// brackets is taken as the colour itself.
TEST(Format, NumberColours) {
    const Locale& loc = default_locale();
    EXPECT_EQ(format_value(Value(-1), "#,##0;[RED]-#,##0", loc).color, 255);
    EXPECT_EQ(format_value(Value(1), "#,##0;[RED]-#,##0", loc).color, std::nullopt);
    EXPECT_EQ(format_value(Value(1), "[BLUE]0", loc).color, 16711680);
    EXPECT_EQ(format_value(Value(1), "[16711935]0", loc).color, 16711935);
}

// In a format the comma and point keep their fixed roles; the locale replaces them only in the
// output, so "#,##0.00" yields 1.234,50.
TEST(Format, LocaleSeparatorsAndPatterns) {
    Locale de;
    de.decimal_separator = ",";
    de.thousands_separator = ".";
    de.short_date = "dd.mm.yyyy";
    de.currency = "#,##0.00 \"€\";-#,##0.00 \"€\"";
    check(
        {
            {1234.5, "#,##0.00", "1.234,50"},
            {-1234.5, "[currency]", "-1.234,50 €"},
            {Date{2024, 1, 5}, "[shortdate]", "05.01.2024"},
        },
        de);
}

// The letter m is a month or a minute depending on its neighbours: a month in m/d/yy, minutes
// after h or before ss. An AM/PM marker switches to the 12-hour clock, where 0:30 reads 12:30 AM.
// Fractions are cut, so 123456 microseconds show as .123 under fff.
TEST(Format, DatesAndTimes) {
    const Value d = Date{1998, 1, 30};
    const Value dt = DateTime{Date{2024, 7, 4}, Time{15, 7, 9, 123456}};
    const Value t = Time{9, 5, 3, 0};
    check({
        {d, "m/d/yy", "1/30/98"},
        {d, "[red]m/d/yy", "1/30/98"},
        {d, "d-mmm-yy", "30-Jan-98"},
        {d, "dd-mmmm", "30-January"},
        {d, "mmm-yy", "Jan-98"},
        {d, "dddd, mmm d, yyyy", "Friday, Jan 30, 1998"},
        {d, "ddd dd/mm/yyyy", "Fri 30/01/1998"},
        {d, "[shortdate]", "1/30/1998"},
        {d, "[date]", "1/30/1998"},
        {d, "[longdate]", "Friday, January 30, 1998"},
        {dt, "yyyy-mm-dd hh:mm:ss", "2024-07-04 15:07:09"},
        {dt, "yyyy-mm-dd hh:mm:ss.fff", "2024-07-04 15:07:09.123"},
        {dt, "h:mm AM/PM", "3:07 PM"},
        {dt, "hh:mm am/pm", "03:07 pm"},
        {dt, "h a/p", "3 p"},
        {dt, "[shortdate] [time]", "7/4/2024 3:07:09 PM"},
        {dt, "\"on\" d mmm", "on 4 Jul"},
        {t, "hh:mm:ss", "09:05:03"},
        {t, "h:mm", "9:05"},
        {t, "[time]", "9:05:03 AM"},
        {t, "m:ss", "5:03"},
        {Value(Time{0, 30, 0, 0}), "h:mm AM/PM", "12:30 AM"},
        {Value(Time{12, 0, 0, 0}), "h AM/PM", "12 PM"},
        {Value::null(ValueType::date), "yyyy-mm-dd;'none'", "none"},
        {Value::null(ValueType::date), "yyyy-mm-dd", ""},
        {d, "[General]", "1/30/1998"},
    });
}

// Each @ takes one character. When the text runs out the literals can still appear, which is why
// "55512" ends in a dash. Text that reads as a number accepts a number format, and other text
// passes through unchanged.
TEST(Format, Strings) {
    check({
        {"5551234567", "(@@@) @@@-@@@@", "(555) 123-4567"},
        {"55512", "(@@@) @@@-@@@@", "(555) 12-"},
        {"中文字", "@-@-@", "中-文-字"},
        {"abc", "'x'@@@", "xabc"},
        {Value::null(ValueType::string), "@@@;'(none)'", "(none)"},
        {"12.5", "0.00", "12.50"},
        {"plain", "0.00", "plain"},
        {"abc", "[General]", "abc"},
    });
}

// Here # takes a digit, ! turns a letter into upper case, and a takes letters or digits and skips
// the rest, so "a-b c" becomes abc. Numbers and dates follow the ordinary display formats.
TEST(Format, EditMasks) {
    const Locale& loc = default_locale();
    EXPECT_EQ(apply_edit_mask(Value("5551234567"), "(###) ###-####", loc), "(555) 123-4567");
    EXPECT_EQ(apply_edit_mask(Value("ab12cd"), "!!-##-^^", loc), "AB-12-cd");
    EXPECT_EQ(apply_edit_mask(Value("a-b c"), "aaa", loc), "abc");
    EXPECT_EQ(apply_edit_mask(Value("x1!"), "xxx", loc), "x1!");
    EXPECT_EQ(apply_edit_mask(Value(1234.5), "###,##0.00", loc), "1,234.50");
    EXPECT_EQ(apply_edit_mask(Value(Date{2024, 1, 5}), "mm/dd/yyyy", loc), "01/05/2024");
    EXPECT_EQ(apply_edit_mask(Value::null(ValueType::string), "###", loc), "");
}

TEST(Format, HostileFormatsEnd) {
    const Locale& loc = default_locale();
    // Unclosed quotes and brackets, long runs and stray characters never hang or crash.
    const char* formats[] = {"\"abc",  "[",       "[RED", "0.0.0.0", "E+",
                             "#,#,#,", ";;;;;;;", "\\",   "'",       "%%%%%%%%%%%%0"};
    // Each format is tried on three kinds of value, since number, date and string formats are read
    // differently. The results are dropped because no particular text is required.
    for (const char* f : formats) {
        (void)format_value(Value(12.5), f, loc);
        (void)format_value(Value(Date{2024, 1, 1}), f, loc);
        (void)format_value(Value("abc"), f, loc);
    }
    // A long but valid format must come out in full, one digit per zero.
    EXPECT_EQ(format_value(Value(1), std::string(10000, '0'), loc).text.size(), 10000u);
}

} // namespace
} // namespace fenqar::host::expr
