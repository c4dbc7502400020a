/*
 * Writes one worksheet into the shared Biff buffer, from its BOF record to its EOF. write_sheet
 * calls the helpers in a fixed order, and the default row height that one of them answers is
 * handed on to the rows. Each cell goes through cell_out, which decides whether it is left out or
 * becomes a blank, a text or a number. XF numbers and string indexes come from the SheetContext,
 * so the style tables and the string census must be complete before. The sheet must also have
 * passed within_limits, because the helpers narrow rows and columns to 16 bits without checking
 * them.
 */
#include "host/workbook/xls_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fenqar::workbook::xls {

namespace {

constexpr uint16_t max_row_twips = 8192; // 409.5 points, the application's limit
// 1026 ranges of 8 bytes and the 2-byte count make 8210 bytes, within the 8224 that one record may
// carry.
constexpr size_t max_merges_per_record = 1026;
constexpr size_t max_page_breaks = 1026;
constexpr int32_t rows_per_block = 32;

// Keeps a height within 2..8192 twips, so the narrowing loses nothing and no height comes out as
// 0. Hidden rows, whose height is 0, are handled in write_rows instead.
uint16_t clamp_twips(uint32_t t) {
    return static_cast<uint16_t>(std::clamp<uint32_t>(t, 2, max_row_twips));
}

// Height of a row left to the application, from the default font's size.
uint16_t standard_row_height(uint16_t points) {
    // The formula would give 281 twips for 11 points (280.5 rounded up), so this size is set
    // apart. A 10-point font goes through the formula and gives 255.
    if (points == 11) return 300;
    return clamp_twips(static_cast<uint32_t>(std::lround(points * 25.5)));
}

// The compact 30-bit form of a number, when it holds the value exactly.
bool rk_encode(double v, uint32_t& rk) {
    // Negative zero would pass the integer test below and lose its sign there, so it goes out as a
    // full double.
    if (v == 0 && std::signbit(v)) return false;
    // A whole number of 30 signed bits sits above two flag bits, of which 2 marks an integer: 5
    // becomes 5 * 4 + 2 = 22. The cast to unsigned comes before the shift so that negative values
    // shift as plain bits. NaN fails the comparisons and falls through.
    if (v >= -536870912.0 && v <= 536870911.0 && std::trunc(v) == v) {
        rk = (static_cast<uint32_t>(static_cast<int32_t>(v)) << 2) | 2u;
        return true;
    }
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // The second form keeps the top 30 bits of the double, so the lower 34 must be zero. 0.5 has
    // the bits 0x3FE0000000000000 and becomes 0x3FE00000.
    if ((bits & 0x3FFFFFFFFULL) == 0) {
        rk = static_cast<uint32_t>(bits >> 32);
        return true;
    }
    // Decimals with two places often become whole when multiplied by 100: 0.01 gives 1 and is
    // stored as 1 * 4 + 3 = 7, where flag 1 stands for the division by 100.
    double h = v * 100;
    if (h >= -536870912.0 && h <= 536870911.0 && std::trunc(h) == h) {
        auto n = static_cast<int32_t>(h);
        // The multiplication rounds, so the value is accepted only if dividing again, as a reader
        // will, gives back exactly the same double.
        if (n / 100.0 == v) {
            rk = (static_cast<uint32_t>(n) << 2) | 3u;
            return true;
        }
    }
    std::memcpy(&bits, &h, sizeof bits);
    // Last try: the hundredfold as a shortened double. 0.005 gives 0.5, stored as 0x3FE00001,
    // again only if the division restores the value.
    if ((bits & 0x3FFFFFFFFULL) == 0) {
        uint64_t hi = bits & 0xFFFFFFFF00000000ULL;
        double back;
        std::memcpy(&back, &hi, sizeof back);
        if (back / 100 == v) {
            rk = static_cast<uint32_t>(bits >> 32) | 1u;
            return true;
        }
    }
    return false;
}

void double_record(Biff& b, uint16_t id, double v) {
    b.header(id, 8);
    b.f64(v);
}

// Gathers neighbouring blank cells of one row so that they share a record. Cells stay pending
// until flush, so whoever uses it must flush before writing any other record and after the last
// cell.
class BlankRun {
public:
    explicit BlankRun(Biff& b) : b_(b) {}
    void add(uint16_t row, uint16_t col, uint16_t xf) {
        // A new row or a gap in the columns ends the run: after columns 3 and 4, column 6 writes
        // those two and starts afresh.
        if (n_ && (row != row_ || col != first_ + n_)) flush();
        if (!n_) row_ = row, first_ = col;
        // The array cannot overflow while columns stay below max_cols, since a run holds adjacent
        // columns of a single row.
        xfs_[n_++] = xf;
    }
    void flush() {
        if (n_ == 1) {
            b_.header(0x0201, 6);
            b_.u16(row_);
            b_.u16(first_);
            b_.u16(xfs_[0]);
        } else if (n_ > 1) {
            // Several cells share one row and first column, followed by an XF each and the last
            // column. Three cells from column 2 take 12 bytes and end with 4.
            b_.header(0x00BE, static_cast<uint16_t>(6 + 2 * n_));
            b_.u16(row_);
            b_.u16(first_);
            for (size_t i = 0; i < n_; ++i)
                b_.u16(xfs_[i]);
            b_.u16(static_cast<uint16_t>(first_ + n_ - 1));
        }
        // Emptying the run here makes a flush with nothing pending write nothing, which
        // write_cells relies on when it flushes before every text or number.
        n_ = 0;
    }

private:
    Biff& b_;
    uint16_t row_ = 0, first_ = 0;
    size_t n_ = 0;
    uint16_t xfs_[max_cols];
};

// Writes the cells of row r in the order the sheet lists them. The blank run is passed in by
// write_rows and is empty again on return.
void write_cells(Biff& b, const Sheet& s, int32_t r, const SheetContext& ctx, BlankRun& blanks) {
    const auto row = static_cast<uint16_t>(r);
    for (const Sheet::RowEntry& e : s.row(r)) {
        const Cell& c = s.cell(e.index);
        const CellOut out = cell_out(ctx.book, c);
        // A cell left out needs no flush: the gap it leaves in the columns makes BlankRun::add
        // start a new run.
        if (out == CellOut::skip) continue;
        const auto col = static_cast<uint16_t>(c.col - 1);
        const uint16_t xf = ctx.styles.xf(c.xf);
        if (out == CellOut::blank) {
            blanks.add(row, col, xf);
            continue;
        }
        // Pending blanks come before this cell in the row, so they must be written first to keep
        // the records in cell order.
        blanks.flush();
        if (out == CellOut::text) {
            b.header(0x00FD, 10);
            b.u16(row);
            b.u16(col);
            b.u16(xf);
            // take_census applies the same cell_out test, so every cell that gets here has an
            // index. Strings not written as text hold a marker there instead.
            b.u32(ctx.sst_index[c.text]);
        } else if (uint32_t rk; rk_encode(c.number, rk)) {
            b.header(0x027E, 10);
            b.u16(row);
            b.u16(col);
            b.u16(xf);
            b.u32(rk);
        } else {
            b.header(0x0203, 14);
            b.u16(row);
            b.u16(col);
            b.u16(xf);
            b.f64(c.number);
        }
    }
    blanks.flush();
}

void write_page_setup(Biff& b, const Sheet& s) {
    const PageSetup& p = s.page;
    // The .xlsx writer's margins when none are set, so that both formats print alike.
    double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75;
    // The four margins are replaced together or not at all.
    if (p.margins_set) {
        left = p.margin_left, right = p.margin_right;
        top = p.margin_top, bottom = p.margin_bottom;
    }
    double_record(b, 0x0026, left);
    double_record(b, 0x0027, right);
    double_record(b, 0x0028, top);
    double_record(b, 0x0029, bottom);

    b.header(0x00A1, 34);
    b.u16(static_cast<uint16_t>(p.paper_size)); // 0: the printer's default
    // A scale outside 10..400 is written as 100 percent.
    b.u16(static_cast<uint16_t>(p.scale >= 10 && p.scale <= 400 ? p.scale : 100));
    b.u16(1); // first page number
    b.u16(1); // fit to width
    b.u16(1); // fit to height
    // Orientation 1 sets neither orientation bit, 0 sets both, and other values set just the
    // portrait bit.
    uint16_t flags = 0;
    if (p.orientation != 1) flags |= 0x0002; // portrait
    if (p.black_and_white) flags |= 0x0008;
    if (p.orientation == 0) flags |= 0x0040; // orientation left to the printer
    b.u16(flags);
    b.u16(600); // resolutions
    b.u16(600);
    b.f64(0.3); // header and footer margins
    b.f64(0.3);
    b.u16(static_cast<uint16_t>(p.copies >= 1 ? std::min(p.copies, 32767) : 1));
}

// Spreads the widths over one entry per column, then writes each stretch of equal neighbours as a
// single COLINFO. If columns 2 to 4 are 2000 wide, one record covers 1..3, counted from 0.
void write_columns(Biff& b, const Sheet& s, uint16_t default_xf) {
    u16_record(b, record::defcolwidth, 8);        // DEFCOLWIDTH, characters
    std::vector<int32_t> width(max_cols + 1, -1); // by column from 1
    // The sheet's default fills the table first, so that widths set for single columns override it
    // afterwards.
    if (s.default_col_width > 0)
        std::fill(width.begin() + 1, width.end(), static_cast<int32_t>(s.default_col_width));
    for (const auto& [col, w] : s.final_col_widths())
        if (col >= 1 && col <= max_cols) width[static_cast<size_t>(col)] = static_cast<int32_t>(w);
    for (int32_t c = 1; c <= max_cols;) {
        int32_t w = width[static_cast<size_t>(c)];
        int32_t last = c;
        while (last < max_cols && width[static_cast<size_t>(last + 1)] == w)
            ++last;
        // Columns still at -1 have no width of their own and get no record, which leaves them to
        // DEFCOLWIDTH.
        if (w >= 0) {
            b.header(record::colinfo, 12);
            b.u16(static_cast<uint16_t>(c - 1));
            b.u16(static_cast<uint16_t>(last - 1));
            b.u16(static_cast<uint16_t>(w));
            b.u16(default_xf);
            b.u16(w == 0 ? 0x0003 : 0x0002); // user-set width, hidden when zero
            b.u16(0);
        }
        c = last + 1;
    }
}

} // namespace

