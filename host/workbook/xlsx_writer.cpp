// The .xlsx writer: the model through libxlsxwriter, whose constant-memory staging takes the
// rows as XML written here (xlsx_sheet_data.h), then the few settings libxlsxwriter lacks
// patched into the saved package.
#include "host/base/file.h"
#include "host/base/utf8.h"
#include "host/workbook/format_folding.h"
#include "host/workbook/package_patch.h"
#include "host/workbook/writers.h"
#include "host/workbook/xlsx_sheet_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <xlsxwriter.h>
#include <zip.h>

namespace fenqar::workbook {

namespace {

constexpr size_t max_text_chars = 32767;   // the spreadsheet's limit for one cell
constexpr size_t max_cell_formats = 63000; // the application holds 64,000, its own among them

lxw_color_t lxw_colour(Colour bgr) {
    uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    // 0 means "unset" to libxlsxwriter.
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;
}

bool is_calibri_11(const Workbook& book) {
    return book.default_font() == "Calibri" && book.default_font_size() == 11;
}

// libxlsxwriter converts a column width from characters as the user sees them to the width the
// file holds (adding the cell padding, in whole pixels of a 7-pixel digit). The model's width is
// the file's own, so invert that conversion: the file then holds the nearest whole-pixel width.
// Only a width of 0 hides a column; the widest column holds 255 characters.
double user_width(uint32_t width_256ths) {
    if (width_256ths == 0) return 0;
    double pixels = std::max(1.0, std::round(width_256ths / 256.0 * 7.0));
    double width = pixels >= 12 ? (pixels - 5) / 7.0 : pixels / 12.0;
    return std::min(width, 255.0);
}

// Row heights in points, at most the 409.5 points a row holds.
double row_points(uint32_t twips) {
    return std::min(twips / 20.0, 409.5);
}

// Whether the text at `i` reads as an escaped character (_x0041_ for "A").
bool escape_at(const std::string& s, size_t i) {
    auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    return s[i] == '_' && i + 6 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
           hex(s[i + 2]) && hex(s[i + 3]) && hex(s[i + 4]) && hex(s[i + 5]) && s[i + 6] == '_';
}

// A text the file would read as an escaped character keeps its underscore.
std::string literal_escapes(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (escape_at(s, i)) {
            out += "_x005F_";
            continue;
        }
        out += s[i];
    }
    return out;
}

// libxlsxwriter's constant-memory mode writes texts inline in their cells, where readers do not
// agree on what an escaped character means (some unescape only shared texts): a workbook with
// such a text keeps its texts shared.
bool texts_inline(const Workbook& book) {
    for (const std::string& s : book.shared_strings.texts())
        for (size_t i = s.find('_'); i != std::string::npos; i = s.find('_', i + 1))
            if (escape_at(s, i)) return false;
    return true;
}

std::string clip_text(const std::string& s) {
    if (s.size() <= max_text_chars) return s; // bytes bound characters
    size_t chars = 0, i = 0;
    for (; i < s.size(); ++i) {
        if (host::base::utf8::is_lead(s[i]) && chars++ == max_text_chars) break;
    }
    return s.substr(0, i);
}

// libxlsxwriter writes a number with 16 significant digits, which for some doubles read back
// as another one (the largest as infinity): those cells get the 17 that give the value back.
std::vector<std::pair<std::string, std::string>> full_precision_numbers(const Sheet& s) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Cell& c : s.cells()) {
        if (c.kind != CellKind::number || !std::isfinite(c.number)) continue;
        if (c.number == std::trunc(c.number) && std::fabs(c.number) < 1e15) continue;
        char text[32];
        auto end =
            std::to_chars(text, text + sizeof text, c.number, std::chars_format::general, 16).ptr;
        double back = 0;
        std::from_chars(text, end, back);
        if (back == c.number) continue;
        end = std::to_chars(text, text + sizeof text, c.number, std::chars_format::general, 17).ptr;
        char cell[LXW_MAX_CELL_NAME_LENGTH];
        lxw_rowcol_to_cell(cell, static_cast<lxw_row_t>(c.row), static_cast<lxw_col_t>(c.col - 1));
        out.emplace_back(cell, std::string(text, end));
    }
    return out;
}

