// Numbers in an .xlsx read back as the doubles that were set, the largest and the smallest
// among them, whatever number of digits each needs.
#include "host/workbook/fenqar_workbook.h"
#include "tests/support/support.h"

#include <cfloat>
#include <gtest/gtest.h>

namespace fenqar::test {
namespace {

TEST(WorkbookNumbers, EveryDoubleReadsBackAsItself) {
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

} // namespace
} // namespace fenqar::test
