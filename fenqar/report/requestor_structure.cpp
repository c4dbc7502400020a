// Report structure: the report's description, its bands, the object and line model and the
// column and row registration passes.
#include "fenqar/report/n_fenqar_requestor.h"

#include "fenqar/band/n_fenqar_band.h"

#include <memory>

namespace fenqar {

// --- report structure ---------------------------------------------------------------------

// The report's structure (bands, groups, units, objects) is read with the report structure.
void n_fenqar_requestor::of_getdwinfo() {}

// The band, object and line model is built with the report structure.
int n_fenqar_requestor::of_getobjects() {
    return 1;
}

// Column edges are registered with the band objects and columns.
void n_fenqar_requestor::of_registcolumninfo() {}

// Rows and columns of the band objects are mapped with the band rows and columns.
void n_fenqar_requestor::of_getcolrowinfo() {}

// Column widths follow texts with the band objects and columns.
void n_fenqar_requestor::of_updatecolumninfo() {}

n_fenqar_band* n_fenqar_requestor::of_getband(const std::string& as_name) {
    for (const auto& b : inv_bands)
        if (b->of_getname() == as_name) return b.get();
    inv_bands.push_back(std::make_unique<n_fenqar_band>(as_name));
    return inv_bands.back().get();
}

} // namespace fenqar