class Writer {
public:
    Writer(const Workbook& book, lxw_workbook* wb) : book_(book), wb_(wb) {
        formats_.assign(book.formats().size(), nullptr);
        // The application holds 64,000 cell formats, libxlsxwriter's own among them.
        std::vector<uint32_t> uses(book.formats().size(), 0);
        for (const auto& sheet : book.sheets())
            for (const Cell& c : sheet->cells())
                if (c.kind != CellKind::none || c.xf != 0) ++uses[c.xf];
        written_as_ = fold_formats(book, uses, max_cell_formats).written_as;
    }

    // `sheet` counts from 1.
    bool write_sheet(const Sheet& s, size_t sheet) {
        lxw_worksheet* ws = workbook_add_worksheet(wb_, s.name().c_str());
        if (!ws) return false;
        if (!settings(s, ws)) return false;
        for (const Range& m : s.merges()) {
            if (worksheet_merge_range(ws, static_cast<lxw_row_t>(m.row1),
                                      static_cast<lxw_col_t>(m.col1 - 1),
                                      static_cast<lxw_row_t>(m.row2),
                                      static_cast<lxw_col_t>(m.col2 - 1), "", nullptr))
                return false;
        }
        if (streams_rows(ws)) return stream_rows(s, ws);
        const bool written =
            each_row(s, [&](int32_t, const RowHeight* height, const Entries& cells) {
                if (height && !row_height(s, ws, *height)) return false;
                for (const Sheet::RowEntry& e : cells)
                    if (!write_cell(ws, s.cell(e.index))) return false;
                return true;
            });
        if (!written) return false;
        if (auto values = full_precision_numbers(s); !values.empty())
            late_numbers_.push_back({sheet, std::move(values)});
        return true;
    }

    // Numbers the package patch must still give their 17 digits, per sheet.
    const std::vector<PackagePatch::NumberPatch>& late_numbers() const { return late_numbers_; }

private:
    // In constant-memory mode libxlsxwriter stages a sheet's rows as XML in a temporary file
    // and copies it into the sheet's part at its close; the rows are written there directly,
    // as it would write them, while it keeps the part around them (dimension, merges, page
    // setup). Any other state of the sheet takes libxlsxwriter's own road.
    static bool streams_rows(const lxw_worksheet* ws) {
        return ws->optimize && ws->file != nullptr && ws->file == ws->optimize_tmpfile &&
               ws->optimize_row != nullptr && !ws->optimize_row->row_changed &&
               !ws->optimize_row->data_changed;
    }

    bool stream_rows(const Sheet& s, lxw_worksheet* ws) {
        SheetData data(ws->file);
        each_row(s, [&](int32_t r, const RowHeight* height, const Entries& cells) {
            const double points = height ? custom_points(s, *height) : 0;
            if (points <= 0 && cells.empty()) return true;
            // As libxlsxwriter counts a row given a height into the sheet's extent.
            if (points > 0) extend(ws, r, ws->dim_colmin == LXW_COL_MAX ? 0 : ws->dim_colmin);
            data.begin_row(r, points);
            for (const Sheet::RowEntry& e : cells)
                stream_cell(data, ws, s.cell(e.index));
            data.end_row();
            return true;
        });
        return data.finish();
    }

    using RowHeight = std::pair<int32_t, uint32_t>;
    using Entries = std::vector<Sheet::RowEntry>;

    // Visits every row strictly in order, up to the last that holds a cell or a height, with
    // its final height (or none) and its cells; stops at the first visit that answers false.
    template <class Visit>
    static bool each_row(const Sheet& s, Visit visit) {
        static const Entries no_cells;
        const auto heights = s.final_row_heights();
        const int32_t last =
            std::max(s.row_count(), heights.empty() ? 0 : heights.back().first + 1);
        size_t h = 0;
        for (int32_t r = 0; r < last; ++r) {
            const RowHeight* height =
                h < heights.size() && heights[h].first == r ? &heights[h++] : nullptr;
            if (!visit(r, height, r < s.row_count() ? s.row(r) : no_cells)) return false;
        }
        return true;
    }

    void stream_cell(SheetData& data, lxw_worksheet* ws, const Cell& c) {
        const int16_t col = static_cast<int16_t>(c.col - 1);
        lxw_format* f = format(c.xf);
        const uint32_t style = f ? static_cast<uint32_t>(lxw_format_get_xf_index(f)) : 0;
        switch (c.kind) {
        case CellKind::number:
            data.number(col, c.number, style);
            break;
        case CellKind::text: {
            const std::string& text = book_.shared_strings.at(c.text);
            if (text.empty()) {
                if (f == nullptr) return;
                data.blank(col, style);
            } else if (text.size() > max_text_chars || text.find('_') != std::string::npos) {
                data.text(col, clip_text(literal_escapes(text)), style);
            } else {
                data.text(col, text, style);
            }
            break;
        }
        case CellKind::none:
            if (f == nullptr) return;
            data.blank(col, style);
            break;
        }
        extend(ws, c.row, col);
    }

