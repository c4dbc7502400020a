// One band output for one report row: row heights, the band's fill, its lines, every object
// in its cell or merged range (or its nested report written in place), the lines that follow
// a taller output down, and the formats captured after the band's first output.
#include "fenqar/band/band_cell_rows.h"
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/platform/string_utils.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/ui/runtime.h"

#include <climits>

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
bool shading(const n_fenqar_object& o) {
    return o.nocontaint && o.borderstyle == "0" && o.objtype != "tempobj";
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

} // namespace

void n_fenqar_band::of_setworksheet(uint32_t al_hsheet) {
    il_hsheet = al_hsheet;
}

// Long: one pass in paint order: fills, lines, objects, nested reports, slide-up lines.
long n_fenqar_band::of_output(long al_row, long al_xlsrow) {
    if (!inv_requestor || !inv_api) return 0;
    n_fenqar_requestor& rq = *inv_requestor;
    h& api = *inv_api;
    const long output = ++il_outputcount;

    // What lines drew on rows this output starts below is settled: only the top report's
    // outputs move on, nested ones write within them.
    std::vector<drawn_border>* drawn = inv_layout ? &inv_layout->ids_drawnborders : nullptr;
    if (drawn && !rq.of_ischild())
        std::erase_if(*drawn, [&](const drawn_border& d) { return d.row <= al_xlsrow; });

    if (ib_dynamicrowinfo) of_refreshrowinfo(al_row);
    rq.of_updateexpvalues(al_row);
    of_writerowheight(al_row, al_xlsrow);

    const long rows = of_rowcount();
    if (rows > 0) {
        if (!is_bkcolorexp.empty())
            il_bkcolor = api.of_getcolor(
                static_cast<int32_t>(whole_number(rq.of_evaluate(al_row, is_bkcolorexp))));
        const int first = rq.of_getfirstcolumn(), last = rq.of_getlastcolumn();
        // Black is never filled; no column in use means nothing to fill.
        if (il_bkcolor > 0 && il_bkcolor != color_transparent && il_bkcolor != rq.of_getbkcolor() &&
            first <= last)
            api.setbackcolor(il_hsheet, cell_row(al_xlsrow + 1), int16(first),
                             cell_row(al_xlsrow + rows), int16(last),
                             static_cast<int32_t>(il_bkcolor));
    }

    long li_max_endrow = 0;
    for (const auto* lines : {&inv_hlines, &inv_vlines}) {
        for (const auto& l : *lines) {
            if (l->isclone || (l->isslideup && l->inv_slideupobject)) continue;
            if (!shown(rq, al_row, l->visibleexp)) continue;
            of_writeborder(*l, al_xlsrow);
            // A band without rows of its own draws on its neighbours' and takes no row.
            if (rows > 0) li_max_endrow = std::max(li_max_endrow, al_xlsrow + l->endrow);
        }
    }

    // --- objects ----------------------------------------------------------------------
    const std::string& processing = rq.of_getprocessing();
    const bool grid = grid_or_crosstab(processing);
    auto fill_shading = [&](const n_fenqar_object& o, long currow, long endrow) {
        long background = o.bkcolor;
        if (!o.bkcolorexp.empty()) {
            const std::string v = rq.of_getexpvalue(o.bkcolorexp, o.rowindetail);
            if (!v.empty()) background = api.of_getcolor(static_cast<int32_t>(whole_number(v)));
        }
        if (background == color_transparent || background == rq.of_getbkcolor() ||
            o.startcol > o.endcol)
            return;
        api.setbackcolor(il_hsheet, cell_row(currow), int16(o.startcol), cell_row(endrow),
                         int16(o.endcol), static_cast<int32_t>(background));
    };
    // Shading bars lie under the values: their fills come first.
    for (const auto& object : inv_objects) {
        const n_fenqar_object& o = *object;
        if (!o.visible || o.isborderonly || !shading(o) || o.inv_report || o.ispicture ||
            o.isgraph || (o.isslideup && !o.inv_slideupobject.empty()))
            continue;
        const long datarow = al_row + o.rowindetail - 1;
        if (datarow > rq.of_rowcount() || !shown(rq, datarow, o.visibleexp)) continue;
        if (o.startrow < 1 || o.endrow < 1 || o.startcol < 1 || o.endcol < 1) continue;
        fill_shading(o, al_xlsrow + o.startrow, al_xlsrow + o.endrow);
    }
    for (size_t i = 0; i < inv_objects.size(); ++i) {
        if (rq.of_iscancel()) return -1;
        n_fenqar_object& o = *inv_objects[i];
        if (!o.visible || o.isborderonly || (o.nocontaint && o.cellhasmultiobjects)) continue;
        const long datarow = al_row + o.rowindetail - 1;
        if (datarow > rq.of_rowcount()) continue;
        if (!shown(rq, datarow, o.visibleexp)) continue;
        const bool slides = o.isslideup && !o.inv_slideupobject.empty();

        if (o.inv_report) {
            if (rq.of_isnested() && al_row > 1)
                rq.of_updatereport(al_row, o.name, o.inv_report.get());
            long start = al_xlsrow + o.startrow - 1;
            if (slides) {
                start = anchors_end(o, output, al_xlsrow);
                const n_fenqar_object* anchor = o.inv_slideupobject.front();
                const long gap = anchor ? o.y1 - anchor->y2 : 0;
                if (gap >= 25) {
                    ++start;
                    const long pixels =
                        host::ui::UnitsToPixels(static_cast<int>(std::min<long>(gap, INT_MAX)),
                                                host::ui::ConvertType::YUnitsToPixels);
                    const int lpy = inv_layout && inv_layout->ii_logpixelsy > 0
                                        ? inv_layout->ii_logpixelsy
                                        : 96;
                    api.setrowheight(il_hsheet, static_cast<int32_t>(start),
                                     cell_output::uint16(pixels * 1440 / lpy));
                }
            }
            const long end = o.inv_report->of_output(il_hsheet, start);
            o.lastrow = end;
            o.writtenoutput = output;
            o.writtencell = 0;
            li_max_endrow = std::max(li_max_endrow, end);
            continue;
        }
        if (o.ispicture || o.isgraph) {
            if (rq.of_iswritepictures()) of_writepicture(&o, datarow, al_xlsrow);
            continue;
        }
        if (o.startrow < 1 || o.endrow < 1 || o.startcol < 1 || o.endcol < 1) continue;

        const long currow = slides ? anchors_end(o, output, al_xlsrow) + 1 : al_xlsrow + o.startrow;
        const long endrow = currow + o.endrow - o.startrow;
        if (shading(o)) {
            if (slides) fill_shading(o, currow, endrow);
            if (!o.autoheight) li_max_endrow = std::max(li_max_endrow, endrow);
            o.lastrow = endrow;
            o.writtenoutput = output;
            o.writtencell = 0;
            continue;
        }
        const uint32_t pcell = api.getcell(il_hsheet, cell_row(currow), int16(o.startcol));
        if (pcell == 0) continue;

        bool written = false, same = false;
        if (o.objtype != "tempobj" && !o.nocontaint)
            of_writevalue(o, pcell, datarow, written, same);
        const bool formatted =
            o.cellhasmultiobjects ? written : (!o.dynamicposition || written || !o.positionchanged);
        if (formatted) of_writeformat(o, currow, pcell, datarow);

        // A run of repeats in a grid reads as one block: no grid line between its rows.
        if (grid && o.issparse && same && o.lastrow > 0 && o.lastwritevaluerow < al_row &&
            al_row > 1) {
            api.setborder(pcell, h::border_top, h::borderstyle_none, 0);
            const uint32_t above = api.getcell(il_hsheet, cell_row(o.lastrow), int16(o.startcol));
            if (above != 0) api.setborder(above, h::border_bottom, h::borderstyle_none, 0);
        }
        if (formatted && (o.startrow < o.endrow || o.startcol < o.endcol))
            api.mergecells(il_hsheet, cell_row(currow), int16(o.startcol), cell_row(endrow),
                           int16(o.endcol));
        if (written || (!o.autoheight && !o.cellhasmultiobjects))
            li_max_endrow = std::max(li_max_endrow, endrow);
        // A new value in one sparse column ends the suppression in the later ones.
        if (o.issparse && written && al_row > 1)
            for (size_t j = i + 1; j < inv_objects.size(); ++j)
                if (inv_objects[j]->issparse) inv_objects[j]->lastwritevaluerow = al_row;
        o.lastrow = endrow;
        o.writtenoutput = output;
        o.writtencell = pcell;
    }

    // Lines that slide up with an object follow the rows it took in this output.
    for (const auto* lines : {&inv_hlines, &inv_vlines}) {
        for (const auto& l : *lines) {
            if (l->isclone || !l->isslideup || !l->inv_slideupobject) continue;
            if (!shown(rq, al_row, l->visibleexp)) continue;
            const n_fenqar_object& holder = *l->inv_slideupobject;
            const long end =
                holder.writtenoutput == output ? holder.lastrow : al_xlsrow + holder.startrow - 1;
            of_writeborder(*l, end - holder.endrow);
        }
    }

    long li_outrows = li_max_endrow - al_xlsrow;
    if (rows < li_outrows) {
        // The band's bottom lines reach down to the output's last row.
        for (const auto& l : inv_hlines) {
            if (l->ii_topbottom != 2 || l->isclone || !l->y1exp_rowheight) continue;
            if (l->isslideup && l->inv_slideupobject) continue; // drawn with its holder
            if (!shown(rq, al_row, l->visibleexp)) continue;
            cell_output::LineCells c = cells_of(*l);
            c.startrow = c.endrow = li_outrows;
            cell_output::draw_line(api, il_hsheet, c, al_xlsrow, drawn);
        }
        for (const auto& l : inv_vlines) {
            if (l->isclone || !(l->y2exp_rowheight || l->y2 + 30 >= il_bandheight)) continue;
            if (!shown(rq, al_row, l->visibleexp)) continue;
            cell_output::LineCells c = cells_of(*l);
            c.endrow = li_outrows;
            cell_output::draw_line(api, il_hsheet, c, al_xlsrow, drawn);
        }
    }
    li_outrows = std::max(li_outrows, ib_autoheight ? 0L : rows);

    // A nested report's cells also carry what its parent's band laid over them (fills, lines),
    // which differs from one parent row to the next: its formats are never captured.
    if (ib_firstout && (is_name == "detail" || ib_isgroupband) && !rq.of_ischild()) {
        const long report_bkcolor = rq.of_getbkcolor();
        for (const auto& object : inv_objects) {
            n_fenqar_object& o = *object;
            if (!o.writedformat || o.writtenoutput != output || o.writtencell == 0) continue;
            if (!o.fontnameexp.empty() || !o.fontsizeexp.empty() || !o.fontboldexp.empty() ||
                !o.fontitalicexp.empty() || !o.fontunderlineexp.empty() ||
                !o.fontstrikeoutexp.empty() || !o.formatexp.empty() || !o.colorexp.empty() ||
                !o.bkcolorexp.empty())
                continue;
            // Under a fill that changes by row, only a fill of the object's own stays.
            if (!is_bkcolorexp.empty() &&
                (o.objtype == "tempobj" || o.nocontaint || o.bkcolor == color_transparent ||
                 o.bkcolor == report_bkcolor))
                continue;
            if (o.issparse || (o.objtype == "text" && !o.textexp.empty())) continue;
            if (o.startrow < 1 || o.endrow < 1 || o.startcol < 1 || o.endcol < 1) continue;
            bool varying_line = false;
            for (const auto* lines : {&inv_hlines, &inv_vlines})
                for (const auto& l : *lines)
                    if (!l->visibleexp.empty() && draws_on(*l, o)) varying_line = true;
            if ((o.inv_topline && !o.inv_topline->visibleexp.empty()) ||
                (o.inv_bottomline && !o.inv_bottomline->visibleexp.empty()))
                varying_line = true;
            if (varying_line) continue;
            o.xfindex = api.getxf(o.writtencell);
            // The sides lines gave this cell are the lines', not the format's.
            o.xflinesides = 0;
            if (drawn)
                for (const drawn_border& d : *drawn)
                    if (d.cell == o.writtencell) o.xflinesides |= 1 << d.side;
        }
    }
    ib_firstout = false;
    return li_outrows;
}

} // namespace fenqar
