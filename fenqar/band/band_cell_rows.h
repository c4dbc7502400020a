// Rows and numbers of the band's cell output. The sheet output counts the rows it has used (a
// band output below running row F puts its band row r on running row F + r); the workbook
// library counts cell rows from 0 (running row F + r is library row F + r - 1) and row heights
// from 1 (running row F + r). Values passed to the library's 16-bit parameters are clamped.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fenqar {

class n_fenqar_helper;
struct drawn_border;

namespace cell_output {

inline int32_t cell_row(long running_row) {
    return static_cast<int32_t>(std::clamp<long>(running_row - 1, INT32_MIN, INT32_MAX));
}

inline int16_t int16(long value) {
    return static_cast<int16_t>(std::clamp<long>(value, INT16_MIN, INT16_MAX));
}

inline uint16_t uint16(long value) {
    return static_cast<uint16_t>(std::clamp<long>(value, 0, UINT16_MAX));
}

// What a line draws: its side fields, cells, style and colour.
struct LineCells {
    int leftright = 0, topbottom = 0;
    long startrow = 1, endrow = 1;
    long startcol = 0, endcol = 0;
    int borderstyle = 0;
    long pencolor = 0;
};

// Sets the line's side of every cell it runs along, its band rows below running row al_xlsrow.
// A bottom side on the running row 0 is the top side of the sheet's first row; the part of a
// line above the sheet is dropped. Each side set is added to `drawn` when given.
void draw_line(n_fenqar_helper& api, uint32_t sheet, const LineCells& line, long al_xlsrow,
               std::vector<drawn_border>* drawn = nullptr);

} // namespace cell_output
} // namespace fenqar
