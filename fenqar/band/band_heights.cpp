// n_fenqar_band: the heights of the band and of its sheet rows, and the rebuild of its rows for
// a report row that moves its objects.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/ui/runtime.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>

namespace fenqar {

namespace {

long units_to_pixels(long units) {
    const long clamped = std::clamp(units, long{INT_MIN}, long{INT_MAX});
    return host::ui::UnitsToPixels(static_cast<int>(clamped),
                                   host::ui::ConvertType::YUnitsToPixels);
}

// The leading whole number of a text (after blanks, with its sign), 0 when it starts with none.
long whole_number(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long n = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (n > (LONG_MAX - 9) / 10) break; // far beyond any height
        n = n * 10 + (text[i] - '0');
    }
    return negative ? -n : n;
}

// The most a row's height can hold.
uint16_t saturated_twips(long twips) {
    return static_cast<uint16_t>(std::clamp(twips, 0L, 65535L));
}

} // namespace

long n_fenqar_band::of_logpixelsy() const {
    return inv_layout != nullptr && inv_layout->ii_logpixelsy > 0 ? inv_layout->ii_logpixelsy : 96;
}

long n_fenqar_band::of_rowtwips(long ai_row) const {
    const ustr_bandrow& r = ids_rows.get(ai_row);
    const long units = r.y2 - r.y1, dpi = of_logpixelsy();
    if (units != il_twipsunits || dpi != il_twipsdpi) {
        il_twips = (units_to_pixels(units) + 2) * 1440 / dpi;
        il_twipsunits = units;
        il_twipsdpi = dpi;
    }
    return il_twips;
}

long n_fenqar_band::of_getrowheight(int ai_row) const {
    if (ai_row < 1 || ai_row > ids_rows.rowcount()) return 0;
    return of_rowtwips(ai_row);
}

long n_fenqar_band::getrowheight(int ai_row) const {
    if (ai_row < 1 || ai_row > ids_rows.rowcount()) return 0;
    const ustr_bandrow& r = ids_rows.get(ai_row);
    return (r.y2 - r.y1) * 20;
}

void n_fenqar_band::of_updatebandheight(long ai_height) {
    if (ib_autoheight && ai_height > il_bandheight) il_bandheight = ai_height;
}

void n_fenqar_band::of_writerowheight(long al_row, long al_xlsrow) {
    if (inv_api == nullptr || inv_requestor == nullptr) return;
    const auto sheet_row = [](long row) {
        return static_cast<int32_t>(std::clamp(row, long{INT32_MIN}, long{INT32_MAX}));
    };
    if (is_name == "detail" && ids_rows.rowcount() == 1 && ib_autoheight) {
        // One auto-height row: as high as the report makes the row being written.
        const long h = whole_number(inv_requestor->of_evaluate(al_row, "RowHeight()"));
        const std::string& units = inv_requestor->of_getunits();
        long px = h;
        if (units == "0")
            px = units_to_pixels(h);
        else if (units == "2")
            px = inv_api->of_inchtopixels(static_cast<double>(h) / 1000.0);
        else if (units == "3")
            px = inv_api->of_cmtopixels(static_cast<double>(h) / 1000.0);
        const long twips = px * 1440 / of_logpixelsy();
        if (twips >= 1)
            inv_api->setrowheight(il_hsheet, sheet_row(al_xlsrow + 1), saturated_twips(twips));
        return;
    }
    for (long r = 1; r <= ids_rows.rowcount(); ++r) {
        const long twips = of_rowtwips(r);
        if (twips >= 1)
            inv_api->setrowheight(il_hsheet, sheet_row(al_xlsrow + r), saturated_twips(twips));
    }
}

void n_fenqar_band::of_refreshrowinfo(long al_row) {
    bool changed = false;
    for (const auto& o : inv_objects)
        if (o->of_updateposition(al_row)) changed = true;
    if (!changed) return;
    if (!ib_autoheight && ib_rowsbuilt) {
        // The band grows by what its tallest growing column needs beyond its drawn frame; the
        // room below it stays as drawn.
        long growth = 0;
        for (const auto& o : inv_objects)
            if (o->autoheight && (o->objtype == "column" || o->objtype == "compute"))
                growth = std::max(growth, o->y2 - o->original_y2);
        il_bandheight = il_boundheight + growth;
    }
    for (const auto& o : inv_objects) {
        o->startrow = 1;
        o->endrow = 1;
    }
    of_getcolrowinfo2();
    of_sortobject_row();
}

} // namespace fenqar
