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

long n_fenqar_requestor::of_output(uint32_t al_hsheet, long al_beginrow) {
    if (!inv_layout || !inv_progress) return al_beginrow;
    n_fenqar_layout& layout = *inv_layout;
    n_fenqar_progress& progress = *inv_progress;
    n_fenqar_helper& api = *of_getwinapi();

    if (layout.of_isnested() && ib_child && il_rowcount == 0) return al_beginrow;
    if (!ib_child) layout.of_write_columninfo(api, al_hsheet);

    long currow = al_beginrow;
    long rowcount = il_rowcount;
    const long increase = (!layout.of_isnested() || layout.of_rowcount() == 1 || !ib_child) ? 1 : 0;
    for (const auto& b : inv_bands) {
        b->of_sortobject_row();
        b->of_setworksheet(al_hsheet);
    }

    // A band's output: false once the user cancelled while it was written.
    auto write = [&](n_fenqar_band* band, long row) {
        const long used = band->of_output(row, currow);
        if (used < 0) return false;
        currow += used;
        return true;
    };
    auto band_named = [&](const std::string& name) -> n_fenqar_band* {
        return of_containtband(name) ? of_getband(name) : nullptr;
    };

    const long header_row = rowcount > 0 ? 1 : 0;
    if (is_processing == "4") {
        for (int i = 1; i <= ii_headercount; ++i) {
            if (n_fenqar_band* b = band_named("header[" + std::to_string(i) + "]"))
                if (!write(b, header_row)) return -1;
            progress.of_progress(increase);
        }
    } else if (n_fenqar_band* b = band_named("header")) {
        if (!write(b, header_row)) return -1;
        progress.of_progress(increase);
    }
    const long header_rows = currow;
    if (progress.ib_cancel) return -1;

    // A sheet of one-row detail lines takes its default row height from them.
    const bool own_rowheight = !ib_child && !ib_nested && is_processing != "5";
    n_fenqar_band* detail = band_named("detail");
    if (detail) {
        if (detail->of_rowcount() == 1 && own_rowheight)
            api.setdefrowheight(al_hsheet, twips(detail->of_getrowheight(1)));
    } else if (ii_grouplevels == 1) {
        if (n_fenqar_band* t = band_named("trailer.1"))
            if (t->of_rowcount() == 1 && own_rowheight)
                api.setdefrowheight(al_hsheet, twips(t->of_getrowheight(1)));
    }
    if (!detail && ii_grouplevels < 1) rowcount = 0;

    const int logpixelsy = layout.ii_logpixelsy > 0 ? layout.ii_logpixelsy : 96;
    const long rows_per_line = std::max(1, ii_rows_per_detail);
    for (long row = 1; row <= rowcount; row += rows_per_line) {
        bool trailers_written = false;
        for (int level = 1; level <= ii_grouplevels; ++level) {
            if (progress.ib_cancel) return -1;
            if (of_findgroupchange(row, level) != row) continue;
            if (row != 1 && !trailers_written) {
                trailers_written = true;
                for (int lj = ii_grouplevels; lj >= level; --lj) {
                    if (n_fenqar_band* t = band_named("trailer." + std::to_string(lj))) {
                        if (!write(t, row - 1)) return -1;
                        ib_detail_begin = true;
                    }
                    if (of_isgroupnewpage(lj)) layout.of_addhpagebreak(currow);
                }
            }
            if (n_fenqar_band* h = band_named("header." + std::to_string(level))) {
                if (!write(h, row)) return -1;
                ib_detail_begin = true;
            }
        }
        if (progress.ib_cancel) return -1;
        if (detail) {
            if (!write(detail, row)) return -1;
            if (ib_nested) {
                const long space = detail->of_getbottomspaceheight();
                if (space > 0) {
                    const long pixels = units_to_pixels(space, false);
                    const long height =
                        static_cast<long>(static_cast<double>((pixels + 2) * 1440) / logpixelsy);
                    ++currow;
                    api.setrowheight(al_hsheet, static_cast<int32_t>(currow), twips(height));
                }
            }
        }
        progress.of_progress(increase);
        ib_detail_begin = false;
    }
    if (progress.ib_cancel) return -1;

    if (rowcount > 0) {
        for (int level = ii_grouplevels; level >= 1; --level)
            if (n_fenqar_band* t = band_named("trailer." + std::to_string(level)))
                if (!write(t, rowcount)) return -1;
    }
    if (progress.ib_cancel) return -1;

    rowcount = il_rowcount;
    if (rowcount > 0) {
        if (n_fenqar_band* s = band_named("summary")) {
            if (!write(s, rowcount)) return -1;
            progress.of_progress(increase);
        }
    }
    if (progress.ib_cancel) return -1;

    if (n_fenqar_band* f = band_named("footer")) {
        if (!write(f, rowcount)) return -1;
        progress.of_progress(increase);
    }

    if (!ib_child) {
        layout.of_write_pagebreak(api, al_hsheet);
        of_write_printsetting(al_hsheet);
        if (header_rows > 0 && is_processing != "3" && is_processing != "5") {
            api.setrepeatrows(al_hsheet, 0, static_cast<int32_t>(header_rows));
            if (progress.ib_freezetitles) {
                api.setfreeze(al_hsheet, static_cast<int32_t>(header_rows), 0);
                layout.ii_freeze_rows = static_cast<int>(header_rows);
            }
        }
    }
    return currow;
}

} // namespace fenqar
