// The object record's capture of its report properties and its update for each report row.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/report/n_fenqar_requestor.h"

namespace fenqar {

void n_fenqar_object::of_setrequestor(n_fenqar_requestor* anv_requestor, n_fenqar_band* anv_band,
                                      const std::string& as_type, const std::string& as_name) {
    if (!anv_requestor || !anv_band) return;
    inv_requestor = anv_requestor;
    inv_band = anv_band;
    (void)as_type;
    (void)as_name;
}

bool n_fenqar_object::of_updateposition(long al_row) {
    (void)al_row;
    return false;
}

} // namespace fenqar
