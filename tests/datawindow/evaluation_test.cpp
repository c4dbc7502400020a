// Expressions inside the report: Evaluate requests, computed fields, aggregates, display
// values, item texts, row heights and the host locale.
#include "host/datawindow/host_locale.h"
#include "tests/datawindow/fixture.h"
#include "tests/support/support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace fenqar::host {
namespace {

using testing::load;

// Loads small fixture reports into a DataStore and checks what their expressions answer, mostly as
// text through `describe`, and also through the item, display, height and format functions. Tables
// of `Case` go through `check_all`, which asks each request of a store shared by the cases of the
// same fixture. Tests that edit data or the definition load stores of their own, and their checks
// depend on the edits before them. Where an answer depends on the locale, a `ScopedEnv` sets
// LC_ALL before the report is asked.
struct Case {
    // Also the key under which `check_all` keeps the loaded store, so cases naming the same
    // fixture see the same data.
    const char* fixture;
    const char* request;
    // Compared as exact text. "!" stands for a fault, while an empty string is a null value or an
    // empty display text.
    const char* answer;
};

// Sets an environment variable for one scope.
void check_all(const Case* begin, const Case* end) {
    // Dates such as 3/5/2024 and the separators in 1,500.50 follow the locale, so it is fixed for
    // the whole table whatever the machine uses.
    fenqar::test::ScopedEnv lang("LC_ALL", "en_US.UTF-8");
    std::map<std::string, std::unique_ptr<DataStore>> loaded;
    for (const Case* c = begin; c != end; ++c) {
        // Indexing the map adds a null pointer for a fixture not seen before, and the reference
        // lets the next lines fill that slot. Each fixture is thus loaded once per call, so a
        // request that changed the report would affect the cases after it.
        auto& ds = loaded[c->fixture];
        if (!ds) {
            ds = std::make_unique<DataStore>();
            load(*ds, c->fixture);
        }
        EXPECT_EQ(ds->describe(c->request), c->answer) << c->fixture << ": " << c->request;
    }
}

// Every form in which callers send Evaluate.
const Case kRequestForms[] = {
    {"d_tabular", "Evaluate('1 + 1', 1)", "2"},
    {"d_tabular", "Evaluate('emp_name', 2)", "Bob"},
    {"d_tabular", "evaluate(\"emp_name\",2 )", "Bob"},
    {"d_tabular", "EVALUATE ( 'emp_name' , 1 )", "Ann"},
    {"d_tabular", "Evaluate('emp_name + ~'!~'', 1)", "Ann!"},
    {"d_tabular", "Evaluate('emp_name + \"?\"', 1)", "Ann?"},
    // Double quotes inside a double-quoted expression, unescaped, as nested arguments come.
    {"d_tabular", "evaluate(\"emp_name + \"x\"\",2 )", "Bobx"},
    {"d_tabular", "Evaluate('LookUpDisplay(#2) ', 1)", "Ann"},
    // Row 0: no current row; column references are null, aggregates still answer.
    {"d_tabular", "Evaluate('emp_name', 0)", ""},
    {"d_tabular", "Evaluate('isnull(emp_id)', 0)", "true"},
    {"d_tabular", "Evaluate('sum(emp_id for all)', 0)", "3"},
    {"d_tabular", "Evaluate('c_total', 0)", ""}, // a computed field is a reference too
    {"d_tabular", "Evaluate('rowcount()', 0)", "2"},
    // Outside the rows: nulls, never a crash.
    {"d_tabular", "Evaluate('emp_name', 99)", ""},
    {"d_tabular", "Evaluate('emp_name[1]', 2)", ""},
    {"d_tabular", "Evaluate('emp_name[-1]', 2)", "Ann"},
    {"d_tabular", "Evaluate('emp_id[-5]', 1)", ""},
    // Faults answer "!".
    {"d_tabular", "Evaluate('1 + 1')", "!"},
    {"d_tabular", "Evaluate('nosuch', 1)", "!"},
    {"d_tabular", "Evaluate('emp_name +', 1)", "!"},
    {"d_tabular", "Evaluate('1 / 0', 1)", "!"},
    {"d_tabular", "Evaluate(1 + 1, 1)", "!"},
    {"d_tabular", "Evaluate('1', 1.5)", "!"},
    // Values as the runtime writes them.
    {"d_tabular", "Evaluate('10 / 4', 1)", "2.5"},
    {"d_tabular", "Evaluate('2.50 * 2', 1)", "5"},
    {"d_tabular", "Evaluate('date(2024, 3, 5)', 1)", "3/5/2024"},
    {"d_tabular", "Evaluate('len(\"中文\")', 1)", "2"},
    {"d_tabular", "Evaluate('getrow()', 2)", "2"},
    {"d_tabular", "Evaluate('currentrow()', 2)", "1"},
    {"d_tabular", "Evaluate('page()', 2)", "1"},
    {"d_tabular", "Evaluate('pagecount()', 2)", "1"},
    {"d_tabular", "Evaluate('bitmap(\"pics/\" + emp_name + \".bmp\")', 1)", "pics/Ann.bmp"},
    {"d_tabular", "Evaluate('describe(\"emp_name.X\")', 1)", "240"},
    {"d_tabular", "Evaluate('describe(\"nosuch.X\")', 1)", "!"},
    // Property expressions: Describe gives value and expression, Evaluate the expression.
    {"d_tabular", "emp_name.Color", "0\t\"if(emp_id>100,255,0)\""},
    {"d_tabular", "Evaluate('if(emp_id>100,255,0)', 1)", "0"},
    {"d_tabular", "Evaluate('if(mod(getrow(),2)=0, rgb(240,240,240), 536870912)', 2)", "15790320"},
    {"d_tabular", "Evaluate('if(mod(getrow(),2)=0, rgb(240,240,240), 536870912)', 1)", "536870912"},
    // Computed fields by name, their types from their expressions.
    {"d_tabular", "c_total.ColType", "number"},
    {"d_tabular", "Evaluate('c_total * 2', 1)", "6"},
    {"d_group", "Evaluate('page_1', 1)", "Page 1 of 1"},
    {"d_group", "page_1.ColType", "char(255)"},
    {"d_group", "c_dept.ColType", "number"},
    {"d_codes", "born.ColType", "date"},
    {"d_codes", "c_double.ColType", "number"},
    {"d_codes", "Evaluate('c_double', 1)", "1"},
    {"d_codes", "Evaluate('c_double[1]', 1)", "2"},
    // Aggregates of every scope; computed fields of group trailers over their group.
    {"d_group", "Evaluate('c_dept', 1)", "2500.5"},
    {"d_group", "Evaluate('c_dept', 3)", "900"},
    {"d_group", "Evaluate('c_region', 2)", "2500.5"},
    {"d_group", "Evaluate('sum(salary for group 2)', 3)", "900"},
    {"d_group", "Evaluate('count(emp_name for group 1)', 1)", "2"},
    {"d_group", "Evaluate('sum(salary for group 1)', 0)", "0"},
    {"d_group", "Evaluate('max(salary for all)', 3)", "1500.5"},
    {"d_group", "Evaluate('avg(salary for page)', 1)", "1133.5"},
    {"d_group", "Evaluate('count(dept_id for all distinct)', 1)", "2"},
    {"d_group", "Evaluate('cumulativesum(salary for all)', 2)", "2500.5"},
    {"d_group", "Evaluate('first(emp_name for group 1)', 2)", "Ann"},
    {"d_group", "Evaluate('last(emp_name for group 2)', 1)", "Bob"},
    {"d_group", "Evaluate('sum(salary)', 1)", "3400.5"},
    {"d_group", "Evaluate('String(salary, \"#,##0.00\")', 2)", "1,500.50"},
};

TEST(DatawindowEvaluation, RequestFormsAnswerOnTheFixtures) {
    // The d_group answers follow from three rows with salaries 1000, 1500.5 and 900. The first two
    // share department 10 in region 1, giving 2500.5, and the third stands alone with 900. The
    // total is 3400.5, and the page average is 3400.5 / 3 = 1133.5.
    check_all(std::begin(kRequestForms), std::end(kRequestForms));
}

TEST(DatawindowEvaluation, ComputedFieldsThroughTheItemFunctions) {
    DataStore ds;
    load(ds, "d_group");
    EXPECT_EQ(ds.get_item_number(1, "c_dept"), 2500.5);
    // The computed field is a number, but asking for it as a string gives its text.
    EXPECT_EQ(ds.get_item_string(3, "c_region"), "900");
    EXPECT_EQ(ds.get_item_string(1, "page_1"), "Page 1 of 1");
    EXPECT_EQ(ds.get_item(2, "c_dept"), Value(2500.5));
    // The fixture has rows 1 to 3, so rows 0 and 4 both yield an empty optional instead of a
    // number.
    EXPECT_FALSE(ds.get_item_number(0, "c_dept"));
    EXPECT_FALSE(ds.get_item_number(4, "c_dept"));
    // A change of the data shows at once, also in the aggregates.
    ASSERT_EQ(ds.set_item(1, "salary", Value(10.0)), 1);
    // Row 1 now holds 10 instead of 1000, and the group total read at row 2 is 10 + 1500.5.
    EXPECT_EQ(ds.get_item_number(2, "c_dept"), 1510.5);
    // The new row has the department and region of row 3, so it joins that group as row 4 and the
    // total becomes 900 + 100.
    ASSERT_EQ(ds.import_string("20\tDan\t100\t2\n"), 1);
    EXPECT_EQ(ds.describe("Evaluate('c_dept', 4)"), "1000");
    // Dan's row moves up from 4 to 3 and is alone in its group, which leaves 100.
    ASSERT_EQ(ds.delete_row(3), 1);
    EXPECT_EQ(ds.describe("Evaluate('c_dept', 3)"), "100");
}

TEST(DatawindowEvaluation, ADefinitionChangeCompilesAnew) {
    DataStore ds;
    load(ds, "d_tabular");
    EXPECT_EQ(ds.describe("Evaluate('c_total', 1)"), "3");
    // `modify` returns an empty string on success. The highest emp_id is 2, so the new expression
    // gives 20 where the old one gave 3; an expression kept from the earlier evaluation would
    // still answer 3.
    EXPECT_EQ(ds.modify("c_total.Expression='max(emp_id for all) * 10'"), "");
    EXPECT_EQ(ds.describe("Evaluate('c_total', 1)"), "20");
    EXPECT_EQ(ds.modify("create compute(band=detail expression=\"emp_name + '.'\" name=c_dot )"),
              "");
    EXPECT_EQ(ds.describe("Evaluate('c_dot', 2)"), "Bob.");
    // The type comes from the expression, since the create statement gives none.
    EXPECT_EQ(ds.describe("c_dot.ColType"), "char(255)");
    EXPECT_EQ(ds.modify("destroy c_dot"), "");
    // Once the object is gone its name no longer resolves, although the same request was answered
    // just before.
    EXPECT_EQ(ds.describe("Evaluate('c_dot', 2)"), "!");
    // Create replaces everything.
    load(ds, "d_group");
    // c_total belonged to d_tabular. Loading another report into the same store must drop its
    // computed fields too.
    EXPECT_EQ(ds.describe("Evaluate('c_total', 1)"), "!");
    EXPECT_EQ(ds.describe("Evaluate('c_dept', 1)"), "2500.5");
}

TEST(DatawindowEvaluation, ComputedFieldsThatReferToThemselvesFailWithoutACrash) {
    DataStore ds;
    load(ds, "d_tabular");
    // c_a refers to itself directly, while c_b and c_c refer to each other. Creating c_b succeeds
    // although c_c does not exist yet, so the cycle shows up when a field is evaluated and not
    // when it is created.
    ASSERT_EQ(ds.modify("create compute(band=detail expression=\"c_a + 1\" name=c_a )"), "");
    ASSERT_EQ(ds.modify("create compute(band=detail expression=\"c_c * 2\" name=c_b )"), "");
    ASSERT_EQ(ds.modify("create compute(band=detail expression=\"c_b - 1\" name=c_c )"), "");
    EXPECT_EQ(ds.describe("Evaluate('c_a', 1)"), "!");
    EXPECT_EQ(ds.describe("Evaluate('c_b', 1)"), "!");
    // Finding the type means looking into the expression, so this path must stop at the cycle as
    // well.
    EXPECT_EQ(ds.describe("c_a.ColType"), "!");
    EXPECT_FALSE(ds.get_item_number(1, "c_a"));
}

TEST(DatawindowEvaluation, AnAggregateWithoutRangeTakesItsBandsGroup) {
    DataStore ds;
    load(ds, "d_group");
    // None of the three expressions names a range, so the band decides it: trailer.2 covers the
    // department group, trailer.1 the region group and summary all rows. At row 3 the department
    // holds 900, region 1 counts two salaries, and the whole report sums to 3400.5.
    ASSERT_EQ(
        ds.modify("create compute(band=trailer.2 expression=\"sum(salary)\" name=c_plain2 )"
                  " create compute(band=trailer.1 expression=\"count(salary)\" name=c_plain1 )"
                  " create compute(band=summary expression=\"sum(salary)\" name=c_plain )"),
        "");
    EXPECT_EQ(ds.describe("Evaluate('c_plain2', 3)"), "900");
    EXPECT_EQ(ds.describe("Evaluate('c_plain1', 1)"), "2");
    EXPECT_EQ(ds.describe("Evaluate('c_plain', 1)"), "3400.5");
}

TEST(DatawindowEvaluation, GroupAggregatesFollowASort) {
    DataStore ds;
    load(ds, "d_group");
    // Groups are runs of neighbouring rows. Eve arrives as row 4, after the department 20 row, so
    // her department 10 starts a new group although Ann and Bob have the same number.
    ASSERT_EQ(ds.import_string("10\tEve\t200\t2\n"), 1);
    // Unsorted, Eve's dept 10 in region 2 stands apart from Ann and Bob.
    EXPECT_EQ(ds.describe("Evaluate('c_dept', 4)"), "200");
    // The order is Ann, Bob, Eve and then department 20, which puts the three rows of department
    // 10 side by side.
    ASSERT_EQ(ds.set_sort("dept_id A, emp_name A"), 1);
    ASSERT_EQ(ds.sort(), 1);
    EXPECT_EQ(ds.get_item_string(3, "emp_name"), "Eve");
    // Region still breaks between Bob (1) and Eve (2), so dept 10 splits at level 2 too.
    EXPECT_EQ(ds.describe("Evaluate('c_dept', 3)"), "200");
    // Region 2 is now one run made of Eve's 200 and the 900 of department 20, hence 1100 at level
    // 1. At level 2 the two departments are separate groups again.
    ASSERT_EQ(ds.set_sort("region A, dept_id A"), 1);
    ASSERT_EQ(ds.sort(), 1);
    EXPECT_EQ(ds.describe("Evaluate('c_region', 3)"), "1100");
    EXPECT_EQ(ds.describe("Evaluate('sum(salary for group 2)', 3)"), "200");
    EXPECT_EQ(ds.describe("Evaluate('sum(salary for group 2)', 4)"), "900");
}

// A report whose drop-down column answers from a child report of its own.
class WithChild : public DataStore {
protected:
    // An empty result tells the caller that there is no display text, and the data value is shown
    // instead: CA becomes California, NY stays NY. The type is tested first so that `str()` is
    // read from string values alone.
    std::optional<std::string> dddw_display(const Declaration&, const Value& v) const override {
        if (v.type() == ValueType::string && v.str() == "CA") return "California";
        return std::nullopt;
    }
};

TEST(DatawindowEvaluation, DisplayValuesOfEveryCodeTableStyle) {
    // A value with no entry in its code table is shown as it is, such as X, Z9, 7 or 0.25. An
    // unchecked box gives an empty text, as does a null or row 0. The state column answers with
    // its data value here because a plain DataStore has no child report to ask.
    const Case cases[] = {
        {"d_codes", "Evaluate('lookupdisplay(status)', 1)", "Open"},
        {"d_codes", "Evaluate('lookupdisplay(status)', 2)", "On / hold"}, // a slash in a text
        {"d_codes", "Evaluate('lookupdisplay(status)', 3)", "X"},         // no entry
        {"d_codes", "Evaluate('LookUpDisplay(#2) ', 1)", "Open"},
        {"d_codes", "Evaluate('lookupdisplay(gender)', 2)", "Female"}, // radio buttons
        {"d_codes", "Evaluate('lookupdisplay(gender)', 3)", ""},       // null
        {"d_codes", "Evaluate('lookupdisplay(active)', 1)", "Active"}, // check box with a table
        {"d_codes", "Evaluate('lookupdisplay(active)', 2)", ""},
        {"d_codes", "Evaluate('lookupdisplay(flag)', 1)", "Flagged"}, // check box, its text
        {"d_codes", "Evaluate('lookupdisplay(flag)', 2)", ""},
        {"d_codes", "Evaluate('lookupdisplay(flag)', 3)", "7"},
        {"d_codes", "Evaluate('lookupdisplay(code)', 1)", "A1"}, // edit without code table
        {"d_codes", "Evaluate('lookupdisplay(code_shown)', 1)", "Alpha"},
        {"d_codes", "Evaluate('lookupdisplay(code_shown)', 3)", "Z9"},
        {"d_codes", "Evaluate('lookupdisplay(pct)', 1)", "Half"}, // edit mask, numeric data
        {"d_codes", "Evaluate('lookupdisplay(pct)', 2)", "Full"},
        {"d_codes", "Evaluate('lookupdisplay(pct)', 3)", "0.25"},
        {"d_codes", "Evaluate('lookupdisplay(state)', 1)", "CA"}, // drop-down: the data value
        {"d_codes", "Evaluate('lookupdisplay(status[1])', 1)", "On / hold"},
        {"d_codes", "Evaluate('lookupdisplay(status)', 0)", ""},
        {"d_codes", "Evaluate('lookupdisplay(nosuch)', 1)", "!"},
    };
    check_all(std::begin(cases), std::end(cases));
    DataStore ds;
    load(ds, "d_codes");
    EXPECT_EQ(ds.lookup_display(2, "status"), "On / hold");
    // A column can be named by its number: #3 is gender, just as #2 is status in the table above.
    EXPECT_EQ(ds.lookup_display(2, "#3"), "Female");
    // The direct call tells a null apart with an empty optional, where the Evaluate request for
    // the same row answers with an empty string. A row beyond the data gives the same empty
    // optional.
    EXPECT_FALSE(ds.lookup_display(3, "gender"));
    EXPECT_FALSE(ds.lookup_display(9, "gender"));
    WithChild child;
    load(child, "d_codes");
    EXPECT_EQ(child.describe("Evaluate('lookupdisplay(state)', 1)"), "California");
    EXPECT_EQ(child.describe("Evaluate('lookupdisplay(state)', 2)"), "NY");
}

TEST(DatawindowEvaluation, ItemTextsWithTheObjectsFormats) {
    // The currency sign, the separators and the date order in the expected texts are those of this
    // locale.
    fenqar::test::ScopedEnv lang("LC_ALL", "en_US.UTF-8");
    DataStore ds;
    load(ds, "d_codes");
    struct {
        long row;
        const char* column;
        const char* text;
    } cases[] = {
        {1, "id", "0001"},
        {1, "amount", "$1,234.50"},
        {2, "amount", "($20.00)"},
        {1, "born", "3/5/2024"},
        {2, "born", "12/31/1999"},
        {1, "phone", "(555) 123-4567"}, // the edit mask where no format is given
        {1, "pct", "0.50"},
        {1, "c_double", "100.0%"},
        {1, "status", "O"},
        {3, "amount", ""}, // null
        {9, "amount", ""}, // no such row
        {1, "nosuch", ""},
    };
    // The texts differ from the display values: status gives its data value O here, not Open.
    // c_double is 1 on row 1, so its percent format shows 100.0%. A null, a missing row and an
    // unknown column all give an empty text without a fault.
    for (const auto& c : cases)
        EXPECT_EQ(ds.get_item_text(c.row, c.column), c.text) << c.row << " " << c.column;
    // A format given by expression takes its value at the row.
    ASSERT_EQ(ds.modify("amount.Format='0.0~tif(amount < 0, \"0\", \"0.000\")'"), "");
    // The part before the tab is the fixed format and the part after it the expression, which
    // wins. Row 1 holds 1234.5 and takes "0.000"; row 2 holds -20 and takes "0".
    EXPECT_EQ(ds.get_item_text(1, "amount"), "1234.500");
    EXPECT_EQ(ds.get_item_text(2, "amount"), "-20");
}

TEST(DatawindowEvaluation, RowHeightGrowsWithAutoSizedText) {
    DataStore ds;
    load(ds, "d_codes");
    // Row 0 is no row and has no text to measure, so it gets the height of the band, 88.
    EXPECT_EQ(ds.row_height(0), 88);
    EXPECT_EQ(ds.row_height(1), 88); // a short note fits
    // The exact height depends on how the text is measured, so it is kept and compared with later
    // heights instead of being written as a number.
    const long tall = ds.row_height(2);
    EXPECT_GT(tall, 88 * 2);
    EXPECT_EQ(ds.describe("Evaluate('rowheight()', 2)"), std::to_string(tall));
    EXPECT_EQ(ds.describe("Evaluate('rowheight()', 0)"), "88");
    // A hidden object takes no room, on the rows its Visible expression hides it.
    ASSERT_EQ(ds.modify("note.Visible='1~tif(getrow() = 2, 0, 1)'"), "");
    // The expression gives 0 on row 2, which hides the note there, and the row falls back to the
    // band height.
    EXPECT_EQ(ds.row_height(2), 88);
    ASSERT_EQ(ds.modify("note.Visible=0"), "");
    EXPECT_EQ(ds.row_height(2), 88);
    ASSERT_EQ(ds.modify("note.Visible=1"), "");
    // Showing the note again must bring back exactly the earlier height, so nothing of the hidden
    // state may remain.
    EXPECT_EQ(ds.row_height(2), tall);
    // Longer text, more lines; a wider column, fewer.
    ASSERT_EQ(ds.set_item(1, "note", Value(std::string(300, 'w').replace(100, 1, " "))), 1);
    // The new text is two words of 100 and 199 letters with one space between them, too long for
    // the single line that the short note took.
    EXPECT_GT(ds.row_height(1), 88);
    ASSERT_EQ(ds.modify("note.Width=4000"), "");
    EXPECT_LT(ds.row_height(2), tall);
    // Without auto-sizing, the band's own height.
    ASSERT_EQ(ds.modify("note.Height.AutoSize=no"), "");
    // The long text is still there, but with auto-sizing off it no longer affects the row.
    EXPECT_EQ(ds.row_height(2), 88);
    // A grid whose band auto-sizes but whose objects do not keeps its height (in pixels).
    DataStore grid;
    load(grid, "d_grid");
    EXPECT_EQ(grid.describe("Evaluate('rowheight()', 1)"), "18");
}

TEST(DatawindowEvaluation, WindowsPicturesInTheRuntimesNotation) {
    struct {
        const char* picture;
        const char* format;
    } cases[] = {
        {"M/d/yyyy", "m/d/yyyy"},
        {"dd/MM/yyyy", "dd/mm/yyyy"},
        {"dddd, MMMM d, yyyy", "dddd, mmmm d, yyyy"},
        {"dd.MM.yy", "dd.mm.yy"},
        {"h:mm:ss tt", "h:mm:ss AM/PM"},
        {"HH:mm:ss", "hh:mm:ss"},
        {"tt hh:mm:ss", "AM/PM hh:mm:ss"},
        {"yyyy'年'M'月'd'日'", "yyyy\"年\"m\"月\"d\"日\""},
        {"dddd d. MMMM yyyy", "dddd d. mmmm yyyy"},
        {"'Day' d 'of' MMMM", "\"Day\" d \"of\" mmmm"},
        {"'It''s' yyyy", "\"It's\" yyyy"},
        {"dddd, d' de 'MMMM' de 'yyyy", "dddd, d\" de \"mmmm\" de \"yyyy"},
        {"d MMM yy", "d mmm yy"},
    };
    // Month letters become lower case, tt becomes AM/PM, and quoted text changes from single to
    // double quotes with its content kept, so a doubled quote inside it turns into one apostrophe.
    // Both H and h end up as h, which leaves the AM/PM mark as the sign of a 12-hour clock.
    for (const auto& c : cases)
        EXPECT_EQ(format_from_windows_picture(c.picture), c.format) << c.picture;
}

TEST(DatawindowEvaluation, NamedFormatsFollowTheHostLocale) {
    {
        // Each locale has a block of its own, so the setting is undone before the next one starts.
        fenqar::test::ScopedEnv lang("LC_ALL", "de_DE.UTF-8");
        // The locale is asked for after the variable is set. The later blocks expect other formats
        // in the same process, so values kept from the first call would make them fail.
        const expr::Locale& loc = host_locale();
        EXPECT_EQ(loc.short_date, "dd.mm.yyyy");
        EXPECT_EQ(loc.decimal_separator, ",");
        EXPECT_EQ(loc.thousands_separator, ".");
        DataStore ds;
        load(ds, "d_codes");
        EXPECT_EQ(ds.describe("Evaluate('String(born, \"[shortdate]\")', 1)"), "05.03.2024");
        // With no format given, a date is written in the locale's short form.
        EXPECT_EQ(ds.describe("Evaluate('String(born)', 1)"), "05.03.2024");
        EXPECT_EQ(ds.get_item_text(1, "born"), "05.03.2024");
        // The comma and the dot in a format mark the places of the separators, and the locale
        // supplies the characters: 1234.5 becomes 1.234,50.
        EXPECT_EQ(ds.describe("Evaluate('String(amount, \"#,##0.00\")', 1)"), "1.234,50");
    }
    {
        fenqar::test::ScopedEnv lang("LC_ALL", "zh_CN.UTF-8");
        DataStore ds;
        load(ds, "d_codes");
        EXPECT_EQ(ds.describe("Evaluate('String(born, \"[shortdate]\")', 1)"), "2024/3/5");
        EXPECT_EQ(ds.describe("Evaluate('String(born, \"[longdate]\")', 1)"),
                  "2024\u5e743\u67085\u65e5");
        EXPECT_EQ(ds.describe("Evaluate('String(amount, \"[currency]\")', 1)"), "\u00a51,234.50");
    }
    {
        fenqar::test::ScopedEnv lang("LC_ALL", "en_US.UTF-8");
        DataStore ds;
        load(ds, "d_codes");
        EXPECT_EQ(ds.describe("Evaluate('String(born, \"[longdate]\")', 1)"),
                  "Tuesday, March 5, 2024");
        // Two named formats can stand in one format string, and the space between them is kept.
        // Each takes its own part of the datetime, so 13:05:09 appears as 1:05:09 PM after the
        // date.
        EXPECT_EQ(ds.describe("Evaluate('String(datetime(born, time(\"13:05:09\")), "
                              "\"[shortdate] [time]\")', 1)"),
                  "3/5/2024 1:05:09 PM");
        // The amount on row 1 is 1234.5. Multiplying it by -1 reaches the negative form of the
        // currency format, which uses parentheses instead of a minus sign.
        EXPECT_EQ(ds.describe("Evaluate('String(amount * -1, \"[currency]\")', 1)"), "($1,234.50)");
    }
}

} // namespace
} // namespace fenqar::host
