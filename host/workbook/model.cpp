/*
 * Holds a workbook in memory while it is filled: cells and merged ranges per sheet, with formats
 * and texts stored once and named by index. New cells are appended to one list, and each row keeps
 * entries sorted by column that point into it, so an index stays good as cells are added. Merges
 * never overlap; short ones are indexed row by row and tall ones listed apart, so both adding a
 * merge and testing a cell look in both places. The text functions check, measure and clean UTF-8,
 * and sheet names pass through some of them before a sheet is added.
 */
#include "host/workbook/model.h"

#include "host/base/utf8.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace fenqar::workbook {

namespace {

inline void mix(uint64_t& h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
}

// Decodes one code point at s[i]; answers its length in bytes, 0 when the bytes are not UTF-8.
size_t decode(std::string_view s, size_t i, char32_t& cp) {
    const host::base::utf8::Decoded d = host::base::utf8::decode(s, i);
    cp = d.c;
    return d.valid ? d.size : 0;
}

void append_utf8(std::string& out, char32_t cp) {
    host::base::utf8::append(out, cp);
}

// Simple upper-case folding for the duplicate test of sheet names: ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic, the scripts whose case the spreadsheet folds in names.
char32_t fold(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return c;
    // 0xF7 is the division sign, which sits among the letters but has no case.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Most pairs here have the capital on the even code, as in 0x100 and 0x101. In these two
        // runs it is on the odd one, so 0x13A folds to 0x139.
        bool odd_lower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (odd_lower) return (c % 2 == 0) ? c - 1 : c;
        // These have no capital next to them; the parity rule would turn 0x149 into 0x148, another
        // letter.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        return (c % 2 == 1) ? c - 1 : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

// Gives an empty string for text that is not UTF-8, so two invalid names would compare equal;
// add_sheet checks validity first.
std::u32string folded(std::string_view s) {
    std::u32string out;
    char32_t cp = 0;
    for (size_t i = 0; i < s.size();) {
        size_t n = decode(s, i, cp);
        if (n == 0) return {};
        out += fold(cp);
        i += n;
    }
    return out;
}

} // namespace

size_t FormatHash::operator()(const Format& f) const noexcept {
    uint64_t h = f.font_name;
    mix(h, f.number_format);
    mix(h, f.font_size);
    // Each property has its own bits: the flags take 0 to 6, the alignments start at 8 and 12.
    mix(h, (uint64_t{f.bold} << 0) | (uint64_t{f.italic} << 1) | (uint64_t{f.underline} << 2) |
               (uint64_t{f.strikeout} << 3) | (uint64_t{f.has_text_colour} << 4) |
               (uint64_t{f.has_fill} << 5) | (uint64_t{f.wrap} << 6) | (uint64_t(f.halign) << 8) |
               (uint64_t(f.valign) << 12));
    mix(h, (uint64_t{f.text_colour} << 32) | f.fill);
    for (const Border& b : f.borders)
        mix(h, (uint64_t(b.style) << 32) | b.colour);
    return static_cast<size_t>(h);
}

// The id is the text's position in the pool, so entries must not be removed or reordered once an
// id is given out.
uint32_t StringPool::intern(std::string_view text) {
    if (auto it = ids_.find(text); it != ids_.end()) return it->second;
    uint32_t id = static_cast<uint32_t>(texts_.size());
    texts_.emplace_back(text);
    ids_.emplace(texts_.back(), id);
    return id;
}

// Finds the cell or creates it. Positions outside the sheet get no index, but only those past the
// upper limits are remembered as beyond the format; a negative row or a column below 1 is not.
std::optional<uint32_t> Sheet::cell_index(int32_t row, int16_t col) {
    if (row < 0 || row >= max_rows || col < 1 || col > max_cols) {
        beyond_limits_ = beyond_limits_ || row >= max_rows || col > max_cols;
        return std::nullopt;
    }
    if (row >= row_count()) rows_.resize(static_cast<size_t>(row) + 1);
    auto& entries = rows_[static_cast<size_t>(row)];
    // Output runs left to right, so the new cell is nearly always the last of its row.
    auto pos = entries.end();
    // The search is needed only when the row already reaches this column. Inserting at the found
    // place keeps the row sorted, which later searches, lost_by_merge among them, depend on.
    if (!entries.empty() && entries.back().col >= col) {
        pos = std::lower_bound(entries.begin(), entries.end(), col,
                               [](const RowEntry& e, int16_t c) { return e.col < c; });
        if (pos != entries.end() && pos->col == col) return pos->index;
    }
    uint32_t index = static_cast<uint32_t>(cells_.size());
    Cell& c = cells_.emplace_back();
    c.row = row;
    c.col = col;
    entries.insert(pos, RowEntry{col, index});
    max_col_ = std::max(max_col_, col);
    return index;
}

// Adds the range only if it is valid, spans more than one cell and touches no earlier merge. The
// tests come before any change, so a refused range leaves the merge lists as they were.
bool Sheet::merge(const Range& r) {
    beyond_limits_ = beyond_limits_ || r.row2 >= max_rows || r.col2 > max_cols;
    if (r.row1 < 0 || r.row2 >= max_rows || r.row1 > r.row2 || r.col1 < 1 || r.col2 > max_cols ||
        r.col1 > r.col2)
        return false;
    if (r.row1 == r.row2 && r.col1 == r.col2) return false; // a single cell is no merge
    using Intervals = std::vector<std::pair<int32_t, int32_t>>;
    auto overlaps = [&](const Intervals& v) {
        // The intervals of a row are sorted and disjoint, so only two neighbours can overlap. With
        // 2-4 and 8-9 present, columns 5-7 fit: 8 lies past 7 and 4 before 5. Columns 4-7 do not,
        // since the left neighbour ends at 4.
        auto it = std::lower_bound(v.begin(), v.end(), std::pair{r.col1, INT32_MIN});
        if (it != v.end() && it->first <= r.col2) return true;
        return it != v.begin() && std::prev(it)->second >= r.col1;
    };
    auto crosses = [&](const Range& m) {
        return m.row1 <= r.row2 && m.row2 >= r.row1 && m.col1 <= r.col2 && m.col2 >= r.col1;
    };
    for (uint32_t k : tall_merges_)
        if (crosses(merges_[k])) return false;
    // Rows of short merges are indexed one by one; a tall merge is checked against the rows
    // that hold any, so no merge costs more than the rows in use.
    for (auto it = merged_cols_.lower_bound(r.row1);
         it != merged_cols_.end() && it->first <= r.row2; ++it)
        if (overlaps(it->second)) return false;
    merges_.push_back(r);
    if (r.row2 - r.row1 >= tall_rows) {
        tall_merges_.push_back(static_cast<uint32_t>(merges_.size() - 1));
        return true;
    }
    // Packs row and column into one key: row 2, column 3 gives 2 * 65536 + 3 = 131075. covered
    // must build its key the same way.
    short_merge_firsts_.insert(int64_t{r.row1} << 16 | r.col1);
    for (int32_t row = r.row1; row <= r.row2; ++row) {
        Intervals& v = merged_cols_[row];
        v.insert(std::lower_bound(v.begin(), v.end(), std::pair{r.col1, r.col2}),
                 std::pair{r.col1, r.col2});
    }
    return true;
}

bool Sheet::covered(int32_t row, int16_t col) const {
    if (merges_.empty()) return false;
    auto inside = [&](const Range& m) {
        return m.row1 <= row && m.row2 >= row && m.col1 <= col && m.col2 >= col;
    };
    auto away_from_first = [&](const Range& m) { return row != m.row1 || col != m.col1; };
    // Merges do not overlap, so the first one that contains the cell settles the answer.
    for (uint32_t k : tall_merges_)
        if (inside(merges_[k])) return away_from_first(merges_[k]);
    auto it = merged_cols_.find(row);
    if (it == merged_cols_.end()) return false;
    const auto& v = it->second;
    // Steps to the first interval starting after col; the one before it is the only one that can
    // hold the cell. For a merge of rows 5-6, columns 2-4, cell (5, 3) is covered by the column
    // test, (6, 2) because its key is not among the firsts, and (5, 2) is not covered.
    auto at = std::upper_bound(v.begin(), v.end(), std::pair{static_cast<int32_t>(col), INT32_MAX});
    if (at == v.begin() || std::prev(at)->second < col) return false;
    if (std::prev(at)->first < col) return true;
    // The merge's first column: only its top row is its first cell.
    return !short_merge_firsts_.contains(int64_t{row} << 16 | col);
}

namespace {

// A later call for the same row or column replaces the earlier one, and the map returns the pairs
// in ascending order.
template <class K, class V>
std::vector<std::pair<K, V>> last_wins(const std::vector<std::pair<K, V>>& calls) {
    std::map<K, V> m;
    for (const auto& [k, v] : calls)
        m[k] = v;
    return {m.begin(), m.end()};
}

} // namespace

std::vector<std::pair<int32_t, uint32_t>> Sheet::final_row_heights() const {
    return last_wins(row_heights);
}

std::vector<std::pair<int32_t, uint32_t>> Sheet::final_col_widths() const {
    return last_wins(col_widths);
}

std::vector<int32_t> Sheet::final_page_breaks() const {
    std::vector<int32_t> v;
    // Row 0 is dropped because no page can end before the sheet's first row.
    for (int32_t r : page_breaks)
        if (r > 0 && r < max_rows) v.push_back(r);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// Interns the default format before any other, so it gets index 0, the one fold_formats always
// keeps.
Workbook::Workbook(FileKind kind, std::string_view default_font, uint16_t default_font_size)
    : kind_(kind) {
    font_names.intern(default_font.empty() ? std::string_view("Calibri") : default_font);
    number_formats.intern("General");
    Format base;
    base.font_size = default_font_size ? default_font_size : 11;
    intern(base);
}

uint32_t Workbook::intern(const Format& f) {
    if (auto it = format_ids_.find(f); it != format_ids_.end()) return it->second;
    uint32_t id = static_cast<uint32_t>(formats_.size());
    formats_.push_back(f);
    format_ids_.emplace(f, id);
    return id;
}

Sheet* Workbook::add_sheet(std::string_view name) {
    // Validity is tested before the length, because utf16_length judges characters by their lead
    // bytes alone.
    if (name.empty() || !valid_utf8(name) || utf16_length(name) > 31) return nullptr;
    if (name.find_first_of("[]:*?/\\") != std::string_view::npos) return nullptr;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return nullptr; // the application refuses control characters
    if (name.front() == '\'' || name.back() == '\'') return nullptr;
    std::u32string key = folded(name);
    for (const auto& s : sheets_)
        if (folded(s->name()) == key) return nullptr;
    // The sheet is held through a pointer of its own, so the address returned stays good when the
    // list grows.
    sheets_.push_back(std::make_unique<Sheet>(std::string(name)));
    return sheets_.back().get();
}

bool valid_utf8(std::string_view text) {
    return host::base::utf8::valid(text);
}

// Counts lead bytes, and a four-byte lead twice: a letter, an accented letter and an emoji take 1
// + 2 + 4 bytes and give 1 + 1 + 2 = 4 units.
size_t utf16_length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++n;
        if ((c & 0xF8) == 0xF0) ++n; // beyond the basic plane: a surrogate pair
    }
    return n;
}

// Can work byte by byte, because the bytes of a multi-byte UTF-8 character are all 0x80 or above.
std::string without_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

size_t utf8_length(std::string_view text) {
    return host::base::utf8::lead_count(text);
}

bool needs_normalising(std::string_view text) {
    for (char ch : text)
        if (ch == '\r' || (static_cast<unsigned char>(ch) & 0x80)) return true;
    return false;
}

// Text that is plain ASCII without a carriage return is copied as it stands, with no decoding.
std::string normalise_text(std::string_view text) {
    if (!needs_normalising(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    char32_t cp = 0;
    for (size_t i = 0; i < text.size();) {
        // Skips only the CR; the LF is copied on the next turn. A CR without an LF after it stays
        // in the text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        size_t n = decode(text, i, cp);
        if (n == 0) {
            // Each undecodable byte gets its own replacement character, and moving on by one byte
            // lets a valid character right after it survive.
            append_utf8(out, 0xFFFD);
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

} // namespace fenqar::workbook
