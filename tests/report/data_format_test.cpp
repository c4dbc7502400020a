/*
 * Checks how of_dataformat turns a report column's display format into a workbook number format.
 * The call rewrites the format string in place, fills a second string when the format carries an
 * expression, and takes bracketed names from the locale formats it is given. The column type
 * decides what a general or text-mask format becomes.
 */
#include "fenqar/report/data_format.h"

#include <gtest/gtest.h>

namespace fenqar {
namespace {

// The values differ from one another, so a name replaced by the wrong item shows in the result.
const LocaleFormats kLocale{"m/d/yyyy", "dddd, mmmm d, yyyy", "h:mm:ss AM/PM", "0.00",
                            "\"$\"#,##0.00"};

// `format` is taken by value because the call rewrites it. The marker in `exp` shows that a format
// without an expression part leaves the caller's string alone.
std::string mapped(std::string format, const std::string& coltype) {
    std::string exp = "untouched";
    of_dataformat(format, exp, coltype, kLocale);
    EXPECT_EQ(exp, "untouched") << format;
    return format;
}

TEST(DataFormat, Table) {
    // A general format follows the type: decimal(4) gives four places, an unreadable count gives
    // none, and a bare decimal gives two. At most three sections are kept, and empty ones at the
    // end are dropped.
    struct Case {
        const char* format;
        const char* coltype;
        const char* expected;
    } cases[] = {
        {"", "char", ""},
        {"   ", "number", ""},
        {"0.00;", "number", "0.00"},
        {"0.00;;", "number", "0.00"},
        {"#,##0;;0", "number", "#,##0;;0"},
        {"@@@-@@@", "char", "General"},
        {"@@@-@@@", "date", "m/d/yyyy"},
        {"@", "datetime", "m/d/yyyy h:mm:ss AM/PM"},
        {"@", "time", "h:mm:ss AM/PM"},
        {"[General]", "time", "h:mm:ss AM/PM"},
        {"[general]", "decimal(4)", "0.0000"},
        {"[general]", "decimal(0)", "0"},
        {"[general]", "decimal(x)", "0"},
        {"x [general] y", "decimal", "0.00"},
        {"[general]", "long", "General"},
        {"[general]", "Date", "General"}, // types compare exactly
        {"[currency]", "number", "\"$\"#,##0.00"},
        {"[longdate] hh:mm", "date", "dddd, mmmm d, yyyy hh:mm"},
        {"[shortdate] [time]", "datetime", "m/d/yyyy h:mm:ss AM/PM"},
        {"[date]", "date", "m/d/yyyy"},
        {"'Total: '#,##0", "number", "\"Total: \"#,##0"},
        {"0;1;2;3;4", "number", "0;1;2"},
        {"0;'a';'b';'c'", "number", "0;\"a\";\"b\""},
        {"0\" ; \"0;1;2;3", "number", "0\" ; \"0;1;2"}, // ";" in quotes is no section
        {"yyyy-mm-dd", "date", "yyyy-mm-dd"},
        // An apostrophe inside double-quoted text is no delimiter; a double quote inside an
        // apostrophe literal is escaped.
        {"\"It's \"0", "number", "\"It's \"0"},
        {"'say \"hi\" '0", "number", "\"say \"\\\"\"hi\"\\\"\" \"0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapped(c.format, c.coltype), c.expected) << c.format << " / " << c.coltype;
}

TEST(DataFormat, ExpressionPartIsSplitOffFirst) {
    // A TAB parts the format from the quoted expression, and the outer quotes are removed.
    std::string format = "#,##0.00\t\"if(x > 0, '#,##0', '0.00;;')\"";
    std::string exp = "old";
    of_dataformat(format, exp, "number", kLocale);
    EXPECT_EQ(format, "#,##0.00");
    // The expression keeps its apostrophes and sections: it is an expression, not a format.
    EXPECT_EQ(exp, "if(x > 0, '#,##0', '0.00;;')");
}

TEST(DataFormat, LocaleFormatsAreTakenAsTheyAre) {
    LocaleFormats odd = kLocale;
    // If apostrophes were converted after the locale format is put in, the one in "It's" would
    // open a literal.
    odd.shortdate = "\"It's \"d";
    std::string format = "'on '[shortdate]", exp;
    of_dataformat(format, exp, "date", odd);
    EXPECT_EQ(format, "\"on \"\"It's \"d");
}

TEST(DataFormat, ALocaleFormatHoldingTheNameEnds) {
    LocaleFormats odd = kLocale;
    // The replacement contains the very name it replaces, so a search that began again at the
    // start would never finish.
    odd.shortdate = "[date]";
    std::string format = "[date]", exp;
    of_dataformat(format, exp, "date", odd);
    EXPECT_EQ(format, "[date]");
}

} // namespace
} // namespace fenqar
