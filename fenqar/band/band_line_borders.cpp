// The band's lines drawn as cell borders for one band output.
#include "fenqar/band/band_cell_rows.h"
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/platform/n_fenqar_helper.h"

namespace fenqar {

namespace cell_output {

// Draws a mapped line as borders of the cells along it. of_writeborder packs the line's cells,
// side and pen into LineCells, and draw_line sets one border per cell, taking the vertical side
// first and the horizontal one only when there is none. With a drawn list, each border set on a
// cell that exists is recorded there too, so that of_output can later tell the sides lines gave a
// cell from those of its format.
void draw_line(n_fenqar_helper& api, uint32_t sheet, const LineCells& line, long al_xlsrow,
               std::vector<drawn_border>* drawn) {
    using h = n_fenqar_helper;
    const auto style = int16(line.borderstyle);
    const auto colour = static_cast<int32_t>(line.pencolor);
    auto set = [&](int32_t library_row, int16_t column, int16_t side) {
        const uint32_t cell = api.getcell(sheet, library_row, column);
        api.setborder(cell, side, style, colour);
        // The library counts rows from 0 and the record from 1, so that of_output can compare it
        // with al_xlsrow when it drops settled rows.
        if (drawn != nullptr && cell != 0)
            drawn->push_back({cell, long{library_row} + 1, side, style, colour});
    };
    if (line.leftright != 0) {
        const bool left = line.leftright == 1;
        const int16_t column = int16(left ? line.startcol : line.endcol);
        const int16_t side = left ? h::border_left : h::border_right;
        // Starts no higher than sheet row 1: with al_xlsrow 0 and startrow 0, r begins at 1.
        for (long r = std::max(line.startrow, 1 - al_xlsrow); r <= line.endrow; ++r)
            set(cell_row(al_xlsrow + r), column, side);
        return;
    }
    if (line.topbottom == 0) return;
    const bool top = line.topbottom == 1;
    const long row = al_xlsrow + (top ? line.startrow : line.endrow);
    int16_t side = top ? h::border_top : h::border_bottom;
    int32_t library_row = cell_row(row);
    // A band that gave up its row leaves its lines at row 0, bottom side; at al_xlsrow 0 that lies
    // above the sheet, so the first row's top edge stands in.
    if (row < 1) {
        if (top || row < 0) return;
        side = h::border_top; // the bottom of the row above the sheet
        library_row = 0;
    }
    for (long c = line.startcol; c <= line.endcol; ++c)
        set(library_row, int16(c), side);
}

} // namespace cell_output

void n_fenqar_band::of_writeborder(const n_fenqar_line& anv_line, long al_xlsrow) {
    if (anv_line.isclone || !inv_api) return;
    cell_output::draw_line(*inv_api, il_hsheet,
                           {anv_line.ii_leftright, anv_line.ii_topbottom, anv_line.startrow,
                            anv_line.endrow, anv_line.startcol, anv_line.endcol,
                            anv_line.borderstyle, anv_line.pencolor},
                           al_xlsrow, inv_layout ? &inv_layout->ids_drawnborders : nullptr);
}

} // namespace fenqar
