// Column widths and page breaks written into real sheets through the bound workbook library,
// read back in both file formats.
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "host/ui/runtime.h"
#include "tests/support/support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace fenqar {
namespace {

namespace fs = std::filesystem;

// Writes the layout's widths and breaks into a one-sheet workbook and reads the sheet back.
nlohmann::json written_sheet(n_fenqar_layout& layout, const std::string& name) {
    n_fenqar_helper api;
    EXPECT_TRUE(api.of_load()) << "fenqar.so beside the program";
    const bool xls = name.ends_with(".xls");
    uint32_t wb = xls ? api.addworkbook() : api.addworkbookooxml();
    uint32_t sheet = api.addworksheet(wb, "Layout");
    api.setvalue(api.getcell(sheet, 0, 1), "first");
    api.setvalue(api.getcell(sheet, 40, 1), "last");
    layout.of_write_columninfo(api, sheet);
    layout.of_write_pagebreak(api, sheet);
    fs::path file = test::written_path(name);
    EXPECT_EQ(api.saveworkbook(wb, file.string()), 1);
    api.destroyworkbook(wb);
    return test::read_workbook(file)["sheets"][0];
}

class LayoutSheet : public ::testing::TestWithParam<const char*> {};

TEST_P(LayoutSheet, WidthsAndBreaksAsWritten) {
    n_fenqar_layout layout;
    for (long x : {0L, 150L, 151L + 500L, 5000L, 20000L})
        layout.of_registcolumn(x);
    layout.of_getcolumninfo();
    // The cells ending in column 2 keep 5 pixels around their text, in column 3 7 and 6.
    layout.of_updatecolumn_padding(2, 5);
    layout.of_updatecolumn_padding(3, 7);
    layout.of_updatecolumn_padding(3, 6);
    for (long r : {12L, 5L, 0L, 30L, 12L})
        layout.of_addhpagebreak(r);

    nlohmann::json sheet = written_sheet(layout, std::string("widths") + GetParam());
    ASSERT_EQ(sheet["col_widths"].size(), 4u);
    for (int c = 1; c <= 3; ++c) {
        long pixels = host::ui::UnitsToPixels(static_cast<int>(layout.of_getcolumn_width(c)),
                                              host::ui::ConvertType::XUnitsToPixels);
        // The report's pixels and the cells' padding, in characters of 7 pixels.
        const long padding[] = {0, 0, 5, 7};
        double expected = static_cast<double>(pixels + padding[c]) / 7.0;
        double read = sheet["col_widths"][std::to_string(c)].get<double>();
        EXPECT_NEAR(read, expected, 1.0 / 7) << "column " << c;
    }
    // 15,000 units are 3,281 pixels: as wide as the files hold, never wrapped to a narrow one.
    EXPECT_GT(sheet["col_widths"]["4"].get<double>(), 200.0);
    EXPECT_EQ(sheet["row_breaks"], nlohmann::json::array({5, 12, 30}));
}

TEST_P(LayoutSheet, EmptyGridAndNoBreaksWriteNothing) {
    n_fenqar_layout layout;
    layout.of_registcolumn(100); // one boundary is no column
    layout.of_getcolumninfo();
    nlohmann::json sheet = written_sheet(layout, std::string("empty") + GetParam());
    EXPECT_TRUE(sheet["col_widths"].empty());
    EXPECT_TRUE(sheet["row_breaks"].empty());
}

std::string format_name(const ::testing::TestParamInfo<const char*>& format) {
    return format.param + 1;
}

INSTANTIATE_TEST_SUITE_P(Formats, LayoutSheet, ::testing::Values(".xlsx", ".xls"), format_name);

} // namespace
} // namespace fenqar
