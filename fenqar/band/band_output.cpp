// One band output for one report row: row heights, the band's fill, its lines, every object
// in its cell or merged range (or its nested report written in place), the lines that follow
// a taller output down, and the formats captured after the band's first output with the lines
// they make redundant.
#include "fenqar/band/band_cell_rows.h"
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/platform/string_utils.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/ui/runtime.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace fenqar {

namespace {

using h = n_fenqar_helper;
using cell_output::cell_row;
using cell_output::int16;

// Shown unless its visibility expression reads 0 (an expression that cannot be evaluated
// reads as 0 too).
bool shown(n_fenqar_requestor& rq, long row, const std::string& exp) {
    return exp.empty() || whole_number(rq.of_evaluate(row, exp)) != 0;
}

// The last running row an anchor took in this output: its own when this output placed it,
// else the row above its first row, so that what slides up under it never lands over
// earlier bands; the objects it slides up under count as well.
long anchor_end(const n_fenqar_object& a, long output, long al_xlsrow) {
    long end = a.writtenoutput == output ? a.lastrow : al_xlsrow + a.startrow - 1;
    for (const n_fenqar_object* up : a.inv_slideupobject)
        if (up) end = std::max(end, anchor_end(*up, output, al_xlsrow));
    return end;
}

long anchors_end(const n_fenqar_object& o, long output, long al_xlsrow) {
    long end = LONG_MIN;
    for (const n_fenqar_object* a : o.inv_slideupobject)
        if (a) end = std::max(end, anchor_end(*a, output, al_xlsrow));
    return end == LONG_MIN ? al_xlsrow + o.startrow - 1 : end;
}

// An empty text without a border drawn as a shading bar: it gives its cells its background and
// neither a value nor a merge, which would hide the values it lies under.
bool shading(n_fenqar_object& o) {
    return o.nocontaint && o.borderstyle == "0" &&
           o.of_cellkind() != n_fenqar_object::kind::placeholder;
}

cell_output::LineCells cells_of(const n_fenqar_line& l) {
    return {l.ii_leftright, l.ii_topbottom, l.startrow,    l.endrow,
            l.startcol,     l.endcol,       l.borderstyle, l.pencolor};
}

// Whether the line sets a side of one of the object's cells.
bool draws_on(const n_fenqar_line& l, const n_fenqar_object& o) {
    if (l.isclone) return false;
    if (l.ii_leftright != 0) {
        const int col = l.ii_leftright == 1 ? l.startcol : l.endcol;
        return col >= o.startcol && col <= o.endcol && l.startrow <= o.endrow &&
               l.endrow >= o.startrow;
    }
    if (l.ii_topbottom != 0) {
        const int row = l.ii_topbottom == 1 ? l.startrow : l.endrow;
        return row >= o.startrow && row <= o.endrow && l.startcol <= o.endcol &&
               l.endcol >= o.startcol;
    }
    return false;
}

// Working values of one band output.
struct Output {
    n_fenqar_band& band;
    n_fenqar_requestor& rq;
    h& api;
    long row;    // the report row shown
    long xlsrow; // the last running row above the output
    long count;  // the output's number among the band's outputs
    // The sides lines set, where the layout keeps them for the formats laid over them.
    std::vector<drawn_border>* drawn = nullptr;
    long rows = 0;       // the band's own rows
    long max_endrow = 0; // the lowest running row that lines, objects and nested reports reached
};

// Row info, expression values and heights for the row. What lines drew on rows this output
// starts below is settled: only the top report's outputs move on, nested ones write within
// them.
void begin_output(Output& w) {
    n_fenqar_band& b = w.band;
    if (w.drawn && !w.rq.of_ischild())
        std::erase_if(*w.drawn, [&](const drawn_border& d) { return d.row <= w.xlsrow; });
    if (b.ib_dynamicrowinfo) b.of_refreshrowinfo(w.row);
    w.rq.of_updateexpvalues(w.row);
    b.of_writerowheight(w.row, w.xlsrow);
    w.rows = b.of_rowcount();
}

// The band's colour over its rows, from the report's first column to its last. Black is never
// filled; no column in use means nothing to fill.
void fill_band(Output& w) {
    n_fenqar_band& b = w.band;
    if (w.rows <= 0) return;
    if (!b.is_bkcolorexp.empty())
        b.il_bkcolor = w.api.of_getcolor(
            static_cast<int32_t>(whole_number(w.rq.of_evaluate(w.row, b.is_bkcolorexp))));
    const int first = w.rq.of_getfirstcolumn(), last = w.rq.of_getlastcolumn();
    if (b.il_bkcolor > 0 && b.il_bkcolor != n_fenqar_band::color_transparent &&
        b.il_bkcolor != w.rq.of_getbkcolor() && first <= last)
        w.api.setbackcolor(b.il_hsheet, cell_row(w.xlsrow + 1), int16(first),
                           cell_row(w.xlsrow + w.rows), int16(last),
                           static_cast<int32_t>(b.il_bkcolor));
}

// A line whose every side a captured format sets again need not be drawn while the objects
// that give those formats are written in this output.
bool covered(const Output& w, const n_fenqar_line& l) {
    if (l.inv_coveringobjects.empty()) return false;
    for (const n_fenqar_object* o : l.inv_coveringobjects)
        if (w.row + o->rowindetail - 1 > w.rq.of_rowcount()) return false;
    return true;
}

// The lines in their places; slide-up lines follow their objects later.
void draw_lines(Output& w) {
    for (const auto* lines : {&w.band.inv_hlines, &w.band.inv_vlines}) {
        for (const auto& l : *lines) {
            if (l->isclone || (l->isslideup && l->inv_slideupobject)) continue;
            if (!shown(w.rq, w.row, l->visibleexp)) continue;
            if (!covered(w, *l)) w.band.of_writeborder(*l, w.xlsrow);
            // A band without rows of its own draws on its neighbours' and takes no row.
            if (w.rows > 0) w.max_endrow = std::max(w.max_endrow, w.xlsrow + l->endrow);
        }
    }
}

// A shading bar's background over running rows currow to endrow.
void fill_shading(Output& w, const n_fenqar_object& o, long currow, long endrow) {
    long background = o.bkcolor;
    if (!o.bkcolorexp.empty()) {
        const std::string v = w.rq.of_getexpvalue(o.bkcolorexp, o.rowindetail);
        if (!v.empty()) background = w.api.of_getcolor(static_cast<int32_t>(whole_number(v)));
    }
    if (background == n_fenqar_band::color_transparent || background == w.rq.of_getbkcolor() ||
        o.startcol > o.endcol)
        return;
    w.api.setbackcolor(w.band.il_hsheet, cell_row(currow), int16(o.startcol), cell_row(endrow),
                       int16(o.endcol), static_cast<int32_t>(background));
}

// Shading bars lie under the values: their fills come first.
void fill_shading_bars(Output& w) {
    for (const auto& object : w.band.inv_objects) {
        n_fenqar_object& o = *object;
        if (!o.visible || o.isborderonly || !shading(o) || o.inv_report || o.ispicture ||
            o.isgraph || (o.isslideup && !o.inv_slideupobject.empty()))
            continue;
        const long datarow = w.row + o.rowindetail - 1;
        if (datarow > w.rq.of_rowcount() || !shown(w.rq, datarow, o.visibleexp)) continue;
        if (o.startrow < 1 || o.endrow < 1 || o.startcol < 1 || o.endcol < 1) continue;
        fill_shading(w, o, w.xlsrow + o.startrow, w.xlsrow + o.endrow);
    }
}

// What an object placed in this output leaves for the slide-up chains, the captured formats
// and the output's size.
void placed(Output& w, n_fenqar_object& o, long endrow, uint32_t cell) {
    o.lastrow = endrow;
    o.writtenoutput = w.count;
    o.writtencell = cell;
}

// A nested report written in place: below its anchors when it slides up, with the gap above it
// kept as a row of its own.
void place_nested(Output& w, n_fenqar_object& o, bool slides) {
    n_fenqar_band& b = w.band;
    if (w.rq.of_isnested() && w.row > 1) w.rq.of_updatereport(w.row, o.name, o.inv_report.get());
    long start = w.xlsrow + o.startrow - 1;
    if (slides) {
        start = anchors_end(o, w.count, w.xlsrow);
        const n_fenqar_object* anchor = o.inv_slideupobject.front();
        const long gap = anchor ? o.y1 - anchor->y2 : 0;
        if (gap >= 25) {
            ++start;
            const long pixels =
                host::ui::UnitsToPixels(static_cast<int>(std::min<long>(gap, INT_MAX)),
                                        host::ui::ConvertType::YUnitsToPixels);
            const int lpy =
                b.inv_layout && b.inv_layout->ii_logpixelsy > 0 ? b.inv_layout->ii_logpixelsy : 96;
            w.api.setrowheight(b.il_hsheet, static_cast<int32_t>(start),
                               cell_output::uint16(pixels * 1440 / lpy));
        }
    }
    const long end = o.inv_report->of_output(b.il_hsheet, start);
    placed(w, o, end, 0);
    w.max_endrow = std::max(w.max_endrow, end);
}

// Object i in its cell or merged range: value, format, merge; below its anchors when it slides
// up.
void place_cell(Output& w, size_t i, long datarow, bool slides) {
    n_fenqar_band& b = w.band;
    n_fenqar_object& o = *b.inv_objects[i];
    const long currow = slides ? anchors_end(o, w.count, w.xlsrow) + 1 : w.xlsrow + o.startrow;
    const long endrow = currow + o.endrow - o.startrow;
    if (shading(o)) {
        if (slides) fill_shading(w, o, currow, endrow);
        if (!o.autoheight) w.max_endrow = std::max(w.max_endrow, endrow);
        placed(w, o, endrow, 0);
        return;
    }
    const uint32_t pcell = w.api.getcell(b.il_hsheet, cell_row(currow), int16(o.startcol));
    if (pcell == 0) return;

    bool written = false, same = false;
    if (o.of_cellkind() != n_fenqar_object::kind::placeholder && !o.nocontaint)
        b.of_writevalue(o, pcell, datarow, written, same);
    const bool formatted =
        o.cellhasmultiobjects ? written : (!o.dynamicposition || written || !o.positionchanged);
    if (formatted) b.of_writeformat(o, currow, pcell, datarow);

    // A run of repeats in a grid reads as one block: no grid line between its rows.
    if (o.issparse && same && o.lastrow > 0 && o.lastwritevaluerow < w.row && w.row > 1 &&
        grid_or_crosstab(w.rq.of_getprocessing())) {
        w.api.setborder(pcell, h::border_top, h::borderstyle_none, 0);
        const uint32_t above = w.api.getcell(b.il_hsheet, cell_row(o.lastrow), int16(o.startcol));
        if (above != 0) w.api.setborder(above, h::border_bottom, h::borderstyle_none, 0);
    }
    if (formatted && (o.startrow < o.endrow || o.startcol < o.endcol))
        w.api.mergecells(b.il_hsheet, cell_row(currow), int16(o.startcol), cell_row(endrow),
                         int16(o.endcol));
    if (written || (!o.autoheight && !o.cellhasmultiobjects))
        w.max_endrow = std::max(w.max_endrow, endrow);
    // A new value in one sparse column ends the suppression in the later ones.
    if (o.issparse && written && w.row > 1)
        for (size_t j = i + 1; j < b.inv_objects.size(); ++j)
            if (b.inv_objects[j]->issparse) b.inv_objects[j]->lastwritevaluerow = w.row;
    placed(w, o, endrow, pcell);
}

// Every object of the band in list order; false when the user cancelled.
bool place_objects(Output& w) {
    n_fenqar_band& b = w.band;
    for (size_t i = 0; i < b.inv_objects.size(); ++i) {
        if (w.rq.of_iscancel()) return false;
        n_fenqar_object& o = *b.inv_objects[i];
        if (!o.visible || o.isborderonly || (o.nocontaint && o.cellhasmultiobjects)) continue;
        const long datarow = w.row + o.rowindetail - 1;
        if (datarow > w.rq.of_rowcount()) continue;
        if (!shown(w.rq, datarow, o.visibleexp)) continue;
        const bool slides = o.isslideup && !o.inv_slideupobject.empty();
        if (o.inv_report) {
            place_nested(w, o, slides);
        } else if (o.ispicture || o.isgraph) {
            if (w.rq.of_iswritepictures()) b.of_writepicture(&o, datarow, w.xlsrow);
        } else if (o.startrow >= 1 && o.endrow >= 1 && o.startcol >= 1 && o.endcol >= 1) {
            place_cell(w, i, datarow, slides);
        }
    }
    return true;
}

// Lines that slide up with an object follow the rows it took in this output.
void draw_slideup_lines(Output& w) {
    for (const auto* lines : {&w.band.inv_hlines, &w.band.inv_vlines}) {
        for (const auto& l : *lines) {
            if (l->isclone || !l->isslideup || !l->inv_slideupobject) continue;
            if (!shown(w.rq, w.row, l->visibleexp)) continue;
            const n_fenqar_object& holder = *l->inv_slideupobject;
            const long end =
                holder.writtenoutput == w.count ? holder.lastrow : w.xlsrow + holder.startrow - 1;
            w.band.of_writeborder(*l, end - holder.endrow);
        }
    }
}

// An output taller than the band: its bottom lines reach down to the output's last row.
void draw_bottom_lines(Output& w, long outrows) {
    n_fenqar_band& b = w.band;
    for (const auto& l : b.inv_hlines) {
        if (l->ii_topbottom != 2 || l->isclone || !l->y1exp_rowheight) continue;
        if (l->isslideup && l->inv_slideupobject) continue; // drawn with its holder
        if (!shown(w.rq, w.row, l->visibleexp)) continue;
        cell_output::LineCells c = cells_of(*l);
        c.startrow = c.endrow = outrows;
        cell_output::draw_line(w.api, b.il_hsheet, c, w.xlsrow, w.drawn);
    }
    for (const auto& l : b.inv_vlines) {
        if (l->isclone || !(l->y2exp_rowheight || l->y2 + 30 >= b.il_bandheight)) continue;
        if (!shown(w.rq, w.row, l->visibleexp)) continue;
        cell_output::LineCells c = cells_of(*l);
        c.endrow = outrows;
        cell_output::draw_line(w.api, b.il_hsheet, c, w.xlsrow, w.drawn);
    }
}

// Whether the object's format cannot change from row to row: no expression in it, no fill
// that follows the band's, no line over it that comes and goes.
bool keeps_format(const Output& w, n_fenqar_object& o) {
    const n_fenqar_band& b = w.band;
    if (!o.fontnameexp.empty() || !o.fontsizeexp.empty() || !o.fontboldexp.empty() ||
        !o.fontitalicexp.empty() || !o.fontunderlineexp.empty() || !o.fontstrikeoutexp.empty() ||
        !o.formatexp.empty() || !o.colorexp.empty() || !o.bkcolorexp.empty())
        return false;
    // Under a fill that changes by row, only a fill of the object's own stays.
    if (!b.is_bkcolorexp.empty() &&
        (o.of_cellkind() == n_fenqar_object::kind::placeholder || o.nocontaint ||
         o.bkcolor == n_fenqar_band::color_transparent || o.bkcolor == w.rq.of_getbkcolor()))
        return false;
    if (o.issparse || (o.of_cellkind() == n_fenqar_object::kind::text && !o.textexp.empty()))
        return false;
    if (o.startrow < 1 || o.endrow < 1 || o.startcol < 1 || o.endcol < 1) return false;
    for (const auto* lines : {&b.inv_hlines, &b.inv_vlines})
        for (const auto& l : *lines)
            if (!l->visibleexp.empty() && draws_on(*l, o)) return false;
    return !(o.inv_topline && !o.inv_topline->visibleexp.empty()) &&
           !(o.inv_bottomline && !o.inv_bottomline->visibleexp.empty());
}

// The formats of the band's first output that later outputs give whole. A nested report's
// cells also carry what its parent's band laid over them (fills, lines), which differs from one
// parent row to the next: its formats are never captured.
void capture_formats(Output& w) {
    for (const auto& object : w.band.inv_objects) {
        n_fenqar_object& o = *object;
        if (!o.writedformat || o.writtenoutput != w.count || o.writtencell == 0) continue;
        if (!keeps_format(w, o)) continue;
        o.xfindex = w.api.getxf(o.writtencell);
        // The sides lines gave this cell are the lines', not the format's.
        o.xflinesides = 0;
        if (w.drawn)
            for (const drawn_border& d : *w.drawn)
                if (d.cell == o.writtencell) o.xflinesides |= 1 << d.side;
    }
}

// Whether every later output gives the object its captured format, in the same cells: a
// placed, fixed, unconditional cell of its own.
bool rewritten_whole(n_fenqar_object& o) {
    return o.xfindex != -1 && o.visible && o.visibleexp.empty() && !o.isborderonly &&
           !o.cellhasmultiobjects && !o.dynamicposition && !o.inv_report && !o.ispicture &&
           !o.isgraph && !(o.isslideup && !o.inv_slideupobject.empty()) && !shading(o);
}

// Whether the object's format sets side `side` of band cell (r, c) over whatever a line drew
// there: its own box or underline, with its first cell's whole format or over its range's
// edges.
bool sets_side(const n_fenqar_object& o, long r, long c, int side) {
    if (r < o.startrow || r > o.endrow || c < o.startcol || c > o.endcol) return false;
    const bool box = o.borderstyle == "2", underline = o.borderstyle == "4";
    if (r == o.startrow && c == o.startcol) return box || (underline && side == h::border_bottom);
    if (underline || !box) return underline && side == h::border_bottom && r == o.endrow;
    return (side == h::border_top && r == o.startrow) ||
           (side == h::border_bottom && r == o.endrow) ||
           (side == h::border_left && c == o.startcol) ||
           (side == h::border_right && c == o.endcol);
}

// The objects whose captured formats set every side the line draws, or none when one side is
// left to the line: a cell outside them, the first cell of another object (whose format
// brings the lines' sides back), a side of its own.
std::vector<const n_fenqar_object*> covering(const n_fenqar_band& b, const n_fenqar_line& l) {
    std::vector<const n_fenqar_object*> by;
    auto cell = [&](long r, long c, int side) {
        const n_fenqar_object* found = nullptr;
        for (const auto& o : b.inv_objects)
            if (!found && rewritten_whole(*o) && sets_side(*o, r, c, side)) found = o.get();
        for (const auto& o : b.inv_objects)
            if (o.get() != found && o->startrow == r && o->startcol == c) return false;
        if (found == nullptr) return false;
        if (std::find(by.begin(), by.end(), found) == by.end()) by.push_back(found);
        return true;
    };
    const long rows = b.of_rowcount();
    bool all = true;
    if (l.ii_leftright != 0) {
        const bool left = l.ii_leftright == 1;
        for (long r = l.startrow; all && r <= l.endrow; ++r)
            all = r >= 1 && r <= rows &&
                  cell(r, left ? l.startcol : l.endcol, left ? h::border_left : h::border_right);
    } else if (l.ii_topbottom != 0) {
        const bool top = l.ii_topbottom == 1;
        const long r = top ? l.startrow : l.endrow;
        for (long c = l.startcol; all && c <= l.endcol; ++c)
            all = r >= 1 && r <= rows && cell(r, c, top ? h::border_top : h::border_bottom);
    } else {
        all = false;
    }
    if (!all) by.clear();
    return by;
}

// After the formats are captured: the lines they cover. Only in a band whose cells keep their
// places and hold no nested report, whose writes could bring a line's sides back.
void cover_lines(Output& w) {
    n_fenqar_band& b = w.band;
    if (b.ib_dynamicrowinfo) return;
    for (const auto& o : b.inv_objects)
        if (o->inv_report) return;
    for (const auto* lines : {&b.inv_hlines, &b.inv_vlines})
        for (const auto& l : *lines)
            if (!l->isclone && !(l->isslideup && l->inv_slideupobject) && l->visibleexp.empty())
                l->inv_coveringobjects = covering(b, *l);
}

} // namespace

void n_fenqar_band::of_setworksheet(uint32_t al_hsheet) {
    il_hsheet = al_hsheet;
}

long n_fenqar_band::of_output(long al_row, long al_xlsrow) {
    if (!inv_requestor || !inv_api) return 0;
    Output w{*this, *inv_requestor, *inv_api, al_row, al_xlsrow, ++il_outputcount};
    w.drawn = inv_layout ? &inv_layout->ids_drawnborders : nullptr;
    begin_output(w);
    fill_band(w);
    draw_lines(w);
    fill_shading_bars(w);
    if (!place_objects(w)) return -1;
    draw_slideup_lines(w);
    long outrows = w.max_endrow - al_xlsrow;
    if (w.rows < outrows) draw_bottom_lines(w, outrows);
    outrows = std::max(outrows, ib_autoheight ? 0L : w.rows);
    if (ib_firstout && (is_name == "detail" || ib_isgroupband) && !w.rq.of_ischild()) {
        capture_formats(w);
        cover_lines(w);
    }
    ib_firstout = false;
    return outrows;
}

} // namespace fenqar
