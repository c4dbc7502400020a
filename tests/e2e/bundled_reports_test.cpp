// The bundled reports exported by the `fenqar export` command a user runs, and read back with a
// real reader: each against a description, written by hand from its definition, of what the
// printed page shows (tests/e2e/expected/), and as .xlsx and .xls alike, with no value lost on
// the way; printed, each has the pages its page breaks ask for.
#include "tests/e2e/e2e_fixture.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fenqar {
namespace {

using namespace fenqar::test;
namespace fs = std::filesystem;

struct Report {
    const char* name;              // the description tests/e2e/expected/NAME.json
    std::vector<std::string> args; // what follows `fenqar export`, without -o
};
void PrintTo(const Report& r, std::ostream* os) {
    *os << r.name;
}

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
    const fs::path xlsx = written_path(std::string(report.name) + ".xlsx");
    const fs::path xls = written_path(std::string(report.name) + ".xls");
    for (const fs::path& file : {xlsx, xls}) {
        fs::remove(file);
        std::vector<std::string> args = report.args;
        args.insert(args.end(), {"-o", file.string()});
        RunResult r = export_with(args);
        ASSERT_EQ(r.exit_code, 0) << file << "\n" << r.err;
        ASSERT_TRUE(fs::exists(file));
    }
    // Every value and text of the report reached a visible cell of its own.
    EXPECT_EQ(lost_values(), "");
    const fs::path expected = here() / "expected" / (std::string(report.name) + ".json");
    std::string found = check({expected.string(), xlsx.string()});
    EXPECT_TRUE(found.empty()) << ".xlsx:\n" << found;
    found = check({expected.string(), xls.string()});
    EXPECT_TRUE(found.empty()) << ".xls:\n" << found;
    found = check({"--same", xlsx.string(), xls.string()});
    EXPECT_TRUE(found.empty()) << ".xlsx and .xls:\n" << found;
}

INSTANTIATE_TEST_SUITE_P(Examples, BundledReport, ::testing::ValuesIn(reports()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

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
        const fs::path file = written_path(fs::path(c.args[2]).stem().string() + ".xlsx");
        fs::remove(file);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", file.string()});
        RunResult r = export_with(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        RunResult pages =
            run({"/usr/bin/python3", (here() / "check_workbook.py").string(), "--pdf-pages", file});
        EXPECT_EQ(pages.out, std::to_string(c.pages) + "\n") << pages.err;
    }
}

// The command's sheet options reach every sheet: grid lines, zero values, frozen titles,
// background colours and suppressed repeating values.
TEST_F(E2e, SheetOptionsReachTheSheet) {
    struct Case {
        const char* definition;
        std::vector<std::string> options;
        std::function<void(const nlohmann::json&)> check;
    };
    auto value_at = [](const nlohmann::json& sheet, const std::string& ref) {
        return sheet["cells"].contains(ref) ? sheet["cells"][ref]["value"] : nlohmann::json();
    };
    const std::vector<Case> cases = {
        {"d_employee_list.srd",
         {},
         [](const nlohmann::json& s) {
             EXPECT_FALSE(s["gridlines"]);
             EXPECT_TRUE(s["show_zeros"]);
             EXPECT_FALSE(s["freeze"].is_null());
         }},
        {"d_employee_list.srd",
         {"--grid-lines", "--hide-zeros", "--no-freeze"},
         [](const nlohmann::json& s) {
             EXPECT_TRUE(s["gridlines"]);
             EXPECT_FALSE(s["show_zeros"]);
             EXPECT_TRUE(s["freeze"].is_null());
             // The titles still repeat on every printed page.
             EXPECT_FALSE(s["print_title_rows"].is_null());
         }},
        {"d_employee_list.srd",
         {"--no-background"},
         [](const nlohmann::json& s) {
             for (const auto& [ref, cell] : s["cells"].items())
                 EXPECT_TRUE(cell["fill"].is_null()) << ref;
         }},
        {"d_sales_sparse.srd",
         {"--no-sparse"},
         [&](const nlohmann::json& s) {
             // Every detail row shows its region and customer again.
             int regions = 0;
             for (const auto& [ref, cell] : s["cells"].items())
                 if (ref[0] == 'A' && cell["value"].is_string() &&
                     cell["value"].get<std::string>().find("East") != std::string::npos)
                     ++regions;
             EXPECT_EQ(regions, 4);
             EXPECT_EQ(value_at(s, "A1"), "Region");
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.definition) + " " + std::to_string(n));
        const fs::path file = written_path("options_" + std::to_string(n++) + ".xlsx");
        fs::remove(file);
        std::vector<std::string> args = {"--db", "{db}", "{examples}/" + std::string(c.definition),
                                         "-o", file.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = export_with(args);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        c.check(read_workbook(file)["sheets"][0]);
    }
}

} // namespace
} // namespace fenqar
