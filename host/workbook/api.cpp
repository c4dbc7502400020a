// The flat C interface over the in-memory model: handle registry and the setters.
#include "host/workbook/fenqar_workbook.h"
#include "host/workbook/lost_values.h"
#include "host/workbook/model.h"
#include "host/workbook/writers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace fenqar::workbook {
namespace {

// Workbook and sheet handles live above this mark, cell handles below it, so that a handle of
// one kind never reaches an object of another.
constexpr uint32_t object_mark = 0xF0000000u;
// A cell handle holds a block id in its upper 16 bits and the cell's offset within that block in
// its lower 16: block 3, offset 5 is 0x00030005.
constexpr uint32_t block_bits = 16;
constexpr uint32_t block_size = 1u << block_bits;
// 0xF0000000 >> 16 is 61440, so the highest block id is 0xEFFF and the largest cell handle,
// 0xEFFFFFFF, still lies below object_mark.
constexpr uint32_t max_blocks = object_mark >> block_bits;

// Formats change through single-attribute setters; a transition from (format, setter, argument)
// to the resulting format is remembered so that repeated setters skip hashing whole records.
struct TransitionKey {
    // `from` is a format index of one workbook and `arg` may be an id from that workbook's pools,
    // so a key has no meaning in another book.
    uint32_t from;
    uint32_t op;
    uint64_t arg;
    bool operator==(const TransitionKey&) const = default;
};
struct TransitionHash {
    size_t operator()(const TransitionKey& k) const noexcept {
        // `from` fills the upper half, so it reaches only bits 32 and up of the product; the shift
        // by 29 below folds them back into the low bits. A collision costs time, not correctness,
        // since equality compares the three fields.
        uint64_t h = (uint64_t{k.from} << 32 | k.op) * 0x9e3779b97f4a7c15ULL;
        return static_cast<size_t>(h ^ (k.arg * 0xc2b2ae3d27d4eb4fULL) ^ (h >> 29));
    }
};

// Owns the workbook. `sheet_handles` is the list DestroyWorkBook walks to retire the sheets, and
// `transitions` sits here because format indexes belong to one book.
struct BookEntry {
    std::unique_ptr<Workbook> book;
    std::vector<uint32_t> sheet_handles;
    std::unordered_map<TransitionKey, uint32_t, TransitionHash> transitions;
};

// `sheet` points at a sheet of the workbook whose handle is `book`, so the entry has to go before
// that workbook does.
struct SheetEntry {
    Sheet* sheet;
    uint32_t book;
    // Entry i covers cell indexes from i * 65536 on; the ids themselves need not be consecutive,
    // as sheets draw them in turn from one registry.
    std::vector<uint32_t> blocks; // global block ids of the sheet's cells, 65536 a block
    LostValues lost;
};

// Leads from a block id back to its owners. The pointers go into the registry's maps, whose
// elements stay in place when the maps grow; erasing an element is what makes them stale, so
// DestroyWorkBook blanks the block first.
struct BlockRef {
    SheetEntry* sheet = nullptr;
    BookEntry* book = nullptr;
    uint32_t base = 0; // index in the sheet's cells of the block's first cell
};

// The state behind the C entries. Nothing here locks it, so callers have to keep their calls from
// overlapping.
struct Registry {
    uint32_t next_object = 1;
    std::unordered_map<uint32_t, BookEntry> books;
    std::unordered_map<uint32_t, SheetEntry> sheets;
    // With block 0 empty, 0 can stand for "no cell", and find_cell turns away every handle below
    // 0x10000.
    std::vector<BlockRef> blocks = std::vector<BlockRef>(1); // block 0 is never handed out
    std::vector<uint32_t> free_blocks;
    std::string default_font = "Calibri";
    uint16_t default_font_size = 11;
    LostValues lost; // every sheet's since the library was loaded

    uint32_t new_object_handle() {
        // Books and sheets draw from one counter, so the first two objects get 0xF0000001 and
        // 0xF0000002 whatever their kinds.
        uint32_t h = object_mark | (next_object++ & ~object_mark);
        if (next_object >= object_mark) next_object = 1;
        return h;
    }

