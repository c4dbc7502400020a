// The column grid: boundaries registered exactly or within the tolerance, the grid built from
// them, column lookups, fitting the columns to their texts and writing the widths.
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "host/ui/runtime.h"

#include <algorithm>

namespace fenqar {

namespace {

// The first row (from 1) that holds the condition, searching forward; 0 when none.
template <class Condition>
long find_forward(const std::vector<column_row>& rows, Condition condition) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (condition(rows[i])) return static_cast<long>(i) + 1;
    return 0;
}

// The last row (from 1) that holds the condition: the first met searching backward; 0 when none.
template <class Condition>
long find_backward(const std::vector<column_row>& rows, Condition condition) {
    for (size_t i = rows.size(); i > 0; --i)
        if (condition(rows[i - 1])) return static_cast<long>(i);
    return 0;
}

int clamp_column(long r, long n) {
    if (r <= 0) return 1;
    if (r > n) return static_cast<int>(n);
    return static_cast<int>(r);
}

} // namespace

void n_fenqar_layout::sort_columns() {
    // Every lookup sorts first; the table nearly always is in order already.
    auto order = [](const column_row& a, const column_row& b) {
        return a.x1 != b.x1 ? a.x1 < b.x1 : a.x2 < b.x2;
    };
    if (std::is_sorted(ids_columns.begin(), ids_columns.end(), order)) return;
    std::stable_sort(ids_columns.begin(), ids_columns.end(), order);
}

void n_fenqar_layout::of_registcolumn(long ai_x1) {
    if (find_forward(ids_columns, [&](const column_row& r) { return r.x1 == ai_x1; }) <= 0)
        ids_columns.push_back(column_row{ai_x1, 0, 0, 0});
    sort_columns();
}

void n_fenqar_layout::of_registobject(long ai_x1, bool ab_x1) {
    const long cs = ii_colspace;
    long hit = find_forward(
        ids_columns, [&](const column_row& r) { return r.x1 <= ai_x1 + cs && r.x1 >= ai_x1 - cs; });
    if (hit <= 0)
        ids_columns.push_back(column_row{ai_x1, 0, 0, 0});
    else if (ab_x1 && ids_columns[static_cast<size_t>(hit - 1)].x1 > ai_x1)
        ids_columns[static_cast<size_t>(hit - 1)].x1 = ai_x1;
    sort_columns();
}

long n_fenqar_layout::of_get_next_x1(long ai_x1) {
    sort_columns();
    const long cs = ii_colspace;
    long hit = find_forward(ids_columns, [&](const column_row& r) { return r.x1 >= ai_x1 - cs; });
    if (hit <= 0) return 0;
    return std::max(ids_columns[static_cast<size_t>(hit - 1)].x1, ai_x1);
}

long n_fenqar_layout::of_get_pre_x1(long ai_x1) {
    sort_columns();
    const long cs = ii_colspace;
    long hit = find_backward(ids_columns, [&](const column_row& r) { return r.x1 <= ai_x1 - cs; });
    return hit > 0 ? ids_columns[static_cast<size_t>(hit - 1)].x1 : 0;
}

void n_fenqar_layout::of_getcolumninfo() {
    sort_columns();
    for (size_t n = 0; n + 1 < ids_columns.size(); ++n)
        ids_columns[n].x2 = ids_columns[n + 1].x1;
    if (!ids_columns.empty()) ids_columns.pop_back();
    sort_columns();
}

std::vector<int> n_fenqar_layout::of_trialstartcolumns(const std::vector<long>& al_x) {
    const std::vector<column_row> boundaries = ids_columns;
    of_getcolumninfo();
    std::vector<int> columns;
    columns.reserve(al_x.size());
    for (long x : al_x)
        columns.push_back(of_getstartcolumn(x));
    ids_columns = boundaries;
    return columns;
}

int n_fenqar_layout::of_getstartcolumn(long ai_x) const {
    const long cs = ii_colspace;
    const long n = of_columncount();
    long r = find_forward(ids_columns, [&](const column_row& c) { return c.x1 == ai_x; });
    if (r <= 0)
        r = find_forward(ids_columns, [&](const column_row& c) {
            return c.x1 <= ai_x + cs && c.x1 >= ai_x - cs;
        });
    if (r <= 0) {
        long f = find_forward(ids_columns, [&](const column_row& c) { return c.x1 > ai_x + cs; });
        if (f > 0) {
            r = f - 1;
            if (r >= 1 && r < n && ids_columns[static_cast<size_t>(r - 1)].x2 < ai_x) ++r;
        } else {
            long b =
                find_backward(ids_columns, [&](const column_row& c) { return c.x2 < ai_x + cs; });
            r = b > 0 ? b + 1 : n;
        }
    }
    return clamp_column(r, n);
}

