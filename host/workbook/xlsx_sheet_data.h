// A sheet's rows written as the sheet data of an .xlsx part: the XML libxlsxwriter's
// constant-memory mode stages for a sheet, built without its per-cell formatted printing and
// with every number in the fewest digits that give it back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace fenqar::workbook {

class SheetData {
public:
    // Writes to `to`, in pieces as the text grows.
    explicit SheetData(std::FILE* to) : to_(to) {}

    // Rows strictly in order, from 0; `points` above 0 gives the row its own height. A row
    // given neither a height nor a cell is left out.
    void begin_row(int32_t row, double points);
    // Columns from 0, in order within the row; `style` 0 is the workbook's default format.
    void number(int16_t col, double value, uint32_t style);
    // `text` as the cell shows it: escaped here for the file.
    void text(int16_t col, std::string_view text, uint32_t style);
    void blank(int16_t col, uint32_t style);
    void end_row();

    // Whether everything reached the file.
    bool finish();

private:
    void cell_start(int16_t col, uint32_t style);
    void flush_if_full();

    std::FILE* to_;
    std::string out_;
    std::string row_digits_; // the open row's number, as its cells name it
    size_t row_start_ = 0;   // where the open row's tag starts in out_
    bool row_has_height_ = false;
    bool row_has_cells_ = false;
    bool failed_ = false;
};

} // namespace fenqar::workbook
