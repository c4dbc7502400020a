// Pasting the queued pictures and graphs into the saved workbook through the spreadsheet
// application.
#include "fenqar/layout/n_fenqar_layout.h"

namespace fenqar {

// Filled once the automation client is in; until then nothing is placed.
int n_fenqar_layout::of_writepictures(host::OLEObject&, host::OLEObject&, n_fenqar_progress&) {
    return 1;
}

} // namespace fenqar
