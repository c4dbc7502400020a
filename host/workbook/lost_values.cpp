/*
 * Counts the values hidden by one write or one merge, and leaves adding them up to the caller.
 */
#include "host/workbook/lost_values.h"

#include <algorithm>

namespace fenqar::workbook {

LostValues lost_by_value(const Sheet& sheet, const Cell& cell) {
    LostValues lost;
    if (cell.kind != CellKind::none) ++lost.second_values;
    if (sheet.covered(cell.row, cell.col)) ++lost.under_merges;
    return lost;
}

LostValues lost_by_merge(const Sheet& sheet, const Range& range) {
    LostValues lost;
    // Rows past the last one in use hold no cells, so even a merge of whole columns visits only
    // the rows in use; on an empty sheet the loop does not run.
    const int32_t last = std::min(range.row2, sheet.row_count() - 1);
    for (int32_t r = range.row1; r <= last; ++r) {
        const auto& entries = sheet.row(r);
        auto it =
            std::lower_bound(entries.begin(), entries.end(), range.col1,
                             [](const Sheet::RowEntry& e, int32_t col) { return e.col < col; });
        for (; it != entries.end() && it->col <= range.col2; ++it) {
            if (r == range.row1 && it->col == range.col1) continue;
            if (sheet.cell(it->index).kind != CellKind::none) ++lost.under_merges;
        }
    }
    return lost;
}

} // namespace fenqar::workbook
