// The .xls writer: the model as a BIFF8 workbook stream inside a compound document.
#include "host/workbook/cfb.h"
#include "host/workbook/writers.h"
#include "host/workbook/xls_biff.h"
#include "host/workbook/xls_sheet.h"
#include "host/workbook/xls_styles.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace fenqar::workbook {

namespace {

using namespace xls;

constexpr size_t max_text_units = 32767; // the application's limit for one cell
constexpr uint32_t not_in_sst = std::numeric_limits<uint32_t>::max();

// What one pass over the cells gathers before anything is written.
struct Census {
    std::vector<uint32_t> uses;      // cells per model format
    std::vector<uint32_t> sst_index; // model string id -> SST index
    std::vector<uint32_t> sst_order; // model string ids in SST order
    uint32_t text_cells = 0;
    std::vector<Dimensions> dims; // per sheet
};

Census take_census(const Workbook& book) {
    Census c;
    c.uses.assign(book.formats().size(), 0);
    c.sst_index.assign(book.shared_strings.size(), not_in_sst);
    for (const auto& sp : book.sheets()) {
        const Sheet& s = *sp;
        Dimensions d;
        bool any = false;
        for (int32_t r = 0; r < s.row_count(); ++r) {
            for (const Sheet::RowEntry& e : s.row(r)) {
                const Cell& cell = s.cell(e.index);
                CellOut out = cell_out(book, cell);
                if (out == CellOut::skip) continue;
                ++c.uses[cell.xf];
                if (out == CellOut::text) {
                    ++c.text_cells;
                    uint32_t& idx = c.sst_index[cell.text];
                    if (idx == not_in_sst) {
                        idx = static_cast<uint32_t>(c.sst_order.size());
                        c.sst_order.push_back(cell.text);
                    }
                }
                const auto row = static_cast<uint32_t>(r);
                const auto col = static_cast<uint16_t>(cell.col - 1);
                if (!any) {
                    d.row1 = row, d.row2 = row + 1;
                    d.col1 = col, d.col2 = static_cast<uint16_t>(col + 1);
                    any = true;
                }
                d.row2 = row + 1;
                d.col1 = std::min(d.col1, col);
                d.col2 = std::max(d.col2, static_cast<uint16_t>(col + 1));
            }
        }
        c.dims.push_back(d);
    }
    return c;
}

void write_bof(Biff& b, uint16_t type) {
    b.header(record::bof, 16);
    b.u16(record::biff8);
    b.u16(type);
    b.u16(0x0DBB); // build and year of the application version the records follow
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x06);
}

// The shared strings, continued across records so that no character is split and every
// string's header stays whole; EXTSST then points into each bucket of strings.
void write_sst(Biff& b, const Workbook& book, const Census& c) {
    const auto unique = static_cast<uint32_t>(c.sst_order.size());
    const uint32_t per_bucket = std::max<uint32_t>(8, (unique + 127) / 128);
    struct Bucket {
        uint32_t pos;
        uint16_t offset;
    };
    std::vector<Bucket> buckets;
    buckets.reserve(unique / per_bucket + 1);

    ContinuedRecord r(b, record::sst);
    b.u32(c.text_cells);
    b.u32(unique);
    std::u16string s;
    for (uint32_t k = 0; k < unique; ++k) {
        const bool narrow = to_utf16(book.shared_strings.at(c.sst_order[k]), s, max_text_units);
        const size_t unit = narrow ? 1 : 2;
        if (r.room() < 3 + unit) r.next();
        if (k % per_bucket == 0)
            buckets.push_back({static_cast<uint32_t>(b.size()), r.offset_in_record()});
        b.u16(static_cast<uint16_t>(s.size()));
        b.u8(narrow ? 0 : 1);
        size_t done = 0;
        for (;;) {
            size_t n = std::min(s.size() - done, r.room() / unit);
            // A surrogate pair stays in one record: readers decode each record's part alone.
            if (!narrow && n > 0 && done + n < s.size() && s[done + n - 1] >= 0xD800 &&
                s[done + n - 1] < 0xDC00)
                --n;
            if (narrow) {
                for (size_t i = done; i < done + n; ++i)
                    b.u8(static_cast<uint8_t>(s[i]));
            } else {
                for (size_t i = done; i < done + n; ++i)
                    b.u16(s[i]);
            }
            done += n;
            if (done == s.size()) break;
            r.next();
            b.u8(narrow ? 0 : 1); // a continued string restates its width
        }
    }
    r.finish();

    b.header(record::extsst, static_cast<uint16_t>(2 + 8 * buckets.size()));
    b.u16(static_cast<uint16_t>(per_bucket));
    for (const Bucket& k : buckets) {
        b.u32(k.pos);
        b.u16(k.offset);
        b.u16(0);
    }
}