int n_fenqar_layout::of_getendcolumn(long ai_x) const {
    const long cs = ii_colspace;
    const long n = of_columncount();
    long r = find_forward(ids_columns, [&](const column_row& c) { return c.x2 == ai_x; });
    if (r <= 0)
        r = find_forward(ids_columns, [&](const column_row& c) {
            return c.x2 <= ai_x + cs && c.x2 >= ai_x - cs;
        });
    if (r <= 0) {
        long f = find_forward(ids_columns, [&](const column_row& c) { return c.x1 > ai_x - cs; });
        if (f > 0) {
            r = f - 1;
        } else {
            long b =
                find_backward(ids_columns, [&](const column_row& c) { return c.x2 < ai_x + cs; });
            r = b > 0 ? b + 1 : n;
        }
    }
    return clamp_column(r, n);
}

long n_fenqar_layout::of_getcolumn_x1(int ai_col) const {
    if (ai_col < 1 || ai_col > of_columncount()) return 0;
    return ids_columns[static_cast<size_t>(ai_col - 1)].x1;
}

long n_fenqar_layout::of_getcolumn_x2(long ai_col) const {
    if (ai_col < 1 || ai_col > of_columncount()) return 0;
    return ids_columns[static_cast<size_t>(ai_col - 1)].x2;
}

long n_fenqar_layout::of_getcolumn_width(int ai_col) const {
    if (ai_col < 1 || ai_col > of_columncount()) return 0;
    const column_row& c = ids_columns[static_cast<size_t>(ai_col - 1)];
    return c.x2 - c.x1;
}

void n_fenqar_layout::of_updatecolumn_textwidth(int ai_col, long ai_textwidth) {
    if (ai_col < 1 || ai_col > of_columncount()) return;
    column_row& c = ids_columns[static_cast<size_t>(ai_col - 1)];
    if (c.MaxTextWidth < ai_textwidth) c.MaxTextWidth = ai_textwidth;
}

void n_fenqar_layout::of_updatecolumn_padding(int ai_col, long ai_pixels) {
    if (ai_col < 1 || ai_col > of_columncount()) return;
    column_row& c = ids_columns[static_cast<size_t>(ai_col - 1)];
    if (c.Padding < ai_pixels) c.Padding = ai_pixels;
}

long n_fenqar_layout::of_getcolumn_padding(int ai_col) const {
    if (ai_col < 1 || ai_col > of_columncount()) return 0;
    return ids_columns[static_cast<size_t>(ai_col - 1)].Padding;
}

void n_fenqar_layout::of_updatecolumninfo() {
    const long cs = ii_colspace;
    for (size_t n = 0; n < ids_columns.size(); ++n) {
        column_row& c = ids_columns[n];
        if (c.MaxTextWidth <= 0) continue;
        const long e = c.x1 + c.MaxTextWidth;
        if (e - c.x2 > cs) continue;
        // A widening that would carry the next column's left edge past its right edge would
        // leave the grid out of order, and every later width would belong to another column.
        const bool last = n + 1 == ids_columns.size();
        if (!last && e > ids_columns[n + 1].x2) continue;
        c.x2 = e;
        if (!last) ids_columns[n + 1].x1 = e;
    }
}

void n_fenqar_layout::of_write_columninfo(n_fenqar_helper& anv_winapi, uint32_t al_hsheet) {
    // The workbook's width unit is a 256th of a character, the widest digit of its default
    // font: 7 pixels at the screen's 96 dpi.
    constexpr long character_pixels = 7;
    sort_columns();
    for (size_t n = 0; n < ids_columns.size(); ++n) {
        const long d = ids_columns[n].x2 - ids_columns[n].x1;
        const long p =
            host::ui::UnitsToPixels(static_cast<int>(d), host::ui::ConvertType::XUnitsToPixels);
        // The column is as wide as the report's box plus what the spreadsheet keeps around a
        // cell's text, so that what the box holds the cell shows whole. Held within what the
        // width's 16 bits carry: a very wide column never wraps narrow.
        const long pixels = std::max(0L, p + ids_columns[n].Padding);
        const long w = std::min((pixels * 256 + character_pixels / 2) / character_pixels, 65535L);
        anv_winapi.setcolumnwidth(al_hsheet, static_cast<int32_t>(n + 1), static_cast<uint16_t>(w));
    }
}

} // namespace fenqar
