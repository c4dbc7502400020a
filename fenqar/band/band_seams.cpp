// The band's rows and heights, lines and borders, and cell output, until each is built in a
// file of its own.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"

namespace fenqar {

// --- rows and heights -----------------------------------------------------------------------

n_fenqar_band::n_fenqar_band() = default;

// Objects go first: they point at lines they do not own.
n_fenqar_band::~n_fenqar_band() {
    inv_objects.clear();
    inv_vlines.clear();
    inv_hlines.clear();
    ids_rows.reset();
}

// A row past the last reads as the last; none before the first.
long n_fenqar_band::of_gety1(long ai_row) const {
    if (ai_row > ids_rows.rowcount()) ai_row = ids_rows.rowcount();
    return ai_row < 1 ? 0 : ids_rows.get(ai_row).y1;
}

long n_fenqar_band::of_gety2(long ai_row) const {
    if (ai_row > ids_rows.rowcount()) ai_row = ids_rows.rowcount();
    return ai_row < 1 ? 0 : ids_rows.get(ai_row).y2;
}

int n_fenqar_band::of_getstartrow(long ai_y) const {
    return static_cast<int>(ids_rows.startrow(ai_y, ii_rowspace));
}

int n_fenqar_band::of_getendrow(long ai_y) const {
    return static_cast<int>(ids_rows.endrow(ai_y, ii_rowspace));
}

void n_fenqar_band::of_updatebandheight(long ai_height) {
    if (ib_autoheight && ai_height > il_bandheight) il_bandheight = ai_height;
}

// Filled by the band rows.
long n_fenqar_band::of_getrowheight(int) const {
    return 0;
}

// Filled by the band rows.
long n_fenqar_band::getrowheight(int) const {
    return 0;
}

// Filled by the band rows.
void n_fenqar_band::of_writerowheight(long, long) {}

// Filled by the band rows.
void n_fenqar_band::of_refreshrowinfo(long) {}

// Filled by the band rows.
void n_fenqar_band::of_getcolrowinfo2() {}

// --- lines and borders ----------------------------------------------------------------------

// Filled by the band lines (merging); a plain append until then.
void n_fenqar_band::of_addhline(std::unique_ptr<n_fenqar_line> anv_line) {
    if (anv_line != nullptr) inv_hlines.push_back(std::move(anv_line));
}

// Filled by the band lines (merging); a plain append that widens the layout's extents.
void n_fenqar_band::of_addvline(std::unique_ptr<n_fenqar_line> anv_line) {
    if (anv_line == nullptr) return;
    if (inv_layout != nullptr) {
        if (anv_line->x1 < inv_layout->il_first_x1) inv_layout->il_first_x1 = anv_line->x1;
        if (anv_line->x2 > inv_layout->il_last_x2) inv_layout->il_last_x2 = anv_line->x2;
    }
    inv_vlines.push_back(std::move(anv_line));
}

// Filled by the band lines.
void n_fenqar_band::of_getobjectborderinfo() {}

// Filled by the band lines.
void n_fenqar_band::of_getlinecolrowinfo() {}

// Filled by the band lines.
void n_fenqar_band::of_setcellborder() {}

// --- cell output ----------------------------------------------------------------------------

// Filled by the cell output.
void n_fenqar_band::of_setworksheet(uint32_t al_hsheet) {
    il_hsheet = al_hsheet;
}

// Filled by the cell output; until then an output takes the band's rows and writes no cell.
long n_fenqar_band::of_output(long, long) {
    return of_rowcount();
}

// Filled by the cell output.
void n_fenqar_band::of_writeborder(const n_fenqar_line&, long) {}

// Filled by the cell output.
void n_fenqar_band::of_writeformat(n_fenqar_object&, long, uint32_t, long) {}

// Filled by the cell output.
void n_fenqar_band::of_writevalue(n_fenqar_object&, uint32_t, long, bool&, bool&) {}

} // namespace fenqar
