/*
 * Pins down the text, number, UTF-8 and calendar helpers that the host code shares. Most tests
 * walk a table of inputs and expected results, and SCOPED_TRACE names the row that failed. Number
 * parsing is checked twice: first on the base parser with text trimmed beforehand, then through
 * three callers that get the raw text and trim it themselves. The tests share no state and can run
 * in any order.
 */
#include "host/base/calendar.h"
#include "host/base/number.h"
#include "host/base/text.h"
#include "host/base/utf8.h"
#include "host/datawindow/convert.h"
#include "host/datawindow/expr/calendar.h"
#include "host/datawindow/sql/column_value.h"

#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace base = fenqar::host::base;
namespace utf8 = fenqar::host::base::utf8;

namespace {

TEST(Number, OneGrammar) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // An empty optional means the whole text is refused: a valid prefix such as the 1 in "1e" or
    // "1,5" does not count, and "1e999" is refused for exceeding a double instead of becoming
    // infinity.
    const Case cases[] = {
        {" 1e3 ", 1000}, {"+.5", 0.5}, {"1.", 1},  {"-0", 0},   {"-.5E+2", -50}, {"007", 7},
        {"inf", {}},     {"nan", {}},  {"1e", {}}, {"1e+", {}}, {"0x10", {}},    {"1,5", {}},
        {"", {}},        {" ", {}},    {".", {}},  {"+", {}},   {"+-5", {}},     {"1 000", {}},
        {"1e999", {}},   {"--1", {}},  {"5-", {}}, {"１", {}}, // a full-width digit is no digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Trimming touches only the ends, so " 1e3 " parses while "1 000" keeps its inner blank
        // and is refused.
        std::optional<double> v = base::parse_number(base::trim(c.text, base::blanks));
        EXPECT_EQ(v, c.value);
    }
    // Negative zero compares equal to zero, so the table row cannot show that the sign survives;
    // signbit can.
    EXPECT_TRUE(std::signbit(*base::parse_number("-0")));
}

// Every caller reads the same grammar; they differ only in what they trim around it.
TEST(Number, CallersDifferOnlyInTheirTrim) {
    struct Case {
        const char* text;
        bool item, expression, stored;
    };
    // The surrounding characters tell the callers apart: a carriage return stops only the
    // expression reader, and a newline is accepted only for stored values.
    const Case cases[] = {
        {"\t12 ", true, true, true},   {"12\r", true, false, true}, {"\n12\n", false, false, true},
        {"+-12", false, false, false}, {"1e", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fenqar::host::parse_number(c.text).has_value(), c.item);
        EXPECT_EQ(fenqar::host::expr::parse_number(c.text).has_value(), c.expression);
        EXPECT_EQ(fenqar::host::sql::parse_number_text(c.text).has_value(), c.stored);
    }
}

TEST(Text, TrimSetsAndAsciiCase) {
    EXPECT_EQ(base::trim(" \tx y\t ", base::spaces), "\tx y\t");
    EXPECT_EQ(base::trim(" \tx y\t ", base::blanks), "x y");
    EXPECT_EQ(base::trim("\r\n x \r\n", base::blanks), "\r\n x \r\n");
    EXPECT_EQ(base::trim("\r\n x \r\n", base::white_space), "x");
    EXPECT_EQ(base::trim("   ", base::blanks), "");
    EXPECT_EQ(base::trim_end(" x ", base::spaces), " x");
    // Only ASCII letters change, so byte positions of UTF-8 text stay where they were.
    EXPECT_EQ(base::lower_ascii("ÄBC_é"), "Äbc_é");
    EXPECT_EQ(base::upper_ascii("äbc"), "äBC");
    EXPECT_TRUE(base::iequal_ascii("Report.Name", "report.NAME"));
    // The second bytes, 84 and A4 hex, differ by the same bit as ASCII upper and lower case, so
    // folding by that bit without a letter check would wrongly match them.
    EXPECT_FALSE(base::iequal_ascii("Ä", "ä"));
    EXPECT_FALSE(base::iequal_ascii("ab", "abc"));
}

TEST(Utf8, DecodeTakesOneByteOrAWholeSequence) {
    struct Case {
        std::string bytes;
        char32_t c;
        std::size_t size;
        bool valid;
    };
    // A broken sequence consumes one byte, so reading resumes at the next; a complete one with a
    // forbidden value consumes its full length.
    const Case cases[] = {
        {"A", U'A', 1, true},
        {"\xC3\xA9", U'é', 2, true},
        {"\xE2\x82\xAC", U'€', 3, true},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
        {"\x80", 0xFFFD, 1, false},             // a continuation byte alone
        {"\xFF", 0xFFFD, 1, false},             // no lead byte
        {"\xE2\x82", 0xFFFD, 1, false},         // cut short
        {"\xE2\x41\x41", 0xFFFD, 1, false},     // a bad continuation
        {"\xC0\xAF", 0xFFFD, 2, false},         // overlong
        {"\xED\xA0\x80", 0xFFFD, 3, false},     // a surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 4, false}, // past U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const utf8::Decoded d = utf8::decode(c.bytes, 0);
        EXPECT_EQ(d.c, c.c);
        EXPECT_EQ(d.size, c.size);
        EXPECT_EQ(d.valid, c.valid);
        EXPECT_EQ(utf8::valid(c.bytes), c.valid);
    }
}

TEST(Utf8, LengthsAndOffsets) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC";
    EXPECT_EQ(utf8::length(text), 3u);
    EXPECT_EQ(utf8::lead_count(text), 3u);
    // Offsets count bytes: one for the letter a plus two for é gives 3. An index past the end
    // yields the text's size.
    EXPECT_EQ(utf8::offset(text, 2), 3u);
    EXPECT_EQ(utf8::offset(text, 9), text.size());
    // Malformed bytes: each is one character to the reader, a lead count sees no character.
    EXPECT_EQ(utf8::length("\x80\x80"), 2u);
    EXPECT_EQ(utf8::lead_count("\x80\x80"), 0u);
    // An overlong sequence is read byte by byte, so the next character is not lost.
    std::size_t i = 0;
    // The literal is split because a hex escape would otherwise take the A as another digit. The
    // index carries over to the second call.
    EXPECT_EQ(utf8::next("\xC0"
                         "A",
                         i),
              0xFFFDu);
    EXPECT_EQ(utf8::next("\xC0"
                         "A",
                         i),
              U'A');

    std::string out;
    // A surrogate and a value past 10FFFF are each written as the replacement character, EF BF BD.
    for (char32_t c : {U'A', U'é', char32_t{0xD800}, char32_t{0x110000}, U'\U0001F600'})
        utf8::append(out, c);
    EXPECT_EQ(out, "A\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xF0\x9F\x98\x80");
}

TEST(Calendar, LeapYearsAndMonthLengths) {
    struct Case {
        int year, month, days;
    };
    // Century years are leap only when divisible by 400, hence 28 days for 1900 and 29 for 2000.
    const Case cases[] = {{2024, 2, 29}, {2023, 2, 28},  {1900, 2, 28}, {2000, 2, 29},
                          {2023, 4, 30}, {2023, 12, 31}, {1, 1, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        EXPECT_EQ(base::days_in_month(c.year, c.month), c.days);
    }
    EXPECT_FALSE(base::is_leap_year(2100));
    EXPECT_TRUE(base::is_leap_year(2400));
}

} // namespace
