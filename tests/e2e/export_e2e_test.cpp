// The bundled reports exported by the `fenqar export` command a user runs, and read back with a
// real reader: each against a description, written by hand from its definition, of what the
// printed page shows (tests/e2e/expected/), and as .xlsx and .xls alike. Also the roads on which
// the command refuses or fails, each with its message and exit code and an existing target file
// left exactly as it was.
#include "host/datawindow/sql/database.h"
#include "tests/support/support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fenqar {
namespace {

namespace fs = std::filesystem;

fs::path examples() {
    return test::source_dir() / "examples";
}
fs::path here() {
    return test::source_dir() / "tests" / "e2e";
}
std::string fenqar_command() {
    return (test::bin_dir() / "fenqar").string();
}

// One database for the whole program, built from the bundled SQL text outside the source tree.
class E2e : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        std::string error;
        ASSERT_TRUE(
            host::sql::ensure_database(examples() / "sales.sql", *dir_ / "sales.db", &error))
            << error;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string db() { return (*dir_ / "sales.db").string(); }

    // Runs `fenqar export` with the arguments; "{db}" and "{examples}" are filled in. No
    // terminal, so every question takes the answer the command line gives.
    static test::RunResult export_with(const std::vector<std::string>& args,
                                       const std::string& input = {}) {
        std::vector<std::string> argv = {fenqar_command(), "export", "--no-progress"};
        for (std::string a : args) {
            for (auto [key, value] : {std::pair<std::string, std::string>{"{db}", db()},
                                      {"{examples}", examples().string()}}) {
                for (size_t at; (at = a.find(key)) != std::string::npos;)
                    a.replace(at, key.size(), value);
            }
            argv.push_back(std::move(a));
        }
        return test::run(argv, input);
    }

    static test::TempDir* dir_;
};
test::TempDir* E2e::dir_ = nullptr;

