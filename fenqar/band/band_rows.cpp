// n_fenqar_band: the construction of the row table from the band's objects, the row lookups,
// and the bands that take their rows from the report's kind.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/report/n_fenqar_requestor.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace fenqar {

namespace {

// Above any real y: the top of a row that no object has started in yet.
constexpr long no_top = 90000;

// The part of the band that an object takes in the rows: between its box lines where it has
// all four, its box where it has a border of its own, else down to its text. False when empty.
bool row_extent(const n_fenqar_object& o, long& y1, long& y2) {
    if (o.inv_topline && o.inv_bottomline && o.inv_leftline && o.inv_rightline) {
        y1 = o.inv_topline->y1;
        y2 = o.inv_bottomline->y1;
    } else {
        y1 = o.y1;
        y2 = o.borderstyle != "0" ? o.y2 : o.of_gettextrect_y2();
    }
    return y1 < y2;
}

} // namespace

n_fenqar_band::n_fenqar_band() = default;

// Objects go first: they point at lines they do not own.
n_fenqar_band::~n_fenqar_band() {
    inv_objects.clear();
    inv_vlines.clear();
    inv_hlines.clear();
    ids_rows.reset();
}

// A row past the last reads as the last; none before the first.
long n_fenqar_band::of_gety1(long ai_row) const {
    return ids_rows.get(ai_row > ids_rows.rowcount() ? ids_rows.rowcount() : ai_row).y1;
}

long n_fenqar_band::of_gety2(long ai_row) const {
    return ids_rows.get(ai_row > ids_rows.rowcount() ? ids_rows.rowcount() : ai_row).y2;
}

int n_fenqar_band::of_getstartrow(long ai_y) const {
    return static_cast<int>(ids_rows.startrow(ai_y, ii_rowspace));
}

int n_fenqar_band::of_getendrow(long ai_y) const {
    return static_cast<int>(ids_rows.endrow(ai_y, ii_rowspace));
}

void n_fenqar_band::of_getcolrowinfo2() {
    if (inv_requestor == nullptr || inv_layout == nullptr) return;
    if (!ib_rowsbuilt) {
        // The height as bound: what later rebuilds measure the space below the detail against.
        il_boundheight = il_bandheight;
        ib_rowsbuilt = true;
    }
    const std::string& processing = inv_requestor->of_getprocessing();
    ustr_rowbuild w;
    w.grid = grid_or_crosstab(processing);
    if (of_isonerowgrid()) {
        ids_rows.reset();
        const long r = ids_rows.append();
        ids_rows.set(r, &ustr_bandrow::y2, il_bandheight);
        if (ib_autoheight)
            for (const auto& o : inv_objects)
                o->valignment = 0;
        return;
    }

    of_rowsfromobjects(w);
    if (ids_rows.empty()) {
        const long r = ids_rows.append();
        ids_rows.set(r, &ustr_bandrow::y2, il_bandheight);
    }
    if (processing == "3") {
        // A graph's rows span the control, none reaching into the next.
        const long n = ids_rows.rowcount();
        ids_rows.set(1, &ustr_bandrow::y1, 0);
        if (const long height = inv_requestor->of_getcontrolheight(); height > 0)
            ids_rows.set(n, &ustr_bandrow::y2, height);
        for (long r = 1; r < n; ++r)
            if (ids_rows.get(r).y2 > ids_rows.get(r + 1).y1)
                ids_rows.set(r, &ustr_bandrow::y2, ids_rows.get(r + 1).y1);
        return;
    }

    for (long r = 1; r <= ids_rows.rowcount(); ++r)
        ids_rows.set(r, &ustr_bandrow::oldrownum, r);
    if (is_name == "detail" && inv_requestor->of_isnested()) {
        il_bottomspaceheight = il_boundheight - w.maxy2;
        if (il_bottomspaceheight <= 20) il_bottomspaceheight = 0;
    }
    if (ib_autoheight) il_bandheight = w.maxy2;

    if (!w.grid || of_rowsofgrid()) {
        of_rowsfromlines(w);
        of_rowsofspace(w);
    }
    of_rowstobandedges();
    of_rowsettle(w);
}

