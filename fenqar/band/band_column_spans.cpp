// n_fenqar_band: the columns of objects that claim the same sheet cells in the same rows.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"

#include <cstdlib>

namespace fenqar {

namespace {

// Objects that hold no cell of their own here: hidden ones, empty ones without a border,
// nested reports and placeholders.
bool takes_no_part(const n_fenqar_object& o) {
    return !o.visible || (o.nocontaint && o.borderstyle == "0") || o.objtype == "report" ||
           o.objtype == "tempobj";
}

bool rows_overlap(const n_fenqar_object& o, const n_fenqar_object& n) {
    return n.startrow <= o.endrow && n.endrow >= o.startrow;
}

bool columns_overlap(const n_fenqar_object& o, const n_fenqar_object& n) {
    return n.startcol <= o.endcol && n.endcol >= o.startcol;
}

// After a refit to its text an object still covers its first column.
void keep_first_column(n_fenqar_object& o) {
    if (o.endcol < o.startcol) o.endcol = o.startcol;
}

using Objects = std::vector<std::unique_ptr<n_fenqar_object>>;

// The column an object's own left edge starts in, before any refit to its text.
int own_column(const n_fenqar_layout& layout, const n_fenqar_object& o) {
    const bool framed = o.inv_leftline != nullptr && o.inv_rightline != nullptr &&
                        o.inv_topline != nullptr && o.inv_bottomline != nullptr;
    return layout.of_getstartcolumn(framed ? o.inv_leftline->x1 : o.x1);
}

// What became of two values that start in one cell: parted, or `v` hidden, or neither.
enum class Parting { parted, hidden, none };

// One start cell for the values v and m: the one further right moves on a column when it has
// one to spare, else the other does; where nothing can part them, the sheet shows one.
Parting part_values(const n_fenqar_layout& layout, n_fenqar_object& v, n_fenqar_object& m,
                    bool one_row_grid) {
    n_fenqar_object& right = m.x1 > v.x1 ? m : v;
    n_fenqar_object& left = m.x1 > v.x1 ? v : m;
    if (const int own = own_column(layout, right); own > right.startcol) {
        right.startcol = own;
        keep_first_column(right);
    } else if (right.endcol > right.startcol) {
        ++right.startcol;
    } else if (left.endcol > left.startcol) {
        ++left.startcol;
    } else if (v.x1 < m.x2 && m.x1 < v.x2 && v.y1 < m.y2 && m.y1 < v.y2) {
        // Painted over one another where no column can part them: the page shows one of
        // them, and so does the sheet.
        v.visible = false;
        return Parting::hidden;
    } else if (one_row_grid && v.x1 < m.x2 && m.x1 < v.x2) {
        // Stacked in one grid column: the sheet's one row shows the upper.
        n_fenqar_object& lower = m.y1 > v.y1 ? m : v;
        lower.visible = false;
        if (&lower == &v) return Parting::hidden;
    } else {
        return Parting::none;
    }
    return Parting::parted;
}

void mark_shared(n_fenqar_object& a, n_fenqar_object& b) {
    a.cellhasmultiobjects = true;
    b.cellhasmultiobjects = true;
}

// Object i (sorted by column) and the neighbours before it that share its rows and columns:
// a neighbour that barely reaches into its columns gives them up, or it gives up theirs; those
// that still share a cell are marked.
void settle_with_earlier(const Objects& objects, std::size_t i, const n_fenqar_layout& layout,
                         long rs) {
    n_fenqar_object& o = *objects[i];
    for (std::size_t j = i; j-- > 0;) {
        n_fenqar_object& nb = *objects[j];
        if (takes_no_part(nb)) continue;
        if (rows_overlap(o, nb) && nb.endcol < o.startcol) break;
        if (!rows_overlap(o, nb) || !columns_overlap(o, nb)) continue;
        // A wide neighbour gives up this object's first column when it barely reaches it;
        // never its own first column.
        if (nb.endcol > nb.startcol && o.startcol - 1 >= nb.startcol) {
            const long x = layout.of_getcolumn_x1(o.startcol);
            if (nb.x2 - x < 100 || nb.of_gettextrect_x2() - rs < x) {
                nb.endcol = o.startcol - 1;
                break;
            }
        }
        if (o.endcol > nb.endcol) {
            const long x = layout.of_getcolumn_x2(nb.endcol);
            if (x - o.x1 < 100 || nb.of_gettextrect_x1() + rs > x) {
                o.startcol = nb.endcol + 1;
                break;
            }
        }
        if (nb.alignment == "0") {
            nb.endcol = layout.of_getendcolumn(nb.of_gettextrect_x2());
            keep_first_column(nb);
            if (nb.endcol < o.startcol) continue;
        }
        if (o.alignment == "1") {
            o.startcol = layout.of_getendcolumn(o.of_gettextrect_x1());
            keep_first_column(o);
            if (o.startcol > nb.endcol) continue;
        }
        if (o.alignment != "0") {
            o.startcol = layout.of_getstartcolumn(o.of_gettextrect_x1());
            o.endcol = layout.of_getendcolumn(o.of_gettextrect_x2());
            keep_first_column(o);
        }
        if (nb.alignment == "2") {
            nb.startcol = layout.of_getstartcolumn(nb.of_gettextrect_x1());
            nb.endcol = layout.of_getendcolumn(nb.of_gettextrect_x2());
            keep_first_column(nb);
        }
        // One shared boundary column goes to the object whose text lies against it, unless
        // either shows or hides by expression.
        const bool fixed = nb.visibleexp.empty() && o.visibleexp.empty();
        if (fixed && nb.alignment == "0" && nb.endcol > nb.startcol && nb.endcol == o.startcol) {
            nb.endcol = o.startcol - 1;
            break;
        }
        if (fixed && o.alignment == "1" && o.endcol > o.startcol && o.startcol == nb.endcol) {
            o.startcol = nb.endcol + 1;
            break;
        }
        mark_shared(o, nb);
    }
}

// Object i and the neighbours after it: it gives up a neighbour's first column when it ends
// near its left edge, unless that is its own first column too; else the two are marked.
void settle_with_later(const Objects& objects, std::size_t i, const n_fenqar_layout& layout,
                       long rs) {
    n_fenqar_object& o = *objects[i];
    for (std::size_t j = i + 1; j < objects.size(); ++j) {
        n_fenqar_object& nb = *objects[j];
        if (takes_no_part(nb)) continue;
        if (rows_overlap(o, nb) && nb.endcol < o.startcol) break;
        if (!rows_overlap(o, nb) || !columns_overlap(o, nb)) continue;
        const long x = layout.of_getcolumn_x1(nb.startcol);
        if (nb.startcol - 1 >= o.startcol &&
            (std::labs(o.x2 - x) < 100 || o.of_gettextrect_x2() - rs < x)) {
            o.endcol = nb.startcol - 1;
            break;
        }
        mark_shared(o, nb);
    }
}

} // namespace

void n_fenqar_band::of_keepvaluesapart() {
    if (inv_layout == nullptr) return;
    const n_fenqar_layout& layout = *inv_layout;
    const auto& objects = inv_objects;
    auto placed = [](const n_fenqar_object& o) {
        return o.visible && o.objtype != "report" && !o.ispicture && !o.isgraph &&
               o.startrow >= 1 && o.startcol >= 1 && !(o.nocontaint && o.borderstyle == "0");
    };
    auto holds_value = [](const n_fenqar_object& o) {
        return o.objtype != "tempobj" && !o.nocontaint;
    };
    const bool one_row_grid = of_isonerowgrid();
    // The cells of every object side by side in memory: the pair test reads them for every pair,
    // and a band of thousands of objects does not fit its records in the cache.
    struct Block {
        int startrow, endrow, startcol, endcol;
    };
    std::vector<Block> blocks(objects.size());
    auto mirror = [&](std::size_t i) {
        const n_fenqar_object& o = *objects[i];
        blocks[i] = Block{o.startrow, o.endrow, o.startcol, o.endcol};
    };
    for (std::size_t i = 0; i < objects.size(); ++i)
        mirror(i);
    // Each settling gives way once per pair; a few rounds settle chains of neighbours.
    for (int round = 0; round < 4; ++round) {
        bool changed = false;
        for (std::size_t vi = 0; vi < objects.size(); ++vi) {
            n_fenqar_object& v = *objects[vi];
            if (!placed(v) || !holds_value(v)) continue;
            for (std::size_t mi = 0; mi < objects.size(); ++mi) {
                // Whether v starts inside m's block: tested first, as few pairs pass it.
                const Block& b = blocks[mi];
                if (mi == vi || v.startrow < b.startrow || v.startrow > b.endrow ||
                    v.startcol < b.startcol || v.startcol > b.endcol)
                    continue;
                n_fenqar_object& m = *objects[mi];
                if (!placed(m)) continue;
                if (m.startcol < v.startcol) {
                    m.endcol = v.startcol - 1;
                } else if (m.startrow < v.startrow) {
                    m.endrow = v.startrow - 1;
                } else if (!holds_value(m)) {
                    continue; // a placeholder's merge starts at the value: it shows
                } else {
                    const Parting parting = part_values(layout, v, m, one_row_grid);
                    if (parting == Parting::hidden) break;
                    if (parting == Parting::none) continue;
                }
                mirror(vi);
                mirror(mi);
                changed = true;
            }
        }
        if (!changed) break;
    }
}

void n_fenqar_band::of_spancolumns() {
    const n_fenqar_layout& layout = *inv_layout;
    // Marks belong to one settling: a cell shared on an earlier report row is not shared now.
    for (const auto& o : inv_objects)
        o->cellhasmultiobjects = false;
    of_sortobject_col();
    for (std::size_t i = 0; i < inv_objects.size(); ++i) {
        const n_fenqar_object& o = *inv_objects[i];
        if (takes_no_part(o) || o.startcol == o.endcol) continue;
        settle_with_earlier(inv_objects, i, layout, ii_rowspace);
        settle_with_later(inv_objects, i, layout, ii_rowspace);
    }
    of_keepvaluesapart();
}

} // namespace fenqar
