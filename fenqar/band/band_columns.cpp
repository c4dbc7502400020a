// The band's column registration passes, its objects' cell spans and slide-up links, and the
// text widths it reports for the column fitting.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"

#include <algorithm>

namespace fenqar {

namespace {

bool boxed_or_underlined(const n_fenqar_object& o) {
    return o.borderstyle == "2" || o.borderstyle == "4";
}

bool both_side_lines(const n_fenqar_object& o) {
    return o.inv_leftline != nullptr && o.inv_rightline != nullptr;
}

// Nested reports start slide-up chains; an object already sliding under one carries them on.
bool can_anchor(const n_fenqar_object& u) {
    return u.objtype == "report" || !u.inv_slideupobject.empty();
}

using Objects = std::vector<std::unique_ptr<n_fenqar_object>>;

// The edges that the objects without side lines give the columns, by their alignment: the left
// of left-aligned, both of centred, the right of right-aligned text. Answers the rightmost right
// edge of those objects, 0 when none.
long register_aligned_edges(const Objects& objects, n_fenqar_layout& layout) {
    long right = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        const n_fenqar_object& o = *objects[i];
        if (o.objtype == "tempobj") continue;
        if (o.inv_leftline != nullptr || o.inv_rightline != nullptr) continue;
        if (o.alignment == "1") {
            layout.of_registobject(o.x2, false);
            // A right-aligned text leaves its left edge open: the nearest object beside it
            // on the same lines decides where its column starts.
            for (size_t j = i; j-- > 0;) {
                const n_fenqar_object& p = *objects[j];
                if (o.x1 > p.x2 + layout.ii_colspace) break;
                if (o.y2 > p.y1 && p.y2 > o.y1) {
                    if (p.x2 < o.x1)
                        layout.of_registobject(p.x2, false);
                    else
                        layout.of_registobject(p.x1, true);
                    break;
                }
            }
        } else if (o.alignment == "2") {
            layout.of_registobject(o.x1, true);
            layout.of_registobject(o.x2, false);
        } else {
            layout.of_registobject(o.x1, true);
        }
        if (o.x2 > right) right = o.x2;
    }
    return right;
}

// Each visible object's first and last column, between its side lines where it is boxed by
// four lines; the report's column range grows to hold them.
void take_columns(const Objects& objects, n_fenqar_layout& layout, n_fenqar_requestor& adapter) {
    for (const auto& item : objects) {
        n_fenqar_object& o = *item;
        if (!o.visible) continue;
        if (o.inv_leftline != nullptr && o.inv_rightline != nullptr && o.inv_topline != nullptr &&
            o.inv_bottomline != nullptr) {
            o.startcol = layout.of_getstartcolumn(o.inv_leftline->x1);
            o.endcol = layout.of_getendcolumn(o.inv_rightline->x1);
        } else {
            o.startcol = layout.of_getstartcolumn(o.x1);
            o.endcol = layout.of_getendcolumn(o.x2);
        }
        // A narrow object astride a boundary: the two lookups snap apart, and one cell it is.
        if (o.endcol < o.startcol) o.endcol = o.startcol;
        if (adapter.of_getfirstcolumn() > o.startcol) adapter.of_setfirstcolumn(o.startcol);
        if (adapter.of_getlastcolumn() < o.endcol) adapter.of_setlastcolumn(o.endcol);
    }
}

// In a grid, a boxed object that stops a little short of a column boundary takes the column
// beside it, unless an object on its lines already reaches that column. Objects in x order.
void widen_grid_boxes(const Objects& objects, n_fenqar_layout& layout) {
    const size_t count = objects.size();
    const int columns = layout.of_columncount();
    for (size_t i = 0; i < count; ++i) {
        n_fenqar_object& o = *objects[i];
        if (!o.visible || o.borderstyle != "2") continue;
        auto overlaps = [&](const n_fenqar_object& other) {
            return other.y1 < o.y2 && other.y2 > o.y1;
        };
        if (o.startcol > 1 && layout.of_getcolumn_x1(o.startcol) - o.x1 > 10 &&
            o.x1 - layout.of_getcolumn_x1(o.startcol - 1) <= 50) {
            bool blocked = false;
            for (size_t j = i; j-- > 0;) {
                const n_fenqar_object& other = *objects[j];
                if (overlaps(other) && other.endcol >= o.startcol - 1) {
                    blocked = true;
                    break;
                }
            }
            if (!blocked) --o.startcol;
        }
        if (o.endcol < columns && o.x2 - layout.of_getcolumn_x2(o.endcol) > 10 &&
            layout.of_getcolumn_x2(o.endcol + 1) - o.x2 <= 50) {
            bool blocked = false;
            for (size_t j = i + 1; j < count; ++j) {
                const n_fenqar_object& other = *objects[j];
                if (overlaps(other) && other.startcol <= o.endcol + 1) {
                    blocked = true;
                    break;
                }
            }
            if (!blocked) ++o.endcol;
        }
    }
}

// Each visible slide-up object slides under the objects just above it that can anchor a chain,
// up to the first that covers its width. Objects in y order.
void link_slideup_objects(const Objects& objects) {
    for (size_t i = 0; i < objects.size(); ++i) {
        n_fenqar_object& o = *objects[i];
        if (!o.visible || !o.isslideup) continue;
        for (size_t j = i; j-- > 0;) {
            n_fenqar_object& u = *objects[j];
            if (!can_anchor(u)) continue;
            if (u.y2 < o.y1 + 30 && u.y1 < o.y1 && u.x2 > o.x1 && u.x1 < o.x2) {
                o.of_addslideupobject(&u);
                if (u.x1 - 30 <= o.x1 && u.x2 + 30 >= o.x2) break;
            }
        }
    }
}

// A slide-up line slides under the lowest object above it that can anchor a chain.
void link_slideup_line(const Objects& objects, n_fenqar_line& l) {
    if (!l.isslideup) return;
    for (size_t j = objects.size(); j-- > 0;) {
        n_fenqar_object& u = *objects[j];
        if (can_anchor(u) && u.y2 < l.y1 + 30 && u.y1 < l.y1 && u.x2 > l.x1 && u.x1 < l.x2) {
            l.inv_slideupobject = &u;
            return;
        }
    }
}

} // namespace

