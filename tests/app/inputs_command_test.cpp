// What the command refuses to load, before it touches the output file: a report that nests
// itself, and definitions or imported rows that are no regular file or too large to read; and
// what it loads only in part, with a warning.
#include "tests/support/support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace fenqar::test {
namespace {

namespace fs = std::filesystem;

// Read in binary, so the text compares byte for byte. A file that cannot be opened gives an empty
// string, so a missing output file also fails a comparison with "old".
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const char kNests[] = R"srd(datawindow(units=0 processing=0 )
detail(height=300 )
table(column=(type=char(10) name=c1 dbname="c1" ) )
report(band=detail dataobject="NAME" x="0" y="80" height="200" width="1000" name=dw_child )
data("a", )
)srd";

// Each test gets a fresh fixture and so its own directory. out_ starts as a file holding "old",
// which shows whether a refused export touched it.
class InputsCommand : public ::testing::Test {
protected:
    // The temporary stream closes at the end of the statement, so the bytes are on file before a
    // command runs.
    void SetUp() override { std::ofstream(out_) << "old"; }
    // The export of `args` into an existing file, ended by `timeout` should it ever block.
    RunResult exported(const std::vector<std::string>& args) {
        // timeout exits with 124 when the 60 seconds run out, so a command that hangs fails the
        // checks for exit code 1 instead of stalling the suite.
        std::vector<std::string> argv = {"timeout",    "60",    (bin_dir() / "fenqar").string(),
                                         "export",     "--yes", "-o",
                                         out_.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return run(argv);
    }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    void write_nesting(const std::string& name, const std::string& nested) {
        std::string text = kNests;
        // Only the four characters of NAME are replaced. nested goes in without .srd, while the
        // file written gets that ending: d_self.srd names d_self.
        text.replace(text.find("NAME"), 4, nested);
        std::ofstream(dir_ / (name + ".srd")) << text;
    }

    // A report of two text columns, the first as long as any cell may hold, given `rows`.
    RunResult export_rows(const std::string& rows, const fs::path& book) {
        // The declared 40000 characters lie above the 32767 a cell holds, so a value of 32768 is
        // within its column's length and still too long for its cell.
        std::ofstream(dir_ / "d_two.srd") << R"srd(release 9;
datawindow(units=0 processing=1 )
detail(height=80 )
table(column=(type=char(40000) name=a dbname="a" ) column=(type=char(20) name=b dbname="b" ) )
column(band=detail id=1 x="9" y="8" height="64" width="400" name=a )
column(band=detail id=2 x="420" y="8" height="64" width="400" name=b )
)srd";
        return run({(bin_dir() / "fenqar").string(), "export", "--yes", at("d_two.srd"), "--import",
                    rows, "-o", book.string()});
    }

    // Must stay declared before out_, whose initializer uses it: members are initialized in the
    // order of declaration.
    TempDir dir_;
    fs::path out_ = dir_ / "old.xlsx";
};

TEST_F(InputsCommand, AReportThatNestsItselfIsRefusedWithItsWay) {
    write_nesting("d_self", "d_self");
    write_nesting("d_mut_a", "d_mut_b");
    write_nesting("d_mut_b", "d_mut_a");
    // Here the report exported is not part of the loop: d_outer leads to d_mut_b, then d_mut_a,
    // then d_mut_b again, and the way ends at that first repeat.
    write_nesting("d_outer", "d_mut_b");
    // The departments example whose nested report is the departments report again, with
    // its nest arguments: it used to retrieve without end.
    const fs::path examples = source_dir() / "examples";
    for (const char* name : {"d_department_nested.srd", "d_dept_employees.srd", "sales.sql"})
        fs::copy(examples / name, dir_ / name);
    std::string loop = contents(examples / "d_department_nested.srd");
    const std::string child = "dataobject=\"d_dept_employees\"";
    // Stops the test if the example no longer names this child; replace at npos would throw.
    ASSERT_NE(loop.find(child), std::string::npos);
    loop.replace(loop.find(child), child.size(), "dataobject=\"d_dept_loop\"");
    std::ofstream(dir_ / "d_dept_loop.srd") << loop;

    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{at("d_self.srd")}, at("d_self.srd") + ":4: the report nests itself: d_self → d_self"},
        {{at("d_mut_a.srd")},
         at("d_mut_a.srd") + ":4: the report nests itself: d_mut_a → d_mut_b → d_mut_a"},
        {{at("d_outer.srd")},
         at("d_outer.srd") + ":4: the report nests itself: d_outer → d_mut_b → d_mut_a → d_mut_b"},
        {{"--db", at("sales.db"), at("d_dept_loop.srd")},
         "the report nests itself: d_dept_loop → d_dept_loop"},
    };
    for (const auto& c : cases) {
        RunResult r = exported(c.args);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(contents(out_), "old");
    }
    // The example it was made from still exports.
    RunResult r = exported({"--db", at("sales.db"), at("d_department_nested.srd")});
    // This export succeeds with out_ as its target, so it has to come after the loop that expects
    // "old" there.
    EXPECT_EQ(r.exit_code, 0) << r.err;
}

