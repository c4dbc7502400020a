// n_fenqar_band: registration and merging of the band's lines, and their mapping to cells.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"

#include <algorithm>

namespace fenqar {

namespace {

bool same_pen(const n_fenqar_line& a, const n_fenqar_line& b) {
    return a.pencolor == b.pencolor && a.penwidth == b.penwidth && a.visibleexp == b.visibleexp;
}

// A piece of line drawn with l's pen, within 9 of l across (`at`) and within 20 of it along
// (`from` to `to`), is part of l: l grows to hold it, and true says so.
bool absorb(n_fenqar_line& l, const n_fenqar_line& n, long n_fenqar_line::*at,
            long n_fenqar_line::*from, long n_fenqar_line::*to) {
    if (!(n.*at >= l.*at - 9 && n.*at <= l.*at + 9 && n.*from - 20 <= l.*to &&
          l.*from <= n.*to + 20 && same_pen(n, l)))
        return false;
    if (n.*from < l.*from) l.*from = n.*from;
    if (n.*to > l.*to) l.*to = n.*to;
    return true;
}

// The column whose edge a vertical line at x draws, and which edge (1 left, 2 right); 0 when it
// lies near no edge. Exact edges before near ones, and a right edge before a left one: a line on
// the boundary of two columns is the right edge of the left column.
int vline_column(const n_fenqar_layout& layout, long x, int& side) {
    const long cs = layout.ii_colspace;
    const int columns = layout.of_columncount();
    auto find_column = [&](auto pred) {
        for (int c = 1; c <= columns; ++c)
            if (pred(layout.of_getcolumn_x1(c), layout.of_getcolumn_x2(c))) return c;
        return 0;
    };
    side = 2;
    int c = find_column([&](long, long x2) { return x2 == x; });
    if (c < 1) {
        side = 1;
        c = find_column([&](long x1, long) { return x1 == x; });
    }
    if (c < 1) {
        side = 2;
        c = find_column([&](long, long x2) { return x2 < x + cs && x2 > x - cs; });
    }
    if (c < 1) {
        side = 1;
        c = find_column([&](long x1, long) { return x1 < x + cs && x1 > x - cs; });
    }
    return c;
}

// The row whose edge a horizontal line at y draws, and which edge (1 top, 2 bottom); 0 when the
// band has no rows. Exact edges, then near ones, then the row it crosses, then the nearest row.
long hline_row(const n_fenqar_rowtable& rows, long y, int& side) {
    side = 2;
    long r = rows.find_first([&](const ustr_bandrow& w) { return w.y2 == y; });
    if (r < 1) {
        side = 1;
        r = rows.find_first([&](const ustr_bandrow& w) { return w.y1 == y; });
    }
    if (r < 1) {
        side = 2;
        r = rows.find_first([&](const ustr_bandrow& w) { return w.y2 < y + 30 && w.y2 > y - 30; });
    }
    if (r < 1) {
        side = 1;
        r = rows.find_first([&](const ustr_bandrow& w) { return w.y1 < y + 30 && w.y1 > y - 30; });
    }
    if (r < 1) {
        r = rows.find_first([&](const ustr_bandrow& w) { return w.y1 < y && w.y2 > y; });
        // Inside a row: the top edge only when the line lies more than 10 above its middle.
        if (r >= 1) {
            const ustr_bandrow& w = rows.get(r);
            side = (w.y2 - y) > (y - w.y1) + 20 ? 1 : 2;
        }
    }
    if (r < 1) {
        side = 1;
        r = rows.find_first([&](const ustr_bandrow& w) { return w.y1 > y; });
    }
    if (r < 1) {
        side = 2;
        r = rows.find_last([&](const ustr_bandrow& w) { return w.y1 < y; });
    }
    return r;
}

} // namespace

void n_fenqar_band::of_addhline(std::unique_ptr<n_fenqar_line> anv_line) {
    if (!anv_line) return;
    n_fenqar_line& n = *anv_line;
    // A copied boundary line stays an entry of its own, whatever it meets.
    if (!n.isclone)
        for (const auto& entry : inv_hlines)
            if (absorb(*entry, n, &n_fenqar_line::y1, &n_fenqar_line::x1, &n_fenqar_line::x2))
                return;
    inv_hlines.push_back(std::move(anv_line));
}

void n_fenqar_band::of_addvline(std::unique_ptr<n_fenqar_line> anv_line) {
    if (!anv_line) return;
    n_fenqar_line& n = *anv_line;
    for (const auto& entry : inv_vlines)
        if (absorb(*entry, n, &n_fenqar_line::x1, &n_fenqar_line::y1, &n_fenqar_line::y2)) return;
    if (inv_layout != nullptr) {
        if (inv_layout->il_first_x1 > n.x1) inv_layout->il_first_x1 = n.x1;
        if (inv_layout->il_last_x2 < n.x2) inv_layout->il_last_x2 = n.x2;
    }
    inv_vlines.push_back(std::move(anv_line));
}

void n_fenqar_band::of_vlinerows(n_fenqar_line& anv_line) const {
    // The rows it runs along for more than half their height: a side starting well below a
    // row's top still borders that row when the row is taller than its text.
    const long y1 = std::min(anv_line.y1, anv_line.y2), y2 = std::max(anv_line.y1, anv_line.y2);
    auto crossed = [&](const ustr_bandrow& r) {
        return 2 * (std::min(y2, r.y2) - std::max(y1, r.y1)) > r.y2 - r.y1;
    };
    const long first = ids_rows.find_first(crossed);
    if (first >= 1) {
        anv_line.startrow = static_cast<int>(first);
        anv_line.endrow = static_cast<int>(ids_rows.find_last(crossed));
        return;
    }
    // Shorter than half of every row it touches: where its ends lie.
    anv_line.startrow = of_getstartrow(anv_line.y1);
    anv_line.endrow = of_getendrow(anv_line.y2);
}

void n_fenqar_band::of_getlinecolrowinfo() {
    if (inv_layout == nullptr) return;
    const n_fenqar_layout& layout = *inv_layout;
    // A band that is nothing but a thin strip of horizontal lines gives up its row: its lines
    // border the sheet rows next to it.
    if (inv_objects.empty() && inv_vlines.empty() && ids_rows.rowcount() == 1 &&
        il_bandheight <= 30) {
        const bool on_top = is_name == "header" || is_name == "header[1]";
        for (const auto& line : inv_hlines) {
            line->startcol = layout.of_getstartcolumn(line->x1 + 5);
            line->endcol = layout.of_getendcolumn(line->x2 - 5);
            line->startrow = line->endrow = on_top ? 1 : 0;
            line->ii_topbottom = on_top ? 1 : 2;
        }
        ids_rows.reset();
        return;
    }

    for (const auto& line : inv_vlines) {
        if (line->isclone) continue;
        of_vlinerows(*line);
        int side = 0;
        const int c = vline_column(layout, line->x1, side);
        if (c < 1) continue;
        line->startcol = line->endcol = c;
        line->ii_leftright = side;
    }
    for (const auto& line : inv_hlines) {
        if (line->isclone) continue;
        line->startcol = layout.of_getstartcolumn(line->x1 + 5);
        line->endcol = layout.of_getendcolumn(line->x2 - 5);
        int side = 0;
        const long r = hline_row(ids_rows, line->y1, side);
        if (r < 1) continue;
        line->startrow = line->endrow = static_cast<int>(r);
        line->ii_topbottom = side;
    }
}

} // namespace fenqar
