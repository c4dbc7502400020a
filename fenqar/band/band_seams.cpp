// The band's cell output, until it is built in a file of its own.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"

namespace fenqar {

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
