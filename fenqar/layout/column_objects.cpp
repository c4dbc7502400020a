// Column boundaries from objects that no vertical line delimits: a lone object far from the
// previous boundary opens a column, and a boxed or underlined one closes its own.
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_object.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace fenqar {

void n_fenqar_layout::of_addobject(n_fenqar_object* anv_object) {
    if (anv_object != nullptr) inv_objects.push_back(anv_object);
}

void n_fenqar_layout::of_sortobject_x() {
    std::stable_sort(inv_objects.begin(), inv_objects.end(),
                     [](const n_fenqar_object* a, const n_fenqar_object* b) {
                         return std::tuple(a->x1, a->y1) < std::tuple(b->x1, b->y1);
                     });
}

void n_fenqar_layout::of_registcolumninfo() {
    of_sortobject_x();
    const long cs = ii_colspace;
    for (size_t i = 0; i < inv_objects.size(); ++i) {
        const n_fenqar_object& o = *inv_objects[i];
        if (o.objtype == "report" || o.inv_leftline != nullptr) continue;
        const long li_pre_x1 = of_get_pre_x1(o.x1);
        const long li_next_x1 = of_get_next_x1(o.x1);
        if (std::labs(o.x1 - li_pre_x1) <= cs || std::labs(li_next_x1 - o.x1) <= cs) continue;
        bool lb_flag = false;
        // The nearest object to the left on the same lines of the same band decides whether
        // this one needs a column of its own.
        for (size_t j = i; j-- > 0;) {
            const n_fenqar_object& p = *inv_objects[j];
            if (p.inv_band != o.inv_band) continue;
            if (!(o.of_gettextrect_y2() > p.y1 && p.of_gettextrect_y2() > o.y1)) continue;
            if (li_pre_x1 <= of_get_pre_x1(p.x2 - cs) || o.borderstyle != "0") {
                of_registobject(o.x1, true);
                lb_flag = true;
                break;
            }
            if (li_pre_x1 >= p.x1) break;
        }
        if (!lb_flag && o.x1 - li_pre_x1 > 400 && o.alignment != "1") of_registobject(o.x1, true);
    }
    for (const n_fenqar_object* item : inv_objects) {
        const n_fenqar_object& o = *item;
        if (o.objtype == "report") continue;
        if (o.inv_leftline != nullptr || o.inv_rightline != nullptr || o.inv_topline != nullptr ||
            o.inv_bottomline != nullptr)
            continue;
        if (o.borderstyle != "2" && o.borderstyle != "4") continue;
        const long li_next_x1 = of_get_next_x1(o.x2);
        if (std::labs(li_next_x1 - o.x1) > 50) of_registobject(o.x2, false);
    }
}

} // namespace fenqar