// --- registration passes --------------------------------------------------------------------

void n_fenqar_band::of_registcolumninfo_1(bool ab_anyband) {
    if (is_name != "detail" && !ab_anyband) return;
    n_fenqar_layout& layout = *inv_layout;
    const bool child = inv_requestor->of_ischild();
    auto primary = [&](long x) {
        if (child)
            layout.of_registobject(x, true);
        else
            layout.of_registcolumn(x);
    };
    auto closing = [&](long x) {
        if (child)
            layout.of_registobject(x, false);
        else
            layout.of_registcolumn(x);
    };

    long right = 0;
    if (grid_or_crosstab(inv_requestor->of_getprocessing())) {
        for (const auto& o : inv_objects) {
            if (o->objtype == "tempobj") continue;
            primary(o->x1);
            if (o->x2 > right) right = o->x2;
        }
        closing(right);
        return;
    }

    long previous = 0;
    const long tolerance = layout.of_getcolspace();
    of_sortline();
    for (const auto& line : inv_vlines) {
        const long x = line->x1;
        if (previous > 0 && x - tolerance < previous) continue;
        primary(x);
        previous = x;
        if (x > right) right = x;
    }
    right = std::max(right, register_aligned_edges(inv_objects, layout));
    closing(right);
}

void n_fenqar_band::of_registcolumninfo_2() {
    if (inv_requestor == nullptr || inv_layout == nullptr) return;
    n_fenqar_layout& layout = *inv_layout;
    if (is_name != "detail") {
        long previous = 0;
        const long tolerance = layout.of_getcolspace();
        for (const auto& line : inv_vlines) {
            const long x = line->x1;
            if (previous > 0 && x - tolerance < previous) continue;
            layout.of_registobject(x, true);
            previous = x;
        }
    }
    const bool grid = grid_or_crosstab(inv_requestor->of_getprocessing());
    for (const auto& item : inv_objects) {
        n_fenqar_object& o = *item;
        if (o.objtype == "report" || o.objtype == "tempobj") continue;
        if (both_side_lines(o)) continue;
        if (grid && !o.isforeground) {
            if (!inv_requestor->of_containtband("detail")) layout.of_registcolumn(o.x1);
            continue;
        }
        if (boxed_or_underlined(o)) {
            if (o.skipborder) {
                layout.of_addobject(&o);
            } else {
                layout.of_registobject(o.x1, true);
                layout.of_registobject(o.x2, false);
            }
        }
    }
    for (const auto& line : inv_hlines) {
        layout.of_registobject(line->x1, true);
        layout.of_registobject(line->x2, false);
    }
}

void n_fenqar_band::of_registcolumninfo_3() {
    if (inv_requestor == nullptr || inv_layout == nullptr) return;
    n_fenqar_layout& layout = *inv_layout;
    of_sortobject_x();
    const bool grid = grid_or_crosstab(inv_requestor->of_getprocessing());
    for (const auto& item : inv_objects) {
        n_fenqar_object& o = *item;
        if (o.objtype == "report") {
            layout.of_registobject(o.x2, false);
        } else if (o.objtype == "tempobj" || both_side_lines(o) || boxed_or_underlined(o) ||
                   (grid && !o.isforeground)) {
            continue;
        } else if (is_name == "detail") {
            if (!o.nocontaint) layout.of_addobject(&o);
        } else if (o.alignment == "1" && !o.nocontaint) {
            const long next = layout.of_get_next_x1(o.x2 - 30);
            if ((next <= o.x1 && o.x2 - next > 100) || next - o.x2 > 100)
                layout.of_registobject(o.x2, false);
        }
    }
}