    uint32_t new_block(SheetEntry* s, BookEntry* b, uint32_t base) {
        uint32_t id;
        // New ids are preferred to freed ones: a handle into a destroyed sheet then keeps hitting
        // a blank block until the ids run out and old ones must be used again.
        if (blocks.size() < max_blocks) {
            id = static_cast<uint32_t>(blocks.size());
            blocks.emplace_back();
        } else if (!free_blocks.empty()) {
            id = free_blocks.back();
            free_blocks.pop_back();
        } else {
            // 0 means that neither a new nor a freed block is left; cell_handle passes it on as
            // "no cell".
            return 0;
        }
        blocks[id] = BlockRef{s, b, base};
        return id;
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

BookEntry* find_book(uint32_t h) {
    auto& books = registry().books;
    auto it = books.find(h);
    return it == books.end() ? nullptr : &it->second;
}

SheetEntry* find_sheet(uint32_t h) {
    auto& sheets = registry().sheets;
    auto it = sheets.find(h);
    return it == sheets.end() ? nullptr : &it->second;
}

// The pointers serve the current call; between calls a cell is known by its handle, which codes an
// index and not an address.
struct CellRef {
    Cell* cell = nullptr;
    BookEntry* book = nullptr;
    SheetEntry* sheet = nullptr;
    explicit operator bool() const { return cell != nullptr; }
};

// Splits the handle and checks each part, answering an empty CellRef for 0, a workbook or sheet
// handle, a block not handed out or blanked, and an offset past the sheet's last cell. The setters
// rely on this to ignore bad handles.
CellRef find_cell(uint32_t h) {
    auto& reg = registry();
    uint32_t block = h >> block_bits;
    if (h >= object_mark || block == 0 || block >= reg.blocks.size()) return {};
    const BlockRef& ref = reg.blocks[block];
    if (!ref.sheet) return {};
    uint32_t index = ref.base + (h & (block_size - 1));
    Sheet& s = *ref.sheet->sheet;
    if (index >= s.cells().size()) return {};
    return {&s.cell(index), ref.book, ref.sheet};
}

// Turns a cell's index in its sheet into a handle, taking blocks as they are first needed. Index
// 70000 is block 1 of the sheet, offset 4464, so a sheet without blocks takes two and the answer
// is (blocks[1] << 16) | 4464. Answers 0 when the blocks run out.
uint32_t cell_handle(SheetEntry& se, BookEntry& be, uint32_t index) {
    uint32_t local = index >> block_bits;
    while (se.blocks.size() <= local) {
        uint32_t id =
            registry().new_block(&se, &be, static_cast<uint32_t>(se.blocks.size()) * block_size);
        if (id == 0) return 0;
        se.blocks.push_back(id);
    }
    return (se.blocks[local] << block_bits) | (index & (block_size - 1));
}

// Part of the transition key. Setters that change different attributes need different values here:
// bold and italic both pass 0 or 1 as argument and would otherwise find each other's results.
enum Op : uint32_t {
    op_font_name = 1,
    op_font_size,
    op_bold,
    op_italic,
    op_underline,
    op_strikeout,
    op_wrap,
    op_halign,
    op_valign,
    op_text_colour,
    op_fill,
    op_number_format,
    op_border_all,
    op_border_side,
};

// Applies one attribute change to the cell's format.
template <class Change>
void change_format(uint32_t cell, Op op, uint64_t arg, Change&& change) {
    // Whatever `change` writes must be fully told by `op` and `arg`: on a remembered transition it
    // is not called at all, and a detail left out of the key would give the cell another call's
    // format.
    CellRef ref = find_cell(cell);
    if (!ref) return;
    BookEntry& be = *ref.book;
    TransitionKey key{ref.cell->xf, op, arg};
    if (auto it = be.transitions.find(key); it != be.transitions.end()) {
        ref.cell->xf = it->second;
        return;
    }
    // The change is made to a copy, because other cells may refer to the same record by its index.
    Format f = be.book->format(ref.cell->xf);
    change(f);
    uint32_t xf = be.book->intern(f);
    be.transitions.emplace(key, xf);
    // The cell is written last, so a failure while interning or remembering leaves it with its
    // former format.
    ref.cell->xf = xf;
}

BorderStyle border_style(int16_t s) {
    // A style outside 0..7 counts as no border instead of being refused, so such a call removes
    // the border.
    return (s >= 0 && s <= 7) ? static_cast<BorderStyle>(s) : BorderStyle::none;
}

Colour colour(int32_t c) {
    // Drops the top byte: -1 becomes 0xFFFFFF.
    return static_cast<uint32_t>(c) & 0x00FFFFFFu;
}

uint32_t add_workbook(FileKind kind) {
    auto& reg = registry();
    uint32_t h = reg.new_object_handle();
    BookEntry& be = reg.books[h];
    // The default font is handed over at construction, so SetDefFontName and SetDefFontSize have
    // to be called before the book is added.
    be.book = std::make_unique<Workbook>(kind, reg.default_font, reg.default_font_size);
    return h;
}

SheetEntry* sheet_or_null(uint32_t h) {
    return find_sheet(h);
}

void count_lost(SheetEntry& se, const LostValues& lost) {
    // Counted twice, per sheet and in total, so the total still holds a sheet's losses after its
    // workbook is destroyed.
    se.lost.add(lost);
    registry().lost.add(lost);
}

// With FENQAR_LOST_VALUES naming a file, each sheet of a workbook that goes appends a line
// "NAME<TAB>second values<TAB>values under merges": the tests read it after a whole export.
void report_lost(const SheetEntry& se) {
    const char* file = std::getenv("FENQAR_LOST_VALUES");
    if (file == nullptr || *file == '\0') return;
    // Appending lets several sheets and workbooks share the file. The stream is a temporary,
    // closed at the end of the statement; a file that cannot be opened is passed over silently.
    std::ofstream(file, std::ios::app) << se.sheet->name() << '\t' << se.lost.second_values << '\t'
                                       << se.lost.under_merges << '\n';
}

} // namespace
} // namespace fenqar::workbook

using namespace fenqar::workbook;

// No exception leaves an entry: one that fails (out of memory) answers what it answers for an
// unknown handle, as if nothing was done.
extern "C" {

uint32_t AddWorkBookOOXML(void) noexcept try { return add_workbook(FileKind::xlsx); } catch (...) {
    return 0;
}
uint32_t AddWorkBook(void) noexcept try { return add_workbook(FileKind::xls); } catch (...) {
    return 0;
}

uint32_t AddWorkSheet(uint32_t workbook, const char* name) noexcept try {
    BookEntry* be = find_book(workbook);
    if (!be || !name) return 0;
    Sheet* s = be->book->add_sheet(name);
    if (!s) return 0;
    auto& reg = registry();
    uint32_t h = reg.new_object_handle();
    // The sheet remembers its workbook by handle, which GetCell and SetBackColor2 look up again
    // when they need the BookEntry.
    reg.sheets[h] = SheetEntry{s, workbook, {}, {}};
    // DestroyWorkBook finds sheets through this list; a sheet missing from it would outlive its
    // workbook with a dangling pointer.
    be->sheet_handles.push_back(h);
    return h;
} catch (...) {
    return 0;
}

namespace {
std::string save_fault; // why the last SaveWorkBook failed
} // namespace

int16_t SaveWorkBook(uint32_t workbook, const char* file) noexcept try {
    save_fault.clear();
    BookEntry* be = find_book(workbook);
    if (!be || !file || !*file) {
        // The workbook is judged first: with both an unknown handle and no file name, the reason
        // is "no workbook".
        save_fault = be ? "no file name" : "no workbook";
        return 0;
    }
    return save_workbook(*be->book, file, save_fault) ? 1 : 0;
} catch (...) {
    save_fault = "out of memory";
    return 0;
}

// The pointer goes into save_fault, which the next SaveWorkBook clears or rewrites; copy the text
// before saving again.
const char* GetSaveFault(void) noexcept {
    return save_fault.c_str();
}

// The order matters: the report reads the sheet's name while the workbook still lives, the blocks
// are blanked before the SheetEntry they point to is erased, and the workbook goes last. Answers 0
// for an unknown handle, so a second call does no harm.
int16_t DestroyWorkBook(uint32_t workbook) noexcept try {
    auto& reg = registry();
    auto it = reg.books.find(workbook);
    if (it == reg.books.end()) return 0;
    for (uint32_t sh : it->second.sheet_handles) {
        auto s = reg.sheets.find(sh);
        if (s == reg.sheets.end()) continue;
        report_lost(s->second);
        for (uint32_t b : s->second.blocks) {
            // With its sheet pointer null, the block makes find_cell refuse the cell handles still
            // held by callers.
            reg.blocks[b] = BlockRef{};
            reg.free_blocks.push_back(b);
        }
        reg.sheets.erase(s);
    }
    reg.books.erase(it);
    return 1;
} catch (...) {
    return 0;
}

// A null name, malformed UTF-8 or a name with nothing left once its control characters are gone
// keeps the former default.
void SetDefFontName(const char* name) noexcept try {
    if (!name || !valid_utf8(name)) return;
    std::string clean = without_controls(name);
    if (!clean.empty()) registry().default_font = clean;
} catch (...) {
}

void SetDefFontSize(uint16_t points) noexcept try {
    if (points > 0 && points <= 409) registry().default_font_size = points;
} catch (...) {
}

// Accepts the call and does nothing.
void SetProgress(uint32_t) noexcept {}

void SetShowGridLines(uint32_t sheet, int32_t show) noexcept try {
    if (auto* s = sheet_or_null(sheet)) s->sheet->show_grid_lines = show != 0;
} catch (...) {
}

void SetShowZeroValues(uint32_t sheet, int32_t show) noexcept try {
    if (auto* s = sheet_or_null(sheet)) s->sheet->show_zero_values = show != 0;
} catch (...) {
}

void SetColumnWidth(uint32_t sheet, int32_t column, uint16_t width) noexcept try {
    auto* s = sheet_or_null(sheet);
    if (!s || column < 1 || column > Sheet::max_cols) return;
    // Added to a list, not replacing an earlier width of the same column, so the order of calls is
    // kept.
    s->sheet->col_widths.emplace_back(column, width);
} catch (...) {
}

void SetDefColWidth(uint32_t sheet, uint16_t width) noexcept try {
    if (auto* s = sheet_or_null(sheet)) s->sheet->default_col_width = width;
} catch (...) {
}

void SetRowHeight(uint32_t sheet, int32_t row, uint16_t twips) noexcept try {
    auto* s = sheet_or_null(sheet);
    if (!s || row < 1 || row > Sheet::max_rows) return;
    // Rows count from 1 here and are stored from 0: row 1 is kept as 0. SetBackColor2 takes rows
    // counted from 0.
    s->sheet->row_heights.emplace_back(row - 1, twips);
} catch (...) {
}

void SetDefRowHeight(uint32_t sheet, uint16_t twips) noexcept try {
    if (auto* s = sheet_or_null(sheet)) s->sheet->default_row_height = twips;
} catch (...) {
}

void MergeCells(uint32_t sheet, int32_t row1, int16_t column1, int32_t row2,
                int16_t column2) noexcept try {
    auto* s = sheet_or_null(sheet);
    if (!s) return;
    const Range r{row1, column1, row2, column2};
    // Losses are counted once the sheet has accepted the range; a refused merge adds nothing.
    if (s->sheet->merge(r)) count_lost(*s, lost_by_merge(*s->sheet, r));
} catch (...) {
}

void SetBackColor2(uint32_t sheet, int32_t row1, int16_t column1, int32_t row2, int16_t column2,
                   int32_t c) noexcept try {
    SheetEntry* se = sheet_or_null(sheet);
    if (!se) return;
    BookEntry* be = find_book(se->book);
    if (!be) return;
    // The corners may come in either order. Rows 5 to 2 and columns 3 to 0 become rows 2 to 5 and
    // columns 1 to 3, 12 cells. An area wholly outside the sheet ends with its first row or column
    // past its last, and the loops do not run.
    if (row1 > row2) std::swap(row1, row2);
    if (column1 > column2) std::swap(column1, column2);
    row1 = std::max(row1, 0);
    row2 = std::min(row2, Sheet::max_rows - 1);
    column1 = std::max<int16_t>(column1, 1);
    column2 = std::min<int16_t>(column2, static_cast<int16_t>(Sheet::max_cols));
    for (int32_t r = row1; r <= row2; ++r) {
        for (int32_t col = column1; col <= column2; ++col) {
            auto index = se->sheet->cell_index(r, static_cast<int16_t>(col));
            if (!index) continue;
            // Cells that start from the same format share one transition, so after the first the
            // fill costs a lookup. A handle of 0 is ignored by SetBackColor1.
            SetBackColor1(cell_handle(*se, *be, *index), c);
        }
    }
} catch (...) {
}

void AddHPageBreak(uint32_t sheet, int32_t row) noexcept try {
    if (auto* s = sheet_or_null(sheet)) s->sheet->page_breaks.push_back(row);
} catch (...) {
}

void SetMargin(uint32_t sheet, double left, double right, double top, double bottom) noexcept try {
    auto* s = sheet_or_null(sheet);
    if (!s) return;
    // The four margins are taken together or not at all. The finiteness test is needed because NaN
    // passes both comparisons.
    for (double m : {left, right, top, bottom})
        if (!std::isfinite(m) || m < 0 || m > 49) return;
    PageSetup& p = s->sheet->page;
    p.margins_set = true;
    p.margin_left = left, p.margin_right = right, p.margin_top = top, p.margin_bottom = bottom;
} catch (...) {
}

void SetPaperSize(uint32_t sheet, int16_t code) noexcept try {
    if (auto* s = sheet_or_null(sheet); s && code >= 0 && code <= 118)
        s->sheet->page.paper_size = code;
} catch (...) {
}

void SetPrintScale(uint32_t sheet, int16_t percent) noexcept try {
    if (auto* s = sheet_or_null(sheet); s && percent >= 10 && percent <= 400)
        s->sheet->page.scale = percent;
} catch (...) {
}

void SetPrintCopies(uint32_t sheet, int16_t copies) noexcept try {
    if (auto* s = sheet_or_null(sheet); s && copies >= 1) s->sheet->page.copies = copies;
} catch (...) {
}

void SetOrientation(uint32_t sheet, int16_t code) noexcept try {
    if (auto* s = sheet_or_null(sheet); s && code >= 0 && code <= 2)
        s->sheet->page.orientation = code;
} catch (...) {
}

void SetPrintColor(uint32_t sheet, int16_t c) noexcept try {
    // 0 asks for black and white, any other value for colour.
    if (auto* s = sheet_or_null(sheet)) s->sheet->page.black_and_white = c == 0;
} catch (...) {
}

void SetRepeatRows(uint32_t sheet, int32_t first, int32_t last) noexcept try {
    auto* s = sheet_or_null(sheet);
    if (!s) return;
    // `first` counts from 0 and `last` is one past the end: 0 and 3 store rows 0 to 2. An empty or
    // impossible range is not ignored but switches the repeated rows off, stored as -1.
    if (first < 0 || last <= first || last > Sheet::max_rows) {
        s->sheet->repeat_row_first = s->sheet->repeat_row_last = -1;
        return;
    }
    s->sheet->repeat_row_first = first;
    s->sheet->repeat_row_last = last - 1;
} catch (...) {
}

void SetRepeatColumns(uint32_t sheet, int16_t first, int16_t last) noexcept try {
    auto* s = sheet_or_null(sheet);
    if (!s) return;
    // Unlike the rows, columns count from 1 and `last` is included: 1 and 1 repeat the first
    // column alone. A range failing this test switches the repetition off.
    if (first < 1 || last < first) {
        s->sheet->repeat_col_first = s->sheet->repeat_col_last = -1;
        return;
    }
    s->sheet->repeat_col_first = first;
    s->sheet->repeat_col_last = last;
} catch (...) {
}

void SetFreeze(uint32_t sheet, int32_t rows, int32_t columns) noexcept try {
    auto* s = sheet_or_null(sheet);
    if (!s) return;
    // Negative counts become 0, and the upper limit leaves at least one row and one column
    // unfrozen.
    s->sheet->freeze_rows = std::clamp(rows, 0, Sheet::max_rows - 1);
    s->sheet->freeze_cols = std::clamp(columns, 0, Sheet::max_cols - 1);
} catch (...) {
}

// Answers 0 for an unknown sheet, a position the sheet gives no index for, or when no block is
// left; passing that 0 on to a setter does nothing.
uint32_t GetCell(uint32_t sheet, int32_t row, int16_t column) noexcept try {
    SheetEntry* se = sheet_or_null(sheet);
    if (!se) return 0;
    auto index = se->sheet->cell_index(row, column);
    if (!index) return 0;
    BookEntry* be = find_book(se->book);
    return be ? cell_handle(*se, *be, *index) : 0;
} catch (...) {
    return 0;
}

int16_t GetXF(uint32_t cell) noexcept try {
    CellRef ref = find_cell(cell);
    // The index travels as 16 bits in a signed type: 40000 comes out as -25536, and SetXF turns it
    // back into 40000.
    return ref ? static_cast<int16_t>(static_cast<uint16_t>(ref.cell->xf)) : int16_t{-1};
} catch (...) {
    return -1;
}

void SetXF(uint32_t cell, int16_t index) noexcept try {
    CellRef ref = find_cell(cell);
    uint32_t xf = static_cast<uint16_t>(index);
    // Format indexes belong to one workbook; one beyond this book's formats is ignored and the
    // cell keeps its own.
    if (ref && xf < ref.book->book->formats().size()) ref.cell->xf = xf;
} catch (...) {
}

void SetValueString(uint32_t cell, const char* text) noexcept try {
    CellRef ref = find_cell(cell);
    if (!ref) return;
    // A null text empties the cell but keeps its format, and is not counted as a lost value.
    if (!text) {
        ref.cell->kind = CellKind::none;
        return;
    }
    // Must come before the cell is written, as it judges the new value against what the cell still
    // holds.
    count_lost(*ref.sheet, lost_by_value(*ref.sheet->sheet, *ref.cell));
    StringPool& pool = ref.book->book->shared_strings;
    std::string_view view(text);
    // Text that is already in normal form is interned straight from the caller's buffer, without
    // building a string first. The kind is set afterwards, so a failed interning does not leave a
    // cell marked as text without its text.
    ref.cell->text =
        needs_normalising(view) ? pool.intern(normalise_text(view)) : pool.intern(view);
    ref.cell->kind = CellKind::text;
} catch (...) {
}

void SetValueDouble(uint32_t cell, double value) noexcept try {
    CellRef ref = find_cell(cell);
    if (!ref) return;
    // The file formats have no place for NaN or infinities: such a cell stays empty.
    if (!std::isfinite(value)) {
        ref.cell->kind = CellKind::none;
        return;
    }
    // Counted before the cell is overwritten, and after the test above, so emptying a cell with
    // NaN adds no loss.
    count_lost(*ref.sheet, lost_by_value(*ref.sheet->sheet, *ref.cell));
    ref.cell->number = value;
    ref.cell->kind = CellKind::number;
} catch (...) {
}

void SetFormat(uint32_t cell, const char* number_format) noexcept try {
    CellRef ref = find_cell(cell);
    if (!ref) return;
    std::string text = number_format ? without_controls(normalise_text(number_format)) : "";
    // A null format, or one with nothing left after cleaning, puts the cell back to "General"
    // instead of being ignored.
    if (text.empty()) text = "General";
    // The id stands for the text in the transition key, so it has to be known before change_format
    // is called.
    uint32_t id = ref.book->book->number_formats.intern(text);
    change_format(cell, op_number_format, id, [&](Format& f) { f.number_format = id; });
} catch (...) {
}

void SetFontName(uint32_t cell, const char* name) noexcept try {
    CellRef ref = find_cell(cell);
    if (!ref || !name || !valid_utf8(name)) return;
    std::string clean = without_controls(name);
    // Without a usable name the cell keeps its font; there is no fallback as in SetFormat.
    if (clean.empty()) return;
    uint32_t id = ref.book->book->font_names.intern(clean);
    change_format(cell, op_font_name, id, [&](Format& f) { f.font_name = id; });
} catch (...) {
}

void SetFontSize(uint32_t cell, int16_t points) noexcept try {
    // Checked before the casts: a negative size would otherwise turn into a huge argument and a
    // wrong 16-bit size.
    if (points < 1 || points > 409) return;
    change_format(cell, op_font_size, static_cast<uint64_t>(points),
                  [&](Format& f) { f.font_size = static_cast<uint16_t>(points); });
} catch (...) {
}

void SetFontBold(uint32_t cell, int32_t on) noexcept try {
    // Comparing with 0 folds the argument to 0 or 1, so calls with 1 and -1 share one transition.
    change_format(cell, op_bold, on != 0, [&](Format& f) { f.bold = on != 0; });
} catch (...) {
}

void SetFontItalic(uint32_t cell, int32_t on) noexcept try {
    change_format(cell, op_italic, on != 0, [&](Format& f) { f.italic = on != 0; });
} catch (...) {
}

void SetFontUnderline(uint32_t cell, int32_t on) noexcept try {
    change_format(cell, op_underline, on != 0, [&](Format& f) { f.underline = on != 0; });
} catch (...) {
}

void SetFontStrikeout(uint32_t cell, int32_t on) noexcept try {
    change_format(cell, op_strikeout, on != 0, [&](Format& f) { f.strikeout = on != 0; });
} catch (...) {
}

void SetTextWrap(uint32_t cell, int32_t on) noexcept try {
    change_format(cell, op_wrap, on != 0, [&](Format& f) { f.wrap = on != 0; });
} catch (...) {
}

void SetHAlignment(uint32_t cell, int16_t code) noexcept try {
    // Codes become enumerators by a plain cast, so one outside 0..3 has to be turned away here.
    if (code < 0 || code > 3) return;
    change_format(cell, op_halign, static_cast<uint64_t>(code),
                  [&](Format& f) { f.halign = static_cast<HAlign>(code); });
} catch (...) {
}

void SetVAlignment(uint32_t cell, int16_t code) noexcept try {
    if (code < 0 || code > 2) return;
    change_format(cell, op_valign, static_cast<uint64_t>(code),
                  [&](Format& f) { f.valign = static_cast<VAlign>(code); });
} catch (...) {
}

void SetTextColor(uint32_t cell, int32_t c) noexcept try {
    Colour v = colour(c);
    change_format(cell, op_text_colour, v, [&](Format& f) {
        // The flag tells a chosen black, whose value is 0, from no chosen colour.
        f.has_text_colour = true;
        f.text_colour = v;
    });
} catch (...) {
}

void SetBackColor1(uint32_t cell, int32_t c) noexcept try {
    Colour v = colour(c);
    change_format(cell, op_fill, v, [&](Format& f) {
        f.has_fill = true;
        f.fill = v;
    });
} catch (...) {
}

void SetBorder1(uint32_t cell, int16_t style, int32_t c) noexcept try {
    BorderStyle s = border_style(style);
    // Without a border the colour has no meaning; setting it to 0 makes such calls share one key
    // and one format.
    Colour v = s == BorderStyle::none ? 0 : colour(c);
    // The style sits above the 32 bits of the colour: style 2 with colour 0x0000FF gives
    // 0x2000000FF.
    change_format(cell, op_border_all, (uint64_t(s) << 32) | v, [&](Format& f) {
        for (Border& b : f.borders)
            b = Border{s, v};
    });
} catch (...) {
}

void SetBorder2(uint32_t cell, int16_t side, int16_t style, int32_t c) noexcept try {
    if (side < 0 || side > 3) return;
    BorderStyle s = border_style(style);
    Colour v = s == BorderStyle::none ? 0 : colour(c);
    // The side joins the key above the style, which needs no more than 3 bits: side 1, style 2,
    // colour 0x0000FF gives 0x102000000FF. Left out, two sides set alike would be taken for one
    // change.
    change_format(cell, op_border_side, (uint64_t(side) << 40) | (uint64_t(s) << 32) | v,
                  [&](Format& f) {
                      f.borders[static_cast<size_t>(side)] = Border{s, v};
                  });
} catch (...) {
}

int32_t GetLostValues(uint32_t sheet, int32_t which) noexcept {
    // Sheet 0 means the total since the library was loaded, destroyed workbooks included. An
    // unknown sheet or an unknown `which` answers -1, which differs from a count of 0.
    const LostValues* lost = &registry().lost;
    if (sheet != 0) {
        const SheetEntry* s = sheet_or_null(sheet);
        if (!s) return -1;
        lost = &s->lost;
    }
    switch (which) {
    case FQ_LOST_SECOND_VALUES:
        return lost->second_values;
    case FQ_LOST_UNDER_MERGES:
        return lost->under_merges;
    default:
        return -1;
    }
}

} // extern "C"