    static void extend(lxw_worksheet* ws, int32_t row, int16_t col) {
        const auto r = static_cast<lxw_row_t>(row);
        const auto c = static_cast<lxw_col_t>(col);
        ws->dim_rowmin = std::min(ws->dim_rowmin, r);
        ws->dim_rowmax = std::max(ws->dim_rowmax, r);
        ws->dim_colmin = std::min(ws->dim_colmin, c);
        ws->dim_colmax = std::max(ws->dim_colmax, c);
    }

    // A row's height in points, or 0 for a row at the sheet's default height.
    static double custom_points(const Sheet& s, const RowHeight& height) {
        const double points = row_points(height.second);
        const double default_points =
            s.default_row_height > 0 ? row_points(s.default_row_height) : LXW_DEF_ROW_HEIGHT;
        return points == default_points ? 0 : points;
    }

    lxw_format* format(uint32_t xf) {
        xf = written_as_[xf];
        if (xf == 0) return nullptr; // the workbook's default format
        if (lxw_format* f = formats_[xf]) return f;
        const Format& m = book_.format(xf);
        lxw_format* f = workbook_add_format(wb_);
        const std::string& font = book_.font_names.at(m.font_name);
        format_set_font_name(f, font.c_str());
        format_set_font_size(f, m.font_size);
        // A plain Calibri 11 would share the default font entry, whose face and size the patch
        // below replaces when the workbook's default font is another.
        if (font == "Calibri" && m.font_size == 11 && !is_calibri_11(book_))
            format_set_font_charset(f, 1);
        if (m.bold) format_set_bold(f);
        if (m.italic) format_set_italic(f);
        if (m.underline) format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (m.strikeout) format_set_font_strikeout(f);
        if (m.has_text_colour) format_set_font_color(f, lxw_colour(m.text_colour));
        if (m.has_fill) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, lxw_colour(m.fill));
        }
        switch (m.halign) {
        case HAlign::general:
            break;
        case HAlign::left:
            format_set_align(f, LXW_ALIGN_LEFT);
            break;
        case HAlign::center:
            format_set_align(f, LXW_ALIGN_CENTER);
            break;
        case HAlign::right:
            format_set_align(f, LXW_ALIGN_RIGHT);
            break;
        }
        switch (m.valign) {
        case VAlign::top:
            format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
            break;
        case VAlign::center:
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            break;
        case VAlign::bottom:
            break; // the spreadsheet's default
        }
        if (m.wrap) format_set_text_wrap(f);
        if (m.number_format != 0)
            format_set_num_format(f, book_.number_formats.at(m.number_format).c_str());
        using SetStyle = void (*)(lxw_format*, uint8_t);
        using SetColour = void (*)(lxw_format*, lxw_color_t);
        static constexpr SetStyle styles[4] = {format_set_left, format_set_right, format_set_top,
                                               format_set_bottom};
        static constexpr SetColour colours[4] = {format_set_left_color, format_set_right_color,
                                                 format_set_top_color, format_set_bottom_color};
        for (size_t side = 0; side < 4; ++side) {
            const Border& b = m.borders[side];
            if (b.style == BorderStyle::none) continue;
            styles[side](f, static_cast<uint8_t>(b.style));
            colours[side](f, lxw_colour(b.colour));
        }
        formats_[xf] = f;
        return f;
    }

    bool write_cell(lxw_worksheet* ws, const Cell& c) {
        const auto row = static_cast<lxw_row_t>(c.row);
        const auto col = static_cast<lxw_col_t>(c.col - 1);
        switch (c.kind) {
        case CellKind::number:
            return worksheet_write_number(ws, row, col, c.number, format(c.xf)) == LXW_NO_ERROR;
        case CellKind::text: {
            const std::string& s = book_.shared_strings.at(c.text);
            lxw_format* f = format(c.xf);
            if (s.empty()) return c.xf == 0 || worksheet_write_blank(ws, row, col, f) == 0;
            if (s.size() > max_text_chars || s.find('_') != std::string::npos) {
                std::string text = clip_text(literal_escapes(s));
                return worksheet_write_string(ws, row, col, text.c_str(), f) == LXW_NO_ERROR;
            }
            return worksheet_write_string(ws, row, col, s.c_str(), f) == LXW_NO_ERROR;
        }
        case CellKind::none:
            if (c.xf == 0) return true;
            return worksheet_write_blank(ws, row, col, format(c.xf)) == LXW_NO_ERROR;
        }
        return false;
    }

    // A row at the sheet's default height stays implicit: the file leaves its height out.
    static bool row_height(const Sheet& s, lxw_worksheet* ws, const RowHeight& height) {
        double points = custom_points(s, height);
        if (points == 0) return true;
        // libxlsxwriter leaves out the height of a row of exactly its own default (15 points),
        // which on a sheet of another default would read as that default: nudge it off 15.
        if (points == LXW_DEF_ROW_HEIGHT) points += 1e-9;
        return worksheet_set_row(ws, static_cast<lxw_row_t>(height.first), points, nullptr) ==
               LXW_NO_ERROR;
    }

    bool settings(const Sheet& s, lxw_worksheet* ws) {
        worksheet_gridlines(ws,
                            s.show_grid_lines ? LXW_SHOW_SCREEN_GRIDLINES : LXW_HIDE_ALL_GRIDLINES);
        if (!s.show_zero_values) worksheet_hide_zero(ws);
        if (s.default_row_height > 0)
            worksheet_set_default_row(ws, row_points(s.default_row_height), LXW_FALSE);

        auto widths = s.final_col_widths();
        int32_t next = 1; // first column not yet given a width
        auto fill_default = [&](int32_t upto) {
            return s.default_col_width <= 0 || next > upto ||
                   worksheet_set_column(ws, static_cast<lxw_col_t>(next - 1),
                                        static_cast<lxw_col_t>(upto - 1),
                                        user_width(s.default_col_width), nullptr) == 0;
        };
        for (const auto& [col, width] : widths) {
            if (!fill_default(col - 1) ||
                worksheet_set_column(ws, static_cast<lxw_col_t>(col - 1),
                                     static_cast<lxw_col_t>(col - 1), user_width(width), nullptr))
                return false;
            next = col + 1;
        }
        if (!fill_default(Sheet::max_cols)) return false;

        std::vector<lxw_row_t> breaks;
        for (int32_t r : s.final_page_breaks()) {
            if (breaks.size() == LXW_BREAKS_MAX) break; // the most the format holds
            breaks.push_back(static_cast<lxw_row_t>(r));
        }
        if (!breaks.empty()) {
            breaks.push_back(0);
            if (worksheet_set_h_pagebreaks(ws, breaks.data())) return false;
        }

        const PageSetup& p = s.page;
        if (p.paper_size > 0) worksheet_set_paper(ws, static_cast<uint8_t>(p.paper_size));
        if (p.scale >= 10 && p.scale <= 400)
            worksheet_set_print_scale(ws, static_cast<uint16_t>(p.scale));
        if (p.orientation == 1) worksheet_set_landscape(ws);
        if (p.orientation == 2) worksheet_set_portrait(ws);
        if (p.margins_set)
            worksheet_set_margins(ws, p.margin_left, p.margin_right, p.margin_top, p.margin_bottom);
        if (s.repeat_row_first >= 0 &&
            worksheet_repeat_rows(ws, static_cast<lxw_row_t>(s.repeat_row_first),
                                  static_cast<lxw_row_t>(s.repeat_row_last)))
            return false;
        if (s.repeat_col_first >= 1 &&
            worksheet_repeat_columns(
                ws, static_cast<lxw_col_t>(s.repeat_col_first - 1),
                static_cast<lxw_col_t>(std::min(s.repeat_col_last, Sheet::max_cols) - 1)))
            return false;
        if (s.freeze_rows > 0 || s.freeze_cols > 0)
            worksheet_freeze_panes(ws, static_cast<lxw_row_t>(s.freeze_rows),
                                   static_cast<lxw_col_t>(s.freeze_cols));
        return true;
    }

    const Workbook& book_;
    lxw_workbook* wb_;
    std::vector<lxw_format*> formats_;
    std::vector<uint32_t> written_as_;
    std::vector<PackagePatch::NumberPatch> late_numbers_;
};

