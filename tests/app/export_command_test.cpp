// The `fenqar export` command end to end: usage errors, load failures before any file access,
// the overwrite question without a terminal, the formats, the help, the README's first command.
#include "tests/support/support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fenqar::test {
namespace {

namespace fs = std::filesystem;

std::string program() {
    return (bin_dir() / "fenqar").string();
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of the bundled examples, so that their database is built where the test owns it.
class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& e : fs::directory_iterator(source_dir() / "examples"))
            if (e.path().extension() != ".db")
                fs::copy(e.path(), dir / e.path().filename().string());
    }
    std::string at(const char* name) const { return (dir / name).string(); }
    std::string db() const { return at("sales.db"); }
    TempDir dir;
};

TEST_F(ExportCommand, UsageErrors) {
    const std::string list = at("d_employee_list.srd");
    const std::string composite = at("d_sales_composite.srd");
    const std::string out = at("out.xlsx");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{list}, "no output file"},
        {{list, "-o", " "}, "no output file"},
        {{"-o", out}, "no DEFINITION"},
        {{list, list, "-s", "A", "-o", out}, "1 --sheet names for 2 definitions"},
        {{list, composite, "--split", "-o", out}, "--split takes one DEFINITION"},
        {{composite, "--split", "--sheet", "A", "-o", out}, "--split takes one DEFINITION"},
        {{list, "--font-size", "0", "-o", out}, "--font-size"},
        {{list, "--font-size=410", "-o", out}, "--font-size"},
        {{list, "--font-size", "12pt", "-o", out}, "--font-size"},
        {{list, "--language", "DE", "-o", out}, "--language"},
        {{list, "--arg", "1", "-o", out}, "--arg needs --db"},
        {{list, "--colour", "-o", out}, "unknown option '--colour'"},
        {{list, "-o"}, "needs a value"},
        {{list, "--split=yes", "-o", out}, "takes no value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {program(), "export"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = run(argv);
        EXPECT_EQ(r.exit_code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_TRUE(!fs::exists(out));
}

TEST_F(ExportCommand, LoadFailuresComeBeforeAnyFileAccess) {
    const fs::path out = dir / "old.xlsx";
    std::ofstream(out) << "old";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{at("nosuch.srd")}, 1, "cannot open"},
        {{"--db", at("missing/none.db"), at("d_employee_list.srd")}, 1, "folder does not exist"},
        {{"--db", (dir / "other.db").string(), at("d_employee_list.srd")}, 1, "no such file"},
        {{"--db", at("sales.sql"), at("d_employee_list.srd")},
         1,
         "cannot open database: file is not a database: " + at("sales.sql")},
        {{"--db", db(), at("d_sales_crosstab.srd")},
         2,
         "retrieval argument 1 (al_year, number) is missing"},
        {{"--db", db(), at("d_sales_crosstab.srd"), "--arg", "x"}, 2, "is no number"},
        {{"--db", db(), "--arg", "2024", "--arg", "1", at("d_sales_crosstab.srd")},
         2,
         "takes 1 retrieval argument, 2 given"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {program(), "export", "--yes", "-o", out.string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = run(argv);
        EXPECT_EQ(r.exit_code, c.code) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("already exists"), std::string::npos) << r.err; // no question
        EXPECT_TRUE(contents(out) == "old");
    }
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_FALSE(fs::exists(dir / "other.db"));
}

TEST_F(ExportCommand, ExistingFileWithoutATerminal) {
    const fs::path out = dir / "old.xlsx";
    std::ofstream(out) << "old";
    RunResult no = run({program(), "export", at("d_employee_list.srd"), "-o", out.string()});
    EXPECT_EQ(no.exit_code, 1);
    EXPECT_NE(no.err.find("already exists"), std::string::npos) << no.err;
    EXPECT_TRUE(contents(out) == "old");

    RunResult cn = run(
        {program(), "export", "--language", "cn", at("d_employee_list.srd"), "-o", out.string()});
    EXPECT_EQ(cn.exit_code, 1);
    EXPECT_NE(cn.err.find("文件 " + out.string() + " 已经存在,是否继续?"), std::string::npos)
        << cn.err;

    RunResult yes = run({program(), "export", "-y", at("d_employee_list.srd"), "-o", out.string()});
    EXPECT_EQ(yes.exit_code, 0) << yes.err;
    EXPECT_TRUE(contents(out).starts_with("PK"));
}

