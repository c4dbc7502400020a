// Whole sheets written by the report output: the rows each band takes, their heights, and the
// lines and boxes that became cell borders.
#include "host/ui/window.h"
#include "tests/report/structure_support.h"

#include <gtest/gtest.h>
#include <string>

namespace fenqar {
namespace {

using nlohmann::json;
using test::Model;

json written(Model& m, const std::string& file) {
    EXPECT_TRUE(m.api.of_load());
    const bool ooxml = file.ends_with(".xlsx");
    const uint32_t wb = ooxml ? m.api.addworkbookooxml() : m.api.addworkbook();
    const uint32_t sheet = m.api.addworksheet(wb, "Report");
    host::ui::Window window{"w_test"};
    host::ui::HProgressBar bar{window, "hpb_1"};
    m.progress->iu_hpb = &bar;
    m.progress->li_step_count = 1;
    bar.MaxPosition(1000000);
    EXPECT_GT(m.adapter.of_output(sheet, 0), 0);
    m.progress->iu_hpb = nullptr;
    const auto path = test::written_path(file);
    EXPECT_EQ(m.api.saveworkbook(wb, path.string()), 1);
    m.api.destroyworkbook(wb);
    return test::read_workbook(path)["sheets"][0];
}

std::string col(int c) {
    return std::string(1, static_cast<char>('A' + c - 1));
}

TEST(BandRowsExport, EmployeeListHeightsAndTheHeadingRule) {
    std::string def = test::example("d_employee_list.srd");
    def.insert(def.find("htmltable("),
               "data( 1,\"Ann\",\"Lee\",100,\"Clerk\",\"A\",1200.5,\"2020-01-02\",\"08:00:00\", "
               "2,\"Bo\",\"Ma\",200,\"Chief\",\"L\",3000,\"2019-05-06\",\"09:30:00\", )\n");
    for (const char* file : {"employee_list.xlsx", "employee_list.xls"}) {
        Model m(def);
        ASSERT_EQ(m.result, 1);
        const json sheet = written(m, file);
        // The heading row 16.5 points, every detail row 15.75 (20 and 19 pixels, 2 more each);
        // the summary row too, at 84 units.
        // A row at the sheet's default height may leave its height to that default.
        auto height = [&sheet](const char* row) {
            return sheet["row_heights"].contains(row) ? sheet["row_heights"][row]
                                                      : sheet["default_row_height"];
        };
        EXPECT_EQ(height("1"), 16.5) << file;
        EXPECT_EQ(height("2"), 15.75) << file;
        EXPECT_EQ(height("3"), 15.75) << file;
        EXPECT_EQ(height("4"), 17.25) << file;
        // The rule under the headings is the bottom border of every heading cell.
        const int columns = m.adapter.of_getlayout()->of_columncount();
        ASSERT_GE(columns, 8);
        for (int c = 1; c <= columns; ++c) {
            const json& cell = sheet["cells"][col(c) + "1"];
            ASSERT_TRUE(cell.contains("border")) << file << " " << col(c);
            EXPECT_FALSE(cell["border"]["bottom"][0].is_null()) << file << " " << col(c);
        }
        EXPECT_EQ(sheet["cells"]["B2"]["value"], "Ann Lee") << file;
    }
}

TEST(BandRowsExport, GridCellsBoxed) {
    for (const char* file : {"grid_boxes.xlsx", "grid_boxes.xls"}) {
        Model m(test::fixture("d_grid.srd"));
        ASSERT_EQ(m.result, 1);
        const json sheet = written(m, file);
        // Headings in columns A and B, a placeholder over C; three detail rows below.
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 3; ++c) {
                const std::string at = col(c) + std::to_string(r);
                ASSERT_TRUE(sheet["cells"].contains(at)) << file << " " << at;
                for (const char* side : {"left", "right", "top", "bottom"})
                    EXPECT_EQ(sheet["cells"][at]["border"][side][0], "thin")
                        << file << " " << at << " " << side;
            }
        EXPECT_EQ(sheet["cells"]["A1"]["value"], "Code") << file;
        EXPECT_EQ(sheet["cells"]["A2"]["value"], "A1") << file;
    }
}

} // namespace
} // namespace fenqar
