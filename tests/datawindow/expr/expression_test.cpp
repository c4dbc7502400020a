/*
 * Runs expression text against a small in-memory report and compares the outcome with an expected
 * answer. In the table-driven tests the text is compiled and evaluated for a given row, then
 * turned into answer text under the report's locale, with "!" standing for a failure. The later
 * tests compile by hand to look at status codes, error offsets, nesting limits and the reuse of
 * aggregate results, and others exercise value ordering, truthiness and the parsing of Evaluate
 * requests. The expected numbers depend on the same five fixture rows, so a changed cell affects
 * many tables at once.
 */
#include "host/datawindow/expr/expression.h"
#include "host/datawindow/expr/text.h"
#include "tests/datawindow/expr/fake_report.h"

#include <gtest/gtest.h>

namespace fenqar::host::expr {
namespace {

using test::FakeReport;

// The amounts 10, 20, 30, null and 40 give a sum of 100, a count of 4 and an average of 25. Row 4
// has no amount, row 2 no qty and row 3 no date, time or name, so each of those columns has a row
// on which null handling can be tested.
FakeReport make_report() {
    FakeReport r;
    r.columns = {{"region", ValueType::string}, {"amount", ValueType::number},
                 {"qty", ValueType::number},    {"d", ValueType::date},
                 {"t", ValueType::time},        {"name", ValueType::string},
                 {"code", ValueType::string}};
    // A null carries a type, so a missing amount is still a number null and a missing name a
    // string null.
    const Value n_num = Value::null(ValueType::number);
    const Value n_str = Value::null(ValueType::string);
    r.rows = {
        {"East", 10, 1, Date{2024, 1, 15}, Time{8, 30, 0, 0}, "alice", "A"},
        {"East", 20, n_num, Date{2024, 2, 29}, Time{13, 0, 0, 0}, "Bob", "B"},
        {"West", 30, 3, Value::null(ValueType::date), Value::null(ValueType::time), n_str, "A"},
        {"West", n_num, 4, Date{2023, 12, 31}, Time{23, 59, 59, 0}, "中文字", "C"},
        {"West", 40, 5, Date{2024, 3, 1}, Time{0, 0, 1, 0}, "o'neil smith", "B"},
    };
    // Column 1 is region, which splits the rows into East (1 to 2, amounts 30) and West (3 to 5,
    // amounts 70).
    r.group_column = 1;
    // Set apart from the row under evaluation so that currentrow() and getrow() can be told apart:
    // at row 3 they answer 2 and 3.
    r.current = 2;
    // Keys must be in lower case, because the report lowers the request before it looks it up.
    r.describes = {{"t_1.text", "Total"}, {"datawindow.units", "0"}};
    // Code C, used in row 4, is left out on purpose of the lookup tests, which expect it to
    // display as itself.
    r.code_table = {{"A", "Active"}, {"B", "Blocked"}};
    // Computed fields are compiled as they are added, so the columns have to be in place by now or
    // amount would not resolve.
    r.add_computed("c_total", "amount * 2");
    // Refers to itself, which lets a test confirm that a circular field ends in a failure instead
    // of endless recursion.
    r.add_computed("c_loop", "c_loop + 1");
    return r;
}

// One table line: the text to evaluate, the row to evaluate it on, and the answer text expected
// back.
struct Case {
    const char* expr;
    // Rows count from 1. Tables also pass 0 and 6, which lie just outside the five rows.
    long row;
    const char* answer;
};

// Compiles and evaluates each text afresh, so cases don't influence one another through a shared
// expression. EXPECT lets the rest of the table run after a mismatch, and the status name in the
// message tells apart the many failures that all answer "!".
void check(const FakeReport& r, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const Evaluation ev = evaluate_text(c.expr, r, c.row);
        EXPECT_EQ(describe_answer(ev, r.locale()), c.answer)
            << c.expr << " at row " << c.row << " (" << status_name(ev.status) << ")";
    }
}

// A tilde begins an escape: ~t, ~r and ~n are control characters, ~065 is a decimal code, ~h41 a
// hexadecimal one and ~o102 an octal one, so the last two give 65 and 66, "AB". Doubling a quote
// is not an escape; 'it''s' reads as two literals side by side and fails.
TEST(Expression, LiteralsAndEscapes) {
    const FakeReport r = make_report();
    check(r, {
                 {"1", 1, "1"},
                 {"1.50", 1, "1.5"},
                 {".25", 1, "0.25"},
                 {"1e3", 1, "1000"},
                 {"2.5E-2", 1, "0.025"},
                 {"'it''s'", 1, "!"},
                 {"\"a\" + 'b'", 1, "ab"},
                 {"'x~ty'", 1, "x\ty"},
                 {"'a~r~nb'", 1, "a\r\nb"},
                 {"'say ~\"hi~\"'", 1, "say \"hi\""},
                 {"'it~'s'", 1, "it's"},
                 {"'~~'", 1, "~"},
                 {"'~065~066'", 1, "AB"},
                 {"'~h41~o102'", 1, "AB"},
                 {"true", 1, "true"},
                 {"FALSE", 1, "false"},
                 {"null", 1, ""},
                 {"isnull(null)", 1, "true"},
                 {"'unterminated", 1, "!"},
                 {"", 1, "!"},
                 {"   ", 1, "!"},
             });
}

// Power binds tighter than a leading minus, so -2 ^ 2 is -(2 ^ 2) = -4, and it groups from the
// left: 2 ^ 3 ^ 2 is 8 ^ 2 = 64, where grouping from the right would give 512. Comparison binds
// tighter than not, not tighter than or, and and tighter than or. Grouping "true or false and
// false" from the left would give false, so that case catches a swapped precedence.
TEST(Expression, PrecedenceAndAssociativity) {
    const FakeReport r = make_report();
    check(r, {
                 {"1 + 2 * 3", 1, "7"},
                 {"(1 + 2) * 3", 1, "9"},
                 {"-2 ^ 2", 1, "-4"},
                 {"2 ^ 3 ^ 2", 1, "64"},
                 {"2 ^ -1", 1, "0.5"},
                 {"10 - 4 - 3", 1, "3"},
                 {"12 / 3 / 2", 1, "2"},
                 {"1 + 2 = 3", 1, "true"},
                 {"not 1 = 2", 1, "true"},
                 {"true or false and false", 1, "true"},
                 {"not true or true", 1, "true"},
                 {"1 < 2 and 2 < 3", 1, "true"},
                 {"1 <> 1", 1, "false"},
                 {"2 >= 2 and 2 <= 1", 1, "false"},
                 {"- - 3", 1, "3"},
                 {"1 +", 1, "!"},
                 {"(1", 1, "!"},
                 {"1 2", 1, "!"},
             });
}

// Row 4 supplies a null amount and row 3 a null name. Arithmetic and comparison pass the null on,
// even for amount * 0. Logic yields a known result when the other side settles it: null or true is
// true, null and false is false, while null and true stays null. An if() whose condition is null
// takes its else branch.
TEST(Expression, NullPropagation) {
    const FakeReport r = make_report();
    check(r, {
                 {"isnull(amount + 1)", 4, "true"},
                 {"isnull(amount * 0)", 4, "true"},
                 {"isnull(name + 'x')", 3, "true"},
                 {"isnull(amount > 1)", 4, "true"},
                 {"isnull(not (amount > 1))", 4, "true"},
                 {"amount > 1 or true", 4, "true"},
                 {"amount > 1 and false", 4, "false"},
                 {"isnull(amount > 1 and true)", 4, "true"},
                 {"isnull(amount > 1 or false)", 4, "true"},
                 {"if(amount > 1, 'yes', 'no')", 4, "no"},
                 {"isnull(len(name))", 3, "true"},
                 {"isnull(string(amount))", 4, "true"},
                 {"isnull(max(amount, 3))", 4, "true"},
             });
}

// Failures of quite different kinds share one answer: mismatched types, division by zero,
// arguments outside a function's domain, unknown names, wrong argument counts, and 10 ^ 400, which
// is beyond the largest double of about 1.8e308.
TEST(Expression, TypeErrorsAndFailuresAnswerBang) {
    const FakeReport r = make_report();
    check(r, {
                 {"today() + 'a'", 1, "!"},
                 {"'a' - 'b'", 1, "!"},
                 {"1 / 0", 1, "!"},
                 {"mod(5, 0)", 1, "!"},
                 {"sqrt(-1)", 1, "!"},
                 {"log(0)", 1, "!"},
                 {"10 ^ 400", 1, "!"},
                 {"no_such_column", 1, "!"},
                 {"#99", 1, "!"},
                 {"nofunc(1)", 1, "!"},
                 {"left('a')", 1, "!"},
                 {"len(5)", 1, "!"},
                 {"d > 5", 1, "!"},
                 {"c_loop", 1, "!"},
                 {"year(5)", 1, "!"},
             });
}

// Names ignore case, and #n picks a column by its position from 1, so #6 is name. A bracketed
// offset counts from the evaluated row: amount[-1] at row 2 reads row 1 and gives 10. Leaving the
// report at either end yields null, not a failure, but an offset that isn't a whole number is
// refused. On a computed field the whole formula moves, so c_total[-1] at row 3 is 20 * 2 = 40.
TEST(Expression, NamesColumnsAndRelativeRows) {
    const FakeReport r = make_report();
    check(r, {
                 {"amount", 2, "20"},
                 {"AMOUNT + Qty", 1, "11"},
                 {"#2", 3, "30"},
                 {"#6", 2, "Bob"},
                 {"amount[-1]", 2, "10"},
                 {"amount[1]", 2, "30"},
                 {"amount[0]", 2, "20"},
                 {"#2[-1]", 3, "20"},
                 {"isnull(amount[-1])", 1, "true"},
                 {"isnull(amount[1])", 5, "true"},
                 {"isnull(amount[ -100 ])", 3, "true"},
                 {"isnull(amount)", 0, "true"},
                 {"isnull(amount)", 6, "true"},
                 {"c_total", 3, "60"},
                 {"c_total[-1]", 3, "40"},
                 {"amount[x]", 1, "!"},
                 {"amount[1.5]", 1, "!"},
             });
}

// A branch that is not chosen can't spoil the result, as the 1/0 case shows. In case(), the first
// clause that fits decides: amount 10 lies in 1 to 15, 20 fits neither clause and falls to else,
// and 40 satisfies is > 25. A null amount matches no clause and also lands in else; with no match
// and no else the result is null.
TEST(Expression, ConditionalsAndCase) {
    const FakeReport r = make_report();
    check(
        r,
        {
            {"if(amount > 15, 'big', 'small')", 1, "small"},
            {"IF(amount > 15, 'big', 'small')", 2, "big"},
            {"if(1, 2, 3)", 1, "2"},
            {"if(1 > 0, 1, 1/0)", 1, "1"},
            {"case(code when 'A' then 1 when 'B', 'C' then 2 else 3)", 1, "1"},
            {"case(code when 'A' then 1 when 'B', 'C' then 2 else 3)", 2, "2"},
            {"case(code when 'A' then 1 when 'B', 'C' then 2 else 3)", 4, "2"},
            {"case(amount when 1 to 15 then 'low' when is > 25 then 'high' else 'mid')", 1, "low"},
            {"case(amount when 1 to 15 then 'low' when is > 25 then 'high' else 'mid')", 2, "mid"},
            {"case(amount when 1 to 15 then 'low' when is > 25 then 'high' else 'mid')", 5, "high"},
            {"case(amount when 1 to 15 then 'low' else 'none')", 4, "none"},
            {"isnull(case(code when 'Z' then 1))", 1, "true"},
            {"case(code)", 1, "!"},
            {"case(code when 'A' 1)", 1, "!"},
        });
}

// Lengths and positions count characters, not bytes, so the three-character name in row 4 has
// length 3 although UTF-8 stores it in nine bytes. Positions start at 1 and counts past the end
// are cut to what is there, while replace() starting beyond the end appends. wordcap() doesn't
// treat an apostrophe as a word break. match() searches anywhere unless anchored with ^ or $, and
// a malformed pattern counts as no match.
TEST(Expression, StringFunctionsCountCharacters) {
    const FakeReport r = make_report();
    check(r, {
                 {"len(\"中文\")", 1, "2"},
                 {"len(name)", 4, "3"},
                 {"left(name, 2)", 4, "中文"},
                 {"right(name, 1)", 4, "字"},
                 {"mid(name, 2)", 4, "文字"},
                 {"mid(name, 2, 1)", 4, "文"},
                 {"mid('abc', 0)", 1, ""},
                 {"mid('abc', 4)", 1, ""},
                 {"mid('abc', 2, 10)", 1, "bc"},
                 {"pos(name, '字')", 4, "3"},
                 {"pos('abcabc', 'c', 4)", 1, "6"},
                 {"pos('abc', 'z')", 1, "0"},
                 {"left('abc', 10)", 1, "abc"},
                 {"left('abc', -1)", 1, ""},
                 {"right('abc', 2)", 1, "bc"},
                 {"trim('  a b  ')", 1, "a b"},
                 {"lefttrim('  a ')", 1, "a "},
                 {"righttrim('  a ')", 1, "  a"},
                 {"upper('abcÄé')", 1, "ABCÄÉ"},
                 {"lower('ABC Straße ÀÉ')", 1, "abc straße àé"},
                 {"wordcap(name)", 5, "O'neil Smith"},
                 {"wordcap('hELLO wORLD')", 1, "Hello World"},
                 {"replace('abcdef', 2, 3, 'XY')", 1, "aXYef"},
                 {"replace('中文字', 2, 1, 'x')", 1, "中x字"},
                 {"replace('abc', 10, 1, 'Z')", 1, "abcZ"},
                 {"fill('ab', 5)", 1, "ababa"},
                 {"fill('中', 3)", 1, "中中中"},
                 {"'[' + space(3) + ']'", 1, "[   ]"},
                 {"char(65) + char(20013)", 1, "A中"},
                 {"asc('A')", 1, "65"},
                 {"asc('中')", 1, "20013"},
                 {"asc('')", 1, "0"},
                 {"match('abc123', '^[a-z]+[0-9]+$')", 1, "true"},
                 {"match('abc', '^b')", 1, "false"},
                 {"match('abc', 'b')", 1, "true"},
                 {"match('a.c', 'a\\.c')", 1, "true"},
                 {"match('abc', 'a.?c')", 1, "true"},
                 {"match('ac', 'ab+c')", 1, "false"},
                 {"match('x', '[')", 1, "false"},
                 {"'a' + name", 2, "aBob"},
                 // A number joins a string as its text.
                 {"1 + 'a'", 1, "1a"},
                 {"'Page ' + page() + ' of ' + pageCount()", 1, "Page 1 of 1"},
             });
}

// Two million spaces are refused and a thousand accepted, so the limit lies somewhere between; a
// negative count is taken as zero.
TEST(Expression, HugeCountsFailInsteadOfExhaustingMemory) {
    const FakeReport r = make_report();
    check(r, {
                 {"len(space(1e12))", 1, "!"},
                 {"len(space(2000000))", 1, "!"},
                 {"len(fill('ab', 1e15))", 1, "!"},
                 {"len(space(-5))", 1, "0"},
                 {"len(space(1000))", 1, "1000"},
             });
    // Exponential backtracking is cut off by the work bound.
    const std::string evil = "match('" + std::string(40, 'a') + "b', '^a*a*a*a*a*a*a*a*a*c')";
    // The a* groups can share out the forty letters in a vast number of ways, and none of them
    // leads to a c. The expected answer is a failure, not false, so a search that was cut short
    // can't pass for a genuine mismatch.
    EXPECT_EQ(describe_answer(evaluate_text(evil, r, 1), r.locale()), "!");
}

// Rounding works on the decimal value a user sees: 2.675 gives 2.68 and truncating 1.15 keeps
// 1.15, though 1.15 * 100 in doubles falls just below 115. Halves round away from zero, int() goes
// down to the next whole number, truncate() goes towards zero, and mod() takes the sign of its
// first argument. rgb() puts red in the lowest byte, so pure blue is 255 * 65536 = 16711680.
// Answers show 15 significant digits, which turns 0.1 + 0.2 into 0.3.
TEST(Expression, NumberFunctions) {
    const FakeReport r = make_report();
    check(r, {
                 {"abs(-3.5)", 1, "3.5"},
                 {"round(2.675, 2)", 1, "2.68"},
                 {"round(-2.5, 0)", 1, "-3"},
                 {"round(1234.5, -2)", 1, "1200"},
                 {"truncate(1.15, 2)", 1, "1.15"},
                 {"truncate(-1.99, 0)", 1, "-1"},
                 {"ceiling(1.2)", 1, "2"},
                 {"ceiling(-1.2)", 1, "-1"},
                 {"int(-1.5)", 1, "-2"},
                 {"int(1.5)", 1, "1"},
                 {"mod(7, 3)", 1, "1"},
                 {"mod(-7, 3)", 1, "-1"},
                 {"max(3, 7)", 1, "7"},
                 {"min(3, 7)", 1, "3"},
                 {"max('a', 'b')", 1, "b"},
                 {"sign(-4)", 1, "-1"},
                 {"sign(0)", 1, "0"},
                 {"sqrt(16)", 1, "4"},
                 {"round(log(exp(2)), 10)", 1, "2"},
                 {"logten(1000)", 1, "3"},
                 {"round(pi(1), 5)", 1, "3.14159"},
                 {"rgb(255, 0, 0)", 1, "255"},
                 {"rgb(0, 0, 255)", 1, "16711680"},
                 {"rgb(192, 192, 192)", 1, "12632256"},
                 {"0.1 + 0.2", 1, "0.3"},
                 {"1 / 3", 1, "0.333333333333333"},
                 {"1e20", 1, "1e+20"},
                 {"-0.5 * 0", 1, "0"},
             });
}

// number() turns unreadable text into 0 without failing, so isnumber() is the way to tell it from
// a real zero. integer() and long() drop the fraction: '12.9' gives 12 and '-7.5' gives -7.
// isnumber(null) is false, not null, and isdate() checks the calendar, which rules out February
// 30. A second argument to string() is a display format.
TEST(Expression, Conversions) {
    const FakeReport r = make_report();
    check(r, {
                 {"number('12.5') + 1", 1, "13.5"},
                 {"number('abc')", 1, "0"},
                 {"integer('12.9')", 1, "12"},
                 {"long('-7.5')", 1, "-7"},
                 {"real('0.5')", 1, "0.5"},
                 {"dec('1.25') * 2", 1, "2.5"},
                 {"isnumber('1.5e3')", 1, "true"},
                 {"isnumber(' 12 ')", 1, "true"},
                 {"isnumber('12a')", 1, "false"},
                 {"isnumber(amount)", 1, "true"},
                 {"isnumber(null)", 1, "false"},
                 {"isdate('2024-02-30')", 1, "false"},
                 {"isdate('1/15/2024')", 1, "true"},
                 {"isdate('January 15, 2024')", 1, "true"},
                 {"istime('13:05')", 1, "true"},
                 {"istime('25:00')", 1, "false"},
                 {"istime('1:05 pm')", 1, "true"},
                 {"string(12.5)", 1, "12.5"},
                 {"string(amount, '#,##0.00')", 1, "10.00"},
                 {"string(d, 'yyyy-mm-dd')", 2, "2024-02-29"},
                 {"string(true)", 1, "true"},
             });
}

// The report's clock is fixed at 2024-01-15 13:05:09, which makes today() and now() repeatable. An
// unreadable or impossible date becomes 1/1/1900. From 08:30:00 to 13:05:09 is 4 h 35 min 9 s, or
// 16509 seconds, and the 45 days between the dates of rows 1 and 2 make 45 * 86400 = 3888000.
// relativetime() stops at 23:59:59 and does not wrap to the next day. daynumber() gives 2 for a
// Monday, so the week starts on Sunday.
TEST(Expression, DatesAndTimes) {
    const FakeReport r = make_report();
    check(r, {
                 {"d", 1, "1/15/2024"},
                 {"t", 1, "08:30:00"},
                 {"date('2024-03-05')", 1, "3/5/2024"},
                 {"date('3/5/24')", 1, "3/5/2024"},
                 {"date('15-Jan-1999')", 1, "1/15/1999"},
                 {"date('garbage')", 1, "1/1/1900"},
                 {"date(2024, 2, 29)", 1, "2/29/2024"},
                 {"date(2023, 2, 29)", 1, "1/1/1900"},
                 {"datetime(d, t)", 1, "1/15/2024 08:30:00"},
                 {"datetime('2024-01-15 13:05:09')", 1, "1/15/2024 13:05:09"},
                 {"datetime(d)", 2, "2/29/2024 00:00:00"},
                 {"time('13:05:09.25')", 1, "13:05:09.250000"},
                 {"time(1, 2, 3)", 1, "01:02:03"},
                 {"time(datetime(d, t))", 1, "08:30:00"},
                 {"date(datetime(d, t))", 1, "1/15/2024"},
                 {"today()", 1, "1/15/2024"},
                 {"now()", 1, "13:05:09"},
                 {"year(d)", 2, "2024"},
                 {"month(d)", 2, "2"},
                 {"day(d)", 2, "29"},
                 {"hour(t)", 2, "13"},
                 {"minute(t)", 4, "59"},
                 {"second(t)", 4, "59"},
                 {"daysafter(d, today())", 4, "15"},
                 {"daysafter(today(), d)", 2, "45"},
                 {"secondsafter(t, now())", 1, "16509"},
                 {"secondsafter(datetime(d[-1]), datetime(d))", 2, "3888000"},
                 {"relativedate(d, 1)", 2, "3/1/2024"},
                 {"relativedate(d, -366)", 2, "2/28/2023"},
                 {"relativetime(t, 90)", 1, "08:31:30"},
                 {"relativetime(t, 10)", 4, "23:59:59"},
                 {"dayname(d)", 1, "Monday"},
                 {"daynumber(d)", 1, "2"},
                 {"d > date('2024-01-01')", 1, "true"},
                 {"d = date('2024-01-15')", 1, "true"},
                 {"t < now()", 1, "true"},
             });
}

// lookupdisplay() needs a column reference, since it asks the report about a field and a row; a
// literal fails. An offset is honoured: code[1] at row 1 reads B and shows Blocked. bitmap()
// evaluates its argument first and passes the resulting name to the report, which adds the folder.
TEST(Expression, ReportFunctions) {
    const FakeReport r = make_report();
    check(r, {
                 {"getrow()", 3, "3"},
                 {"currentrow()", 3, "2"},
                 {"rowcount()", 0, "5"},
                 {"page()", 3, "1"},
                 {"pagecount()", 3, "1"},
                 {"describe('t_1.text')", 1, "Total"},
                 {"describe('nothing.here')", 1, "!"},
                 {"lookupdisplay(code)", 1, "Active"},
                 {"lookupdisplay(code)", 4, "C"},
                 {"LookUpDisplay(#7) ", 2, "Blocked"},
                 {"lookupdisplay(code[1])", 1, "Blocked"},
                 {"isnull(lookupdisplay(code))", 0, "true"},
                 {"lookupdisplay('A')", 1, "!"},
                 {"bitmap('x.bmp')", 1, "pics/x.bmp"},
                 {"bitmap(if(amount > 15, 'big.png', 'small.png'))", 2, "pics/big.png"},
                 {"rowheight()", 2, "62"},
                 {"RowHeight()", 0, "0"},
             });
}

// Leaving out "for" means all rows. Nulls are skipped, not counted as zero, so avg(qty for group
// 1) at row 2 is 1 and not 0.5. Distinct keeps one row per code: A, B and C contribute 10, 20 and
// null, which sum to 30. The argument is worked out per row, so amount * qty gives 10 + 90 + 200 =
// 300. Aggregates can't nest, but max() with two arguments is an ordinary function and may stand
// inside one. Outside the rows a plain sum still works, whereas a cumulative one is null.
TEST(Expression, AggregatesOverEachScope) {
    const FakeReport r = make_report();
    check(r, {
                 {"sum(amount for all)", 1, "100"},
                 {"sum(amount for all)", 0, "100"},
                 {"sum(amount)", 3, "100"},
                 {"sum(amount for group 1)", 1, "30"},
                 {"sum(amount for group 1)", 4, "70"},
                 {"sum(amount for page)", 2, "100"},
                 {"sum(amount for crosstab)", 2, "100"},
                 {"sum(amount for graph)", 2, "100"},
                 {"avg(amount for all)", 1, "25"},
                 {"avg(qty for group 1)", 2, "1"},
                 {"count(amount for all)", 1, "4"},
                 {"count(qty for group 1)", 3, "3"},
                 {"max(amount for all)", 1, "40"},
                 {"min(amount for group 1)", 5, "30"},
                 {"max(name for all)", 1, "中文字"},
                 {"min(d for all)", 1, "12/31/2023"},
                 {"first(amount for group 1)", 4, "30"},
                 {"last(amount for group 1)", 1, "20"},
                 {"isnull(last(amount for all))", 1, "false"},
                 {"cumulativesum(amount for all)", 2, "30"},
                 {"cumulativesum(amount for all)", 4, "60"},
                 {"cumulativesum(amount for group 1)", 5, "70"},
                 {"isnull(cumulativesum(amount for all))", 0, "true"},
                 {"cumulativepercent(amount for all)", 2, "0.3"},
                 {"percent(amount for all)", 5, "0.4"},
                 {"percent(amount for group 1)", 2, "0.666666666666667"},
                 {"count(code for all distinct)", 1, "3"},
                 {"sum(amount for all distinct code)", 1, "30"},
                 {"count(region for all distinct)", 1, "2"},
                 {"sum(c_total for all)", 1, "200"},
                 {"sum(amount * qty for all)", 1, "300"},
                 {"sum(amount[-1] for all)", 1, "60"},
                 {"amount / sum(amount for group 1)", 2, "0.666666666666667"},
                 {"sum(name for all)", 1, "!"},
                 {"sum(amount for group)", 1, "!"},
                 {"sum(amount for everything)", 1, "!"},
                 {"sum(amount, qty)", 1, "!"},
                 {"sum(sum(amount for all) for all)", 1, "!"},
                 {"sum(if(max(amount, 5) > 5, 1, 0) for all)", 1, "4"},
             });
}

// Checks the contract between expression and report: an aggregate result may be reused as long as
// the report gives the same data version, and must be recomputed once the version changes or none
// is given. The steps build on each other, so their order matters.
TEST(Expression, AggregatesAreKeptWhileTheDataVersionHolds) {
    FakeReport r = make_report();
    const Expression e = compile("sum(amount for all)", &r);
    ASSERT_TRUE(e.valid());
    EXPECT_TRUE(e.has_aggregate());
    EXPECT_EQ(evaluate(e, r, 1).value, Value(100));
    // Taken after the first evaluation, which has already read the column. If the kept result is
    // used, the following rows need no further reads.
    const long reads = r.item_reads;
    for (long row = 1; row <= 5; ++row)
        EXPECT_EQ(evaluate(e, r, row).value, Value(100));
    EXPECT_EQ(r.item_reads, reads);

    // Row 1's amount goes from 10 to 110, so the true sum is now 200. The version is left alone on
    // purpose to show that the result follows the version, not the cells.
    r.rows[0][1] = Value(110);
    EXPECT_EQ(evaluate(e, r, 1).value, Value(100)); // same version: the kept result
    ++r.version;
    EXPECT_EQ(evaluate(e, r, 1).value, Value(200));

    // Without a version nothing may be kept. Restoring the 10 brings the sum back to 100, while a
    // stale result would still say 200.
    r.versioned = false;
    r.rows[0][1] = Value(10);
    EXPECT_EQ(evaluate(e, r, 1).value, Value(100));
}

// One compiled expression has to serve every row without carrying anything over from the row
// before.
TEST(Expression, CompiledOnceEvaluatedPerRow) {
    FakeReport r = make_report();
    const Expression e = compile("if(isnull(amount), 0, amount) + qty", &r);
    ASSERT_TRUE(e.valid());
    // Row 2 has an amount but no qty, so its sum is null. In row 4 the isnull() test replaces the
    // missing amount with 0, giving 0 + 4 = 4.
    const char* expected[] = {"11", "", "33", "4", "45"};
    for (long row = 1; row <= 5; ++row)
        EXPECT_EQ(describe_answer(evaluate(e, r, row), r.locale()), expected[row - 1]) << row;

    // Without names at compile time the context resolves them at evaluation.
    const Expression late = compile("amount * 2");
    ASSERT_TRUE(late.valid());
    EXPECT_EQ(evaluate(late, r, 2).value, Value(40));
    // With no report at hand the compiler can't know that the name is wrong, so the expression
    // counts as valid and the error appears only on evaluation.
    const Expression missing = compile("nope + 1");
    EXPECT_TRUE(missing.valid());
    EXPECT_EQ(evaluate(missing, r, 1).status, Status::unknown_name);
}

// Offsets count from 0 and point at the place that caused the error. "amount +" is eight
// characters long and lacks its right operand, so the offset is 8, the end of the text. Errors in
// a call are reported at the function's name.
TEST(Expression, CompileErrorsCarryStatusAndOffset) {
    const FakeReport r = make_report();
    struct Err {
        const char* text;
        Status status;
        std::size_t offset;
    } errors[] = {
        {"amount +", Status::syntax_error, 8},
        {"amount + nope", Status::unknown_name, 9},
        {"frob(1)", Status::unknown_function, 0},
        {"mid('a')", Status::wrong_arguments, 0},
        {"", Status::empty, 0},
        {"1 ? 2", Status::syntax_error, 2},
    };
    for (const auto& x : errors) {
        const Expression e = compile(x.text, &r);
        EXPECT_FALSE(e.valid()) << x.text;
        EXPECT_EQ(e.status(), x.status) << x.text;
        EXPECT_EQ(e.error_offset(), x.offset) << x.text;
        // Evaluating an expression that failed to compile hands back the compile status, so a
        // caller that skips valid() still learns the cause.
        EXPECT_EQ(evaluate(e, r, 1).status, x.status) << x.text;
    }
}

// Each form below builds depth by a different route, so a limit on parentheses alone would not
// cover them all. The refusal has to come from compile(), as a status.
TEST(Expression, DeepNestingIsRefusedNotACrash) {
    const FakeReport r = make_report();
    std::string deep(5000, '(');
    deep += "1";
    deep += std::string(5000, ')');
    EXPECT_EQ(compile(deep, &r).status(), Status::too_complex);
    // No brackets here, but addition groups from the left, ((1+1)+1)+1, so a long flat chain nests
    // as deeply as a bracketed one.
    std::string chain = "1";
    for (int i = 0; i < 5000; ++i)
        chain += "+1";
    EXPECT_EQ(compile(chain, &r).status(), Status::too_complex);
    std::string negs(5000, '-');
    negs += "1";
    EXPECT_EQ(compile(negs, &r).status(), Status::too_complex);
    std::string nots;
    for (int i = 0; i < 5000; ++i)
        nots += "not ";
    nots += "true";
    EXPECT_EQ(compile(nots, &r).status(), Status::too_complex);
    // Moderate nesting still works.
    std::string ok = "1";
    for (int i = 0; i < 100; ++i)
        ok += "+1";
    EXPECT_EQ(describe_answer(evaluate_text(ok, r, 1), r.locale()), "101");
}

// Only the sign of compare() matters. Nulls sort before values, and two nulls are equal whatever
// their types. Strings compare by letter first and by case only to break a tie, lower before
// upper: "apple" precedes "Banana", which plain byte order would reverse, and "a" < "A" < "b".
// Strings that differ in case alone are therefore ordered, never equal.
TEST(Ordering, NullsFirstAndRuntimeStringOrder) {
    const Value null_num = Value::null(ValueType::number);
    EXPECT_LT(compare(null_num, Value(-1e300)), 0);
    EXPECT_EQ(compare(Value(), null_num), 0);
    EXPECT_GT(compare(Value("a"), Value::null(ValueType::string)), 0);
    EXPECT_LT(compare(Value(2), Value(10)), 0);
    EXPECT_LT(compare(Value("apple"), Value("Banana")), 0);
    EXPECT_LT(compare(Value("a"), Value("A")), 0);
    EXPECT_LT(compare(Value("A"), Value("b")), 0);
    EXPECT_LT(compare(Value("ab"), Value("abc")), 0);
    EXPECT_EQ(compare(Value("same"), Value("same")), 0);
    EXPECT_NE(compare(Value("Same"), Value("same")), 0);
    EXPECT_LT(compare(Value("中"), Value("文")), 0);
    // A date compared with a datetime counts as midnight of that day, one second earlier than the
    // value on the right.
    EXPECT_LT(compare(Value(Date{2024, 1, 1}), Value(DateTime{Date{2024, 1, 1}, Time{0, 0, 1, 0}})),
              0);
    EXPECT_LT(compare(Value(false), Value(true)), 0);

    // The relational operators agree with the ordering.
    const FakeReport r = make_report();
    check(
        r,
        {{"'apple' < 'Banana'", 1, "true"}, {"'a' = 'A'", 1, "false"}, {"'b' > 'B'", 1, "false"}});
}

// A result need not be a boolean to be judged: -1 passes and 0 does not. Null counts as false, and
// so does a string, even one that spells "true".
TEST(Ordering, TruthinessForFindAndFilter) {
    EXPECT_TRUE(truthy(Value(true)));
    EXPECT_TRUE(truthy(Value(-1)));
    EXPECT_FALSE(truthy(Value(false)));
    EXPECT_FALSE(truthy(Value(0)));
    EXPECT_FALSE(truthy(Value::null(ValueType::boolean)));
    EXPECT_FALSE(truthy(Value("true")));
}

} // namespace
} // namespace fenqar::host::expr

