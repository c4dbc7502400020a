/*
 * Checks the translation of a locale's Windows-style date, time, number and currency settings into
 * workbook number formats. The functions take plain values, so no locale has to be set and no
 * helper object made.
 */
#include "fenqar/platform/locale_notation.h"

#include <gtest/gtest.h>

namespace fenqar {
namespace {

TEST(LocaleNotation, DateAndTimePatterns) {
    // Apostrophe literals become double-quoted ones and take in the spaces beside them: d 'de'
    // MMMM gives d" de "mmmm. A doubled apostrophe stands for one. H and h both become h, and tt
    // becomes AM/PM. An era mark such as gg is dropped, but the space after it stays.
    struct Case {
        const char* windows;
        const char* workbook;
    } cases[] = {
        {"M/d/yyyy", "m/d/yyyy"},                     // en-US
        {"dd/MM/yyyy", "dd/mm/yyyy"},                 // en-GB
        {"dd.MM.yyyy", "dd.mm.yyyy"},                 // de-DE
        {"yyyy/M/d", "yyyy/m/d"},                     // zh-CN
        {"dddd, MMMM d, yyyy", "dddd, mmmm d, yyyy"}, // en-US long
        {"dddd, d. MMMM yyyy", "dddd, d. mmmm yyyy"}, // de-DE long
        {"yyyy'年'M'月'd'日'", "yyyy\"年\"m\"月\"d\"日\""},
        {"h:mm:ss tt", "h:mm:ss AM/PM"},
        {"HH:mm:ss", "hh:mm:ss"},
        {"tt h:mm:ss", "AM/PM h:mm:ss"},
        {"H:mm", "h:mm"},
        {"d 'de' MMMM 'de' yyyy", "d\" de \"mmmm\" de \"yyyy"},
        {"yy-M-d", "yy-m-d"},
        {"gg yyyy/M/d", " yyyy/m/d"},
        {"'It''s' d", "\"It's \"d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(workbook_datetime_pattern(c.windows), c.workbook) << c.windows;
}

TEST(LocaleNotation, NumberAndCurrencyFormats) {
    EXPECT_EQ(workbook_decimal_format(2), "0.00");
    EXPECT_EQ(workbook_decimal_format(3), "0.000"); // whatever the locale's separator
    EXPECT_EQ(workbook_decimal_format(0), "0");
    // A lone "$" goes in bare while other symbols are quoted, even plain letters. The second
    // argument switches grouping, so false gives ###0, and an empty symbol adds no empty quotes.
    EXPECT_EQ(workbook_currency_format("$", true, 2), "$#,##0.00");
    EXPECT_EQ(workbook_currency_format("€", true, 2), "\"€\"#,##0.00");
    EXPECT_EQ(workbook_currency_format("CHF", true, 2), "\"CHF\"#,##0.00");
    EXPECT_EQ(workbook_currency_format("Rs", true, 2), "\"Rs\"#,##0.00");
    EXPECT_EQ(workbook_currency_format("kr", false, 2), "\"kr\"###0.00");
    EXPECT_EQ(workbook_currency_format("¥", true, 0), "\"¥\"#,##0");
    EXPECT_EQ(workbook_currency_format("", true, 2), "#,##0.00");
}

} // namespace
} // namespace fenqar