PackagePatch patches_for(const Workbook& book, std::vector<PackagePatch::NumberPatch> numbers) {
    PackagePatch patch;
    if (!is_calibri_11(book)) {
        patch.default_font = book.default_font();
        patch.default_font_size = book.default_font_size();
    }
    const auto& sheets = book.sheets();
    for (size_t i = 0; i < sheets.size(); ++i) {
        const PageSetup& p = sheets[i]->page;
        if (p.copies > 1 || p.black_and_white)
            patch.sheets.push_back({i + 1, p.copies > 1 ? p.copies : 0, p.black_and_white});
    }
    patch.numbers = std::move(numbers);
    return patch;
}

// libxlsxwriter stages each part in a temporary file whose writes it does not check: a part cut
// short by a full disk or a file-size limit is packed as it is. Every XML part of the written
// package must end with its root element's end tag.
bool whole_part(zip_t* z, zip_uint64_t index) {
    zip_file_t* f = zip_fopen_index(z, index, 0);
    if (f == nullptr) return false;
    std::string head, tail;
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
        if (head.size() < 512)
            head.append(buf, std::min(static_cast<size_t>(n), 512 - head.size()));
        tail.append(buf, static_cast<size_t>(n));
        if (tail.size() > 256) tail.erase(0, tail.size() - 256);
    }
    const bool read = n == 0 && zip_fclose(f) == 0; // the CRC is checked at the end
    if (!read) return false;
    size_t at = 0;
    while ((at = head.find('<', at)) != std::string::npos &&
           (head.compare(at, 2, "<?") == 0 || head.compare(at, 2, "<!") == 0))
        ++at;
    if (at == std::string::npos) return false;
    const size_t end = head.find_first_of(" />\r\n\t", at + 1);
    if (end == std::string::npos) return false;
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' '))
        tail.pop_back();
    const std::string close = "</" + head.substr(at + 1, end - at - 1) + ">";
    if (tail.size() >= close.size() &&
        tail.compare(tail.size() - close.size(), close.size(), close) == 0)
        return true;
    // A root without content closes itself.
    return tail.size() >= 2 && tail.compare(tail.size() - 2, 2, "/>") == 0 &&
           head.find('<', head.find('>', at)) == std::string::npos;
}