TEST_F(ExportCommand, RefusedSheetNamesSayWhy) {
    RunResult r = run({program(), "export", at("d_employee_list.srd"), at("d_product_grid.srd"),
                       "-s", "Staff", "-s", "staff", "-o", at("out.xlsx")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("'Staff' and 'staff' are alike"), std::string::npos) << r.err;
    r = run({program(), "export", at("d_employee_list.srd"), "-s", "a/b", "-o", at("out.xlsx")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("sheet name 'a/b' is not accepted"), std::string::npos) << r.err;
    r = run({program(), "export", "--split", at("d_employee_list.srd"), "-o", at("out.xlsx")});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("is no composite report"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.xlsx"));
}

TEST_F(ExportCommand, TheReadmeCommand) {
    const fs::path out = written_path("sales.xlsx");
    RunResult r = run({program(), "export", "--db", db(), at("d_employee_list.srd"),
                       at("d_sales_crosstab.srd"), "--arg", "2024", "--sheet", "Employees",
                       "--sheet", "Sales", "-o", out.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    nlohmann::json book = read_workbook(out);
    ASSERT_EQ(book["sheets"].size(), 2u);
    EXPECT_EQ(book["sheets"][0]["name"], "Employees");
    EXPECT_EQ(book["sheets"][1]["name"], "Sales");
    for (const auto& sheet : book["sheets"]) {
        EXPECT_FALSE(sheet["gridlines"]);
        EXPECT_TRUE(sheet["show_zeros"]);
    }
}

TEST_F(ExportCommand, TheDatabaseServesOnlyReportsThatRetrieve) {
    // A report whose rows are in its definition is exported beside retrieved ones, rows kept.
    const fs::path out = written_path("mixed.xlsx");
    RunResult r = run({program(), "export", "--db", db(), at("d_employee_list.srd"),
                       at("d_texts_intl.srd"), "-o", out.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    nlohmann::json book = read_workbook(out);
    ASSERT_EQ(book["sheets"].size(), 2u);
    EXPECT_NE(book["sheets"][1].dump().find("上海"), std::string::npos) << book["sheets"][1].dump();
    // Arguments for a report that takes none are still an error.
    r = run({program(), "export", "--db", db(), at("d_texts_intl.srd"), "--arg", "1", "-o",
             (dir / "x.xlsx").string()});
    EXPECT_EQ(r.exit_code, 2) << r.err;
    EXPECT_FALSE(fs::exists(dir / "x.xlsx"));
}

TEST_F(ExportCommand, OptionsReachTheWorkbook) {
    // "-o x.xls" selects .xls; options anywhere, in both long forms and the short ones.
    const fs::path xls = written_path("options.XLS");
    RunResult r =
        run({program(), "export", "--grid-lines", at("d_employee_list.srd"), "-o" + xls.string(),
             "--hide-zeros", "-s", "Staff", "--font=Courier New", "--font-size", "12",
             "--no-progress", "--no-freeze", "--no-sparse", "--no-background"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(contents(xls).starts_with("\xd0\xcf\x11\xe0"));
    nlohmann::json sheet = read_workbook(xls)["sheets"][0];
    EXPECT_EQ(sheet["name"], "Staff");
    EXPECT_TRUE(sheet["gridlines"]);
    EXPECT_FALSE(sheet["show_zeros"]);

    const fs::path xlsx_named = written_path("forced.xlsx");
    r = run(
        {program(), "export", "--xls", "--", at("d_employee_list.srd"), "-o", xlsx_named.string()});
    // After "--" even "-o" is a DEFINITION.
    EXPECT_EQ(r.exit_code, 2) << r.err;
    r = run(
        {program(), "export", "--xls", "-o", xlsx_named.string(), "--", at("d_employee_list.srd")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(contents(xlsx_named).starts_with("\xd0\xcf\x11\xe0"));
}

TEST_F(ExportCommand, SplitsAComposite) {
    const fs::path out = written_path("composite.xlsx");
    RunResult r = run({program(), "export", "--db", db(), "--split", at("d_sales_composite.srd"),
                       "-o", out.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    nlohmann::json book = read_workbook(out);
    ASSERT_GE(book["sheets"].size(), 1u);
    EXPECT_EQ(book["sheets"][0]["name"], "Sheet1");
}

TEST_F(ExportCommand, PicturesGoThroughTheSpreadsheetApplication) {
    const fs::path with = written_path("card.xlsx"), without = written_path("card_plain.xlsx");
    RunResult r =
        run({program(), "export", "--db", db(), at("d_employee_card.srd"), "-o", with.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_FALSE(read_workbook(with)["sheets"][0]["pictures"].empty());
    // Where no spreadsheet application runs, the pictures are left out and the rest is written.
    r = run({program(), "export", "--db", db(), at("d_employee_card.srd"), "-o", without.string()},
            "", {"FENQAR_NO_SPREADSHEET_APP=1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    nlohmann::json sheet = read_workbook(without)["sheets"][0];
    EXPECT_TRUE(sheet["pictures"].empty());
    EXPECT_FALSE(sheet["cells"].empty());
    // --open asks after the picture pass; --yes accepts and the application shows the file.
    r = run({program(), "export", "--yes", "--open", "--db", db(), at("d_employee_card.srd"), "-o",
             with.string()},
            "", {"FENQAR_DESKTOP_OPENER=/bin/true"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("generated success!"), std::string::npos) << r.err;
}

TEST_F(ExportCommand, HelpNamesEveryOption) {
    RunResult r = run({program(), "export", "--help"});
    EXPECT_EQ(r.exit_code, 0);
    for (const char* option :
         {"-o, --output=FILE", "-s, --sheet=NAME", "--db=FILE",    "--arg=VALUE",
          "--import=FILE",     "--split",          "--xls",        "--language=CODE",
          "--font=NAME",       "--font-size=N",    "--hide-zeros", "--grid-lines",
          "--no-background",   "--no-freeze",      "--no-sparse",  "--open",
          "--no-progress",     "-y, --yes",        "-h, --help",   "Exit codes",
          "2024-03-31",        "13:45:30"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    RunResult top = run({program(), "--help"});
    EXPECT_NE(top.out.find("fenqar export"), std::string::npos);
}

} // namespace
} // namespace fenqar::test
