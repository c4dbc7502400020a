// n_fenqar_band: the row table's lined edges, its spacer rows and its final row boundaries.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"

namespace fenqar {

namespace {

using row = ustr_bandrow;

long reference_top(const row& r) {
    return r.topline ? r.y1 : r.textrect_y1;
}
long reference_bottom(const row& r) {
    return r.bottomline ? r.y2 : r.textrect_y2;
}

// A row from y1 to y2, its text taking all of it, inserted before row `before` (0: appended)
// with the line on the edge `lined`.
void insert_line_row(n_fenqar_rowtable& t, ustr_rowbuild& w, long before, long y1, long y2,
                     bool row::*lined) {
    const long r = t.insertrow(before);
    t.set(r, &row::y1, y1);
    t.set(r, &row::y2, y2);
    t.set(r, lined, true);
    t.set(r, &row::textrect_y1, y1);
    t.set(r, &row::textrect_y2, y2);
    w.insertrows = true;
    ++w.maxrow;
}

// A line at a row's top or bottom lines that edge; true when it did.
bool mark_lined_edges(n_fenqar_rowtable& t, long y) {
    if (long r = t.find_first([&](const row& x) { return x.y1 == y; }); r > 0) {
        t.set(r, &row::topline, true);
        if (long r2 = t.find_first([&](const row& x) { return x.y2 == y; }); r2 > 0)
            t.set(r2, &row::bottomline, true);
        return true;
    }
    if (long r = t.find_first([&](const row& x) { return x.y2 == y; }); r > 0) {
        t.set(r, &row::bottomline, true);
        return true;
    }
    return false;
}

// Facing unlined edges close to the line both move onto it; the lowest pair first. True when a
// pair moved.
bool move_facing_edges(n_fenqar_rowtable& t, const ustr_rowbuild& w, long y) {
    for (long r = w.maxrow; r >= 2 && w.maxrow > 1; --r) {
        const row& below = t.get(r);
        const row& above = t.get(r - 1);
        if (above.y2 - 30 < y && below.y1 + 30 > y && !below.topline && !above.bottomline &&
            below.y1 - above.y2 < 60) {
            t.set(r, &row::y1, y);
            t.set(r, &row::topline, true);
            t.set(r - 1, &row::y2, y);
            t.set(r - 1, &row::bottomline, true);
            return true;
        }
    }
    return false;
}

// A line above the first row or below the last bounds a row of its own when it lies far enough
// off; true when it lies outside the rows.
bool row_beyond(n_fenqar_rowtable& t, ustr_rowbuild& w, long y) {
    if (const long first_top = t.get(1).y1; y < first_top) {
        if (first_top - y >= 50) insert_line_row(t, w, 1, y, first_top, &row::topline);
        return true;
    }
    if (const long last_bottom = t.get(t.rowcount()).y2; y > last_bottom) {
        if (y - last_bottom >= 50) insert_line_row(t, w, 0, last_bottom, y, &row::bottomline);
        return true;
    }
    return false;
}

// Each row's free space above and below it, to its neighbours' reference edges and the band's.
// A row lined on both edges has none.
void measure_spaces(n_fenqar_rowtable& t, long bandheight) {
    const long n = t.rowcount();
    for (long r = 1; r <= n; ++r) {
        const row& x = t.get(r);
        if (x.topline && x.bottomline) {
            t.set(r, &row::topspace, 0);
            t.set(r, &row::bottomspace, 0);
            continue;
        }
        const long top =
            r == 1 ? reference_top(x) : reference_top(x) - reference_bottom(t.get(r - 1));
        const long bottom = r == n ? bandheight - reference_bottom(x)
                                   : reference_top(t.get(r + 1)) - reference_bottom(x);
        t.set(r, &row::topspace, top < 0 ? 0 : top);
        t.set(r, &row::bottomspace, bottom < 0 ? 0 : bottom);
    }
}

// A spacer row after each row with wide space below it. From the last row up, so that a spacer
// goes in right after the row it follows and the rows still to visit keep their places.
void insert_spacers(n_fenqar_rowtable& t, ustr_rowbuild& w, long bandheight) {
    const long n = t.rowcount();
    for (long r = n; r >= 1; --r) {
        const row& x = t.get(r);
        const long ts = x.topspace, bs = x.bottomspace;
        const long next_top = r == n ? bandheight : t.get(r + 1).y1;
        long start = 0, end = 0;
        if (bs >= 60 && x.bottomline) {
            start = x.y2;
            end = x.y2 + bs;
        } else if (bs >= 60 && x.topline) {
            start = x.textrect_y2 + (x.textrect_y1 - x.y1);
            end = next_top;
        } else if (bs >= 60) {
            // Half the space above the row stays below its content, as padding; with more
            // than 60 above, the row's top lies on its content and so does its bottom.
            start = x.textrect_y2;
            if (ts <= 60) {
                start += ts / 2;
                if (r > 1) t.set(r - 1, &row::bottomspace, (2 * t.get(r - 1).bottomspace - ts) / 2);
            }
            end = next_top;
        } else if (r < n && bs >= 30 && x.bottomline && t.get(r + 1).topline) {
            start = x.y2;
            end = t.get(r + 1).y1;
        } else {
            continue;
        }
        if (bs >= 60) t.set(r, &row::bottomspace, 0);
        w.insertrows = true;
        t.insertrow(r + 1);
        t.set(r + 1, &row::y1, start);
        t.set(r + 1, &row::y2, end);
    }
}

} // namespace

// Each horizontal line lies on a row edge, bounds a row of its own, or is left to the line
// mapping alone.
void n_fenqar_band::of_rowsfromlines(ustr_rowbuild& w) {
    n_fenqar_rowtable& t = ids_rows;
    // An object that reaches into the space between a line and a row keeps that space its own.
    auto blocked = [&](long above, long below) {
        for (std::size_t k = 0; k < w.objcount && k < inv_objects.size(); ++k) {
            const n_fenqar_object& o = *inv_objects[k];
            if (o.nocontaint) continue;
            if (o.y2 > above + ii_rowspace && o.y1 < below - ii_rowspace) return true;
        }
        return false;
    };
    for (const auto& line : inv_hlines) {
        const long y = line->y1;
        if (mark_lined_edges(t, y) || move_facing_edges(t, w, y) || row_beyond(t, w, y)) continue;
        // A row of its own between the line and the row below it.
        if (const long r = t.find_first([&](const row& x) { return x.y1 > y; }); r > 0) {
            const bool lined = t.get(r).topline;
            const long top = reference_top(t.get(r));
            if ((top - y >= 50 && !lined) || (top - y >= 30 && lined)) {
                if (!blocked(y, top)) {
                    insert_line_row(t, w, r, y, top, &row::topline);
                    t.set(r - 1, &row::bottomline, true);
                    t.set(r - 1, &row::y2, y);
                }
                continue;
            }
        }
        // Else one between the row above it and the line.
        if (const long r = t.find_last([&](const row& x) { return x.y2 < y; }); r > 0) {
            const bool lined = t.get(r).bottomline;
            const long bottom = reference_bottom(t.get(r));
            if (((y - bottom >= 50 && !lined) || (y - bottom >= 30 && lined)) &&
                !blocked(bottom, y))
                insert_line_row(t, w, r + 1, bottom, y, &row::bottomline);
        }
    }
}

// Wide free space above, between and below the rows becomes spacer rows.
void n_fenqar_band::of_rowsofspace(ustr_rowbuild& w) {
    n_fenqar_rowtable& t = ids_rows;
    measure_spaces(t, il_bandheight);
    insert_spacers(t, w, il_bandheight);
    if (const row& first = t.get(1);
        first.topspace >= 60 || (first.topline && first.topspace >= 30)) {
        const long end = first.topline ? first.y1 : first.textrect_y1;
        w.insertrows = true;
        t.set(1, &row::topspace, 0);
        t.insertrow(1);
        t.set(1, &row::y2, end);
    }
    if (!ib_autoheight) {
        const long m = t.rowcount();
        if (const row& last = t.get(m);
            last.bottomspace >= 60 || (last.bottomline && last.bottomspace >= 30)) {
            const long start = last.bottomline ? last.y2 : last.textrect_y2;
            w.insertrows = true;
            t.set(m, &row::bottomspace, 0);
            const long r = t.append();
            t.set(r, &row::y1, start);
            t.set(r, &row::y2, il_bandheight);
        }
    }
}

// The first row starts at the band's top and the last ends at its bottom, unless a line holds
// them; a band whose height follows its content keeps its last row's bottom.
void n_fenqar_band::of_rowstobandedges() {
    if (!ids_rows.get(1).topline) ids_rows.set(1, &row::y1, 0);
    const long n = ids_rows.rowcount();
    if (!ids_rows.get(n).bottomline && !ib_autoheight) ids_rows.set(n, &row::y2, il_bandheight);
}

// Neighbouring rows meet, the objects follow their rows to the final numbering, the columns
// shared by objects are settled and the lines are mapped to the final cells.
void n_fenqar_band::of_rowsettle(const ustr_rowbuild& w) {
    n_fenqar_rowtable& t = ids_rows;
    const long n = t.rowcount();
    for (long r = 1; r <= n; ++r) {
        t.set(r, &row::newrownum, r);
        if (r == n) break;
        const bool bottom_lined = t.get(r).bottomline, top_lined = t.get(r + 1).topline;
        if (bottom_lined && top_lined) continue;
        if (bottom_lined) {
            t.set(r + 1, &row::y1, t.get(r).y2);
        } else if (top_lined) {
            t.set(r, &row::y2, t.get(r + 1).y1);
        } else {
            const long gap = t.get(r + 1).y1 - t.get(r).y2;
            t.set(r, &row::y2, t.get(r).y2 + (gap <= 60 ? gap / 2 : 20));
            t.set(r + 1, &row::y1, t.get(r).y2);
        }
    }
    if (w.insertrows && n > 1) {
        for (const auto& o : inv_objects) {
            const long start = o->startrow, end = o->endrow;
            if (long r = t.find_first([&](const row& x) { return x.oldrownum == start; }); r > 0)
                o->startrow = static_cast<decltype(o->startrow)>(t.get(r).newrownum);
            if (long r = t.find_first([&](const row& x) { return x.oldrownum == end; }); r > 0)
                o->endrow = static_cast<decltype(o->endrow)>(t.get(r).newrownum);
        }
    }
    for (long r = 1; r < n; ++r)
        if (t.get(r).y2 > t.get(r + 1).y1) t.set(r, &row::y2, t.get(r + 1).y1);

    of_spancolumns();
    if (is_name == "detail" && n == 1 && ib_autoheight)
        for (const auto& o : inv_objects)
            o->valignment = 0;
    of_getlinecolrowinfo();
}

} // namespace fenqar
