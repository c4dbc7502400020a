// The in-memory workbook behind the flat C interface. Both file writers (.xlsx and .xls) read
// this model; nothing here knows about a file format beyond the limits it enforces.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace fenqar::workbook {

// Colours are 0x00BBGGRR, as the callers pass them.
using Colour = uint32_t;

enum class HAlign : uint8_t { general = 0, left = 1, center = 2, right = 3 };
enum class VAlign : uint8_t { top = 0, center = 1, bottom = 2 };

// 0 none, 1 thin, 2 medium, 3 dashed, 4 dotted, 5 thick, 6 double, 7 hair.
enum class BorderStyle : uint8_t { none = 0, thin, medium, dashed, dotted, thick, dbl, hair };

enum BorderSide : uint8_t { side_left = 0, side_right = 1, side_top = 2, side_bottom = 3 };

struct Border {
    BorderStyle style = BorderStyle::none;
    Colour colour = 0;

    bool operator==(const Border&) const = default;
};

// One whole cell format. Texts (font name, number format) are ids into the workbook's string
// pools, so that a record is a small value that hashes and compares cheaply.
struct Format {
    uint32_t font_name = 0;     // Workbook::font_names
    uint32_t number_format = 0; // Workbook::number_formats; 0 is "General"
    uint16_t font_size = 11;    // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool has_text_colour = false; // false: the application's automatic colour
    bool has_fill = false;
    bool wrap = false;
    HAlign halign = HAlign::general;
    VAlign valign = VAlign::bottom;
    Colour text_colour = 0;
    Colour fill = 0;
    std::array<Border, 4> borders{}; // indexed by BorderSide

    bool operator==(const Format&) const = default;
};

struct FormatHash {
    size_t operator()(const Format& f) const noexcept;
};

// Interned texts: each distinct text gets one id, in order of first use.
class StringPool {
public:
    uint32_t intern(std::string_view text);
    const std::string& at(uint32_t id) const { return texts_[id]; }
    size_t size() const { return texts_.size(); }
    const std::vector<std::string>& texts() const { return texts_; }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    std::vector<std::string> texts_;
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> ids_;
};

enum class CellKind : uint8_t { none = 0, text, number };

// One cell, 24 bytes. A text's value is an id into Workbook::shared_strings.
struct Cell {
    union {
        double number;
        uint32_t text;
    };
    uint32_t xf = 0; // index into Workbook::formats
    int32_t row = 0; // from 0
    int16_t col = 0; // from 1
    CellKind kind = CellKind::none;

    Cell() : number(0) {}
};

// Inclusive block of cells; rows from 0, columns from 1.
struct Range {
    int32_t row1, col1, row2, col2;
};

struct PageSetup {
    int paper_size = 0;  // the report's code; 0 printer default
    int scale = 0;       // 10..400 when set, else 0
    int copies = 0;      // 0 not set
    int orientation = 0; // 0 default, 1 landscape, 2 portrait
    bool black_and_white = false;
    bool margins_set = false;
    double margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0; // inches
};

class Sheet {
public:
    // Format limits of the .xlsx package; the .xls writer checks its own smaller ones.
    static constexpr int32_t max_rows = 1048576;
    static constexpr int32_t max_cols = 16384;

