// n_fenqar_band: lines attached to objects as their borders, and the boxes of grid cells.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/report/n_fenqar_requestor.h"

#include <algorithm>
#include <memory>
#include <vector>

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

using Objects = std::vector<std::unique_ptr<n_fenqar_object>>;
using Lines = std::vector<std::unique_ptr<n_fenqar_line>>;

// An empty box between two horizontal lines gets a placeholder, so that it keeps rows of its own
// between them.
void hold_empty_boxes(n_fenqar_band& band) {
    const Lines& hlines = band.inv_hlines;
    for (std::size_t i = hlines.size(); i >= 2; --i) {
        n_fenqar_line* p = hlines[i - 2].get();
        n_fenqar_line* l = hlines[i - 1].get();
        if (l->y1 - p->y1 < 50) continue;
        bool occupied = false;
        for (std::size_t k = 0; k < band.inv_objects.size() && !occupied; ++k)
            occupied =
                band.inv_objects[k]->y1 >= p->y1 - 30 && band.inv_objects[k]->y2 <= l->y1 + 30;
        if (occupied) continue;
        auto holder = std::make_unique<n_fenqar_object>();
        holder->objtype = "tempobj";
        holder->inv_topline = p;
        holder->inv_bottomline = l;
        holder->of_setposition(l->x1 + 30, p->y1 + 20, l->x1 + 50, l->y1 - 20, "", "", "", "");
        band.of_addobject(std::move(holder));
    }
}

// Whether another object stands between object k and its line: walking away from it (forward
// or back in the order of the objects) while `reaches` holds, the first one not left out that
// `overlaps`. That one loses its own line on the same side.
template <class Reaches, class Overlaps>
bool stands_between(const Objects& objects, std::size_t k, bool forward,
                    n_fenqar_line* n_fenqar_object::*side, Reaches reaches, Overlaps overlaps) {
    for (std::size_t j = k; forward ? ++j < objects.size() : j-- > 0;) {
        n_fenqar_object& b = *objects[j];
        if (!reaches(b)) break;
        if (forward ? out_of_short_set(b) : out_of_full_set(b)) continue;
        if (overlaps(b)) {
            b.*side = nullptr;
            return true;
        }
    }
    return false;
}

// Object k, in left-to-right order, takes the vertical line nearest on its left, unless another
// object stands between.
void attach_left_line(const Objects& objects, std::size_t k, const Lines& vlines) {
    n_fenqar_object& a = *objects[k];
    n_fenqar_line* left = nullptr;
    for (std::size_t j = vlines.size(); j-- > 0 && left == nullptr;)
        if (vlines[j]->y1 <= a.y1 + 30 && vlines[j]->y2 >= a.y2 - 30 && vlines[j]->x1 < a.x1 + 30)
            left = vlines[j].get();
    if (left == nullptr) return;
    if (!stands_between(
            objects, k, false, &n_fenqar_object::inv_leftline,
            [&](const n_fenqar_object& b) { return b.x2 - 30 >= left->x1; },
            [&](const n_fenqar_object& b) { return b.y1 + 30 < a.y2 && b.y2 - 30 > a.y1; }))
        a.inv_leftline = left;
}

// The same on the right, for an object that has a left line.
void attach_right_line(const Objects& objects, std::size_t k, const Lines& vlines) {
    n_fenqar_object& a = *objects[k];
    n_fenqar_line* right = nullptr;
    for (std::size_t j = 0; j < vlines.size() && right == nullptr; ++j)
        if (vlines[j]->y1 <= a.y1 + 30 && vlines[j]->y2 >= a.y2 - 30 && vlines[j]->x1 > a.x2 - 30)
            right = vlines[j].get();
    if (right == nullptr) return;
    if (!stands_between(
            objects, k, true, &n_fenqar_object::inv_rightline,
            [&](const n_fenqar_object& c) { return c.x1 + 30 <= right->x1; },
            [&](const n_fenqar_object& c) { return c.y1 + 30 < a.y2 && c.y2 - 30 > a.y1; }))
        a.inv_rightline = right;
}

// The range in which another object blocks a top or bottom line: the object's own box where it
// has side lines, else as wide as the line and the object together.
long left_bound(const n_fenqar_object& a, const n_fenqar_line& h) {
    return a.inv_leftline != nullptr ? a.inv_leftline->x1 : std::min(h.x1, a.x1);
}
long right_bound(const n_fenqar_object& a, const n_fenqar_line& h) {
    return a.inv_rightline != nullptr ? a.inv_rightline->x1 : std::max(h.x2, a.x2);
}

// Object k, in top-to-bottom order, takes the horizontal line nearest above it, unless another
// object stands between.
void attach_top_line(const Objects& objects, std::size_t k, const Lines& hlines) {
    n_fenqar_object& a = *objects[k];
    n_fenqar_line* top = nullptr;
    for (std::size_t j = hlines.size(); j-- > 0 && top == nullptr;)
        if (hlines[j]->x1 < a.x2 && hlines[j]->x2 > a.x1 && hlines[j]->y1 < a.y1 + 30)
            top = hlines[j].get();
    if (top == nullptr) return;
    const long lb = left_bound(a, *top), rb = right_bound(a, *top);
    if (!stands_between(
            objects, k, false, &n_fenqar_object::inv_topline,
            [&](const n_fenqar_object& b) { return b.y2 - 30 >= top->y1; },
            [&](const n_fenqar_object& b) { return b.x1 + 30 < rb && b.x2 - 30 > lb; }))
        a.inv_topline = top;
}

// The same below.
void attach_bottom_line(const Objects& objects, std::size_t k, const Lines& hlines) {
    n_fenqar_object& a = *objects[k];
    n_fenqar_line* bottom = nullptr;
    for (std::size_t j = 0; j < hlines.size() && bottom == nullptr; ++j)
        if (hlines[j]->x1 < a.x2 && hlines[j]->x2 > a.x1 && hlines[j]->y1 >= a.y2 - 30)
            bottom = hlines[j].get();
    if (bottom == nullptr) return;
    const long lb = left_bound(a, *bottom), rb = right_bound(a, *bottom);
    if (!stands_between(
            objects, k, true, &n_fenqar_object::inv_bottomline,
            [&](const n_fenqar_object& c) { return c.y1 + 30 <= bottom->y1; },
            [&](const n_fenqar_object& c) { return c.x1 + 30 < rb && c.x2 - 30 > lb; }))
        a.inv_bottomline = bottom;
}

} // namespace

void n_fenqar_band::of_getobjectborderinfo() {
    if (inv_requestor == nullptr || inv_layout == nullptr) return;
    if (inv_vlines.empty() && inv_hlines.empty()) return;
    of_sortline();
    hold_empty_boxes(*this);
    // The placeholders take part: they block lines like any object.
    const std::size_t n = inv_objects.size();
    if (!inv_vlines.empty()) {
        of_sortobject_x();
        for (std::size_t k = 0; k < n; ++k) {
            if (out_of_full_set(*inv_objects[k])) continue;
            attach_left_line(inv_objects, k, inv_vlines);
            if (inv_objects[k]->inv_leftline != nullptr)
                attach_right_line(inv_objects, k, inv_vlines);
        }
    }
    if (inv_hlines.empty()) return;
    of_sortobject_y();
    for (std::size_t k = 0; k < n; ++k) {
        if (out_of_full_set(*inv_objects[k])) continue;
        attach_top_line(inv_objects, k, inv_hlines);
        attach_bottom_line(inv_objects, k, inv_hlines);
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
