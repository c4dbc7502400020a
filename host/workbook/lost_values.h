// Values that no reader of the saved file shows: a value written over an earlier value of the
// same cell, and a value standing inside a merged range away from the range's first cell. The
// library counts both per sheet as values and merges come in, for the tests to hold the
// exporter to none; the writers never read the counts.
#pragma once

#include "host/workbook/model.h"

#include <cstdint>

namespace fenqar::workbook {

struct LostValues {
    int32_t second_values = 0; // values written into a cell that already held one
    int32_t under_merges = 0;  // values inside a merge, away from its first cell

    void add(const LostValues& o) {
        second_values += o.second_values;
        under_merges += o.under_merges;
    }
};

// Before a value goes into `cell` of `sheet`: what the write hides.
LostValues lost_by_value(const Sheet& sheet, const Cell& cell);

// After `range` became a merge of `sheet`: the values it covers besides its first cell's.
LostValues lost_by_merge(const Sheet& sheet, const Range& range);

} // namespace fenqar::workbook