bool whole_package(const std::string& path, std::string& why) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (z == nullptr) {
        why = "the written workbook '" + path + "' cannot be read back";
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(z, 0);
    bool ok = count > 0;
    for (zip_int64_t i = 0; ok && i < count; ++i) {
        const char* name = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
        const std::string_view part = name != nullptr ? name : "";
        const bool xml = part.ends_with(".xml") || part.ends_with(".rels");
        if (name == nullptr || (xml && !whole_part(z, static_cast<zip_uint64_t>(i)))) {
            why = "the workbook's part " + std::string(part) +
                  " was not written whole (a full disk or a file-size limit)";
            ok = false;
        }
    }
    zip_discard(z);
    return ok;
}

} // namespace

bool write_xlsx(const Workbook& book, const std::string& path, std::string& why) {
    // Cells past the format's last row or column would be lost: such a sheet is not saved, as
    // an .xls too large for its format is not.
    for (const auto& s : book.sheets())
        if (s->beyond_limits()) {
            why = "a sheet holds cells beyond the format's 1,048,576 rows or 16,384 columns";
            return false;
        }
    // libxlsxwriter's temporary files go beside the workbook, on the disk that must hold it.
    std::string folder = host::base::folder_of(path);
    lxw_workbook_options options{};
    options.tmpdir = folder.data();
    options.constant_memory = texts_inline(book) ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    if (!wb) {
        why = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    Writer writer(book, wb);
    bool ok = true;
    for (size_t i = 0; i < book.sheets().size(); ++i) {
        const Sheet* s = book.sheets()[i].get();
        if (!writer.write_sheet(*s, i + 1)) {
            why = "the sheet '" + s->name() + "' cannot be written";
            ok = false;
            break;
        }
    }
    if (book.sheets().empty()) ok = workbook_add_worksheet(wb, nullptr) != nullptr;
    // workbook_close frees the workbook whatever happens; only then is the file complete.
    errno = 0;
    if (const lxw_error rc = workbook_close(wb); rc != LXW_NO_ERROR) {
        const int error = errno;
        why = "cannot write '" + path +
              "': " + (error != 0 ? std::strerror(error) : lxw_strerror(rc));
        return false;
    }
    if (!ok) return false;
    if (!whole_package(path, why)) return false;
    PackagePatch patch = patches_for(book, writer.late_numbers());
    if (!patch.empty() && !apply_patch(path, patch)) {
        why = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace fenqar::workbook
