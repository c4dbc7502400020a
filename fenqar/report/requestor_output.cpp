// Sheet output: the report written band by band, with group trailers and headers, page
// breaks, spacer rows and the title rows.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/platform/report_units.h"
#include "fenqar/report/n_fenqar_requestor.h"

#include <algorithm>

namespace fenqar {

namespace {

uint16_t twips(long v) {
    return static_cast<uint16_t>(std::clamp<long>(v, 0, UINT16_MAX));
}

} // namespace

// One sheet output's working values: the sheet, the last running row used, and the progress a
// band's output advances.
struct n_fenqar_requestor::SheetOutput {
    uint32_t hsheet = 0;
    long currow = 0;
    long increase = 0;
};

long n_fenqar_requestor::of_output(uint32_t al_hsheet, long al_beginrow) {
    if (!inv_layout || !inv_progress) return al_beginrow;
    n_fenqar_layout& layout = *inv_layout;
    n_fenqar_progress& progress = *inv_progress;
    n_fenqar_helper& api = *of_getwinapi();

    if (layout.of_isnested() && ib_child && il_rowcount == 0) return al_beginrow;
    if (!ib_child) layout.of_write_columninfo(api, al_hsheet);

    SheetOutput out;
    out.hsheet = al_hsheet;
    out.currow = al_beginrow;
    out.increase = (!layout.of_isnested() || layout.of_rowcount() == 1 || !ib_child) ? 1 : 0;
    long rowcount = il_rowcount;
    for (const auto& b : inv_bands) {
        b->of_sortobject_row();
        b->of_setworksheet(al_hsheet);
    }

    if (!of_outputheaders(out, rowcount > 0 ? 1 : 0)) return -1;
    const long header_rows = out.currow;
    if (progress.ib_cancel) return -1;

    n_fenqar_band* detail = of_bandnamed("detail");
    of_setdefaultrowheight(al_hsheet, detail);
    if (!detail && ii_grouplevels < 1) rowcount = 0;
    if (!of_outputrows(out, detail, rowcount)) return -1;
    if (progress.ib_cancel) return -1;

    if (rowcount > 0) {
        for (int level = ii_grouplevels; level >= 1; --level)
            if (n_fenqar_band* t = of_bandnamed("trailer." + std::to_string(level)))
                if (!of_outputband(out, t, rowcount)) return -1;
    }
    if (progress.ib_cancel) return -1;

    rowcount = il_rowcount;
    if (rowcount > 0) {
        if (n_fenqar_band* s = of_bandnamed("summary")) {
            if (!of_outputband(out, s, rowcount)) return -1;
            progress.of_progress(out.increase);
        }
    }
    if (progress.ib_cancel) return -1;

    if (n_fenqar_band* f = of_bandnamed("footer")) {
        if (!of_outputband(out, f, rowcount)) return -1;
        progress.of_progress(out.increase);
    }

    if (!ib_child) of_outputsheetsettings(al_hsheet, header_rows);
    return out.currow;
}

// What only a top report's sheet has: page breaks, print settings, and the header rows repeated
// on each page and frozen as titles.
void n_fenqar_requestor::of_outputsheetsettings(uint32_t al_hsheet, long header_rows) {
    n_fenqar_layout& layout = *inv_layout;
    n_fenqar_helper& api = *of_getwinapi();
    layout.of_write_pagebreak(api, al_hsheet);
    of_write_printsetting(al_hsheet);
    if (header_rows > 0 && is_processing != "3" && is_processing != "5") {
        api.setrepeatrows(al_hsheet, 0, static_cast<int32_t>(header_rows));
        if (inv_progress->ib_freezetitles) {
            api.setfreeze(al_hsheet, static_cast<int32_t>(header_rows), 0);
            layout.ii_freeze_rows = static_cast<int>(header_rows);
        }
    }
}

// A band's output for report row `row`: false once the user cancelled while it was written.
bool n_fenqar_requestor::of_outputband(SheetOutput& out, n_fenqar_band* band, long row) {
    const long used = band->of_output(row, out.currow);
    if (used < 0) return false;
    out.currow += used;
    return true;
}

n_fenqar_band* n_fenqar_requestor::of_bandnamed(const std::string& name) {
    return of_containtband(name) ? of_getband(name) : nullptr;
}

// The header band, or each header of a header-per-page (processing 4) report.
bool n_fenqar_requestor::of_outputheaders(SheetOutput& out, long header_row) {
    n_fenqar_progress& progress = *inv_progress;
    if (is_processing == "4") {
        for (int i = 1; i <= ii_headercount; ++i) {
            if (n_fenqar_band* b = of_bandnamed("header[" + std::to_string(i) + "]"))
                if (!of_outputband(out, b, header_row)) return false;
            progress.of_progress(out.increase);
        }
    } else if (n_fenqar_band* b = of_bandnamed("header")) {
        if (!of_outputband(out, b, header_row)) return false;
        progress.of_progress(out.increase);
    }
    return true;
}

// A sheet of one-row detail lines takes its default row height from them; without a detail
// band, from the one-row trailer of a one-level grouping.
void n_fenqar_requestor::of_setdefaultrowheight(uint32_t al_hsheet, n_fenqar_band* detail) {
    if (ib_child || ib_nested || is_processing == "5") return;
    n_fenqar_helper& api = *of_getwinapi();
    if (detail) {
        if (detail->of_rowcount() == 1)
            api.setdefrowheight(al_hsheet, twips(detail->of_getrowheight(1)));
    } else if (ii_grouplevels == 1) {
        if (n_fenqar_band* t = of_bandnamed("trailer.1"))
            if (t->of_rowcount() == 1) api.setdefrowheight(al_hsheet, twips(t->of_getrowheight(1)));
    }
}

// Each detail line with, where a group changes at it, the trailers of the groups that end above
// it and the headers of those that begin; a nested report's line keeps its bottom space as a
// row. False when cancelled.
bool n_fenqar_requestor::of_outputrows(SheetOutput& out, n_fenqar_band* detail, long rowcount) {
    n_fenqar_layout& layout = *inv_layout;
    n_fenqar_progress& progress = *inv_progress;
    const int logpixelsy = layout.ii_logpixelsy > 0 ? layout.ii_logpixelsy : 96;
    const long rows_per_line = std::max(1, ii_rows_per_detail);
    for (long row = 1; row <= rowcount; row += rows_per_line) {
        bool trailers_written = false;
        for (int level = 1; level <= ii_grouplevels; ++level) {
            if (progress.ib_cancel) return false;
            if (of_findgroupchange(row, level) != row) continue;
            if (row != 1 && !trailers_written) {
                trailers_written = true;
                for (int lj = ii_grouplevels; lj >= level; --lj) {
                    if (n_fenqar_band* t = of_bandnamed("trailer." + std::to_string(lj))) {
                        if (!of_outputband(out, t, row - 1)) return false;
                        ib_detail_begin = true;
                    }
                    if (of_isgroupnewpage(lj)) layout.of_addhpagebreak(out.currow);
                }
            }
            if (n_fenqar_band* h = of_bandnamed("header." + std::to_string(level))) {
                if (!of_outputband(out, h, row)) return false;
                ib_detail_begin = true;
            }
        }
        if (progress.ib_cancel) return false;
        if (detail) {
            if (!of_outputband(out, detail, row)) return false;
            if (ib_nested) {
                const long space = detail->of_getbottomspaceheight();
                if (space > 0) {
                    const long pixels = units_to_pixels(space, false);
                    const long height =
                        static_cast<long>(static_cast<double>((pixels + 2) * 1440) / logpixelsy);
                    ++out.currow;
                    of_getwinapi()->setrowheight(out.hsheet, static_cast<int32_t>(out.currow),
                                                 twips(height));
                }
            }
        }
        progress.of_progress(out.increase);
        ib_detail_begin = false;
    }
    return true;
}

} // namespace fenqar