TEST_F(InputsCommand, OnlyRegularFilesWithinTheLimitAreRead) {
    const std::string fifo = at("rows.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Sparse: one byte over the limit costs no disk.
    const std::string big = at("big.srd");
    // resize_file needs an existing file, so an empty one is made first.
    std::ofstream(big).close();
    // 256 << 20 is 268435456 bytes; the one added makes it the smallest size over the limit.
    fs::resize_file(big, (std::uintmax_t{256} << 20) + 1);
    // A readable definition for the import cases, so that their refusal comes from the rows file.
    std::ofstream(dir_ / "d_list.srd") << R"srd(release 9;
datawindow(units=0 processing=1 )
detail(height=80 )
table(column=(type=char(10) name=c1 dbname="c1" ) )
column(band=detail id=1 x="9" y="8" height="64" width="400" name=c1 )
)srd";
    const std::string list = at("d_list.srd");
    const std::string not_regular = "is no regular file";
    const std::string too_large = "is larger than 256 MiB";
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"/dev/zero"}, "'/dev/zero': it " + not_regular},
        {{fifo}, "'" + fifo + "': it " + not_regular}, // no writer: it must not wait for one
        {{big}, "'" + big + "': it " + too_large},
        {{list, "--import", "/dev/zero"}, "'/dev/zero': it " + not_regular},
        {{list, "--import", fifo}, "'" + fifo + "': it " + not_regular},
        {{list, "--import", big}, "'" + big + "': it " + too_large},
    };
    for (const auto& c : cases) {
        RunResult r = exported(c.args);
        EXPECT_EQ(r.exit_code, 1) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(contents(out_), "old");
    }
}

TEST_F(InputsCommand, ANulCharacterEndsAnImportedValueAndIsSaid) {
    const std::string rows = at("rows.txt");
    // The length is given because the literal would otherwise end at its first NUL: 9 bytes for
    // the first line and 11 for the second make 20.
    std::ofstream(rows, std::ios::binary) << std::string("one\ttwo\r\nab\0cd\tx\0y\r\n", 20);
    const fs::path book = written_path("nul.xlsx");
    RunResult r = export_rows(rows, book);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("fenqar: warning: " + rows +
                         ":2: a field holds a NUL character: its value ends there (2 NUL "
                         "characters in the file)"),
              std::string::npos)
        << r.err;
    const auto cells = read_workbook(book)["sheets"][0]["cells"];
    EXPECT_EQ(cells["A1"]["value"], "one");
    EXPECT_EQ(cells["A2"]["value"], "ab");
    EXPECT_EQ(cells["B2"]["value"], "x");
}

TEST_F(InputsCommand, ATextLongerThanACellHoldsIsCutAndSaid) {
    // A character of three bytes a piece: the limit counts characters.
    std::string long_text;
    // 32768 characters, one over the limit, take 98304 bytes; a limit counted in bytes would cut
    // far earlier.
    for (int i = 0; i < 32768; ++i)
        long_text += "\xE4\xB8\xAD"; // 中
    const std::string rows = at("rows.txt");
    std::ofstream(rows, std::ios::binary) << "short\ta\n" << long_text << "\tb\n";
    const fs::path book = written_path("long_text.xlsx");
    RunResult r = export_rows(rows, book);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.err.find("fenqar: warning: " + at("d_two.srd") +
                         ": row 2, column a: a text of 32768 characters is cut to 32767, the "
                         "most a cell holds\n"),
              std::string::npos)
        << r.err;
    const auto cells = read_workbook(book)["sheets"][0]["cells"];
    EXPECT_EQ(cells["A1"]["value"], "short");
    // 98301 bytes are 32767 whole characters: only the last one is lost, and none is split.
    EXPECT_EQ(cells["A2"]["value"], long_text.substr(0, 3 * 32767));
    EXPECT_EQ(cells["B2"]["value"], "b");

    // Within the limit nothing is said.
    std::ofstream(rows, std::ios::binary) << long_text.substr(3) << "\tb\n";
    // Without its first three bytes the text has 32767 characters, exactly the limit, so this run
    // must give no warning.
    RunResult fits = export_rows(rows, dir_ / "fits.xlsx");
    ASSERT_EQ(fits.exit_code, 0) << fits.err;
    EXPECT_EQ(fits.err.find("warning"), std::string::npos) << fits.err;
}

} // namespace
} // namespace fenqar::test