// Model rows count from 0 and columns from 1, which is why a row equal to max_rows is refused
// while a column equal to max_cols still fits. For merged ranges the far corner is enough to test.
bool within_limits(const Sheet& s) {
    if (s.beyond_limits() || s.row_count() > max_rows || s.max_col() > max_cols) return false;
    for (const Range& m : s.merges())
        if (m.row2 >= max_rows || m.col2 > max_cols) return false;
    for (const auto& [row, h] : s.row_heights)
        if (row >= max_rows) return false;
    for (const auto& [col, w] : s.col_widths)
        if (col > max_cols) return false;
    for (int32_t r : s.page_breaks)
        if (r >= max_rows) return false;
    if (s.repeat_row_last >= max_rows || s.repeat_col_last > max_cols) return false;
    // Strictly less, so that at least one row and one column stay outside the frozen part.
    return s.freeze_rows < max_rows && s.freeze_cols < max_cols;
}

namespace {

// BOF and the calculation and print settings that open every sheet.
void write_sheet_settings(Biff& b) {
    b.header(record::bof, 16); // worksheet
    b.u16(record::biff8);
    b.u16(0x0010);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x06);

    u16_record(b, 0x000D, 1);        // CALCMODE: automatic
    u16_record(b, 0x000C, 100);      // CALCCOUNT
    u16_record(b, 0x000F, 1);        // REFMODE: A1
    u16_record(b, 0x0011, 0);        // ITERATION off
    double_record(b, 0x0010, 0.001); // DELTA
    u16_record(b, 0x005F, 1);        // SAVERECALC
    u16_record(b, 0x002A, 0);        // PRINTHEADERS
    u16_record(b, 0x002B, 0);        // PRINTGRIDLINES
    u16_record(b, 0x0082, 1);        // GRIDSET
    b.header(0x0080, 8);             // GUTS: no outline
    b.zeros(8);
}