    explicit Sheet(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

    // The cell at (row, col), created on first request; its index in cells() is stable.
    // Answers nullopt outside the sheet's limits.
    std::optional<uint32_t> cell_index(int32_t row, int16_t col);
    Cell& cell(uint32_t index) { return cells_[index]; }
    const Cell& cell(uint32_t index) const { return cells_[index]; }
    const std::vector<Cell>& cells() const { return cells_; }

    // Cell indexes of one row, sorted by column; rows past the last used row are empty.
    int32_t row_count() const { return static_cast<int32_t>(rows_.size()); }
    struct RowEntry {
        int16_t col;
        uint32_t index;
    };
    const std::vector<RowEntry>& row(int32_t r) const { return rows_[r]; }
    int16_t max_col() const { return max_col_; }
    // Whether a cell or a merge was asked for past the last row or column the format holds.
    bool beyond_limits() const { return beyond_limits_; }

    // Refuses (false) a block outside the limits or overlapping an earlier merge.
    bool merge(const Range& r);
    const std::vector<Range>& merges() const { return merges_; }
    // Whether (row, col) lies inside a merge but is not its first cell: no reader shows it.
    bool covered(int32_t row, int16_t col) const;

    bool show_grid_lines = true;
    bool show_zero_values = true;
    uint32_t default_row_height = 0;                       // twips, 0 not set
    std::vector<std::pair<int32_t, uint32_t>> row_heights; // (row from 0, twips), last call wins
    std::vector<std::pair<int32_t, uint32_t>> col_widths;  // (column from 1, 1/256 char)
    uint32_t default_col_width = 0;                        // 1/256 char, 0 not set
    std::vector<int32_t> page_breaks;                      // a new page starts at this row (from 0)
    PageSetup page;
    int32_t repeat_row_first = -1, repeat_row_last = -1; // rows from 0, inclusive; -1 none
    int32_t repeat_col_first = -1, repeat_col_last = -1; // columns from 1, inclusive
    int32_t freeze_rows = 0, freeze_cols = 0;

    // Sorted, de-duplicated views the writers use.
    std::vector<std::pair<int32_t, uint32_t>> final_row_heights() const;
    std::vector<std::pair<int32_t, uint32_t>> final_col_widths() const;
    std::vector<int32_t> final_page_breaks() const;

private:
    std::string name_;
    std::vector<Cell> cells_;
    std::vector<std::vector<RowEntry>> rows_;
    int16_t max_col_ = 0;
    bool beyond_limits_ = false;
    std::vector<Range> merges_;
    // The overlap test of merge(): the column intervals of short merges per row, sorted, and
    // the merges taller than tall_rows, which are not spread over their rows.
    static constexpr int32_t tall_rows = 64;
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> merged_cols_;
    std::vector<uint32_t> tall_merges_;
    // The first cells of the short merges (row << 16 | column), for covered().
    std::unordered_set<int64_t> short_merge_firsts_;
};

enum class FileKind { xlsx, xls };

class Workbook {
public:
    Workbook(FileKind kind, std::string_view default_font, uint16_t default_font_size);

    FileKind kind() const { return kind_; }

    // Answers nullptr for a name the file format refuses: empty, over 31 UTF-16 units, holding
    // one of []:*?/\ or a control character, starting or ending with an apostrophe, invalid
    // UTF-8, or already used (letter case ignored).
    Sheet* add_sheet(std::string_view name);
    const std::vector<std::unique_ptr<Sheet>>& sheets() const { return sheets_; }

    // The format table; index 0 is the default format (the default font, nothing else).
    const std::vector<Format>& formats() const { return formats_; }
    const Format& format(uint32_t xf) const { return formats_[xf]; }
    uint32_t intern(const Format& f);

    StringPool font_names;
    StringPool number_formats; // id 0 is "General"
    StringPool shared_strings;

    const std::string& default_font() const { return font_names.at(0); }
    uint16_t default_font_size() const { return formats_[0].font_size; }

private:
    FileKind kind_;
    std::vector<std::unique_ptr<Sheet>> sheets_;
    std::vector<Format> formats_;
    std::unordered_map<Format, uint32_t, FormatHash> format_ids_;
};

// Text as the workbook stores it: valid UTF-8 (invalid bytes become U+FFFD) with CR LF turned
// into LF.
std::string normalise_text(std::string_view text);
// False when `text` is plain ASCII without CR, which normalise_text keeps as it is.
bool needs_normalising(std::string_view text);

// Number of characters (code points) of valid UTF-8.
size_t utf8_length(std::string_view text);

// Number of UTF-16 code units of valid UTF-8: the length the file formats count in names.
size_t utf16_length(std::string_view text);

// The text without control characters, which names and formats cannot hold in the files.
std::string without_controls(std::string_view text);

// Whether `text` is valid UTF-8.
bool valid_utf8(std::string_view text);

} // namespace fenqar::workbook
