/*
 * Checks how database cells become report values, mostly through a table that pairs a column type
 * and a cell with the expected result. Short helpers build the cells and dates so that a case fits
 * on one line. A refused conversion shows as an empty optional, while a null cell converts to a
 * null that still carries the column's type. The last tests cover conversion without a column type
 * and the text forms of numbers, dates and times, including the way back from text to a datetime.
 */
#include "host/datawindow/sql/column_value.h"

#include <gtest/gtest.h>

namespace fenqar::host::sql {
namespace {

// Takes 64 bits so that cases such as 4294967295 and 9007199254740993 reach the cell whole.
DbValue I(int64_t v) {
    return DbValue::of_integer(v);
}
DbValue R(double v) {
    return DbValue::of_real(v);
}
DbValue T(const char* v) {
    return DbValue::of_text(v);
}

Date D(int y, int m, int d) {
    return Date{y, m, d};
}
// The last argument counts microseconds: a text ending in ".25" is expected as 250000.
DateTime DT(int y, int mo, int d, int h, int mi, int s, int us = 0) {
    return DateTime{Date{y, mo, d}, Time{h, mi, s, us}};
}

struct Case {
    const char* type;
    DbValue cell;
    // Empty when the cell must be refused. A null result would be a filled optional holding a null
    // Value.
    std::optional<Value> want;
};

TEST(ColumnValue, ConversionsByColumnType) {
    const std::optional<Value> none;
    // For dates the storage class picks the reading: a real is a Julian day, an integer is Unix
    // seconds. Julian days begin at noon, so 2460340.5 is midnight on 2024-01-31 and 2460341.0 is
    // noon of that day. 1706708707 is 49507 seconds past that midnight, which gives 13:45:07.
    const Case cases[] = {
        // text columns take every storage class as text
        {"char(20)", T("Ann"), Value("Ann")},
        {"char(2)", T("longer than two"), Value("longer than two")}, // never cut
        {"string", I(42), Value("42")},
        {"char(10)", R(2.5), Value("2.5")},
        {"char(10)", I(9007199254740993), Value("9007199254740993")}, // beyond double precision
        {"char(10)", DbValue::of_blob(std::string("a\0b", 3)), Value(std::string("a\0b", 3))},
        // whole-number types cut fractions and keep to their range
        {"long", I(7), Value(7)},
        {"long", R(2.9), Value(2)},
        {"long", R(-2.9), Value(-2)},
        {"long", T(" 12 "), Value(12)},
        {"long", T("12abc"), none},
        {"long", T(""), none},
        {"long", I(2147483648), none},
        {"long", I(-2147483648), Value(-2147483648.0)},
        {"ulong", I(4294967295), Value(4294967295.0)},
        {"ulong", I(-1), none},
        {"int", I(32767), Value(32767)},
        {"int", I(40000), none},
        {"long", DbValue::of_blob("x"), none},
        // numbers
        {"number", I(3), Value(3)},
        {"number", R(0.1), Value(0.1)},
        {"real", T("1e3"), Value(1000)},
        {"number", T("nan"), none},
        {"number", T("inf"), none},
        {"number", T("-0.5"), Value(-0.5)},
        {"number", T("+4"), Value(4)},
        // decimals round to their scale
        {"decimal(2)", R(1.005), Value(1.0, ValueType::decimal)}, // 1.005 is 1.00499… in binary
        {"decimal(2)", R(2.675001), Value(2.68, ValueType::decimal)},
        {"decimal(0)", R(2.5), Value(3.0, ValueType::decimal)},
        {"decimal(10,3)", T("1.23456"), Value(1.235, ValueType::decimal)},
        {"decimal", R(1.23456), Value(1.23456, ValueType::decimal)},
        // dates from ISO text and from numbers
        {"date", T("2024-02-29"), Value(D(2024, 2, 29))},
        {"date", T("2023-02-29"), none},
        {"date", T("2024-13-01"), none},
        {"date", T("2024-01-31 13:45:00"), Value(D(2024, 1, 31))},
        {"date", T("2024/01/31"), Value(D(2024, 1, 31))},
        {"date", T("31.01.2024"), none},
        {"date", R(2460340.5), Value(D(2024, 1, 31))},  // Julian day number
        {"date", I(1706659200), Value(D(2024, 1, 31))}, // Unix seconds
        {"datetime", T("2024-01-31 13:45:07"), Value(DT(2024, 1, 31, 13, 45, 7))},
        {"datetime", T("2024-01-31T13:45:07.25"), Value(DT(2024, 1, 31, 13, 45, 7, 250000))},
        {"datetime", T("2024-01-31 13:45:07.1234567Z"), Value(DT(2024, 1, 31, 13, 45, 7, 123456))},
        {"datetime", T("2024-01-31 13:45"), Value(DT(2024, 1, 31, 13, 45, 0))},
        {"datetime", T("2024-01-31"), Value(DT(2024, 1, 31, 0, 0, 0))},
        {"datetime", T("2024-01-31 25:00:00"), none},
        {"datetime", T("2024-01-31 13:45:07 extra"), none},
        {"timestamp", R(2460341.0), Value(DT(2024, 1, 31, 12, 0, 0))},
        {"datetime", I(1706708707), Value(DT(2024, 1, 31, 13, 45, 7))},
        {"datetime", I(-86400), Value(DT(1969, 12, 31, 0, 0, 0))},
        {"datetime", R(1e300), none},
        {"time", T("08:30"), Value(Time{8, 30, 0, 0})},
        {"time", T("08:30:15.5"), Value(Time{8, 30, 15, 500000})},
        {"time", T("2024-01-31 08:30:15"), Value(Time{8, 30, 15, 0})},
        {"time", T("8:30"), none},
        {"time", T("23:60"), none},
        {"time", I(1706708707), Value(Time{13, 45, 7, 0})},
        // case and blanks of the type name do not count; unknown types hold text
        {" DateTime ", T("2024-01-31 01:02:03"), Value(DT(2024, 1, 31, 1, 2, 3))},
        {"LONG", I(5), Value(5)},
        {"blob", T("x"), Value("x")},
        {"whatever", I(5), Value("5")},
    };
    for (const Case& c : cases) {
        // Shows the cell's text, integer and real together, so the message needs no branch on
        // which of them the cell uses.
        SCOPED_TRACE(std::string(c.type) + " from " + c.cell.text + std::to_string(c.cell.integer) +
                     "/" + std::to_string(c.cell.real));
        std::optional<Value> got = column_value(c.cell, c.type);
        // Must come before the comparison: once both sides agree, a filled result means that the
        // expected value can be dereferenced too. A mismatch ends the whole test, so later cases
        // do not run.
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.want);
        }
    }
}

