// `fenqar describe`: the command a user runs to look inside a definition.
#include "tests/support/support.h"

#include <gtest/gtest.h>

namespace {

using fenqar::test::bin_dir;
using fenqar::test::run;
using fenqar::test::source_dir;

std::string fixture(const char* name) {
    return (source_dir() / "tests/datawindow/fixtures" / name).string();
}

TEST(DatawindowDescribeCommand, PrintsOneAnswerPerRequest) {
    auto r = run({(bin_dir() / "fenqar").string(), "describe", fixture("d_group.srd"),
                  "DataWindow.Processing", "datawindow.bands", "nosuch.x", "emp_name.Tag",
                  "region.Band dept_id.Band"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out,
              "0\nheader\theader.1\theader.2\tdetail\ttrailer.2\ttrailer.1\tsummary\tfooter\n"
              "!\n?\nheader.1\nheader.2\n");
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
    auto usage = run({(bin_dir() / "fenqar").string(), "describe"});
    EXPECT_EQ(usage.exit_code, 2);
}

TEST(DatawindowDescribeCommand, ImportsRowsBeforeTheRequests) {
    fenqar::test::TempDir dir;
    auto rows = dir / "rows.txt";
    {
        FILE* f = std::fopen(rows.c_str(), "w");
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
    EXPECT_EQ(after.out, "3476\n");
    auto bad = dir / "bad.txt";
    {
        FILE* f = std::fopen(bad.c_str(), "w");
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
    EXPECT_EQ(usage.exit_code, 2);
}

} // namespace
