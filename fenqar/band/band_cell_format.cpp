// The format of an object's cell: its captured format in one step, or font, colours,
// alignment, wrapping, number format and the object's box or underline.
#include "fenqar/band/band_cell_rows.h"
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/platform/string_utils.h"
#include "fenqar/report/n_fenqar_requestor.h"

namespace fenqar {

namespace {

using h = n_fenqar_helper;

// The box ("2") or underline ("4") of an object on the edge cells of its whole range; the
// top-left cell has had its own already.
void range_edges(h& api, uint32_t sheet, const n_fenqar_object& o, long al_xlsrow, bool box) {
    const long rows = o.endrow - o.startrow;
    const long last = al_xlsrow + rows;
    if (rows == 0 && o.startcol == o.endcol) return;
    auto side = [&](long row, long col, int16_t s) {
        if (row == al_xlsrow && col == o.startcol) return;
        api.setborder(api.getcell(sheet, cell_output::cell_row(row), cell_output::int16(col)), s,
                      h::borderstyle_thin, 0);
    };
    for (long c = o.startcol; c <= o.endcol; ++c) {
        side(last, c, h::border_bottom);
        if (box) side(al_xlsrow, c, h::border_top);
    }
    if (!box) return;
    for (long r = al_xlsrow; r <= last; ++r) {
        side(r, o.startcol, h::border_left);
        side(r, o.endcol, h::border_right);
    }
}

// A dynamic colour: the cached value read as a colour, or none for an empty or non-numeric
// value, which keeps the static colour.
std::optional<int32_t> dynamic_colour(h& api, const std::string& value) {
    std::optional<double> n = number_of(value);
    if (!n) return std::nullopt;
    return api.of_getcolor(static_cast<int32_t>(whole_number(value)));
}

// A captured format replaces the whole cell: the sides the lines gave the captured cell go,
// and the sides lines have drawn on this one come back. The object's own box or underline
// stays the format's, as it was drawn over the lines.
void keep_line_sides(h& api, const n_fenqar_layout* layout, const n_fenqar_object& o,
                     uint32_t pcell, bool box, bool underline) {
    auto own = [&](int side) { return box || (underline && side == h::border_bottom); };
    for (int side = h::border_left; side <= h::border_bottom; ++side)
        if ((o.xflinesides & (1 << side)) != 0 && !own(side))
            api.setborder(pcell, static_cast<int16_t>(side), h::borderstyle_none, 0);
    if (layout == nullptr) return;
    for (const drawn_border& d : layout->ids_drawnborders)
        if (d.cell == pcell && !own(d.side)) api.setborder(pcell, d.side, d.style, d.colour);
}

bool flag_on(const std::string& value) {
    return value == "1" || value == "yes";
}

// The object's font, each part by its expression where it has one.
void write_font(h& api, n_fenqar_requestor& rq, const n_fenqar_object& o, uint32_t pcell) {
    auto value_of = [&](const std::string& exp) { return rq.of_getexpvalue(exp, o.rowindetail); };
    if (o.fontnameexp.empty()) {
        api.setfontname(pcell, o.fontname);
    } else {
        const std::string v = value_of(o.fontnameexp);
        api.setfontname(pcell, v.empty() ? o.fontname : v);
    }

    if (o.fontsizeexp.empty()) {
        api.setfontsize(pcell, cell_output::int16(o.fontsize));
    } else {
        const long n = whole_number(value_of(o.fontsizeexp));
        if (n == 0) {
            api.setfontsize(pcell, cell_output::int16(o.fontsize));
        } else if (n > 0) {
            api.setfontsize(pcell, rq.of_getwinapi()->of_getfontsize(n, rq.of_getunits()));
        } else {
            api.setfontsize(pcell, cell_output::int16(-n));
        }
    }

    api.setfontbold(pcell, o.fontboldexp.empty() ? o.fontbold : value_of(o.fontboldexp) >= "700");
    api.setfontitalic(pcell,
                      o.fontitalicexp.empty() ? o.fontitalic : flag_on(value_of(o.fontitalicexp)));
    api.setfontunderline(pcell, o.fontunderlineexp.empty() ? o.fontunderline
                                                           : flag_on(value_of(o.fontunderlineexp)));
    api.setfontstrikeout(pcell, o.fontstrikeoutexp.empty() ? o.fontstrikeout
                                                           : flag_on(value_of(o.fontstrikeoutexp)));
}

// The text colour, and the background where it differs from the report's.
void write_colours(h& api, n_fenqar_requestor& rq, const n_fenqar_object& o, uint32_t pcell) {
    auto value_of = [&](const std::string& exp) { return rq.of_getexpvalue(exp, o.rowindetail); };
    long colour = o.color;
    if (!o.colorexp.empty())
        colour = dynamic_colour(api, value_of(o.colorexp)).value_or(static_cast<int32_t>(o.color));
    if (colour != n_fenqar_band::color_transparent)
        api.settextcolor(pcell, static_cast<int32_t>(colour));

    long background = o.bkcolor;
    if (!o.bkcolorexp.empty())
        background =
            dynamic_colour(api, value_of(o.bkcolorexp)).value_or(static_cast<int32_t>(o.bkcolor));
    if (background != n_fenqar_band::color_transparent && background != rq.of_getbkcolor())
        api.setbackcolor(pcell, static_cast<int32_t>(background));
}

// The object's font, colours, alignment, wrapping and number format, each set on the cell.
void write_settings(h& api, n_fenqar_requestor& rq, const n_fenqar_object& o, uint32_t pcell) {
    write_font(api, rq, o, pcell);
    write_colours(api, rq, o, pcell);
    api.sethalignment(pcell, cell_output::int16(o.halignment));
    api.setvalignment(pcell, cell_output::int16(o.valignment));
    api.settextwrap(pcell, o.wraptext);

    if (o.formatexp.empty()) {
        if (!o.format.empty()) api.setformat(pcell, o.format);
    } else {
        const std::string v = rq.of_getexpvalue(o.formatexp, o.rowindetail);
        if (!v.empty()) api.setformat(pcell, v);
    }
}

} // namespace

void n_fenqar_band::of_writeformat(n_fenqar_object& anv_object, long al_xlsrow, uint32_t pcell,
                                   long al_row) {
    (void)al_row; // every row-dependent value comes from the cache, by the row in the line
    if (!inv_api || !inv_requestor) return;
    h& api = *inv_api;
    n_fenqar_requestor& rq = *inv_requestor;
    n_fenqar_object& o = anv_object;
    const bool box = o.borderstyle == "2", underline = o.borderstyle == "4";
    auto object_border = [&] {
        if (box) {
            api.setborder(pcell, h::borderstyle_thin, 0);
        } else if (underline) {
            api.setborder(pcell, h::border_bottom, h::borderstyle_thin, 0);
        }
        if (box || underline) range_edges(api, il_hsheet, o, al_xlsrow, box);
    };

    if (o.xfindex != -1) {
        api.setxf(pcell, cell_output::int16(o.xfindex));
        keep_line_sides(api, inv_layout, o, pcell, box, underline);
        if (box || underline) range_edges(api, il_hsheet, o, al_xlsrow, box);
        o.writedformat = true;
        return;
    }
    if (o.nocontaint) {
        if (o.startcol <= o.endcol) object_border();
        o.writedformat = true;
        return;
    }
    if (o.of_cellkind() == n_fenqar_object::kind::placeholder) {
        if (!is_bkcolorexp.empty()) {
            std::optional<int32_t> c = dynamic_colour(api, rq.of_getexpvalue(is_bkcolorexp, 1));
            if (c && *c != color_transparent) api.setbackcolor(pcell, *c);
        } else if (il_bkcolor != color_transparent) {
            api.setbackcolor(pcell, static_cast<int32_t>(il_bkcolor));
        }
        object_border();
        o.writedformat = true;
        return;
    }

    // Without expressions the object's settings turn one starting format always into the same
    // format: a nested report's cells, whose formats are not captured, take it in one step.
    const bool fixed = o.fontnameexp.empty() && o.fontsizeexp.empty() && o.fontboldexp.empty() &&
                       o.fontitalicexp.empty() && o.fontunderlineexp.empty() &&
                       o.fontstrikeoutexp.empty() && o.colorexp.empty() && o.bkcolorexp.empty() &&
                       o.formatexp.empty();
    const int from = fixed ? api.getxf(pcell) : -1;
    if (from != -1 && from == o.xffrom && rq.of_getbkcolor() == o.xfbkcolor) {
        api.setxf(pcell, cell_output::int16(o.xfto));
    } else {
        write_settings(api, rq, o, pcell);
        if (from != -1) {
            o.xffrom = from;
            o.xfto = api.getxf(pcell);
            o.xfbkcolor = rq.of_getbkcolor();
        }
    }

    object_border();
    o.writedformat = true;
}

} // namespace fenqar
