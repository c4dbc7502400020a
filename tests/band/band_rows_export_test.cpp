// Whole sheets written by the report output: the rows each band takes, their heights, and the
// lines and boxes that became cell borders.
#include "host/ui/window.h"
#include "tests/report/structure_support.h"

#include <gtest/gtest.h>
#include <map>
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

// After the first row the boxed and underlined fields take their captured formats whole: every
// later row shows the sides of the first, a rule that also runs under an unboxed field still
// draws there, and a field hidden on its row takes its box along.
TEST(BandRowsExport, BoxesOnEveryRowAfterTheFormatsAreCaptured) {
    const std::string def =
        "release 9;\ndatawindow(units=0 color=16777215 processing=0 )\n"
        "detail(height=176 )\n"
        "table(column=(type=char(10) name=a dbname=\"a\" ) column=(type=char(10) name=b "
        "dbname=\"b\" ) column=(type=long name=n dbname=\"n\" ) )\n"
        "column(band=detail id=1 x=\"0\" y=\"8\" height=\"64\" width=\"300\" border=\"2\" "
        "name=a )\n"
        "column(band=detail id=2 x=\"300\" y=\"8\" height=\"64\" width=\"600\" border=\"4\" "
        "name=b )\n"
        "column(band=detail id=1 x=\"0\" y=\"100\" height=\"64\" width=\"900\" border=\"2\" "
        "name=a_1 )\n"
        "text(band=detail text=\"t\" x=\"900\" y=\"100\" height=\"64\" width=\"300\" "
        "name=t_1 )\n"
        "column(band=detail id=3 x=\"1300\" y=\"8\" height=\"64\" width=\"300\" border=\"2\" "
        "name=n visible=\"1~tif(n = 2, 0, 1)\" )\n"
        "line(band=detail x1=\"0\" y1=\"170\" x2=\"1200\" y2=\"170\" pen.style=\"0\" "
        "pen.width=\"5\" pen.color=\"0\" name=l_1 )\n"
        "data(\"a1\",\"b1\",1, \"a2\",\"b2\",2, \"a3\",\"b3\",3, )\n";
    // The sides of the first output's cells (left, top, right, bottom): a_1 is merged over
    // A2:B2, the rule runs under A2 to C2, n stands in E1 with D between.
    const std::map<std::string, std::string> first = {{"A1", "ltrb"}, {"B1", "b"},    {"D1", "r"},
                                                      {"E1", "ltrb"}, {"A2", "ltrb"}, {"B2", "trb"},
                                                      {"C2", "b"}};
    for (const char* file : {"captured_boxes.xlsx", "captured_boxes.xls"}) {
        Model m(def);
        ASSERT_EQ(m.result, 1);
        const json sheet = written(m, file);
        const json& cells = sheet["cells"];
        auto sides = [&](const std::string& at) {
            std::string got;
            if (!cells.contains(at)) return got;
            for (auto [name, letter] :
                 {std::pair{"left", 'l'}, {"top", 't'}, {"right", 'r'}, {"bottom", 'b'}})
                if (cells[at]["border"].contains(name) && cells[at]["border"][name][0] == "thin")
                    got += letter;
            return got;
        };
        for (int output = 0; output < 3; ++output) {
            for (const char* column : {"A", "B", "C", "D", "E"}) {
                for (int row = 1; row <= 2; ++row) {
                    const std::string at = column + std::to_string(row);
                    const auto expected = first.find(at);
                    std::string want = expected == first.end() ? "" : expected->second;
                    // n is hidden on the second row, and its box with it.
                    if (output == 1 && (at == "D1" || at == "E1")) want.clear();
                    const std::string here = column + std::to_string(row + 2 * output);
                    EXPECT_EQ(sides(here), want) << file << " " << here;
                }
            }
        }
        EXPECT_EQ(cells["B5"]["value"], "b3") << file;
        EXPECT_EQ(cells["C6"]["value"], "t") << file;
        EXPECT_TRUE(!cells.contains("E3") || cells["E3"]["value"].is_null()) << file;
    }
}

} // namespace
} // namespace fenqar