// What the row passes read of each object, taken once: the scans for the objects above and
// below would otherwise ask every object again for every other one.
struct RowExtents {
    std::vector<long> top, y1, y2, text_y2; // top: the object's own y1, in sorted order
    std::vector<char> taken;                // visible and with an extent
    std::vector<long> prev_lined;           // nearest taken object at or before with a bottom line
    std::vector<long> next_visible;         // nearest visible object at or after, n for none
};

RowExtents row_extents(const std::vector<std::unique_ptr<n_fenqar_object>>& objects) {
    const std::size_t n = objects.size();
    RowExtents e;
    e.top.resize(n), e.y1.resize(n), e.y2.resize(n), e.text_y2.resize(n), e.taken.resize(n);
    e.prev_lined.resize(n), e.next_visible.resize(n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        const n_fenqar_object& o = *objects[i];
        e.top[i] = o.y1;
        e.taken[i] = o.visible && row_extent(o, e.y1[i], e.y2[i]);
        e.text_y2[i] = o.of_gettextrect_y2();
        const long before = i > 0 ? e.prev_lined[i - 1] : -1;
        e.prev_lined[i] = e.taken[i] && o.inv_bottomline ? static_cast<long>(i) : before;
    }
    e.next_visible[n] = static_cast<long>(n);
    for (std::size_t i = n; i-- > 0;)
        e.next_visible[i] = objects[i]->visible ? static_cast<long>(i) : e.next_visible[i + 1];
    return e;
}

using Objects = std::vector<std::unique_ptr<n_fenqar_object>>;

// The nearest object above object i that ends before it starts at y1; -1 for none. Objects the
// passes pass over (hidden, or without extent) hold no row to start below. The objects are in y
// order: from `near` up, only a bottom line can end one in time.
long object_above(const Objects& objects, const RowExtents& ext, std::size_t i, long y1) {
    const auto first = ext.top.begin();
    const long near = std::lower_bound(first, first + static_cast<long>(i), y1 - 15) - first;
    long above = -1;
    for (long j = i > 0 ? ext.prev_lined[i - 1] : -1;
         j >= near && above<0; j = j> 0 ? ext.prev_lined[static_cast<std::size_t>(j) - 1] : -1)
        if (objects[static_cast<std::size_t>(j)]->inv_bottomline->y1 <= y1) above = j;
    for (long j = near; above < 0 && j-- > 0;) {
        const std::size_t k = static_cast<std::size_t>(j);
        if (!ext.taken[k]) continue;
        const n_fenqar_object& p = *objects[k];
        const bool hit = p.inv_bottomline ? p.inv_bottomline->y1 <= y1
                                          : p.y2 < y1 + 15 || ext.text_y2[k] < y1 + 15;
        if (hit) above = j;
    }
    return above;
}

// The nearest visible object below object i that starts after it ends at y2; the object count
// for none. From `far` on every object does; before it, only one on this one's bottom line.
long object_below(const Objects& objects, const RowExtents& ext, std::size_t i, long y2) {
    const auto first = ext.top.begin();
    const long far = std::upper_bound(first, ext.top.end(), y2 - 20) - first;
    long below = ext.next_visible[std::max<std::size_t>(i + 1, static_cast<std::size_t>(far))];
    const n_fenqar_object& o = *objects[i];
    if (o.inv_bottomline)
        for (long j = static_cast<long>(i) + 1; j < below; ++j) {
            const n_fenqar_object& q = *objects[static_cast<std::size_t>(j)];
            if (q.visible && q.inv_topline == o.inv_bottomline) below = j;
        }
    return below;
}

// The object's first and last rows reach out to its extent y1..y2 (to its box lines where it
// has both) and to its text, which ends at text_y2.
void widen_rows(n_fenqar_rowtable& rows, const n_fenqar_object& o, long y1, long y2, long text_y2) {
    const long s = o.startrow, e = o.endrow;
    if (o.inv_topline && o.inv_bottomline) {
        rows.set(s, &ustr_bandrow::topline, true);
        if (o.inv_topline->y1 < rows.get(s).y1) rows.set(s, &ustr_bandrow::y1, o.inv_topline->y1);
        rows.set(e, &ustr_bandrow::bottomline, true);
        if (o.inv_bottomline->y2 > rows.get(e).y2)
            rows.set(e, &ustr_bandrow::y2, o.inv_bottomline->y2);
    } else {
        if (y1 < rows.get(s).y1) rows.set(s, &ustr_bandrow::y1, y1);
        if (y2 > rows.get(e).y2) rows.set(e, &ustr_bandrow::y2, y2);
    }
    if (o.y1 < rows.get(s).textrect_y1) rows.set(s, &ustr_bandrow::textrect_y1, o.y1);
    if (text_y2 > rows.get(e).textrect_y2) rows.set(e, &ustr_bandrow::textrect_y2, text_y2);
}