void n_fenqar_band::of_separatecolumns() {
    if (inv_requestor == nullptr || inv_layout == nullptr) return;
    n_fenqar_layout& layout = *inv_layout;
    std::vector<const n_fenqar_object*> writers;
    std::vector<long> lefts;
    for (const auto& item : inv_objects) {
        const n_fenqar_object& o = *item;
        if (!o.visible || o.objtype == "report" || o.objtype == "tempobj" || o.ispicture ||
            o.isgraph || (o.nocontaint && o.borderstyle == "0"))
            continue;
        writers.push_back(&o);
        const bool framed = o.inv_leftline != nullptr && o.inv_rightline != nullptr &&
                            o.inv_topline != nullptr && o.inv_bottomline != nullptr;
        lefts.push_back(framed ? o.inv_leftline->x1 : o.x1);
    }
    if (writers.size() < 2) return;
    // Exact boundaries never merge with near ones, and an exact edge finds its own column; a
    // new boundary can move a third object's column, so the test runs until none is added.
    for (size_t round = 0; round < writers.size(); ++round) {
        const std::vector<int> columns = layout.of_trialstartcolumns(lefts);
        bool added = false;
        for (size_t i = 0; i < writers.size(); ++i) {
            for (size_t j = i + 1; j < writers.size(); ++j) {
                const n_fenqar_object& a = *writers[i];
                const n_fenqar_object& b = *writers[j];
                if (columns[i] != columns[j] || lefts[i] == lefts[j]) continue;
                // An object without height still takes its line.
                auto bottom = [](const n_fenqar_object& o) { return std::max(o.y2, o.y1 + 1); };
                if (!(a.y1 < bottom(b) && b.y1 < bottom(a))) continue;
                const int before = layout.of_columncount();
                layout.of_registcolumn(lefts[i]);
                layout.of_registcolumn(lefts[j]);
                // A left edge that is the grid's last boundary starts no column: the right
                // edge of the object further right closes one.
                if (layout.of_columncount() == before) {
                    const bool b_right = lefts[j] > lefts[i];
                    const long left = b_right ? lefts[j] : lefts[i];
                    const long right = (b_right ? b : a).x2;
                    layout.of_registcolumn(std::max(right, left + 1));
                }
                added = added || layout.of_columncount() != before;
            }
        }
        if (!added) break;
    }
}

// --- cell spans and slide-up links ----------------------------------------------------------

void n_fenqar_band::of_getcolrowinfo() {
    for (const auto& o : inv_objects)
        if (o->objtype == "report" && o->inv_report != nullptr) o->inv_report->of_getcolrowinfo();

    of_sortobject_x();
    take_columns(inv_objects, *inv_layout, *inv_requestor);
    if (grid_or_crosstab(inv_requestor->of_getprocessing())) {
        widen_grid_boxes(inv_objects, *inv_layout);
        if (is_name == "detail" && !ib_hasnestreport) {
            ids_rows.append();
            ids_rows.set(1, &ustr_bandrow::y1, 0);
            ids_rows.set(1, &ustr_bandrow::y2, il_bandheight);
            if (ids_rows.rowcount() == 1 && ib_autoheight)
                for (const auto& o : inv_objects)
                    o->valignment = 0;
            return;
        }
    }

    of_sortobject_y();
    link_slideup_objects(inv_objects);
    of_sortline();
    for (const auto& l : inv_hlines)
        link_slideup_line(inv_objects, *l);
    for (const auto& l : inv_vlines)
        link_slideup_line(inv_objects, *l);

    of_getcolrowinfo2();
}

void n_fenqar_band::of_updatecolumninfo() {
    n_fenqar_layout& layout = *inv_layout;
    const size_t count = inv_objects.size();
    for (size_t i = 0; i < count; ++i) {
        n_fenqar_object& o = *inv_objects[i];
        if (o.objtype == "report") {
            if (o.inv_report != nullptr) o.inv_report->of_updatecolumninfo();
            continue;
        }
        // Every cell that shows a text keeps the spreadsheet's room around it, once, in the
        // column where it ends.
        if (inv_api != nullptr && !o.nocontaint && o.objtype != "tempobj" && !o.ispicture &&
            !o.isgraph && o.endcol >= 1)
            layout.of_updatecolumn_padding(
                o.endcol, inv_api->of_getcellpadding(o.fontname, static_cast<int16_t>(o.fontsize),
                                                     o.fontbold));
        if (o.endcol > o.startcol) continue;
        if (o.nocontaint && o.borderstyle == "0") continue;
        if (o.objtype == "tempobj") continue;
        if (both_side_lines(o)) continue;
        if (o.textwidth <= 0) continue;
        if (layout.of_getcolumn_width(o.startcol) < o.textwidth)
            layout.of_updatecolumn_textwidth(o.startcol,
                                             o.textwidth < o.width ? o.textwidth : o.width);
    }
}

} // namespace fenqar
