// What an .xlsx holds: numbers read back as the doubles that were set, whatever number of
// digits each needs, and texts as they were set; cells past its last row or column are not dropped
// in silence, the sheet is not saved and an existing file stays as it was.
#include "host/workbook/fenqar_workbook.h"
#include "tests/support/support.h"

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <type_traits>

namespace fenqar::test {
namespace {

// Texts shared or inline take the two roads of the writer: a text holding an escape keeps the
// whole workbook in memory until it is packed. The road's text goes to B1.
const char* const roads[] = {"plain", "_x0041_"};

// Each value set in column A, on both roads, reads back as itself.
template <class Value, size_t N>
void expect_read_back(const Value (&values)[N],
                      std::type_identity_t<void (*)(uint32_t cell, Value value)> set) {
    for (const char* road : roads) {
        const uint32_t wb = AddWorkBookOOXML();
        const uint32_t sheet = AddWorkSheet(wb, "Values");
        SetValueString(GetCell(sheet, 0, 2), road);
        for (size_t i = 0; i < N; ++i)
            set(GetCell(sheet, static_cast<int32_t>(i), 1), values[i]);
        const auto path = written_path("values.xlsx");
        ASSERT_EQ(SaveWorkBook(wb, path.c_str()), 1);
        DestroyWorkBook(wb);
        const nlohmann::json cells = read_workbook(path)["sheets"][0]["cells"];
        EXPECT_EQ(cells["B1"]["value"], road);
        for (size_t i = 0; i < N; ++i) {
            const std::string ref = "A" + std::to_string(i + 1);
            ASSERT_TRUE(cells.contains(ref)) << ref << " " << road;
            if constexpr (std::is_same_v<Value, double>)
                EXPECT_EQ(cells[ref]["value"].get<double>(), values[i]) << ref << " " << road;
            else
                EXPECT_EQ(cells[ref]["value"], values[i]) << ref << " " << road;
        }
    }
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
    expect_read_back(values, SetValueDouble);
}

TEST(WorkbookXlsxLimits, EveryTextReadsBackAsItself) {
    const char* const texts[] = {
        " leading blank", "trailing blank ",    "\tbetween\ttabs\t", "two\nlines\n",
        "a & b < c > d",  "\"quoted\" 'twice'", "Tromsø 東京 ü",     "<v>1</v>",
    };
    expect_read_back(texts, SetValueString);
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
