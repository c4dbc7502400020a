// `fenqar describe`: the command a user runs to look inside a definition.
#include "tests/support/support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using fenqar::test::bin_dir;
using fenqar::test::run;
using fenqar::test::source_dir;

// Runs the built `fenqar describe` as a user would and compares its exit code, output and error
// text. The tests pass a definition from the fixtures, the examples or a temporary directory,
// followed by the requests, with rows coming from `--import` or `--db` where data is needed. Exit
// code 0 goes with answered requests, 1 with a file, import, database or statement that fails, and
// 2 with arguments that do not fit. Files a test writes itself must be closed before the command
// starts.
std::string fixture(const char* name) {
    return (source_dir() / "tests/datawindow/fixtures" / name).string();
}

TEST(DatawindowDescribeCommand, PrintsOneAnswerPerRequest) {
    // Five request arguments give five output lines. The last argument holds two requests, so its
    // two answers are joined by a line break, which is printed as a backslash and n. The unknown
    // object answers "!" and the Tag request "?", and neither changes the exit code.
    auto r = run({(bin_dir() / "fenqar").string(), "describe", fixture("d_group.srd"),
                  "DataWindow.Processing", "datawindow.bands", "nosuch.x", "emp_name.Tag",
                  "region.Band dept_id.Band"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Tabs and line breaks inside an answer are escaped: one answer, one line.
    EXPECT_EQ(
        r.out,
        "0\nheader\\theader.1\\theader.2\\tdetail\\ttrailer.2\\ttrailer.1\\tsummary\\tfooter\n"
        "!\n?\nheader.1\\nheader.2\n");
}

TEST(DatawindowDescribeCommand, ReportsFaultsWithTheirPosition) {
    fenqar::test::TempDir dir;
    auto bad = dir / "d_bad.srd";
    {
        FILE* f = std::fopen(bad.c_str(), "w");
        std::fputs("release 9;\ndatawindow(units=0 \ntext(text=\"open )\n", f);
        std::fclose(f);
    }
    auto r = run({(bin_dir() / "fenqar").string(), "describe", bad.string(), "DataWindow.Units"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("d_bad.srd: line 2, column 11: '(' is never closed"), std::string::npos)
        << r.err;
    auto missing = run({(bin_dir() / "fenqar").string(), "describe", (dir / "none.srd").string()});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
    // No definition is named at all, which is a usage error with code 2, unlike the unreadable
    // files above with code 1.
    auto usage = run({(bin_dir() / "fenqar").string(), "describe"});
    EXPECT_EQ(usage.exit_code, 2);
}

TEST(DatawindowDescribeCommand, ImportsRowsBeforeTheRequests) {
    fenqar::test::TempDir dir;
    auto rows = dir / "rows.txt";
    {
        FILE* f = std::fopen(rows.c_str(), "w");
        // One row ends in CRLF and the other in LF, so both line ends must be accepted. The
        // fixture has three rows of its own: the import makes five, Dan becomes row 4, and the new
        // department 30 totals 50 + 25.5 = 75.5.
        std::fputs("30\tDan\t50\t3\r\n30\tEve\t25.5\t3\n", f);
        std::fclose(f);
    }
    auto r = run({(bin_dir() / "fenqar").string(), "describe", "--import", rows.string(),
                  fixture("d_group.srd"), "Evaluate('rowcount()', 0)", "Evaluate('c_dept', 5)",
                  "Evaluate('emp_name', 4)", "Evaluate('nosuch', 1)"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "5\n75.5\nDan\n!\n");
    // The option may follow the definition as well.
    auto after = run({(bin_dir() / "fenqar").string(), "describe", fixture("d_group.srd"),
                      "--import", rows.string(), "Evaluate('sum(salary for all)', 0)"});
    // The fixture's own salaries come to 3400.5, and the two imported rows add 75.5.
    EXPECT_EQ(after.out, "3476\n");
    auto bad = dir / "bad.txt";
    {
        FILE* f = std::fopen(bad.c_str(), "w");
        // The good rows carry the number 30 where this one has an x. The import is refused as a
        // whole, so even a request that needs no rows prints nothing.
        std::fputs("x\tDan\t50\t3\n", f);
        std::fclose(f);
    }
    auto refused = run({(bin_dir() / "fenqar").string(), "describe", "--import", bad.string(),
                        fixture("d_group.srd"), "DataWindow.Units"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    auto missing = run({(bin_dir() / "fenqar").string(), "describe", "--import",
                        (dir / "none.txt").string(), fixture("d_group.srd")});
    EXPECT_EQ(missing.exit_code, 1);
    auto usage =
        run({(bin_dir() / "fenqar").string(), "describe", fixture("d_group.srd"), "--import"});
    // `--import` stands last with no file name after it, so this is a usage error and not a
    // missing file.
    EXPECT_EQ(usage.exit_code, 2);
}

} // namespace

// The bundled examples, retrieved from their database, which is built on first use.
TEST(DatawindowDescribeCommand, RetrievesTheExamplesFromTheirDatabase) {
    fenqar::test::TempDir dir;
    const std::string fenqar = (bin_dir() / "fenqar").string();
    const std::string db = (dir / "sales.db").string();
    auto example = [](const char* name) { return (source_dir() / "examples" / name).string(); };
    // A missing database is built from the sales.sql beside it.
    std::filesystem::copy_file(source_dir() / "examples" / "sales.sql", dir / "sales.sql");

    // Repeated `--arg` options fill the retrieval arguments in the order given: A is the status
    // and 2020-01-01 the hire date, as the evaluated title shows.
    auto r = run({fenqar, "describe", "--db", db, "--arg", "A", "--arg", "2020-01-01",
                  example("d_employee_by_dept.srd"), "Evaluate('rowcount()',0)",
                  "Evaluate('c_title',1)", "Evaluate('c_total_salary',1)"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "3\nEmployees with status A hired since 2020-01-01\n153850.25\n");
    EXPECT_TRUE(std::filesystem::exists(db));

    // This run finds the database that the first one left behind, so it covers opening an existing
    // file as well as building one.
    r = run({fenqar, "describe", "--db", db, example("d_employee_list.srd"),
             "Evaluate('rowcount()',0)", "Evaluate('lookupdisplay(dept_id)',1)"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "15\nSales\n");

    r = run({fenqar, "describe", "--db", db, "--arg", "2024", example("d_sales_crosstab.srd"),
             "DataWindow.Crosstab.Columns", "Evaluate('rowcount()',0)", "grand_sum_amount.X",
             "Evaluate('compute_2',1)"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "quarter\n4\n1689\n10065.8\n");

    // Without --db nothing is retrieved.
    r = run({fenqar, "describe", example("d_sales_crosstab.srd"), "Evaluate('rowcount()',0)"});
    EXPECT_EQ(r.out, "0\n");

    // An argument of the wrong type, --arg without --db, a database that does not open.
    r = run({fenqar, "describe", "--db", db, "--arg", "x", example("d_sales_crosstab.srd")});
    // A value that does not fit its argument counts as a usage error. The message gives the
    // argument's position, name and expected type, so the user can tell which `--arg` to change.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("d_sales_crosstab.srd: retrieval argument 1 (al_year) takes a number, "
                         "not 'x'"),
              std::string::npos)
        << r.err;
    r = run({fenqar, "describe", "--arg", "1", example("d_sales_crosstab.srd")});
    EXPECT_EQ(r.exit_code, 2);
    // A sales.sql lies in this directory, yet it does not serve for none.db: the run has to fail
    // and name the database it could not open.
    r = run({fenqar, "describe", "--db", (dir / "none.db").string(), fixture("d_group.srd")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("none.db"), std::string::npos) << r.err;
}

TEST(DatawindowDescribeCommand, ReportsAFailingStatement) {
    fenqar::test::TempDir dir;
    const std::string db = (dir / "sales.db").string();
    // The sales.sql beside the database builds it when it is missing.
    { std::ofstream(dir / "sales.sql") << "CREATE TABLE t (a INTEGER);\n"; }
    {
        std::ofstream(dir / "d_bad.srd") << "release 9;\ndatawindow(processing=0 )\n"
                                            "table(column=(type=long name=a dbname=\"a\" )\n"
                                            " retrieve=\"SELECT nosuch FROM t\" )\n";
    }
    // The definition itself parses, and the table exists with its column a, so the fault lies in
    // the SELECT alone. The request needs no data, but a failed retrieval still leaves the output
    // empty.
    auto r = run({(bin_dir() / "fenqar").string(), "describe", "--db", db,
                  (dir / "d_bad.srd").string(), "DataWindow.Processing"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("d_bad.srd: no such column: nosuch"), std::string::npos) << r.err;
    // The database is built before the statement runs, and the failure does not remove it.
    EXPECT_TRUE(std::filesystem::exists(db));
}
