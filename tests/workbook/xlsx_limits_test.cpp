// What an .xlsx holds: numbers read back as the doubles that were set, whatever number of
// digits each needs; cells past its last row or column are not dropped in silence, the sheet
// is not saved and an existing file stays as it was.
#include "host/workbook/fenqar_workbook.h"
#include "tests/support/support.h"

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fenqar::test {
namespace {

TEST(WorkbookXlsxLimits, EveryDoubleReadsBackAsItself) {
    const double values[] = {
        DBL_MAX, // 16 digits make it 1.797693134862316e308: infinity
        -DBL_MAX,
        0.1 + 0.2, // 0.30000000000000004
        1.0 / 3.0,
        1e23, // 16 digits are enough
        123456789012345678.0,
        5e-324, // the smallest denormal
        DBL_MIN,
        2.5,
        -0.0,
        42,
    };
    const uint32_t wb = AddWorkBookOOXML();
    const uint32_t sheet = AddWorkSheet(wb, "Numbers");
    for (size_t i = 0; i < std::size(values); ++i)
        SetValueDouble(GetCell(sheet, static_cast<int32_t>(i), 1), values[i]);
    const auto path = written_path("numbers.xlsx");
    ASSERT_EQ(SaveWorkBook(wb, path.c_str()), 1);
    DestroyWorkBook(wb);
    const nlohmann::json cells = read_workbook(path)["sheets"][0]["cells"];
    for (size_t i = 0; i < std::size(values); ++i) {
        const std::string ref = "A" + std::to_string(i + 1);
        ASSERT_TRUE(cells.contains(ref)) << ref;
        EXPECT_EQ(cells[ref]["value"].get<double>(), values[i]) << ref;
    }
}

TEST(WorkbookXlsxLimits, CellsPastTheLastRowOrColumnAreNotSaved) {
    const struct {
        int32_t row;
        int16_t col;
        bool merge;
        bool saved;
    } cases[] = {
        {0, 16384, false, true},   // XFD1, the last column
        {1048575, 1, false, true}, // the last row
        {0, 16385, false, false},  {1048576, 1, false, false},
        {0, 16385, true, false}, // a merge reaching past the last column
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::filesystem::path file = dir / "book.xlsx";
        std::ofstream(file) << "old";
        const uint32_t wb = AddWorkBookOOXML();
        const uint32_t sheet = AddWorkSheet(wb, "Wide");
        SetValueString(GetCell(sheet, 0, 1), "first");
        if (c.merge)
            MergeCells(sheet, c.row, 1, c.row, c.col);
        else
            SetValueString(GetCell(sheet, c.row, c.col), "last");
        EXPECT_EQ(SaveWorkBook(wb, file.c_str()), c.saved ? 1 : 0) << c.row << ", " << c.col;
        DestroyWorkBook(wb);
        std::ifstream in(file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str() == "old", !c.saved) << c.row << ", " << c.col;
    }
}

} // namespace
} // namespace fenqar::test