// DEFAULTROWHEIGHT and WSBOOL; answers the default height, which rows without their own take.
uint16_t write_default_row_height(Biff& b, const Sheet& s, const SheetContext& ctx) {
    // A height set on the sheet wins; otherwise it follows from the default font's size, and the
    // flag written below tells the two cases apart.
    const uint16_t default_height = s.default_row_height > 0
                                        ? clamp_twips(s.default_row_height)
                                        : standard_row_height(ctx.book.default_font_size());
    b.header(record::defaultrowheight, 4);
    b.u16(s.default_row_height > 0 ? 1 : 0);
    b.u16(default_height);
    u16_record(b, 0x0081, 0x04C1); // WSBOOL
    return default_height;
}

// HORIZONTALPAGEBREAKS, within what the file holds.
void write_page_breaks(Biff& b, const Sheet& s) {
    auto breaks = s.final_page_breaks();
    // Breaks after the first 1026 are dropped.
    if (breaks.size() > max_page_breaks) breaks.resize(max_page_breaks);
    if (!breaks.empty()) {
        b.header(0x001B, static_cast<uint16_t>(2 + 6 * breaks.size()));
        b.u16(static_cast<uint16_t>(breaks.size()));
        for (int32_t r : breaks) {
            b.u16(static_cast<uint16_t>(r));
            b.u16(0);
            b.u16(max_cols - 1);
        }
    }
}

