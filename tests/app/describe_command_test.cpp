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
    // The length is passed because the bytes hold zeros, at which a plain C string would end; the
    // minus 1 drops the literal's own terminator. The text "datawindow(" after the zeros makes the
    // file look partly like a definition, and it must be refused all the same.
    std::ofstream(dir / "picture.srd", std::ios::binary)
        << std::string(picture, sizeof picture - 1);
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"folder.srd", "folder.srd': is a directory"},
        {"empty.srd", "line 1"},
        {"blank.srd", "not a report definition"},
        {"picture.srd", "picture.srd: not a report definition (binary file)\n"},
    };
    // Each message is searched for as a part of the error output. The one for the picture runs up
    // to its line feed, so nothing from the file can follow the verdict on that line.
    for (const Case& c : cases) {
        RunResult r = run({program(), "describe", (dir / c.file).string(), "DataWindow.Units"});
        EXPECT_EQ(r.exit_code, 1) << c.file;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(DescribeCommand, ComputedFieldThatDoesNotParse) {
    TempDir dir;
    // The data block holds one row with a = 4. c_1 has an expression that does not parse, while
    // c_2 in the same definition does, so the file must still load.
    std::ofstream(dir / "d.srd") << "release 9;\ndatawindow(processing=0 )\n"
                                    "table(column=(type=long name=a dbname=\"a\" ) )\n"
                                    "compute(band=detail expression=\"1 +* 2\" name=c_1 )\n"
                                    "compute(band=detail expression=\"a * 2\" name=c_2 )\n"
                                    "data(4,)\n";
    RunResult r = run({program(), "describe", (dir / "d.srd").string(), "Evaluate('c_1',1)",
                       "Evaluate('1 +* 2',1)", "Evaluate('c_2',1)"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // One answer a line, in the order of the requests: "!" for the field c_1, "!" for the same
    // broken expression given directly, and 4 * 2 = 8 for c_2. A request that cannot be answered
    // does not change the exit code.
    EXPECT_EQ(r.out, "!\n!\n8\n");
}

TEST(DescribeCommand, GnuConventions) {
    TempDir dir;
    // Only the SQL script is copied. The database named by --db is built from it in the temporary
    // folder, so the source tree stays as it was.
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
    // The year 2024 retrieves four rows. "-x" is taken as a request because of the "--" before it,
    // and as it names nothing it is answered with "!" instead of an option error.
    EXPECT_EQ(r.out, "4\n!\n");
    // Too few arguments name the one missing.
    r = run({program(), "describe", "--db", db, crosstab, "Evaluate('rowcount()',0)"});
    // A missing retrieval argument counts as a usage error, hence 2 and not the 1 of a file that
    // cannot be loaded.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("retrieval argument 1 (al_year, number) is missing"), std::string::npos)
        << r.err;
}

TEST(DescribeCommand, EveryAnswerKeepsToItsLine) {
    TempDir dir;
    fs::copy_file(source_dir() / "examples/sales.sql", dir / "sales.sql");
    // The text of t_1 holds a backslash followed by the letter n, not a line feed. The lines end
    // in CR LF, which must not show up in an answer.
    std::ofstream(dir / "d.srd", std::ios::binary)
        << "release 9;\r\ndatawindow(processing=0 )\r\ndetail(height=80 )\r\n"
           "table(column=(type=char(20) name=a dbname=\"a\" ) )\r\n"
           "text(band=detail text=\"C:\\data\\n\" x=\"9\" y=\"4\" height=\"64\" width=\"200\" "
           "name=t_1 )\r\n";
    RunResult r = run({program(), "describe", (dir / "d.srd").string(), "t_1.Text",
                       "datawindow.bands", "t_1.X t_1.Y"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Backslashes are doubled, so the stored text C:\data\n comes out as C:\\data\\n and cannot be
    // mistaken for an escaped line feed. The tabs between the band names become \t. The third
    // request asks for two properties at once; its answers 9 and 4 are joined by an escaped line
    // feed and stay on one line.
    EXPECT_EQ(r.out, "C:\\\\data\\\\n\nheader\\tdetail\\tsummary\\tfooter\n9\\n4\n");
    // The example's notes hold line breaks: three lines of the card, one line here.
    r = run({program(), "describe", "--db", (dir / "sales.db").string(),
             (source_dir() / "examples/d_employee_card.srd").string(), "Evaluate('notes',1)"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Works in Sales\\nStarts at 08:00\\nBorn 1985-06-14\n");
    RunResult help = run({program(), "describe", "--help"});
    EXPECT_NE(help.out.find("a line feed in it is printed as \\n"), std::string::npos);
}

TEST(DescribeCommand, MistypedDatabaseBuildsNothing) {
    TempDir dir;
    std::ofstream(dir / "sales.sql") << "CREATE TABLE t (a INTEGER);\n";
    std::ofstream(dir / "d.srd") << "release 9;\ndatawindow(processing=0 )\n"
                                    "table(column=(type=long name=a dbname=\"a\" )\n"
                                    " retrieve=\"SELECT a FROM t\" )\n";
    const std::string def = (dir / "d.srd").string();
    // The folder "nested" does not exist and must not be created on the way to a database that
    // cannot be opened.
    RunResult r = run({program(), "describe", "--db", (dir / "nested/sales.db").string(), def});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(fs::exists(dir / "nested"));
    // sales.bd shares its stem with sales.sql, yet it is not built: a script of the same stem is
    // not enough.
    r = run({program(), "describe", "--db", (dir / "sales.bd").string(), def});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("sales.bd': no such file"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "sales.bd"));
    // This run comes last because it creates sales.db; the two before it must fail while the
    // folder holds only the script and the definition.
    r = run({program(), "describe", "--db", (dir / "sales.db").string(), def});
    EXPECT_EQ(r.exit_code, 0) << r.err; // beside its sales.sql: built
    EXPECT_TRUE(fs::exists(dir / "sales.db"));
}

TEST(DescribeCommand, ImportFailuresSayWhatAndWhere) {
    TempDir dir;
    const std::string def = (source_dir() / "tests/datawindow/fixtures/d_group.srd").string();
    std::ofstream(dir / "rows.txt") << "1\tAnn\t50\t3\n2\tBo\tx\t3\n";
    std::ofstream(dir / "crlf.txt") << "1\tAnn\t50\t3\r\n\r\n2\tBo\t60\tnorth\r\n";
    std::ofstream(dir / "none.txt") << "";
    fs::create_directory(dir / "folder.txt");
    struct Case {
        const char* file;
        // A std::string and not a pointer, because one message contains the path of the temporary
        // folder and is put together at run time.
        std::string message;
    } cases[] = {
        {"rows.txt", "rows.txt: line 2, field 3 (salary, number): 'x' is not a valid number"},
        // A blank line counts; the carriage return is no part of the value.
        {"crlf.txt", "crlf.txt: line 3, field 4 (region, long): 'north' is not a valid long"},
        {"none.txt", "none.txt: it holds no row"},
        {"missing.txt",
         "cannot read --import file '" + (dir / "missing.txt").string() + "': no such file"},
        {"folder.txt", "folder.txt': is a directory"},
    };
    for (const Case& c : cases) {
        // No request is given: the import fails before one would matter.
        RunResult r = run({program(), "describe", "--import", (dir / c.file).string(), def});
        EXPECT_EQ(r.exit_code, 1) << c.file;
        EXPECT_TRUE(r.err.starts_with("fenqar: ")) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace fenqar::test
