// What an .xlsx holds: numbers read back as the doubles that were set, whatever number of
// digits each needs, and texts as they were set; cells past its last row or column are not dropped
// in silence, the sheet is not saved and an existing file stays as it was.
#include "host/workbook/fenqar_workbook.h"
#include "tests/support/support.h"

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace fenqar::test {
namespace {

// Texts shared or inline take the two roads of the writer: a text holding an escape keeps the
// whole workbook in memory until it is packed. The road's text goes to B1.
const char* const roads[] = {"plain", "_x0041_"};

nlohmann::json written_cells(const char* road, const std::function<void(uint32_t sheet)>& fill) {
    const uint32_t wb = AddWorkBookOOXML();
    const uint32_t sheet = AddWorkSheet(wb, "Values");
    SetValueString(GetCell(sheet, 0, 2), road);
    fill(sheet);
    const auto path = written_path("values.xlsx");
    EXPECT_EQ(SaveWorkBook(wb, path.c_str()), 1);
    DestroyWorkBook(wb);
    nlohmann::json cells = read_workbook(path)["sheets"][0]["cells"];
    EXPECT_EQ(cells["B1"]["value"], road);
    return cells;
}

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
        2.0 / 3.0, // the last row
    };
    for (const char* road : roads) {
        const nlohmann::json cells = written_cells(road, [&](uint32_t sheet) {
            for (size_t i = 0; i < std::size(values); ++i)
                SetValueDouble(GetCell(sheet, static_cast<int32_t>(i), 1), values[i]);
        });
        for (size_t i = 0; i < std::size(values); ++i) {
            const std::string ref = "A" + std::to_string(i + 1);
            ASSERT_TRUE(cells.contains(ref)) << ref << " " << road;
            EXPECT_EQ(cells[ref]["value"].get<double>(), values[i]) << ref << " " << road;
        }
    }
}

TEST(WorkbookXlsxLimits, EveryTextReadsBackAsItself) {
    const char* const texts[] = {
        " leading blank", "trailing blank ",    "\tbetween\ttabs\t", "two\nlines\n",
        "a & b < c > d",  "\"quoted\" 'twice'", "Tromsø 東京 ü",     "<v>1</v>",
    };
    for (const char* road : roads) {
        const nlohmann::json cells = written_cells(road, [&](uint32_t sheet) {
            for (size_t i = 0; i < std::size(texts); ++i)
                SetValueString(GetCell(sheet, static_cast<int32_t>(i), 1), texts[i]);
        });
        for (size_t i = 0; i < std::size(texts); ++i) {
            const std::string ref = "A" + std::to_string(i + 1);
            ASSERT_TRUE(cells.contains(ref)) << ref << " " << road;
            EXPECT_EQ(cells[ref]["value"], texts[i]) << ref << " " << road;
        }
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

// A sheet of some megabytes, patched as it streams: every value that needs 17 digits comes
// back, beside texts, and the page setup patched in the same pass is kept.
TEST(WorkbookXlsxLimits, ALargeSheetKeepsEveryValueAndItsPageSetup) {
    constexpr int32_t rows = 20000;
    const uint32_t wb = AddWorkBookOOXML();
    const uint32_t sheet = AddWorkSheet(wb, "Large");
    SetPrintCopies(sheet, 2);
    SetPrintColor(sheet, 0);
    for (int32_t r = 0; r < rows; ++r) {
        SetValueDouble(GetCell(sheet, r, 1), (r + 1) / 3.0);
        SetValueString(GetCell(sheet, r, 2), r % 2 ? "<v>1</v>" : "a text");
        SetValueDouble(GetCell(sheet, r, 3), 0.5 * r);
    }
    const auto path = written_path("large_numbers.xlsx");
    ASSERT_EQ(SaveWorkBook(wb, path.c_str()), 1);
    DestroyWorkBook(wb);
    const nlohmann::json sh = read_workbook(path)["sheets"][0];
    EXPECT_EQ(sh["page"]["copies"], 2);
    EXPECT_TRUE(sh["page"]["black_and_white"]);
    const nlohmann::json& cells = sh["cells"];
    for (int32_t r = 0; r < rows; ++r) {
        const std::string row = std::to_string(r + 1);
        ASSERT_TRUE(cells.contains("A" + row)) << row;
        ASSERT_EQ(cells["A" + row]["value"].get<double>(), (r + 1) / 3.0) << row;
        ASSERT_EQ(cells["B" + row]["value"], r % 2 ? "<v>1</v>" : "a text") << row;
        ASSERT_EQ(cells["C" + row]["value"].get<double>(), 0.5 * r) << row;
    }
}

} // namespace
} // namespace fenqar::test
