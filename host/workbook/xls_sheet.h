// One worksheet's BIFF8 substream.
#pragma once

#include "host/workbook/model.h"
#include "host/workbook/xls_biff.h"
#include "host/workbook/xls_styles.h"

#include <cstdint>
#include <vector>

namespace fenqar::workbook::xls {

constexpr int32_t max_rows = 65536;
constexpr int32_t max_cols = 256;

// Whether everything the sheet holds fits the format's 65,536 rows and 256 columns.
bool within_limits(const Sheet& s);

// What a model cell becomes in the file.
enum class CellOut : uint8_t { skip, blank, text, number };

inline CellOut cell_out(const Workbook& book, const Cell& c) {
    switch (c.kind) {
    case CellKind::number:
        return CellOut::number;
    case CellKind::text:
        if (!book.shared_strings.at(c.text).empty()) return CellOut::text;
        return c.xf ? CellOut::blank : CellOut::skip;
    case CellKind::none:
        return c.xf ? CellOut::blank : CellOut::skip;
    }
    return CellOut::skip;
}

// The block of cells written, for the DIMENSIONS record: first row and column, and one past
// the last (all 0 for a sheet without cells).
struct Dimensions {
    uint32_t row1 = 0, row2 = 0;
    uint16_t col1 = 0, col2 = 0;
};

struct SheetContext {
    const Workbook& book;
    const Styles& styles;
    const std::vector<uint32_t>& sst_index; // model string id -> SST index
    bool first_sheet;                       // the selected one
};

void write_sheet(Biff& b, const Sheet& s, const Dimensions& dims, const SheetContext& ctx);

} // namespace fenqar::workbook::xls
