// Lines of small reports exported by the command and read back: each is drawn where the
// printed report draws it, and no cell format written later takes it away.
#include "tests/e2e/e2e_fixture.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fenqar {
namespace {

using namespace fenqar::test;
namespace fs = std::filesystem;

// The style of a cell's side, "" when it has none.
std::string side(const nlohmann::json& sheet, const std::string& ref, const std::string& s) {
    const auto& cells = sheet["cells"];
    if (!cells.contains(ref) || !cells[ref]["border"].contains(s)) return "";
    const auto& b = cells[ref]["border"][s];
    return b.is_array() && b[0].is_string() ? b[0].get<std::string>() : "";
}

nlohmann::json value_at(const nlohmann::json& sheet, const std::string& ref) {
    return sheet["cells"].contains(ref) ? sheet["cells"][ref]["value"] : nlohmann::json();
}

class Borders : public E2e, public ::testing::WithParamInterface<const char*> {};

TEST_P(Borders, DrawnWhereTheReportDrawsThem) {
    TempDir dir;
    for (const auto& f : fs::directory_iterator(here() / "fixtures"))
        fs::copy_file(f.path(), dir / f.path().filename().string());
    struct Case {
        const char* definition;
        std::function<void(const nlohmann::json&)> check;
    };
    const std::vector<Case> cases = {
        // A column slides up under a nested report of one to three rows, above the band's
        // bottom line: wherever the line lies, every cell of it keeps its bottom side, also
        // the slid-up cell whose format was captured at the first parent row.
        {"d_par5.srd",
         [](const nlohmann::json& s) {
             EXPECT_EQ(value_at(s, "A7"), 2.0);
             for (int row = 1; row <= 12; ++row) {
                 const std::string r = std::to_string(row);
                 const std::string b = side(s, "B" + r, "bottom");
                 EXPECT_EQ(side(s, "A" + r, "bottom"), b) << "row " << r;
                 EXPECT_EQ(side(s, "C" + r, "bottom"), b) << "row " << r;
             }
             EXPECT_FALSE(side(s, "A7", "bottom").empty());
         }},
        // A header of nothing but a thin rule: the rule tops the first data row, which is the
        // sheet's first row; no later row carries it.
        {"line_only_header.srd",
         [](const nlohmann::json& s) {
             EXPECT_EQ(value_at(s, "A1"), 1.0);
             EXPECT_EQ(value_at(s, "B3"), "z");
             for (const char* ref : {"A1", "B1"})
                 EXPECT_FALSE(side(s, ref, "top").empty()) << ref;
             for (const char* ref : {"A2", "B2", "A3", "B3"})
                 EXPECT_TRUE(side(s, ref, "top").empty()) << ref;
         }},
        // A box that starts well below the top of the first of the two rows it spans: both
        // sides border both rows.
        {"vline_box.srd",
         [](const nlohmann::json& s) {
             EXPECT_EQ(value_at(s, "A2"), "second");
             for (const char* ref : {"A1", "A2", "B1", "B2"})
                 EXPECT_FALSE(side(s, ref, "right").empty()) << ref;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        const fs::path file =
            written_path(fs::path(c.definition).stem().string() + std::string(GetParam()));
        fs::remove(file);
        RunResult r = export_with(
            {"--db", (dir / "n.db").string(), (dir / c.definition).string(), "-o", file.string()});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        c.check(read_workbook(file)["sheets"][0]);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Borders, ::testing::Values(".xlsx", ".xls"),
                         [](const auto& format) { return std::string(format.param + 1); });

} // namespace
} // namespace fenqar