std::string check(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3", (here() / "check_workbook.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    test::RunResult r = test::run(argv);
    return r.exit_code == 0 ? std::string()
                            : r.out + r.err + "(exit " + std::to_string(r.exit_code) + ")";
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Report {
    const char* name;              // the description tests/e2e/expected/NAME.json
    std::vector<std::string> args; // what follows `fenqar export`, without -o
};

// Every bundled report a user exports; each description says what its sheet shows.
const std::vector<Report>& reports() {
    static const std::vector<Report> r = {
        {"d_employee_list", {"--db", "{db}", "{examples}/d_employee_list.srd"}},
        {"d_employee_by_dept",
         {"--db", "{db}", "{examples}/d_employee_by_dept.srd", "--arg", "A", "--arg",
          "2015-01-01"}},
        {"d_sales_by_region",
         {"--db", "{db}", "{examples}/d_sales_by_region.srd", "--arg", "2024"}},
        {"d_employee_card", {"--db", "{db}", "{examples}/d_employee_card.srd"}},
        {"d_employee_3up", {"--db", "{db}", "{examples}/d_employee_3up.srd"}},
        {"d_sales_sparse", {"--db", "{db}", "{examples}/d_sales_sparse.srd"}},
        {"d_product_grid", {"--db", "{db}", "{examples}/d_product_grid.srd"}},
        {"d_sales_crosstab", {"--db", "{db}", "{examples}/d_sales_crosstab.srd", "--arg", "2024"}},
        {"d_department_nested", {"--db", "{db}", "{examples}/d_department_nested.srd"}},
        {"d_sales_composite", {"--db", "{db}", "{examples}/d_sales_composite.srd"}},
        {"d_sales_composite_split",
         {"--db", "{db}", "{examples}/d_sales_composite.srd", "--split"}},
        {"d_sales_graph", {"--db", "{db}", "{examples}/d_sales_graph.srd", "--arg", "2024"}},
        {"d_sales_summary_graph",
         {"--db", "{db}", "{examples}/d_sales_summary_graph.srd", "--arg", "2024"}},
        {"d_units_pixels", {"--db", "{db}", "{examples}/d_units_pixels.srd"}},
        {"d_units_inch", {"--db", "{db}", "{examples}/d_units_inch.srd"}},
        {"d_units_cm", {"--db", "{db}", "{examples}/d_units_cm.srd"}},
        {"d_texts_intl", {"{examples}/d_texts_intl.srd"}},
    };
    return r;
}

class BundledReport : public E2e, public ::testing::WithParamInterface<Report> {};

// The sheet shows what the printed report shows, and the .xls reads back as the .xlsx does.
TEST_P(BundledReport, ExportsAsItsDescriptionSays) {
    const Report& report = GetParam();
    const fs::path xlsx = test::written_path(std::string(report.name) + ".xlsx");
    const fs::path xls = test::written_path(std::string(report.name) + ".xls");
    for (const fs::path& file : {xlsx, xls}) {
        std::vector<std::string> args = report.args;
        args.insert(args.end(), {"-o", file.string()});
        test::RunResult r = export_with(args);
        ASSERT_EQ(r.exit_code, 0) << file << "\n" << r.err;
        ASSERT_TRUE(fs::exists(file));
    }
    const fs::path expected = here() / "expected" / (std::string(report.name) + ".json");
    EXPECT_EQ(check({expected.string(), xlsx.string()}), "") << ".xlsx";
    EXPECT_EQ(check({expected.string(), xls.string()}), "") << ".xls";
    EXPECT_EQ(check({"--same", xlsx.string(), xls.string()}), "");
}

INSTANTIATE_TEST_SUITE_P(Examples, BundledReport, ::testing::ValuesIn(reports()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// One layout given in pixels, thousandths of an inch and thousandths of a centimetre gives one
// sheet: the same column widths, row heights and margins.
TEST_F(E2e, ReportUnitsGiveOneSheet) {
    std::vector<nlohmann::json> sheets;
    for (const char* units : {"pixels", "inch", "cm"}) {
        const fs::path file = test::written_path(std::string("units_") + units + ".xlsx");
        test::RunResult r = export_with(
            {"--db", "{db}", "{examples}/d_units_" + std::string(units) + ".srd", "-o", file});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        sheets.push_back(test::read_workbook(file)["sheets"][0]);
    }
    for (size_t i = 1; i < sheets.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sheets[i]["col_widths"], sheets[0]["col_widths"]);
        EXPECT_EQ(sheets[i]["row_heights"], sheets[0]["row_heights"]);
        EXPECT_EQ(sheets[i]["merges"], sheets[0]["merges"]);
        for (const char* side : {"left", "right", "top", "bottom"})
            EXPECT_NEAR(sheets[i]["page"]["margins"][side].get<double>(),
                        sheets[0]["page"]["margins"][side].get<double>(), 0.01)
                << side;
    }
}

// Printed by a spreadsheet application, the report has the pages its page breaks ask for.
TEST_F(E2e, PrintedPagesFollowThePageBreaks) {
    struct Case {
        std::vector<std::string> args;
        int pages;
    };
    const std::vector<Case> cases = {
        // A new page for each of the four regions.
        {{"--db", "{db}", "{examples}/d_sales_by_region.srd", "--arg", "2024"}, 4},
        // No page breaks, and the 15 rows fit on one page.
        {{"--db", "{db}", "{examples}/d_employee_list.srd"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const fs::path file = test::written_path(fs::path(c.args[2]).stem().string() + ".xlsx");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", file.string()});
        test::RunResult r = export_with(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        test::RunResult pages = test::run(
            {"/usr/bin/python3", (here() / "check_workbook.py").string(), "--pdf-pages", file});
        EXPECT_EQ(pages.out, std::to_string(c.pages) + "\n") << pages.err;
    }
}

// The roads on which the command refuses or fails: a clear message, the documented exit code,
// and an existing target left exactly as it was (and no target made where there was none).
TEST_F(E2e, ErrorRoadsLeaveTheTargetAsItWas) {
    test::TempDir scratch;
    const fs::path bad_syntax = scratch / "d_bad.srd";
    std::ofstream(bad_syntax) << "release 9;\ndatawindow(units=0 processing=0\ntxet(band=detail\n";
    const fs::path refused_style = scratch / "d_style2.srd";
    {
        std::ifstream in(examples() / "d_texts_intl.srd");
        std::ostringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        text.replace(text.find("processing=0"), 12, "processing=2");
        std::ofstream(refused_style) << text;
    }
    const fs::path missing_table = scratch / "d_missing.srd";
    {
        std::ifstream in(examples() / "d_product_grid.srd");
        std::ostringstream s;
        s << in.rdbuf();
        std::string text = s.str();
        text.replace(text.find("FROM product p"), 14, "FROM no_such p");
        std::ofstream(missing_table) << text;
    }
    const fs::path existing = scratch / "existing.xlsx";
    const std::string before = "an earlier workbook, kept as it is";
    const fs::path folder_target = scratch / "a folder.xlsx";
    fs::create_directory(folder_target);

    struct Case {
        const char* what;
        std::vector<std::string> args; // the target is appended with -o
        fs::path target;
        int exit_code;
        const char* says; // a part of the message on standard error
    };
    const std::string list = (examples() / "d_employee_list.srd").string();
    const std::vector<Case> cases = {
        {"a definition that does not parse", {bad_syntax.string()}, existing, 1, "d_bad.srd"},
        {"a refused style", {refused_style.string()}, existing, 1, ""},
        {"a missing table", {"--db", "{db}", missing_table.string()}, existing, 1, "no_such"},
        {"a wrong argument type",
         {"--db", "{db}", (examples() / "d_sales_by_region.srd").string(), "--arg", "twenty"},
         existing,
         1,
         "twenty"},
        {"a folder that does not exist",
         {"--db", "{db}", list},
         scratch / "no/such/x.xlsx",
         1,
         "x.xlsx"},
        {"a target that is a folder", {"--db", "{db}", list}, folder_target, 1, "a folder.xlsx"},
        {"an existing target, the question answered No",
         {"--db", "{db}", list},
         existing,
         1,
         "existing.xlsx"},
        {"no output named", {"--db", "{db}", list}, fs::path(), 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(existing, std::ios::binary | std::ios::trunc) << before;
        std::vector<std::string> args = c.args;
        if (!c.target.empty()) args.insert(args.end(), {"-o", c.target.string()});
        test::RunResult r = export_with(args);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
        EXPECT_FALSE(r.err.empty());
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(contents(existing), before);
        EXPECT_TRUE(fs::is_directory(folder_target));
        EXPECT_FALSE(fs::exists(scratch / "no"));
    }
}

// Ctrl-C in the middle of a large report, with no terminal to ask, cancels the export: exit 3,
// the existing target as it was.
TEST_F(E2e, CancelInTheMiddleOfALargeReport) {
    test::TempDir scratch;
    const fs::path big_db = scratch / "big.db";
    test::RunResult made = test::run(
        {"/usr/bin/python3", "-c",
         "import sqlite3, sys\n"
         "db = sqlite3.connect(sys.argv[1])\n"
         "db.execute('CREATE TABLE employee (emp_id INTEGER PRIMARY KEY, emp_fname TEXT, "
         "emp_lname TEXT, dept_id INTEGER, title TEXT, status TEXT, salary REAL, hire_date TEXT, "
         "birth_date TEXT, start_time TEXT)')\n"
         "db.execute('CREATE TABLE department (dept_id INTEGER PRIMARY KEY, dept_name TEXT, "
         "region_id TEXT, manager_id INTEGER)')\n"
         "db.execute(\"INSERT INTO department VALUES (100, 'Sales', 'N', NULL)\")\n"
         "db.executemany('INSERT INTO employee VALUES (?,?,?,100,?,?,?,?,?,?)', ((i, 'First', "
         "'Last %06d' % i, 'Clerk', 'A', 1000.0 + i, '2020-01-01', '1990-01-01', '08:00:00') "
         "for i in range(1, 200001)))\n"
         "db.commit()\n",
         big_db.string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const fs::path existing = scratch / "big.xlsx";
    const std::string before = "an earlier workbook";
    std::ofstream(existing, std::ios::binary) << before;
    std::vector<std::string> argv = {"/usr/bin/timeout",
                                     "--preserve-status",
                                     "-s",
                                     "INT",
                                     "3",
                                     fenqar_command(),
                                     "export",
                                     "--no-progress",
                                     "--yes",
                                     "--db",
                                     big_db.string(),
                                     (examples() / "d_employee_list.srd").string(),
                                     "-o",
                                     existing.string()};
    test::RunResult r = test::run(argv);
    EXPECT_EQ(r.exit_code, 3) << r.err;
    EXPECT_EQ(contents(existing), before);
}

} // namespace
} // namespace fenqar
