// Rows of a report: Find, Sort, Filter and group breaks.
#include "tests/datawindow/fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fenqar::host {
namespace {

using testing::load;

std::string names(const ReportObject& r) {
    std::string out;
    for (long row = 1; row <= r.row_count(); ++row) {
        if (row > 1) out += ",";
        out += r.get_item_string(row, "emp_name").value_or("-");
    }
    return out;
}

// d_group with more rows: dept_id, emp_name, salary, region.
void load_staff(DataStore& ds) {
    load(ds, "d_group");
    ASSERT_EQ(ds.import_string("30\tann\t\t1\n"
                               "20\tAnn\t700\t2\n"
                               "10\tbob\t1500.5\t1\n"),
              3);
    // Ann,Bob,Cid,ann,Ann,bob
}

TEST(DatawindowRows, FindForwardsBackwardsAndFaults) {
    DataStore ds;
    load_staff(ds);
    struct {
        const char* expression;
        long start, end, row;
    } cases[] = {
        {"salary > 950", 1, 6, 1},
        {"salary > 950", 2, 6, 2},
        {"salary > 950", 3, 6, 6},
        {"salary > 950", 6, 1, 6}, // backwards
        {"salary > 950", 5, 1, 2},
        {"salary > 950", 3, 3, 0},
        {"emp_name = 'Ann'", 1, 99, 1}, // the end beyond the rows
        {"emp_name = 'Ann'", 2, 99, 5},
        {"emp_name = 'Ann'", 99, 2, 5}, // a start beyond the rows, backwards
        {"emp_name = 'ann'", 1, 6, 4},  // strings compare exactly
        {"isnull(salary)", 1, 6, 4},
        {"salary > 5000", 1, 6, 0},
        {"region", 3, 6, 3}, // a non-zero number is true
        {"salary > 950 and dept_id = 10 and getrow() > 1", 0, 6, 2},
        {"emp_name = 'Cid' ", 1, 6, 3},
        {"nosuch = 1", 1, 6, -1},
        {"salary >", 1, 6, -1},
        {"emp_name * 2 = 1", 1, 6, -1}, // fails when evaluated
        {"", 1, 6, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ds.find(c.expression, c.start, c.end), c.row)
            << c.expression << " " << c.start << ".." << c.end;
    DataStore empty;
    load(empty, "d_group");
    empty.reset();
    EXPECT_EQ(empty.find("salary > 1", 1, 10), 0);
    EXPECT_EQ(empty.find("salary >", 1, 10), -1);
}

TEST(DatawindowRows, SortOrders) {
    struct {
        const char* criteria;
        const char* order;
    } cases[] = {
        {"emp_name A", "ann,Ann,Ann,bob,Bob,Cid"}, // case ignored, lower case first on a tie
        {"emp_name D", "Cid,Bob,bob,Ann,Ann,ann"},
        {"salary A", "ann,Ann,Cid,Ann,Bob,bob"}, // null first, ties keep their order
        {"salary D", "Bob,bob,Ann,Cid,Ann,ann"}, // and last when descending
        {"dept_id A, salary D", "Bob,bob,Ann,Cid,Ann,ann"},
        {"region D, #2 A", "Ann,Cid,ann,Ann,bob,Bob"},
        {"len(emp_name) A, mid(emp_name, 2, 1) D", "Bob,bob,Ann,ann,Ann,Cid"},
        {"  emp_name  ", "ann,Ann,Ann,bob,Bob,Cid"}, // ascending by default
        {"if(region = 2, 0, 1), emp_name a", "Ann,Cid,ann,Ann,bob,Bob"},
    };
    for (const auto& c : cases) {
        DataStore ds;
        load_staff(ds);
        ASSERT_EQ(ds.set_sort(c.criteria), 1) << c.criteria;
        ASSERT_EQ(ds.sort(), 1) << c.criteria;
        EXPECT_EQ(names(ds), c.order) << c.criteria;
    }
}

TEST(DatawindowRows, SortCriteriaAndTheirFaults) {
    DataStore ds;
    load(ds, "d_tabular");
    ASSERT_EQ(ds.import_string("0\tZed\n"), 1);
    // The definition's criteria until SetSort.
    ASSERT_EQ(ds.sort(), 1);
    EXPECT_EQ(names(ds), "Zed,Ann,Bob");
    EXPECT_EQ(ds.describe("DataWindow.Table.Sort"), "emp_id A");
    EXPECT_EQ(ds.set_sort("nosuch A"), -1);
    EXPECT_EQ(ds.set_sort("emp_id +"), -1);
    EXPECT_EQ(ds.describe("DataWindow.Table.Sort"), "emp_id A");
    ASSERT_EQ(ds.set_sort("emp_name D"), 1);
    EXPECT_EQ(ds.describe("DataWindow.Table.Sort"), "emp_name D");
    ASSERT_EQ(ds.sort(), 1);
    EXPECT_EQ(names(ds), "Zed,Bob,Ann");
    // A criterion that fails on the data leaves the rows as they were.
    ASSERT_EQ(ds.set_sort("emp_name * 2 A"), 1);
    EXPECT_EQ(ds.sort(), -1);
    EXPECT_EQ(names(ds), "Zed,Bob,Ann");
    // No criteria: nothing moves.
    ASSERT_EQ(ds.set_sort(""), 1);
    EXPECT_EQ(ds.sort(), 1);
    EXPECT_EQ(names(ds), "Zed,Bob,Ann");
    // The criteria travel with the definition.
    ASSERT_EQ(ds.set_sort("emp_id D"), 1);
    DataStore again;
    ASSERT_EQ(again.create(ds.describe("DataWindow.Syntax")), 1);
    EXPECT_EQ(again.describe("DataWindow.Table.Sort"), "emp_id D");
}

TEST(DatawindowRows, FilterAndUnfilter) {
    DataStore ds;
    load_staff(ds);
    ASSERT_EQ(ds.set_filter("salary > 950"), 1);
    EXPECT_EQ(ds.describe("DataWindow.Table.Filter"), "salary > 950");
    ASSERT_EQ(ds.filter(), 1);
    EXPECT_EQ(names(ds), "Ann,Bob,bob");
    EXPECT_EQ(ds.filtered_count(), 3);
    EXPECT_EQ(ds.describe("Evaluate('sum(salary for all)', 0)"), "4001");
    // A new filter sees the rows of both buffers; those coming back follow the others.
    ASSERT_EQ(ds.set_filter("region = 2 or emp_name = 'bob'"), 1);
    ASSERT_EQ(ds.filter(), 1);
    EXPECT_EQ(names(ds), "bob,Cid,Ann");
    EXPECT_EQ(ds.filtered_count(), 3);
    // Faults leave filter and rows as they were.
    EXPECT_EQ(ds.set_filter("nosuch > 1"), -1);
    EXPECT_EQ(ds.describe("DataWindow.Table.Filter"), "region = 2 or emp_name = 'bob'");
    ASSERT_EQ(ds.set_filter("emp_name * 2 > 1"), 1);
    EXPECT_EQ(ds.filter(), -1);
    EXPECT_EQ(names(ds), "bob,Cid,Ann");
    EXPECT_EQ(ds.filtered_count(), 3);
    // No filter: every row back, in the view's order first.
    ASSERT_EQ(ds.set_filter(""), 1);
    ASSERT_EQ(ds.filter(), 1);
    EXPECT_EQ(ds.row_count(), 6);
    EXPECT_EQ(ds.filtered_count(), 0);
    ASSERT_EQ(ds.set_sort("#2 A"), 1);
    ASSERT_EQ(ds.sort(), 1);
    EXPECT_EQ(names(ds), "ann,Ann,Ann,bob,Bob,Cid");
    // Reset empties both buffers.
    ASSERT_EQ(ds.set_filter("region = 1"), 1);
    ASSERT_EQ(ds.filter(), 1);
    EXPECT_EQ(ds.reset(), 1);
    EXPECT_EQ(ds.filtered_count(), 0);
}

TEST(DatawindowRows, GroupBreaksBeforeAndAfterASort) {
    DataStore ds;
    load_staff(ds);
    // region 1,1,2,1,2,1; dept 10,10,20,30,20,10
    ASSERT_EQ(ds.group_calc(), 1);
    EXPECT_EQ(ds.group_levels(), 2);
    struct {
        long row;
        int level;
        long change;
    } before[] = {{1, 1, 1}, {2, 1, 3}, {4, 1, 4}, {5, 1, 5},  {6, 1, 6},  {2, 2, 3},
                  {4, 2, 4}, {6, 2, 6}, {7, 1, 0}, {0, 1, -1}, {1, 3, -1}, {1, 0, -1}};
    for (const auto& c : before)
        EXPECT_EQ(ds.find_group_change(c.row, c.level), c.change) << c.row << "/" << c.level;
    ASSERT_EQ(ds.set_sort("region A, dept_id A"), 1);
    ASSERT_EQ(ds.sort(), 1);
    ASSERT_EQ(ds.group_calc(), 1);
    EXPECT_EQ(names(ds), "Ann,Bob,bob,ann,Cid,Ann");
    struct {
        long row;
        int level;
        long change;
    } after[] = {{1, 1, 1}, {2, 1, 5}, {5, 1, 5}, {6, 1, 0},
                 {2, 2, 4}, {4, 2, 4}, {5, 2, 5}, {6, 2, 0}};
    for (const auto& c : after)
        EXPECT_EQ(ds.find_group_change(c.row, c.level), c.change) << c.row << "/" << c.level;
    EXPECT_EQ(ds.describe("Evaluate('sum(salary for group 2)', 2)"), "4001");
    EXPECT_EQ(ds.describe("Evaluate('count(salary for group 1)', 6)"), "2");
    EXPECT_EQ(ds.describe("Evaluate('c_region', 4)"), "4001");
    // Breaks follow the data.
    ASSERT_EQ(ds.set_item(5, "dept_id", Value(30)), 1);
    EXPECT_EQ(ds.find_group_change(6, 2), 6);
    EXPECT_EQ(ds.find_group_change(6, 1), 0);
}

TEST(DatawindowRows, AGroupKeyThatAsksForGroupsEnds) {
    DataStore ds;
    std::string text = testing::fixture_text("d_group");
    const std::string by = "by=(\"region\" )";
    text.replace(text.find(by), by.size(),
                 "by=(\"if(sum(salary for group 1) > 2000, region, 0)\" )");
    ASSERT_EQ(ds.create(text), 1);
    // The key sees all rows while the breaks are being found: 3400.5 > 2000.
    EXPECT_EQ(ds.find_group_change(2, 1), 3);
    EXPECT_EQ(ds.describe("Evaluate('count(salary for group 1)', 1)"), "2");
}

} // namespace
} // namespace fenqar::host