// Rows take 32 bits because the end is one past the last row: a full sheet gives 65536, which 16
// bits cannot hold.
void write_dimensions(Biff& b, const Dimensions& dims) {
    b.header(0x0200, 14); // DIMENSIONS
    b.u32(dims.row1);
    b.u32(dims.row2);
    b.u16(dims.col1);
    b.u16(dims.col2);
    b.u16(0);
}

void write_rows(Biff& b, const Sheet& s, const SheetContext& ctx, uint16_t default_height) {
    // Rows go out in blocks of 32: the block's ROW records, then its cells.
    std::vector<int32_t> height; // by row, -1 default
    const auto heights = s.final_row_heights();
    int32_t rows = s.row_count();
    // A height may be set below the last row with cells, so the table grows to cover it. This
    // relies on final_row_heights ending with its highest row. With 10 rows of cells and a height
    // on row 40 there are 41 rows, in blocks 0..31 and 32..40.
    if (!heights.empty()) rows = std::max(rows, heights.back().first + 1);
    height.assign(static_cast<size_t>(rows), -1);
    for (const auto& [row, h] : heights)
        height[static_cast<size_t>(row)] = static_cast<int32_t>(h);
    BlankRun blanks(b);
    for (int32_t start = 0; start < rows; start += rows_per_block) {
        const int32_t end = std::min(rows, start + rows_per_block);
        for (int32_t r = start; r < end; ++r) {
            const int32_t h = height[static_cast<size_t>(r)];
            const bool has_cells = r < s.row_count() && !s.row(r).empty();
            // A row with neither cells nor a height gets no record.
            if (!has_cells && h < 0) continue;
            b.header(record::row, 16);
            b.u16(static_cast<uint16_t>(r));
            if (has_cells) {
                // First column from 0, then one past the last: cells in model columns 2 to 5 give
                // 1 and 5.
                b.u16(static_cast<uint16_t>(s.row(r).front().col - 1));
                b.u16(static_cast<uint16_t>(s.row(r).back().col));
            } else {
                b.u16(0);
                b.u16(0);
            }
            uint32_t flags = 0x0100;
            if (h >= 0) flags |= 0x0040; // custom height
            if (h == 0) flags |= 0x0020; // hidden
            // A hidden row carries the default height beside its hidden bit, since clamp_twips
            // would turn 0 into 2.
            b.u16(h > 0 ? clamp_twips(static_cast<uint32_t>(h)) : default_height);
            b.u16(0);
            b.u16(0);
            b.u32(flags);
        }
        // Stops at the sheet's own row count, because heights can stretch the table past the rows
        // it stores.
        for (int32_t r = start; r < end && r < s.row_count(); ++r)
            write_cells(b, s, r, ctx, blanks);
    }
}