namespace fenqar::host::expr {
namespace {

// Splits a request into expression text and row, then evaluates the two. Spacing and the case of
// the keyword don't matter, and either quote character may enclose the expression. Row 15 doesn't
// exist, yet the request itself is well formed.
TEST(EvaluateRequest, FormsTheSystemSends) {
    const test::FakeReport r = make_report();
    struct Req {
        const char* request;
        const char* answer;
    } cases[] = {
        {"Evaluate('amount * 2', 2)", "40"},
        {"evaluate(\"amount * 2\",2 )", "40"},
        {"  EVALUATE ( 'amount' ,  3 )  ", "30"},
        {"Evaluate('LookUpDisplay(#7) ', 15)", ""},
        {"Evaluate('LookUpDisplay(#7) ', 1)", "Active"},
        {"Evaluate('if(code = ~'A~', 1, 0)', 1)", "1"},
        {"Evaluate(\"if(code = ~\"B~\", 1, 0)\", 2)", "1"},
        // The argument is decoded once as a string, then the expression's literal again.
        {"Evaluate('if(code = \"A\", ~'x~~~~y~', 0)', 1)", "x~y"},
        {"Evaluate('if(code = \"A\", ~'x~~y~', 0)', 1)", "xy"},
        {"Evaluate('sum(amount for all)', 0)", "100"},
        {"Evaluate('RowHeight()', 1)", "61"},
        {"Evaluate('amount +', 1)", "!"},
    };
    // The two decodings can be followed in the tilde cases. In the first, four tildes become two
    // on reading the argument and one on reading the literal, giving x~y. In the second, two
    // become one, which then stands before a y, an escape with no meaning, and is dropped: xy.
    for (const auto& c : cases) {
        const auto req = parse_evaluate_request(c.request);
        // ASSERT and not EXPECT, because the next statement dereferences the result.
        ASSERT_TRUE(req.has_value()) << c.request;
        EXPECT_EQ(describe_answer(evaluate_text(req->expression, r, req->row), r.locale()),
                  c.answer)
            << c.request;
    }
    // Near misses that must not be taken for requests: no row, a missing bracket or quote, an
    // unquoted expression, text after the end, a misspelt keyword and a plain property name. A
    // broken expression inside a well-formed request is another matter; it parses and fails on
    // evaluation.
    const char* not_requests[] = {"Evaluate('x')",   "Evaluate('x', )",       "Evaluate('x', 1",
                                  "Evaluate(x, 1)",  "Evaluate('x', 1) junk", "Evaluat('x', 1)",
                                  "Evaluate('x, 1)", "datawindow.units"};
    for (const char* t : not_requests)
        EXPECT_FALSE(parse_evaluate_request(t).has_value()) << t;
}

} // namespace
} // namespace fenqar::host::expr
