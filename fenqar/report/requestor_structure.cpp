// Report structure: the report's description, its bands, the object and line model and the
// column and row registration passes.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/report/n_fenqar_requestor.h"

#include <memory>

namespace fenqar {

// --- report description -------------------------------------------------------------------

void n_fenqar_requestor::of_getdwinfo() {}

void n_fenqar_requestor::of_getrowindetail() {}

void n_fenqar_requestor::of_getsparse() {}

// --- bands and extents --------------------------------------------------------------------

n_fenqar_band* n_fenqar_requestor::of_getband(const std::string& as_name) {
    for (const auto& b : inv_bands)
        if (b->of_getname() == as_name) return b.get();
    inv_bands.push_back(std::make_unique<n_fenqar_band>());
    n_fenqar_band* band = inv_bands.back().get();
    band->of_setrequestor(this, as_name);
    return band;
}

bool n_fenqar_requestor::of_containtband(const std::string& as_name) const {
    for (const auto& b : inv_bands)
        if (b->of_getname() == as_name) return true;
    return false;
}

std::string n_fenqar_requestor::of_getnextband(const std::string& as_name) const {
    (void)as_name;
    return {};
}

long n_fenqar_requestor::of_getbandheight(const std::string& as_band) {
    (void)as_band;
    return 0;
}

long n_fenqar_requestor::of_getcontrolwidth() const {
    return 0;
}

long n_fenqar_requestor::of_getcontrolheight() const {
    return 0;
}

// --- model --------------------------------------------------------------------------------

int n_fenqar_requestor::of_getobjects() {
    return 1;
}

// --- column and row registration ----------------------------------------------------------

void n_fenqar_requestor::of_registcolumninfo() {}

void n_fenqar_requestor::of_registcolumninfo_1() {}

void n_fenqar_requestor::of_registcolumninfo_2() {}

void n_fenqar_requestor::of_registcolumninfo_3() {}

void n_fenqar_requestor::of_getcolrowinfo() {}

void n_fenqar_requestor::of_updatecolumninfo() {}

// Nested and child report adapters are built with the nested reports; until then a report
// object becomes a placeholder.
bool n_fenqar_requestor::of_initialreport(n_fenqar_object* anv_object, long ai_x, long ai_y,
                                          long ai_x2, long ai_y2) {
    (void)anv_object;
    (void)ai_x;
    (void)ai_y;
    (void)ai_x2;
    (void)ai_y2;
    return false;
}

} // namespace fenqar