// WINDOW2, and the pane and its selection when rows or columns are frozen.
void write_window(Biff& b, const Sheet& s, const SheetContext& ctx) {
    const bool frozen = s.freeze_rows > 0 || s.freeze_cols > 0;
    uint16_t options = 0x0004 | 0x0020 | 0x0080; // headers, automatic grid colour, outline
    if (s.show_grid_lines) options |= 0x0002;
    if (s.show_zero_values) options |= 0x0010;
    if (frozen) options |= 0x0008 | 0x0100;
    if (ctx.first_sheet) options |= 0x0200 | 0x0400; // selected and shown
    b.header(record::window2, 18);
    b.u16(options);
    b.u16(0);
    b.u16(0);
    b.u16(0x40);
    b.u16(0);
    b.u16(0);
    b.u16(0);
    b.u32(0);

    if (frozen) {
        const auto rows_frozen = static_cast<uint16_t>(s.freeze_rows);
        const auto cols_frozen = static_cast<uint16_t>(s.freeze_cols);
        // The active pane: bottom right with both splits, else the one below or right.
        uint8_t pane = s.freeze_rows > 0 && s.freeze_cols > 0 ? 0 : (s.freeze_rows > 0 ? 2 : 1);
        b.header(record::pane, 10);
        // The split comes as columns then rows, the first visible cell as row then column.
        // Counting from 0, the number of frozen rows is also the index of the first row that
        // scrolls. One row and two columns give 2, 1, 1, 2.
        b.u16(cols_frozen);
        b.u16(rows_frozen);
        b.u16(rows_frozen);
        b.u16(cols_frozen);
        b.u8(pane);
        b.u8(0);
        b.header(record::selection, 15); // in the active pane
        b.u8(pane);
        b.u16(rows_frozen);
        b.u16(cols_frozen);
        b.u16(0);
        b.u16(1);
        b.u16(rows_frozen);
        b.u16(rows_frozen);
        // One byte is enough, as within_limits keeps the frozen columns below 256.
        b.u8(static_cast<uint8_t>(cols_frozen));
        b.u8(static_cast<uint8_t>(cols_frozen));
    }
}

// MERGEDCELLS, in records of at most what one record holds.
void write_merges(Biff& b, const Sheet& s) {
    const auto& merges = s.merges();
    // 3000 ranges go out as records of 1026, 1026 and 948; without ranges there is no record.
    for (size_t i = 0; i < merges.size(); i += max_merges_per_record) {
        const size_t n = std::min(max_merges_per_record, merges.size() - i);
        b.header(0x00E5, static_cast<uint16_t>(2 + 8 * n));
        b.u16(static_cast<uint16_t>(n));
        for (size_t k = i; k < i + n; ++k) {
            const Range& m = merges[k];
            b.u16(static_cast<uint16_t>(m.row1));
            b.u16(static_cast<uint16_t>(m.row2));
            b.u16(static_cast<uint16_t>(m.col1 - 1));
            b.u16(static_cast<uint16_t>(m.col2 - 1));
        }
    }
}

} // namespace

// The caller notes the buffer's size just before this call as the sheet's position in the stream,
// so BOF must stay the first thing written.
void write_sheet(Biff& b, const Sheet& s, const Dimensions& dims, const SheetContext& ctx) {
    write_sheet_settings(b);
    const uint16_t default_height = write_default_row_height(b, s, ctx);
    write_page_breaks(b, s);
    u16_record(b, 0x0083, 0); // HCENTER
    u16_record(b, 0x0084, 0); // VCENTER
    write_page_setup(b, s);
    write_columns(b, s, ctx.styles.default_xf());
    write_dimensions(b, dims);
    write_rows(b, s, ctx, default_height);
    write_window(b, s, ctx);
    write_merges(b, s);
    b.header(record::eof, 0);
}

} // namespace fenqar::workbook::xls