// Two passes over the objects in y order give each visible one its start and end row; the
// second pass makes the table's rows.
void n_fenqar_band::of_rowsfromobjects(ustr_rowbuild& w) {
    of_sortobject_y();
    const std::size_t n = inv_objects.size();
    w.objcount = n;
    ids_rows.reset();
    w.maxrow = 1;
    const RowExtents ext = row_extents(inv_objects);
    for (int pass = 1; pass <= 2; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            n_fenqar_object& o = *inv_objects[i];
            if (!ext.taken[i]) continue;
            const long y1 = ext.y1[i], y2 = ext.y2[i];
            if (y2 > w.maxy2) w.maxy2 = y2;

            // Below the nearest object above that ends before this one starts, and above the
            // nearest visible object below that starts after this one ends.
            if (const long above = object_above(inv_objects, ext, i, y1); above >= 0) {
                o.startrow = inv_objects[static_cast<std::size_t>(above)]->endrow + 1;
                o.endrow = o.startrow;
            }
            const long below = object_below(inv_objects, ext, i, y2);
            const bool hasobject = below < static_cast<long>(n);
            if (hasobject) {
                const n_fenqar_object& q = *inv_objects[static_cast<std::size_t>(below)];
                if (q.startrow > o.startrow) o.endrow = q.startrow - 1;
            }
            if (o.endrow > w.maxrow) w.maxrow = o.endrow;
            if (!hasobject) o.endrow = static_cast<decltype(o.endrow)>(w.maxrow);
            if (o.startrow > o.endrow) o.startrow = o.endrow;
            if (pass == 1) continue;

            while (ids_rows.rowcount() < w.maxrow) {
                const long r = ids_rows.append();
                ids_rows.set(r, &ustr_bandrow::y1, no_top);
                ids_rows.set(r, &ustr_bandrow::textrect_y1, no_top);
            }
            widen_rows(ids_rows, o, y1, y2, ext.text_y2[i]);
        }
    }
    // A row that no object starts in begins where the row above it ends.
    for (long r = 1; r <= ids_rows.rowcount(); ++r) {
        const ustr_bandrow& row = ids_rows.get(r);
        if (row.y1 != no_top || row.textrect_y1 != no_top) continue;
        const long top = r > 1 ? ids_rows.get(r - 1).y2 : 0;
        ids_rows.set(r, &ustr_bandrow::y1, top);
        ids_rows.set(r, &ustr_bandrow::textrect_y1, top);
        if (row.y2 < top) ids_rows.set(r, &ustr_bandrow::y2, top);
        if (row.textrect_y2 < top) ids_rows.set(r, &ustr_bandrow::textrect_y2, top);
    }
}

bool n_fenqar_band::of_isonerowgrid() const {
    return inv_requestor != nullptr && grid_or_crosstab(inv_requestor->of_getprocessing()) &&
           is_name == "detail" && !ib_hasnestreport;
}

// Grid and crosstab bands: the last row reaches the band's bottom, and the heading rows are
// boxed. False when the band takes no rows for lines or free space.
bool n_fenqar_band::of_rowsofgrid() {
    const long n = ids_rows.rowcount();
    ids_rows.set(n, &ustr_bandrow::y2, il_bandheight);
    if (n == 1) return false;
    if (is_name.find("header") == std::string::npos) {
        ids_rows.set(1, &ustr_bandrow::y1, 0);
        return false;
    }
    const std::string& beginband = inv_requestor->of_getheader_beginband();
    if (is_name > beginband) return false;
    if (is_name == beginband) {
        const long beginy = inv_requestor->of_getheader_beginy();
        const long first =
            ids_rows.find_first([&](const ustr_bandrow& r) { return r.y1 >= beginy; });
        if (first > 0) {
            for (long r = first; r <= n; ++r) {
                ids_rows.set(r, &ustr_bandrow::topline, true);
                ids_rows.set(r, &ustr_bandrow::bottomline, true);
            }
        }
    }
    return true;
}

} // namespace fenqar
