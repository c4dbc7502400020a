// The bundled example reports retrieve from the examples database built from its SQL text.
#include "host/datawindow/sql/database.h"
#include "host/datawindow/sql/transaction.h"
#include "host/datawindow/syntax.h"
#include "tests/support/support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace fenqar::host::sql {
namespace {

namespace fs = std::filesystem;

// The dbname finds the result column and the type drives the conversion; the name serves failure
// messages.
struct TableColumn {
    std::string name, type, dbname;
};

// What a retrieve needs from a report's table declaration. All of it stays empty if the definition
// does not parse or has no table.
struct ReportTable {
    std::vector<TableColumn> columns;
    std::string retrieve;
    std::vector<ArgumentDef> arguments;
};

// Returns the first item whose key matches, ignoring case, or null. The pointer leads into the
// given vector and lasts only as long as its items do.
const SyntaxValue* item(const std::vector<SyntaxItem>& items, std::string_view key) {
    for (const SyntaxItem& i : items)
        if (iequals(i.key, key)) return &i.value;
    return nullptr;
}

// Parse failures are recorded with EXPECT and an empty table is returned, because ASSERT cannot be
// used in a function that returns a value.
ReportTable read_table(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    SyntaxError error;
    auto def = parse_definition(text.str(), error);
    EXPECT_TRUE(def.has_value()) << file << ": " << error.text();
    ReportTable table;
    if (!def) return table;
    for (const Declaration& d : def->declarations) {
        if (d.kind() != "table") continue;
        for (const SyntaxItem& i : d.items) {
            if (iequals(i.key, "column")) {
                // A missing key gives an empty string, so a column without a dbname is still
                // listed and fails later at the column lookup.
                auto get = [&](const char* k) {
                    const SyntaxValue* v = item(i.value.items, k);
                    return v ? v->text : std::string();
                };
                table.columns.push_back({get("name"), get("type"), get("dbname")});
            } else if (iequals(i.key, "retrieve")) {
                table.retrieve = i.value.text;
            } else if (iequals(i.key, "arguments")) {
                // Only entries made of exactly two items are taken, since both are read by index.
                for (const SyntaxItem& a : i.value.items)
                    if (a.value.items.size() == 2)
                        table.arguments.push_back(
                            {a.value.items[0].value.text, a.value.items[1].value.text});
            }
        }
    }
    return table;
}

TEST(Examples, EveryReportRetrievesFromTheExamplesDatabase) {
    const fs::path examples = test::source_dir() / "examples";
    test::TempDir dir;
    std::string error;
    // The database is built in a temporary directory, which keeps the examples directory free of
    // it.
    ASSERT_TRUE(ensure_database(examples / "sales.sql", dir / "sales.db", error)) << error;
    Transaction sqlca;
    sqlca.Database = (dir / "sales.db").string();
    ASSERT_EQ(sqlca.Connect(), 0) << sqlca.SQLErrText;

    struct Run {
        std::vector<Argument> args;
        long rows;
    };
    // Keyed by file name without extension. The arguments are given in the order in which the
    // report declares them, followed by the expected row count.
    const std::map<std::string, Run> runs = {
        {"d_dddw_department", {{}, 5}},
        {"d_employee_list", {{}, 15}},
        {"d_employee_by_dept", {{"A", Value(Date{2015, 1, 1})}, 7}},
        {"d_dept_employees", {{300}, 4}},
        {"d_department_nested", {{}, 5}},
        {"d_sales_crosstab", {{2024}, 44}},
        {"d_employee_card", {{}, 13}},
        {"d_employee_3up", {{}, 15}},
        {"d_sales_by_region", {{2024}, 44}},
        {"d_sales_sparse", {{}, 13}},
        {"d_product_grid", {{}, 5}},
        {"d_sales_graph", {{2024}, 44}},
        {"d_sales_summary_graph", {{2023}, 4}},
        {"d_units_pixels", {{}, 3}},
        {"d_units_inch", {{}, 3}},
        {"d_units_cm", {{}, 3}},
    };
    // Counts the reports matched to a case, to catch cases whose file is gone.
    size_t seen = 0;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() != ".srd") continue;
        std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        ReportTable table = read_table(entry.path());
        auto run = runs.find(name);
        // A report without a case passes only if it has no retrieve text, so a new report with a
        // query fails here until it gets an entry above.
        if (run == runs.end()) {
            EXPECT_EQ(table.retrieve, "") << "a report that retrieves needs a case here";
            continue;
        }
        ++seen;
        Statement st = Statement::from_retrieve(table.retrieve, table.arguments);
        // Ends the whole test, not just this report: the remaining files are then not visited.
        ASSERT_TRUE(st.ok()) << st.error();
        ResultSet rs;
        EXPECT_EQ(sqlca.Retrieve(st, run->second.args, rs), run->second.rows)
            << sqlca.SQLErrText << "\n"
            << rs.sqlsyntax;
        // Every table column finds its result column by dbname, and every value converts.
        for (const TableColumn& c : table.columns) {
            int at = rs.column_index(c.dbname);
            EXPECT_GE(at, 0) << c.dbname;
            // A negative index means not found and must not reach the cast to size_t below.
            if (at < 0) continue;
            for (const auto& row : rs.rows)
                EXPECT_TRUE(column_value(row[static_cast<size_t>(at)], c.type).has_value())
                    << c.name << " (" << c.type << ")";
        }
    }
    // File names in one directory are unique, so equal counts mean that each case met its report.
    EXPECT_EQ(seen, runs.size());
}

// Wraps the crosstab's own query in an outer count, so the check follows the report if its query
// changes.
TEST(Examples, CrosstabDataCoversEveryRegionAndQuarter) {
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(ensure_database(test::source_dir() / "examples" / "sales.sql", dir / "s.db", error))
        << error;
    Transaction sqlca;
    sqlca.Database = (dir / "s.db").string();
    ASSERT_EQ(sqlca.Connect(), 0);
    ReportTable table = read_table(test::source_dir() / "examples" / "d_sales_crosstab.srd");
    // The inner query keeps its argument references, so the report's argument definitions must be
    // passed along with the new text.
    Statement st = Statement::from_retrieve(
        "SELECT count(DISTINCT region || quarter), count(DISTINCT region), "
        "count(DISTINCT quarter) FROM (" +
            table.retrieve + ")",
        table.arguments);
    ResultSet rs;
    // An aggregate without GROUP BY returns one row even over no data, so this shows that the
    // query ran; the counts below show that there is data.
    ASSERT_EQ(sqlca.Retrieve(st, {2023}, rs), 1) << sqlca.SQLErrText;
    // Four regions and four quarters allow at most 4 x 4 = 16 pairs, so 16 means that no cell of
    // the crosstab is empty. One missing pair would give 15 while both single counts could still
    // be 4.
    EXPECT_EQ(rs.rows[0][0], DbValue::of_integer(16));
    EXPECT_EQ(rs.rows[0][1], DbValue::of_integer(4));
    EXPECT_EQ(rs.rows[0][2], DbValue::of_integer(4));
}

} // namespace
} // namespace fenqar::host::sql