// Print titles are the built-in name Print_Titles, local to its sheet, over 3-D references that
// go through EXTERNSHEET: one entry per sheet, entry i for sheet i.
void write_print_titles(Biff& b, const Workbook& book) {
    const auto& sheets = book.sheets();
    auto has_titles = [](const Sheet& s) {
        return s.repeat_row_first >= 0 || s.repeat_col_first >= 1;
    };
    if (std::none_of(sheets.begin(), sheets.end(), [&](const auto& s) { return has_titles(*s); }))
        return;
    const auto count = static_cast<uint16_t>(sheets.size());
    b.header(0x01AE, 4); // SUPBOOK: this workbook
    b.u16(count);
    b.u16(0x0401);
    ContinuedRecord ext(b, 0x0017); // EXTERNSHEET
    b.u16(count);
    for (uint16_t i = 0; i < count; ++i) {
        if (ext.room() < 6) ext.next();
        b.u16(0);
        b.u16(i);
        b.u16(i);
    }
    ext.finish();

    for (uint16_t i = 0; i < count; ++i) {
        const Sheet& s = *sheets[i];
        if (!has_titles(s)) continue;
        const bool rows = s.repeat_row_first >= 0;
        const bool cols = s.repeat_col_first >= 1;
        auto area = [&](uint16_t r1, uint16_t r2, uint16_t c1, uint16_t c2) {
            b.u8(0x3B); // tArea3d, absolute
            b.u16(i);
            b.u16(r1);
            b.u16(r2);
            b.u16(c1);
            b.u16(c2);
        };
        const uint16_t formula_size = rows && cols ? 26 : 11;
        size_t start = b.begin(0x0018);
        b.u16(0x0020); // built-in name
        b.u8(0);
        b.u8(1); // the name is one character, the built-in code
        b.u16(formula_size);
        b.u16(0);
        b.u16(static_cast<uint16_t>(i + 1)); // local to sheet i
        b.u32(0);                            // no menu, description, help or status texts
        b.u8(0);
        b.u8(0x07); // Print_Titles
        if (rows && cols) {
            b.u8(0x29); // tMemFunc: the union that follows
            b.u16(23);
        }
        if (cols)
            area(0, max_rows - 1, static_cast<uint16_t>(s.repeat_col_first - 1),
                 static_cast<uint16_t>(s.repeat_col_last - 1));
        if (rows)
            area(static_cast<uint16_t>(s.repeat_row_first),
                 static_cast<uint16_t>(s.repeat_row_last), 0, max_cols - 1);
        if (rows && cols) b.u8(0x10); // tList
        b.end(start);
    }
}

bool write_stream(const Workbook& book, Biff& b, std::string& why) {
    // A workbook needs one sheet; one made without any gets an empty first sheet.
    std::unique_ptr<Sheet> placeholder;
    std::vector<const Sheet*> sheets;
    for (const auto& s : book.sheets())
        sheets.push_back(s.get());
    if (sheets.empty()) {
        placeholder = std::make_unique<Sheet>("Sheet1");
        sheets.push_back(placeholder.get());
    }
    for (const Sheet* s : sheets) {
        if (!within_limits(*s)) {
            why = "the sheet '" + s->name() +
                  "' is larger than an .xls holds (65,536 rows and 256 columns)";
            return false;
        }
    }

    Census census = take_census(book);
    if (census.dims.empty()) census.dims.emplace_back();
    Styles styles(book, census.uses);

    size_t cells = 0, text_bytes = 0;
    for (const Sheet* s : sheets)
        cells += s->cells().size();
    for (uint32_t id : census.sst_order)
        text_bytes += book.shared_strings.at(id).size() + 3;
    b.reserve(cells * 14 + text_bytes + 65536);

    write_bof(b, 0x0005);
    u16_record(b, 0x00E1, 1200); // INTERFACEHDR
    u16_record(b, 0x00C1, 0);    // MMS
    b.header(0x00E2, 0);         // INTERFACEEND
    u16_record(b, 0x0042, 1200); // CODEPAGE: UTF-16
    u16_record(b, 0x0161, 0);    // DSF
    u16_record(b, 0x0019, 0);    // WINDOWPROTECT
    u16_record(b, 0x0012, 0);    // PROTECT
    u16_record(b, 0x0013, 0);    // PASSWORD
    u16_record(b, 0x01AF, 0);    // PROT4REV
    u16_record(b, 0x01BC, 0);    // PROT4REVPASS
    b.header(record::window1, 18);
    b.u16(0x0168);
    b.u16(0x001E);
    b.u16(0x4A38);
    b.u16(0x2D50);
    b.u16(0x0038);            // horizontal and vertical scroll bars, sheet tabs
    b.u16(0);                 // active sheet
    b.u16(0);                 // first tab shown
    b.u16(1);                 // sheets selected
    b.u16(0x0258);            // tab bar width
    u16_record(b, 0x0040, 0); // BACKUP
    u16_record(b, 0x008D, 0); // HIDEOBJ
    u16_record(b, 0x0022, 0); // DATEMODE: 1900
    u16_record(b, 0x000E, 1); // PRECISION: as displayed off
    u16_record(b, 0x01B7, 0); // REFRESHALL
    u16_record(b, 0x00DA, 0); // BOOKBOOL
    styles.write(b);
    u16_record(b, 0x0160, 0); // USESELFS

    std::vector<size_t> sheet_offsets; // where each BOUNDSHEET's stream position goes
    std::u16string scratch;
    for (const Sheet* s : sheets) {
        size_t start = b.begin(record::boundsheet);
        sheet_offsets.push_back(b.size());
        b.u32(0);
        b.u8(0); // visible
        b.u8(0); // worksheet
        put_short_string(b, s->name(), 255, scratch);
        b.end(start);
    }
    b.header(0x008C, 4); // COUNTRY: United States, for the interface and the settings
    b.u16(1);
    b.u16(1);
    write_print_titles(b, book);
    write_sst(b, book, census);
    b.header(record::eof, 0);

    for (size_t i = 0; i < sheets.size(); ++i) {
        b.patch_u32(sheet_offsets[i], static_cast<uint32_t>(b.size()));
        SheetContext ctx{book, styles, census.sst_index, i == 0};
        write_sheet(b, *sheets[i], census.dims[i], ctx);
    }
    if (b.size() > 0x7FFFFFFFu) {
        why = "the workbook is larger than an .xls holds (2 GB)";
        return false;
    }
    return true;
}

} // namespace

bool write_xls(const Workbook& book, const std::string& path, std::string& why) {
    xls::Biff b;
    if (!write_stream(book, b, why)) return false;
    return write_compound_file(path, "Workbook", b.data(), b.size(), why);
}

} // namespace fenqar::workbook
