// n_fenqar_band: lines attached to objects as their borders, and the boxes of grid cells.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/report/n_fenqar_requestor.h"

#include <algorithm>

namespace fenqar {

namespace {

// Objects that never receive a side line, and never block a left or top one.
bool out_of_full_set(const n_fenqar_object& o) {
    return o.objtype == "report" || o.objtype == "tempobj" || o.isborderonly || o.ispicture;
}

// Objects that never block a right or bottom line.
bool out_of_short_set(const n_fenqar_object& o) {
    return o.objtype == "tempobj" || o.isborderonly;
}

} // namespace

void n_fenqar_band::of_getobjectborderinfo() {
    if (inv_requestor == nullptr || inv_layout == nullptr) return;
    const std::size_t nv = inv_vlines.size();
    const std::size_t nh = inv_hlines.size();
    if (nv == 0 && nh == 0) return;
    of_sortline();

    // An empty box between two horizontal lines gets a placeholder, so that it keeps rows of
    // its own between them.
    for (std::size_t i = nh; i >= 2; --i) {
        n_fenqar_line* p = inv_hlines[i - 2].get();
        n_fenqar_line* l = inv_hlines[i - 1].get();
        if (l->y1 - p->y1 < 50) continue;
        bool occupied = false;
        for (std::size_t k = 0; k < inv_objects.size() && !occupied; ++k)
            occupied = inv_objects[k]->y1 >= p->y1 - 30 && inv_objects[k]->y2 <= l->y1 + 30;
        if (occupied) continue;
        auto holder = std::make_unique<n_fenqar_object>();
        holder->objtype = "tempobj";
        holder->inv_topline = p;
        holder->inv_bottomline = l;
        holder->of_setposition(l->x1 + 30, p->y1 + 20, l->x1 + 50, l->y1 - 20, "", "", "", "");
        of_addobject(std::move(holder));
    }
    const std::size_t n = inv_objects.size();

    if (nv > 0) {
        of_sortobject_x();
        for (std::size_t k = 0; k < n; ++k) {
            n_fenqar_object& a = *inv_objects[k];
            if (out_of_full_set(a)) continue;
            auto spans = [&](const n_fenqar_line& v) {
                return v.y1 <= a.y1 + 30 && v.y2 >= a.y2 - 30;
            };
            // The line nearest on the left, unless another object stands between.
            n_fenqar_line* left = nullptr;
            for (std::size_t j = nv; j-- > 0 && left == nullptr;)
                if (spans(*inv_vlines[j]) && inv_vlines[j]->x1 < a.x1 + 30)
                    left = inv_vlines[j].get();
            if (left != nullptr) {
                bool blocked = false;
                for (std::size_t j = k; j-- > 0;) {
                    n_fenqar_object& b = *inv_objects[j];
                    if (b.x2 - 30 < left->x1) break;
                    if (out_of_full_set(b)) continue;
                    if (b.y1 + 30 < a.y2 && b.y2 - 30 > a.y1) {
                        b.inv_leftline = nullptr;
                        blocked = true;
                        break;
                    }
                }
                if (!blocked) a.inv_leftline = left;
            }
            if (a.inv_leftline == nullptr) continue;

            n_fenqar_line* right = nullptr;
            for (std::size_t j = 0; j < nv && right == nullptr; ++j)
                if (spans(*inv_vlines[j]) && inv_vlines[j]->x1 > a.x2 - 30)
                    right = inv_vlines[j].get();
            if (right == nullptr) continue;
            bool blocked = false;
            for (std::size_t j = k + 1; j < n; ++j) {
                n_fenqar_object& c = *inv_objects[j];
                if (c.x1 + 30 > right->x1) break;
                if (out_of_short_set(c)) continue;
                if (c.y1 + 30 < a.y2 && c.y2 - 30 > a.y1) {
                    c.inv_rightline = nullptr;
                    blocked = true;
                    break;
                }
            }
            if (!blocked) a.inv_rightline = right;
        }
    }

    if (nh == 0) return;
    of_sortobject_y();
    for (std::size_t k = 0; k < n; ++k) {
        n_fenqar_object& a = *inv_objects[k];
        if (out_of_full_set(a)) continue;
        auto over = [&](const n_fenqar_line& h) { return h.x1 < a.x2 && h.x2 > a.x1; };
        // The range in which another object blocks: the object's own box where it has side
        // lines, else as wide as the line and the object together.
        auto left_bound = [&](const n_fenqar_line& h) {
            return a.inv_leftline != nullptr ? a.inv_leftline->x1 : std::min(h.x1, a.x1);
        };
        auto right_bound = [&](const n_fenqar_line& h) {
            return a.inv_rightline != nullptr ? a.inv_rightline->x1 : std::max(h.x2, a.x2);
        };

        n_fenqar_line* top = nullptr;
        for (std::size_t j = nh; j-- > 0 && top == nullptr;)
            if (over(*inv_hlines[j]) && inv_hlines[j]->y1 < a.y1 + 30) top = inv_hlines[j].get();
        if (top != nullptr) {
            const long lb = left_bound(*top), rb = right_bound(*top);
            bool blocked = false;
            for (std::size_t j = k; j-- > 0;) {
                n_fenqar_object& b = *inv_objects[j];
                if (b.y2 - 30 < top->y1) break;
                if (out_of_full_set(b)) continue;
                if (b.x1 + 30 < rb && b.x2 - 30 > lb) {
                    b.inv_topline = nullptr;
                    blocked = true;
                    break;
                }
            }
            if (!blocked) a.inv_topline = top;
        }

        n_fenqar_line* bottom = nullptr;
        for (std::size_t j = 0; j < nh && bottom == nullptr; ++j)
            if (over(*inv_hlines[j]) && inv_hlines[j]->y1 >= a.y2 - 30)
                bottom = inv_hlines[j].get();
        if (bottom == nullptr) continue;
        const long lb = left_bound(*bottom), rb = right_bound(*bottom);
        bool blocked = false;
        for (std::size_t j = k + 1; j < n; ++j) {
            n_fenqar_object& c = *inv_objects[j];
            if (c.y1 + 30 > bottom->y1) break;
            if (out_of_short_set(c)) continue;
            if (c.x1 + 30 < rb && c.x2 - 30 > lb) {
                c.inv_bottomline = nullptr;
                blocked = true;
                break;
            }
        }
        if (!blocked) a.inv_bottomline = bottom;
    }
}

void n_fenqar_band::of_setcellborder() {
    if (inv_requestor == nullptr || inv_layout == nullptr) return;
    const std::string& processing = inv_requestor->of_getprocessing();
    if (processing != "1" && processing != "4") return;
    if (is_name == "footer") return;
    if (is_name == "detail") {
        for (const auto& o : inv_objects)
            o->borderstyle = "2";
        return;
    }
    const std::string& beginband = inv_requestor->of_getheader_beginband();
    long borderbegin_row = 1;
    if (is_name == beginband) {
        borderbegin_row = of_getstartrow(inv_requestor->of_getheader_beginy());
    } else if (processing == "4" && is_name.find("header") != std::string::npos &&
               is_name < beginband) {
        return; // a crosstab's headers above its column headings keep their own frame
    }
    const long maxrow = ids_rows.rowcount();

    // Each detail column, or each sheet column without a detail band, is boxed in this band by
    // the objects that cover its first column, or by a placeholder where none starts low enough.
    auto fill = [&](int startcol, int endcol) {
        bool boxed = false;
        for (std::size_t k = 0; k < inv_objects.size(); ++k) {
            n_fenqar_object& o = *inv_objects[k];
            if (o.startcol <= startcol && o.endcol >= startcol) {
                if (o.startrow >= borderbegin_row) {
                    o.borderstyle = "2";
                    boxed = true;
                }
            } else if (o.startcol > startcol) {
                break;
            }
        }
        // A band without rows of its own has no cells to box.
        if (boxed || maxrow < 1) return;
        auto holder = std::make_unique<n_fenqar_object>();
        holder->objtype = "tempobj";
        holder->startrow = static_cast<int>(borderbegin_row);
        holder->endrow = static_cast<int>(maxrow);
        holder->startcol = startcol;
        holder->endcol = endcol;
        holder->borderstyle = "2";
        inv_objects.push_back(std::move(holder));
    };
    if (inv_requestor->of_containtband("detail")) {
        const n_fenqar_band* detail = inv_requestor->of_getband("detail");
        for (const auto& o : detail->inv_objects)
            fill(o->startcol, o->endcol);
    } else {
        const int columns = inv_layout->of_columncount();
        for (int c = 1; c <= columns; ++c)
            fill(c, c);
    }
}

} // namespace fenqar
