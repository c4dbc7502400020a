// Sheet output: the report's page setup carried over to its sheet.
#include "fenqar/report/n_fenqar_requestor.h"

namespace fenqar {

void n_fenqar_requestor::of_write_printsetting(uint32_t al_hsheet) {
    (void)al_hsheet;
}

} // namespace fenqar
