// `fenqar describe` in the conventions of the export command: definitions that are none,
// retrieval arguments, computed fields that do not parse, GNU options and the database rule.
#include "tests/support/support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fenqar::test {
namespace {

namespace fs = std::filesystem;

std::string program() {
    return (bin_dir() / "fenqar").string();
}

TEST(DescribeCommand, WhatIsNoDefinitionIsAnError) {
    TempDir dir;
    fs::create_directory(dir / "folder.srd");
    std::ofstream(dir / "empty.srd") << "";
    std::ofstream(dir / "blank.srd") << "  \n\t\n";
    // A picture saved under the definition's name: its bytes are never echoed back.
    static const char picture[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10"
                                  "datawindow(";
    std::ofstream(dir / "picture.srd", std::ios::binary)
        << std::string(picture, sizeof picture - 1);
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"folder.srd", "it is a folder"},
        {"empty.srd", "line 1"},
        {"blank.srd", "not a report definition"},
        {"picture.srd", "picture.srd: not a report definition (binary file)\n"},
    };
    for (const Case& c : cases) {
        RunResult r = run({program(), "describe", (dir / c.file).string(), "DataWindow.Units"});
        EXPECT_EQ(r.exit_code, 1) << c.file;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(DescribeCommand, ComputedFieldThatDoesNotParse) {
    TempDir dir;
    std::ofstream(dir / "d.srd") << "release 9;\ndatawindow(processing=0 )\n"
                                    "table(column=(type=long name=a dbname=\"a\" ) )\n"
                                    "compute(band=detail expression=\"1 +* 2\" name=c_1 )\n"
                                    "compute(band=detail expression=\"a * 2\" name=c_2 )\n"
                                    "data(4,)\n";
    RunResult r = run({program(), "describe", (dir / "d.srd").string(), "Evaluate('c_1',1)",
                       "Evaluate('1 +* 2',1)", "Evaluate('c_2',1)"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "!\n!\n8\n");
}

TEST(DescribeCommand, GnuConventions) {
    TempDir dir;
    fs::copy_file(source_dir() / "examples/sales.sql", dir / "sales.sql");
    const std::string db = (dir / "sales.db").string();
    const std::string crosstab = (source_dir() / "examples/d_sales_crosstab.srd").string();
    RunResult help = run({program(), "describe", "--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--db=FILE"), std::string::npos);
    EXPECT_NE(help.out.find("2024-03-31"), std::string::npos);
    // --db=FILE, an option after a request, "--" before a request that starts with "-".
    RunResult r = run({program(), "describe", "--db=" + db, crosstab, "Evaluate('rowcount()',0)",
                       "--arg", "2024", "--", "-x"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "4\n!\n");
    // Too few arguments name the one missing.
    r = run({program(), "describe", "--db", db, crosstab, "Evaluate('rowcount()',0)"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("retrieval argument 1 (al_year, number) is missing"), std::string::npos)
        << r.err;
}

TEST(DescribeCommand, MistypedDatabaseBuildsNothing) {
    TempDir dir;
    std::ofstream(dir / "sales.sql") << "CREATE TABLE t (a INTEGER);\n";
    std::ofstream(dir / "d.srd") << "release 9;\ndatawindow(processing=0 )\n"
                                    "table(column=(type=long name=a dbname=\"a\" )\n"
                                    " retrieve=\"SELECT a FROM t\" )\n";
    const std::string def = (dir / "d.srd").string();
    RunResult r = run({program(), "describe", "--db", (dir / "nested/sales.db").string(), def});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(fs::exists(dir / "nested"));
    r = run({program(), "describe", "--db", (dir / "sales.bd").string(), def});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("sales.bd': no such file"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "sales.bd"));
    r = run({program(), "describe", "--db", (dir / "sales.db").string(), def});
    EXPECT_EQ(r.exit_code, 0) << r.err; // beside its sales.sql: built
    EXPECT_TRUE(fs::exists(dir / "sales.db"));
}

TEST(DescribeCommand, ImportFailuresSayWhatAndWhere) {
    TempDir dir;
    const std::string def = (source_dir() / "tests/datawindow/fixtures/d_group.srd").string();
    std::ofstream(dir / "rows.txt") << "1\tAnn\t50\t3\n2\tBo\tx\t3\n";
    std::ofstream(dir / "none.txt") << "";
    RunResult r = run({program(), "describe", "--import", (dir / "rows.txt").string(), def});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("rows.txt: line 2: a value does not convert to its column's type"),
              std::string::npos)
        << r.err;
    r = run({program(), "describe", "--import", (dir / "none.txt").string(), def});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("none.txt: it holds no row"), std::string::npos) << r.err;
}

} // namespace
} // namespace fenqar::test