TEST(ColumnValue, NullGivesANullOfTheColumnType) {
    const std::pair<const char*, ValueType> types[] = {
        {"char(10)", ValueType::string},    {"long", ValueType::number},
        {"real", ValueType::number},        {"decimal(2)", ValueType::decimal},
        {"date", ValueType::date},          {"datetime", ValueType::datetime},
        {"timestamp", ValueType::datetime}, {"time", ValueType::time},
    };
    for (auto [type, vt] : types) {
        // A default-built cell is the null one.
        auto v = column_value(DbValue{}, type);
        ASSERT_TRUE(v.has_value()) << type;
        EXPECT_TRUE(v->is_null()) << type;
        EXPECT_EQ(v->type(), vt) << type;
        // The type lookup must agree with the type that the conversion gives its null.
        EXPECT_EQ(column_value_type(type), vt) << type;
    }
    // An unknown name has no value type here, although column_value turns a cell of such a column
    // into text, as the "whatever" case above shows.
    EXPECT_EQ(column_value_type("blobby"), std::nullopt);
}

// With no column type given, the cell's own storage class decides the value's type.
TEST(ColumnValue, NaturalValues) {
    EXPECT_EQ(natural_value(I(3)), Value(3));
    EXPECT_EQ(natural_value(R(0.5)), Value(0.5));
    EXPECT_EQ(natural_value(T("x")), Value("x"));
    EXPECT_TRUE(natural_value(DbValue{}).is_null());
}

// Years are padded to four digits. A fraction is left out when zero and otherwise written with six
// digits, so 40 microseconds become ".000040".
TEST(ColumnValue, IsoTextsRoundTrip) {
    EXPECT_EQ(iso_text(D(987, 3, 4)), "0987-03-04");
    EXPECT_EQ(iso_text(Time{1, 2, 3, 0}), "01:02:03");
    EXPECT_EQ(iso_text(Time{1, 2, 3, 40}), "01:02:03.000040");
    DateTime dt = DT(2024, 12, 31, 23, 59, 59, 999999);
    EXPECT_EQ(iso_text(dt), "2024-12-31 23:59:59.999999");
    EXPECT_EQ(parse_iso_datetime(iso_text(dt)), dt);
    EXPECT_EQ(number_text(12), "12");
    EXPECT_EQ(number_text(0.1), "0.1");
    // Negative zero loses its sign in the text.
    EXPECT_EQ(number_text(-0.0), "0");
}

} // namespace
} // namespace fenqar::host::sql
