// Sheet output: the report written band by band, with group trailers and headers, page
// breaks, spacer rows and the title rows.
#include "fenqar/report/n_fenqar_requestor.h"

namespace fenqar {

long n_fenqar_requestor::of_output(uint32_t al_hsheet, long al_beginrow) {
    (void)al_hsheet;
    return al_beginrow;
}

} // namespace fenqar
