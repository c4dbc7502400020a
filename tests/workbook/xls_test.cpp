// The .xls writer end to end: workbooks built through the flat interface, saved as .xls and
// read back with xlrd, compared with the .xlsx of the same workbook, and converted by
// LibreOffice.
#include "host/workbook/fenqar_workbook.h"
#include "tests/support/support.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fenqar::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Owns one workbook handle for the length of a test. Copying is deleted because two owners would
// both pass the same handle to DestroyWorkBook. The file format is fixed here, by the flag that
// picks the creating call, and not by the extension later given to save().
class Book {
public:
    explicit Book(bool xls = true) : h_(xls ? AddWorkBook() : AddWorkBookOOXML()) {}
    ~Book() { DestroyWorkBook(h_); }
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;
    uint32_t handle() const { return h_; }
    uint32_t sheet(const char* name) { return AddWorkSheet(h_, name); }
    // Only an answer of exactly 1 counts as saved. The limits test depends on this turning a
    // refused save into false.
    bool save(const fs::path& p) { return SaveWorkBook(h_, p.c_str()) == 1; }

private:
    uint32_t h_;
};

// Reads in binary so that the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, which then fails the caller's comparison.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// UTF-8 of a code point.
std::string utf8(char32_t c) {
    std::string s;
    // Each branch takes the shortest encoding: U+4E00 lands in the three-byte one and becomes E4
    // B8 80. The value is not checked, so callers must pass real code points and no surrogates.
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// `n` characters cycling through CJK ideographs from `first`.
std::string cjk(size_t n, char32_t first = 0x4E00) {
    // The offset wraps at 500, so with the starting points used here every character stays a
    // three-byte ideograph and the result is 3 * n bytes long. Strings with different `first`
    // values differ from their first character on.
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += utf8(first + static_cast<char32_t>(i % 500));
    return s;
}

// Returns a reference into `sheet`, which must outlive it. An absent cell gives a static null, so
// callers can test is_null(); indexing further into that null throws in nlohmann's const
// operator[], which fails the test.
const json& cell(const json& sheet, const std::string& ref) {
    static const json none;
    auto it = sheet["cells"].find(ref);
    return it == sheet["cells"].end() ? none : *it;
}

constexpr int32_t kRed = 0x0000FF; // 0x00BBGGRR
constexpr int32_t kBlue = 0xFF0000;
// All three channels differ, so a swap of red and blue cannot go unnoticed: this value has to read
// back as "996633".
constexpr int32_t kOdd = 0x336699; // RR=99 GG=66 BB=33, not in the default palette

// One workbook with every feature the model holds, built the same way for both formats.
void build_showcase(Book& b) {
    // The tests address sheets by position, 0 for Report up to 3 for Cols, so the order of these
    // four calls must stay as it is.
    uint32_t s = b.sheet("Report");
    uint32_t t = b.sheet("数据");
    uint32_t e = b.sheet("Empty");
    uint32_t c = b.sheet("Cols");
    // ASSERT_TRUE needs a void function, and it leaves only this one: the calling test records the
    // failure but carries on.
    ASSERT_TRUE(s && t && e && c);

    // GetCell counts rows from 0 and columns from 1, so (0, 1) is A1. MergeCells below uses the
    // same mix, which makes its arguments A1:D1.
    uint32_t a1 = GetCell(s, 0, 1);
    SetValueString(a1, "Quarterly report");
    SetFontName(a1, "Liberation Serif");
    SetFontSize(a1, 14);
    SetFontBold(a1, 1);
    SetTextColor(a1, kRed);
    // Horizontal codes run 0 general, 1 left, 2 center, 3 right; vertical ones 0 top, 1 center, 2
    // bottom. The read-back test checks each of them on row 20.
    SetHAlignment(a1, 2);
    SetVAlignment(a1, 1);
    MergeCells(s, 0, 1, 0, 4);

    const char* heads[] = {"Name", "Amount", "Share", "Date"};
    for (int16_t col = 1; col <= 4; ++col) {
        uint32_t h = GetCell(s, 1, col);
        SetValueString(h, heads[col - 1]);
        SetBackColor1(h, kOdd);
        SetBorder1(h, 1, 0);
        SetTextWrap(h, 1);
        SetFontItalic(h, 1);
    }

    // Numbers that fit the compact form and numbers that need all 64 bits.
    const double numbers[] = {0.1,  1.5,     -3,      1e300, 123.45, 536870912,  -536870913,
                              0.01, 1.0 / 3, 2.5e-10, -0.5,  0,      1234567.89, -1e-300};
    // An RK number holds a 30-bit signed integer or the top 30 bits of a double, either one
    // optionally divided by 100. So 123.45 fits as 12345 over 100, 536870912 is one past the
    // integer range, and 1.0 / 3 needs the full double. The values go to B3 through B16, and the
    // read-back test repeats the same array, so the two lists must be changed together.
    for (size_t i = 0; i < std::size(numbers); ++i) {
        uint32_t n = GetCell(s, static_cast<int32_t>(2 + i), 2);
        SetValueDouble(n, numbers[i]);
        SetFormat(n, i % 3 == 0 ? "#,##0.00" : (i % 3 == 1 ? "0.00%" : "General"));
        SetHAlignment(n, 3);
        SetValueString(GetCell(s, static_cast<int32_t>(2 + i), 1),
                       ("row " + std::to_string(i)).c_str());
    }
    struct Date {
        double serial;
        const char* format;
    };
    // Serials count days, with the time of day as the fraction: 45000 is 15 March 2023, and
    // 45000.75 is 18:00 on that day. Only the number format tells a reader that these are dates.
    const Date dates[] = {{45000, "yyyy-mm-dd"},
                          {45000.75, "yyyy-mm-dd hh:mm"},
                          {44927, "dd/mm/yyyy"},
                          {36526.5, "mmm d, yyyy h:mm AM/PM"}};
    for (size_t i = 0; i < std::size(dates); ++i) {
        uint32_t d = GetCell(s, static_cast<int32_t>(2 + i), 4);
        SetValueDouble(d, dates[i].serial);
        SetFormat(d, dates[i].format);
    }

    // Border styles 1..7, one per column, each side its own colour.
    for (int16_t style = 1; style <= 7; ++style) {
        // Zero-based row 18 is row 19 of the sheet, so the styles fill A19 to G19. No value is set
        // on these cells; they have to survive in the file on their borders alone.
        uint32_t x = GetCell(s, 18, static_cast<int16_t>(style));
        // The second argument picks the side: 0 left, 1 right, 2 top, 3 bottom. A colour of its
        // own on each side exposes any mix-up between them.
        SetBorder2(x, 0, style, kRed);
        SetBorder2(x, 1, style, kBlue);
        SetBorder2(x, 2, style, kOdd);
        SetBorder2(x, 3, style, 0);
    }
    // Alignments and font attributes.
    for (int16_t h = 0; h <= 3; ++h) {
        uint32_t x = GetCell(s, 19, static_cast<int16_t>(h + 1));
        SetValueString(x, "h");
        SetHAlignment(x, h);
        // There are three vertical codes for four cells, so the fourth cell goes back to top.
        SetVAlignment(x, static_cast<int16_t>(h % 3));
    }
    uint32_t u = GetCell(s, 20, 1);
    SetValueString(u, "under");
    SetFontUnderline(u, 1);
    uint32_t k = GetCell(s, 20, 2);
    SetValueString(k, "struck");
    SetFontStrikeout(k, 1);
    SetFontSize(k, 8);
    uint32_t w = GetCell(s, 20, 3);
    // Both kinds of line break are used on purpose; the text is expected back with plain \n in
    // both places.
    SetValueString(w, "line one\r\nline two\nline three");
    SetTextWrap(w, 1);
    // A filled block: runs of formatted empty cells.
    SetBackColor2(s, 22, 1, 24, 6, kBlue);
    SetValueString(GetCell(s, 23, 3), "inside");
    SetBorder1(GetCell(s, 26, 2), 2, kRed); // a formatted empty cell alone
    SetValueString(GetCell(s, 27, 1), "");  // an empty text without format: nothing

    // Row heights count rows from 1, unlike GetCell, and are in twentieths of a point. Column
    // widths below are in 1/256 of a character.
    SetRowHeight(s, 4, 600);
    SetRowHeight(s, 30, 120);
    SetDefRowHeight(s, 360);
    SetColumnWidth(s, 1, 4000);
    SetColumnWidth(s, 2, 2560);
    SetColumnWidth(s, 4, 3500);
    // These are counts of frozen rows and columns, not positions: two rows on top and one column
    // at the left.
    SetFreeze(s, 2, 1);
    // The row pair is a zero-based start and an end that is not included, so (0, 2) repeats rows 1
    // and 2. The column pair on the next line is one-based and includes both ends, so (1, 1) is
    // column A alone.
    SetRepeatRows(s, 0, 2);
    SetRepeatColumns(s, 1, 1);
    SetPaperSize(s, 9);
    SetOrientation(s, 1);
    SetPrintScale(s, 85);
    SetPrintCopies(s, 2);
    SetPrintColor(s, 0);
    // The order is left, right, top, bottom. Four different values show up any exchange between
    // them.
    SetMargin(s, 0.5, 0.6, 0.7, 0.8);
    AddHPageBreak(s, 20);
    AddHPageBreak(s, 40);
    SetShowZeroValues(s, 0);

    SetValueString(GetCell(t, 0, 1), "中文报表 — 第一季度");
    SetValueString(GetCell(t, 0, 2), "日本語のテキスト");
    SetValueString(GetCell(t, 1, 1), "한국어 텍스트");
    // The emoji lies outside the basic plane and takes two UTF-16 units, so a length counted in
    // code points would come out one short here.
    SetValueString(GetCell(t, 1, 2), "emoji \U0001F600 and Ünïcödé");
    SetFontName(GetCell(t, 1, 2), "宋体");
    SetValueDouble(GetCell(t, 2, 1), 42);
    SetShowGridLines(t, 0);
    SetOrientation(t, 2);
    SetPaperSize(t, 8);
    // This sheet repeats rows only, Cols repeats columns only and Report does both, which covers
    // each shape the print titles can take.
    SetRepeatRows(t, 0, 1);

    SetValueString(GetCell(c, 0, 1), "columns");
    SetRepeatColumns(c, 2, 3);
    SetFreeze(c, 0, 2);
    SetOrientation(c, 2);
}

TEST(WorkbookXls, EverythingTheModelHoldsReadsBack) {
    Book b;
    build_showcase(b);
    fs::path p = written_path("showcase.xls");
    ASSERT_TRUE(b.save(p));
    // The references taken below point into `d`, so it has to stay alive and unchanged while they
    // are in use.
    json d = read_workbook(p);
    ASSERT_EQ(d["sheets"].size(), 4u);
    const json& s = d["sheets"][0];
    const json& t = d["sheets"][1];
    EXPECT_EQ(s["name"], "Report");
    EXPECT_EQ(t["name"], "数据");
    EXPECT_EQ(d["sheets"][2]["name"], "Empty");
    EXPECT_TRUE(d["sheets"][2]["cells"].empty());

    const json& a1 = cell(s, "A1");
    EXPECT_EQ(a1["value"], "Quarterly report");
    EXPECT_EQ(a1["font"]["name"], "Liberation Serif");
    EXPECT_EQ(a1["font"]["size"], 14.0);
    EXPECT_EQ(a1["font"]["bold"], true);
    EXPECT_EQ(a1["font"]["color"], "FF0000");
    EXPECT_EQ(a1["halign"], "center");
    EXPECT_EQ(a1["valign"], "center");
    // A flat list in json(...) makes an array, while a list of pairs that start with a string
    // makes an object. The expected values below use both forms.
    EXPECT_EQ(s["merges"], json({"A1:D1"}));

    for (const char* ref : {"A2", "B2", "C2", "D2"}) {
        const json& h = cell(s, ref);
        EXPECT_EQ(h["fill"], "996633") << ref;
        EXPECT_EQ(h["wrap"], true) << ref;
        EXPECT_EQ(h["font"]["italic"], true) << ref;
        for (const char* side : {"left", "right", "top", "bottom"})
            EXPECT_EQ(h["border"][side], json({"thin", "000000"})) << ref << side;
    }

    const double numbers[] = {0.1,  1.5,     -3,      1e300, 123.45, 536870912,  -536870913,
                              0.01, 1.0 / 3, 2.5e-10, -0.5,  0,      1234567.89, -1e-300};
    for (size_t i = 0; i < std::size(numbers); ++i) {
        const json& n = cell(s, "B" + std::to_string(3 + i));
        EXPECT_EQ(n["type"], "n");
        EXPECT_EQ(n["value"].get<double>(), numbers[i]) << i; // exact: RK only when lossless
        EXPECT_EQ(n["numfmt"], i % 3 == 0 ? "#,##0.00" : (i % 3 == 1 ? "0.00%" : "General"));
        EXPECT_EQ(n["halign"], "right");
    }
    EXPECT_EQ(cell(s, "D3")["value"], 45000.0);
    EXPECT_EQ(cell(s, "D3")["numfmt"], "yyyy-mm-dd");
    EXPECT_EQ(cell(s, "D4")["value"], 45000.75);
    EXPECT_EQ(cell(s, "D4")["numfmt"], "yyyy-mm-dd hh:mm");
    EXPECT_EQ(cell(s, "D5")["numfmt"], "dd/mm/yyyy");
    EXPECT_EQ(cell(s, "D6")["numfmt"], "mmm d, yyyy h:mm AM/PM");
    // xlrd recognises the date formats: the cells come back as dates.
    std::string types = python(R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
print("".join(str(s.cell(r, 3).ctype) for r in range(2, 6)))
)",
                               {p.string()});
    // 3 is xlrd's cell type for a date; a plain number would give 2. The script counts rows and
    // columns from 0, so it reads D3 to D6.
    EXPECT_EQ(types, "3333\n");

    const char* names[] = {"thin", "medium", "dashed", "dotted", "thick", "double", "hair"};
    for (int style = 1; style <= 7; ++style) {
        std::string ref = std::string(1, static_cast<char>('A' + style - 1)) + "19";
        const json& x = cell(s, ref);
        // A cell with a format and no value must come back as blank, neither dropped nor turned
        // into an empty text.
        EXPECT_EQ(x["type"], "blank") << ref;
        EXPECT_EQ(x["border"]["left"], json({names[style - 1], "FF0000"})) << ref;
        EXPECT_EQ(x["border"]["right"], json({names[style - 1], "0000FF"})) << ref;
        EXPECT_EQ(x["border"]["top"], json({names[style - 1], "996633"})) << ref;
        EXPECT_EQ(x["border"]["bottom"], json({names[style - 1], "000000"})) << ref;
    }
    const char* halign[] = {"general", "left", "center", "right"};
    const char* valign[] = {"top", "center", "bottom"};
    for (int h = 0; h <= 3; ++h) {
        const json& x = cell(s, std::string(1, static_cast<char>('A' + h)) + "20");
        EXPECT_EQ(x["halign"], halign[h]);
        EXPECT_EQ(x["valign"], valign[h % 3]);
    }
    EXPECT_EQ(cell(s, "A21")["font"]["underline"], true);
    EXPECT_EQ(cell(s, "B21")["font"]["strike"], true);
    EXPECT_EQ(cell(s, "B21")["font"]["size"], 8.0);
    EXPECT_EQ(cell(s, "C21")["value"], "line one\nline two\nline three");
    EXPECT_EQ(cell(s, "C21")["wrap"], true);
    for (int r = 23; r <= 25; ++r)
        for (char col = 'A'; col <= 'F'; ++col) {
            std::string ref = std::string(1, col) + std::to_string(r);
            EXPECT_EQ(cell(s, ref)["fill"], "0000FF") << ref;
            // C24 is the one cell of the block that holds text; its neighbours on both sides have
            // to stay blank and filled.
            EXPECT_EQ(cell(s, ref)["type"], ref == "C24" ? "s" : "blank") << ref;
        }
    EXPECT_EQ(cell(s, "B27")["border"]["top"], json({"medium", "FF0000"}));
    EXPECT_TRUE(cell(s, "A28").is_null());

    // Twentieths of a point become points: 600 / 20 = 30 and 120 / 20 = 6. Only rows given a
    // height of their own may appear, not those that follow the default of 360 / 20 = 18.
    EXPECT_EQ(s["row_heights"], json({{"4", 30.0}, {"30", 6.0}}));
    EXPECT_EQ(s["default_row_height"], 18.0);
    EXPECT_EQ(s["col_widths"], json({{"1", 4000 / 256.0}, {"2", 10.0}, {"4", 3500 / 256.0}}));
    EXPECT_EQ(s["freeze"], json({{"rows", 2}, {"cols", 1}}));
    EXPECT_EQ(s["print_title_rows"], json({1, 2}));
    EXPECT_EQ(s["print_title_cols"], json({1, 1}));
    EXPECT_EQ(s["row_breaks"], json({20, 40}));
    EXPECT_EQ(s["gridlines"], true);
    EXPECT_EQ(s["show_zeros"], false);
    const json& page = s["page"];
    EXPECT_EQ(page["paper"], 9);
    EXPECT_EQ(page["orientation"], "landscape");
    EXPECT_EQ(page["scale"], 85);
    EXPECT_EQ(page["copies"], 2);
    EXPECT_EQ(page["black_and_white"], true);
    EXPECT_EQ(page["margins"],
              json({{"left", 0.5}, {"right", 0.6}, {"top", 0.7}, {"bottom", 0.8}}));

    EXPECT_EQ(cell(t, "A1")["value"], "中文报表 — 第一季度");
    EXPECT_EQ(cell(t, "B1")["value"], "日本語のテキスト");
    EXPECT_EQ(cell(t, "A2")["value"], "한국어 텍스트");
    EXPECT_EQ(cell(t, "B2")["value"], "emoji \U0001F600 and Ünïcödé");
    EXPECT_EQ(cell(t, "B2")["font"]["name"], "宋体");
    EXPECT_EQ(cell(t, "A3")["value"], 42.0);
    // From here on the checks also show that page and view settings stay with their sheet: Report
    // hides zeros, prints in black and white and freezes panes, and none of that may turn up here.
    EXPECT_EQ(t["gridlines"], false);
    EXPECT_EQ(t["show_zeros"], true);
    EXPECT_EQ(t["page"]["orientation"], "portrait");
    EXPECT_EQ(t["page"]["paper"], 8);
    EXPECT_EQ(t["page"]["black_and_white"], false);
    EXPECT_EQ(t["print_title_rows"], json({1, 1}));
    EXPECT_TRUE(t["print_title_cols"].is_null());
    EXPECT_TRUE(t["freeze"].is_null());

    const json& c = d["sheets"][3];
    EXPECT_EQ(c["print_title_cols"], json({2, 3}));
    EXPECT_TRUE(c["print_title_rows"].is_null());
    EXPECT_EQ(c["freeze"], json({{"rows", 0}, {"cols", 2}}));
    // Nothing set: the defaults, as the .xlsx writer leaves them.
    const json& ep = d["sheets"][2]["page"];
    // Null means that the file does not state the setting, which is different from stating a
    // default value.
    EXPECT_TRUE(ep["paper"].is_null());
    EXPECT_TRUE(ep["orientation"].is_null());
    EXPECT_TRUE(ep["scale"].is_null());
    EXPECT_TRUE(ep["copies"].is_null());
    EXPECT_EQ(ep["margins"],
              json({{"left", 0.7}, {"right", 0.7}, {"top", 0.75}, {"bottom", 0.75}}));
}

// Column widths: the .xlsx package holds whole pixels of a 7-pixel digit, the .xls file the
// width as given; they agree to within a pixel.
void expect_same_widths(const json& xls, const json& xlsx, size_t sheet) {
    // Equal sizes, together with the lookup of each .xls column in the .xlsx, prove that both hold
    // the same set of columns.
    ASSERT_EQ(xls.size(), xlsx.size()) << sheet;
    for (const auto& [col, w] : xls.items()) {
        ASSERT_TRUE(xlsx.contains(col)) << sheet << " column " << col;
        // One pixel is a seventh of a character. A width of 4000 / 256 = 15.625 characters is
        // 109.375 pixels, so moving it to a neighbouring whole pixel changes it by less than this
        // tolerance.
        EXPECT_NEAR(xlsx[col].get<double>(), w.get<double>(), 1.0 / 7) << sheet << " " << col;
    }
}

TEST(WorkbookXls, SameContentAsTheXlsxOfTheSameWorkbook) {
    Book xls(true), xlsx(false);
    build_showcase(xls);
    build_showcase(xlsx);
    fs::path px = written_path("same.xls"), pn = written_path("same.xlsx");
    ASSERT_TRUE(xls.save(px));
    ASSERT_TRUE(xlsx.save(pn));
    json a = read_workbook(px), b = read_workbook(pn);
    ASSERT_EQ(a["sheets"].size(), b["sheets"].size());
    for (size_t i = 0; i < a["sheets"].size(); ++i) {
        // These are copies, because whatever needs its own comparison is erased from both sides
        // step by step. What is left at the end must match exactly, so a property newly added to
        // the reader is compared without further work here.
        json x = a["sheets"][i], n = b["sheets"][i];
        expect_same_widths(x["col_widths"], n["col_widths"], i);
        x.erase("col_widths");
        n.erase("col_widths");
        for (const auto& [ref, v] : x["cells"].items())
            EXPECT_EQ(v, cell(n, ref)) << "sheet " << i << " " << ref;
        for (const auto& [ref, v] : n["cells"].items())
            EXPECT_TRUE(x["cells"].contains(ref)) << "only in .xlsx: sheet " << i << " " << ref;
        x.erase("cells");
        n.erase("cells");
        // libxlsxwriter gives every written row of a sheet with a default height that height
        // as its own; the .xls leaves such rows at the default.
        json heights = json::object();
        // A height is dropped only if it equals the sheet's default and the .xls does not list
        // that row. With a default of 18, an extra row at 18 goes, while an extra row at 25 stays
        // and fails the comparison.
        for (const auto& [row, h] : n["row_heights"].items())
            if (x["row_heights"].contains(row) || h != n["default_row_height"]) heights[row] = h;
        n["row_heights"] = heights;
        EXPECT_EQ(x, n) << "sheet " << i;
    }
}

// The page settings xlrd does not read, and the rest once more, through LibreOffice's own import:
// the .xls converted to .xlsx and read with openpyxl.
TEST(WorkbookXls, LibreOfficeReadsTheSameWorkbook) {
    Book b;
    build_showcase(b);
    TempDir dir;
    fs::path p = dir / "showcase.xls";
    ASSERT_TRUE(b.save(p));
    // The profile directory of its own keeps the conversion away from the user's LibreOffice
    // settings and from an instance that is already running.
    RunResult r = run({"soffice", "-env:UserInstallation=file://" + (dir / "profile").string(),
                       "--headless", "--norestore", "--convert-to", "xlsx", "--outdir",
                       (dir / "out").string(), p.string()});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    fs::path x = dir / "out" / "showcase.xlsx";
    // The exit code alone does not show that a file was written, so its existence is checked
    // before it is read.
    ASSERT_TRUE(fs::exists(x)) << r.out << r.err;
    json lo = read_workbook(x);
    // The reference is the same file read through xlrd, whose content the first test checks
    // against literal values.
    json ours = read_workbook(p);
    ASSERT_EQ(lo["sheets"].size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const json& a = ours["sheets"][i];
        const json& l = lo["sheets"][i];
        EXPECT_EQ(l["name"], a["name"]);
        EXPECT_EQ(l["merges"], a["merges"]) << i;
        EXPECT_EQ(l["freeze"], a["freeze"]) << i;
        EXPECT_EQ(l["print_title_rows"], a["print_title_rows"]) << i;
        EXPECT_EQ(l["print_title_cols"], a["print_title_cols"]) << i;
        EXPECT_EQ(l["row_breaks"], a["row_breaks"]) << i;
        EXPECT_EQ(l["gridlines"], a["gridlines"]) << i;
        for (const char* key : {"paper", "orientation"}) {
            // A setting the .xls leaves out is not compared, so the converter may fill in a
            // default of its own there.
            if (a["page"][key].is_null()) continue;
            EXPECT_EQ(l["page"][key], a["page"][key]) << i << key;
        }
        EXPECT_EQ(l["page"]["margins"], a["page"]["margins"]) << i;
        for (const auto& [ref, v] : a["cells"].items()) {
            const json& lv = cell(l, ref);
            // The lookup goes one way: each cell of ours must exist in the conversion, and
            // stopping here avoids indexing into null.
            ASSERT_FALSE(lv.is_null()) << ref;
            if (v["value"].is_number()) {
                // LibreOffice writes numbers with 15 significant digits.
                double want = v["value"].get<double>(), got = lv["value"].get<double>();
                // Rounding to 15 digits moves a value by at most 5e-15 of its size, half of what
                // is allowed. The margin scales with the value, so it works for 1e300 and -1e-300
                // alike, and for 0 it demands equality.
                EXPECT_NEAR(got, want, std::abs(want) * 1e-14) << ref;
            } else {
                EXPECT_EQ(lv["value"], v["value"]) << ref;
            }
            EXPECT_EQ(lv["fill"], v["fill"]) << ref;
            // LibreOffice saves a black border as the automatic colour.
            json border = lv["border"];
            // Each side is a pair of style and colour. Only a side that has a style gets black
            // filled in; a side without a border keeps its nulls.
            for (auto& [side, sv] : border.items())
                if (!sv[0].is_null() && sv[1].is_null()) sv[1] = "000000";
            EXPECT_EQ(border, v["border"]) << ref;
            EXPECT_EQ(lv["font"]["bold"], v["font"]["bold"]) << ref;
            EXPECT_EQ(lv["font"]["color"], v["font"]["color"]) << ref;
            EXPECT_EQ(lv["halign"], v["halign"]) << ref;
            EXPECT_EQ(lv["wrap"], v["wrap"]) << ref;
        }
    }
    const json& s = lo["sheets"][0];
    EXPECT_EQ(s["show_zeros"], false); // LibreOffice holds one such setting for all sheets
    EXPECT_EQ(s["page"]["scale"], 85);
    EXPECT_EQ(s["row_heights"]["4"], 30.0);
}

// Counts the records of each kind in the saved file's workbook stream.
json record_counts(const fs::path& p) {
    // Each record is a two-byte id and a two-byte size, both little-endian, followed by that many
    // bytes, so the walk advances by 4 + size. Keys are four upper-case hex digits, and a kind
    // that does not occur has no key.
    std::string out = python(R"(
import collections, json, struct, sys
from xlrd import compdoc
s = compdoc.CompDoc(open(sys.argv[1], "rb").read()).get_named_stream("Workbook")
n, pos = collections.Counter(), 0
while pos + 4 <= len(s):
    rid, size = struct.unpack_from("<HH", s, pos)
    n["%04X" % rid] += 1
    pos += 4 + size
print(json.dumps(n))
)",
                             {p.string()});
    return json::parse(out, nullptr, false);
}

// Strings of every length around the record limit, narrow and wide, so that record boundaries
// fall on string headers, inside characters' runs and between strings.
TEST(WorkbookXls, SharedStringsContinueAcrossRecords) {
    Book b;
    uint32_t s = b.sheet("Strings");
    std::vector<std::string> texts;
    size_t bytes = 0;
    for (int i = 0; i < 600; ++i) {
        // The lengths step by 7 from 1 to 295 and then start over: i = 42 gives 295 and i = 43
        // gives 1 again. One string in three is wide. The number prefix or the shifted first
        // ideograph keeps all 600 distinct, so none of them is shared by accident.
        size_t len = static_cast<size_t>(i * 7 % 301 + 1);
        std::string t = i % 3 == 2 ? cjk(len, 0x4E00 + static_cast<char32_t>(i))
                                   : std::to_string(i) + ":" +
                                         std::string(len, static_cast<char>('a' + i % 26));
        if (i % 5 == 4) t += "\xC3\xA9"; // é: Latin-1, still one byte a character
        texts.push_back(t);
        bytes += t.size();
        // The strings fill A1:A300 and then B1:B300; the check below rebuilds each reference from
        // the same division and remainder.
        SetValueString(GetCell(s, i % 300, static_cast<int16_t>(1 + i / 300)), t.c_str());
    }
    // At two bytes a character this is 40,000 bytes, close to five records of at most 8224 bytes.
    // It has index 600 in `texts`, and the 9000-character string after it has index 601.
    texts.push_back(cjk(20000)); // one string over several records
    SetValueString(GetCell(s, 0, 3), texts.back().c_str());
    texts.push_back(std::string(9000, 'x'));
    SetValueString(GetCell(s, 1, 3), texts.back().c_str());
    SetValueString(GetCell(s, 2, 3), texts[5].c_str()); // shared, written once
    // Guards the test's own input: with too little text the table would hardly cross a record
    // boundary and the checks below would prove nothing.
    ASSERT_GT(bytes, 8224u * 4);

    fs::path p = written_path("strings.xls");
    ASSERT_TRUE(b.save(p));
    json d = read_workbook(p);
    const json& sh = d["sheets"][0];
    for (int i = 0; i < 600; ++i) {
        std::string ref =
            std::string(1, static_cast<char>('A' + i / 300)) + std::to_string(i % 300 + 1);
        ASSERT_EQ(cell(sh, ref)["value"], texts[static_cast<size_t>(i)]) << ref;
    }
    EXPECT_EQ(cell(sh, "C1")["value"], texts[600]);
    EXPECT_EQ(cell(sh, "C2")["value"], texts[601]);
    EXPECT_EQ(cell(sh, "C3")["value"], texts[5]);
    json n = record_counts(p);
    EXPECT_EQ(n["00FC"], 1);  // one SST
    EXPECT_GT(n["003C"], 10); // continued many times
    EXPECT_EQ(n["00FF"], 1);  // EXTSST
}

// Texts at the cell limit: 32767 characters, longer ones cut there (a pair of surrogates is
// never cut in half). 250 of them make a 16 MB stream, past what the file header's own FAT
// list can map.
TEST(WorkbookXls, LongTextsAndALargeFile) {
    Book b;
    uint32_t s = b.sheet("Long");
    // Each string begins with a different ideograph, so they are not merged in the shared table,
    // and the script can tell by the first character that every row got its own text.
    for (int i = 0; i < 250; ++i)
        SetValueString(GetCell(s, i, 1), cjk(32767, 0x4E00 + static_cast<char32_t>(i)).c_str());
    SetValueString(GetCell(s, 0, 2), std::string(40000, 'y').c_str());
    // Each of these takes two UTF-16 units and the limit of 32767 is odd, so 16383 whole pairs,
    // 32766 units, are kept. Python counts code points and reports 16383; the last one has index
    // 16382.
    std::string faces;
    for (int i = 0; i < 20000; ++i)
        faces += utf8(0x1F600 + static_cast<char32_t>(i % 50));
    SetValueString(GetCell(s, 1, 2), faces.c_str());
    SetValueDouble(GetCell(s, 2, 2), 7);
    TempDir dir;
    fs::path p = dir / "long.xls";
    ASSERT_TRUE(b.save(p));
    // The header lists 109 FAT sectors, each mapping 128 sectors of 512 bytes, which makes
    // 7,143,424 bytes. A larger file needs further sectors to list its FAT.
    EXPECT_GT(fs::file_size(p), 109u * 128 * 512);
    std::string out = python(R"(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(all(len(s.cell_value(r, 0)) == 32767 and s.cell_value(r, 0)[0] == chr(0x4E00 + r)
          for r in range(250)))
print(len(s.cell_value(0, 1)), len(s.cell_value(1, 1)),
      s.cell_value(1, 1)[-1] == chr(0x1F600 + 16382 % 50))
print(s.cell_value(2, 1))
)",
                             {p.string()});
    EXPECT_EQ(out, "True\n32767 16383 True\n7.0\n");
}

// 56 colours take the palette's 56 slots; a colour beyond them comes out as its nearest.
TEST(WorkbookXls, MoreColoursThanThePaletteHolds) {
    Book b;
    uint32_t s = b.sheet("Colours");
    std::vector<int32_t> colours; // a grid of far-apart colours, 0x00BBGGRR
    // Four levels a channel, 00, 55, AA and FF, give 64 combinations. The first 56 are kept: all
    // with r below 3, then those with r = 3 and g of 0 or 1.
    for (int r = 0; r < 4; ++r)
        for (int g = 0; g < 4; ++g)
            for (int bl = 0; bl < 4; ++bl)
                if (colours.size() < 56)
                    colours.push_back((bl * 0x55) << 16 | (g * 0x55) << 8 | r * 0x55);
    auto rgb = [](int32_t c) {
        char buf[8];
        // The lowest byte is red and is printed first, which turns the model's order into the
        // RRGGBB text the reader returns. Six digits and the terminator fit in the eight bytes.
        std::snprintf(buf, sizeof buf, "%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        return std::string(buf);
    };
    // Each of the 56 on three cells, as fill, text colour and border colour.
    for (size_t k = 0; k < colours.size(); ++k) {
        // Three cells use each of these colours and one cell uses each shade added below, so the
        // expected exact matches are for the colours in wider use.
        const auto row = static_cast<int32_t>(k);
        SetBackColor1(GetCell(s, row, 1), colours[k]);
        uint32_t t = GetCell(s, row, 2);
        SetValueString(t, "text");
        SetTextColor(t, colours[k]);
        SetBorder1(GetCell(s, row, 3), 1, colours[k]);
    }
    // 44 more, each a shade off one of the 56, on one cell each.
    for (size_t k = 0; k < 44; ++k)
        SetBackColor1(GetCell(s, static_cast<int32_t>(k), 5), colours[k] ^ 0x030203);
    fs::path p = written_path("colours.xls");
    ASSERT_TRUE(b.save(p));
    json d = read_workbook(p);
    const json& sh = d["sheets"][0];
    for (size_t k = 0; k < colours.size(); ++k) {
        std::string row = std::to_string(k + 1);
        EXPECT_EQ(cell(sh, "A" + row)["fill"], rgb(colours[k])) << k;
        EXPECT_EQ(cell(sh, "B" + row)["font"]["color"], rgb(colours[k])) << k;
        EXPECT_EQ(cell(sh, "C" + row)["border"]["left"][1], rgb(colours[k])) << k;
        if (k >= 44) continue;
        // The XOR moves a channel by 3 at most, for example 55 to 56 or FF to FC, while grid
        // levels lie 0x55 apart. The nearest palette entry is therefore the colour the shade was
        // made from: 030203 reads back as 000000.
        EXPECT_EQ(cell(sh, "E" + row)["fill"], rgb(colours[k])) << k;
    }
}

// A workbook past 65,536 rows or 256 columns is not saved: the save answers 0 and an existing
// file stays as it was.
TEST(WorkbookXls, BeyondTheRowAndColumnLimitsNothingIsSaved) {
    struct Case {
        const char* what;
        std::function<void(uint32_t)> make;
    };
    // Each case breaks one limit by one call on an otherwise valid sheet. The counting differs by
    // call: row 65536 is already too far for GetCell, which starts at 0, but is the last valid one
    // for SetRowHeight, which starts at 1. The edge workbook after the loop holds the matching
    // accepted values.
    const std::vector<Case> cases = {
        {"cell on row 65537", [](uint32_t s) { SetValueDouble(GetCell(s, 65536, 1), 1); }},
        {"cell in column 257", [](uint32_t s) { SetValueDouble(GetCell(s, 0, 257), 1); }},
        {"empty cell created past the rows", [](uint32_t s) { GetCell(s, 70000, 1); }},
        {"merge past the rows", [](uint32_t s) { MergeCells(s, 65530, 1, 65536, 2); }},
        {"merge past the columns", [](uint32_t s) { MergeCells(s, 0, 250, 1, 257); }},
        {"row height past the rows", [](uint32_t s) { SetRowHeight(s, 65537, 400); }},
        {"column width past the columns", [](uint32_t s) { SetColumnWidth(s, 300, 2000); }},
        {"page break past the rows", [](uint32_t s) { AddHPageBreak(s, 65536); }},
        {"print titles past the rows", [](uint32_t s) { SetRepeatRows(s, 0, 65537); }},
        {"print titles past the columns", [](uint32_t s) { SetRepeatColumns(s, 1, 257); }},
        {"frozen columns past the columns", [](uint32_t s) { SetFreeze(s, 0, 256); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::path p = dir / "old.xls";
        // The temporary stream closes at the end of the statement, so the old content is on disk
        // before the save is tried.
        std::ofstream(p) << "the old file";
        Book b;
        // A valid first sheet shows that one bad sheet stops the whole save and that no partial
        // workbook is written.
        uint32_t first = b.sheet("Fine");
        SetValueString(GetCell(first, 0, 1), "fine");
        c.make(b.sheet("Beyond"));
        EXPECT_FALSE(b.save(p)) << c.what;
        EXPECT_EQ(slurp(p), "the old file") << c.what;
        // Exactly one entry, the old file, may remain in the directory.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
            << c.what << ": a temporary file was left behind";
    }

    // The last row and column themselves are fine.
    Book b;
    uint32_t s = b.sheet("Edge");
    // Row index 65535 and column 256 are the cell IV65536, the last one a sheet can hold.
    SetValueString(GetCell(s, 65535, 256), "last");
    SetRowHeight(s, 65536, 400);
    SetColumnWidth(s, 256, 3000);
    MergeCells(s, 65534, 255, 65535, 255);
    AddHPageBreak(s, 65535);
    SetRepeatRows(s, 65535, 65536);
    SetRepeatColumns(s, 256, 256);
    // The largest accepted freeze leaves one row and one column to scroll; 256 frozen columns are
    // refused above.
    SetFreeze(s, 65535, 255);
    fs::path p = written_path("edge.xls");
    ASSERT_TRUE(b.save(p));
    json d = read_workbook(p);
    const json& sh = d["sheets"][0];
    EXPECT_EQ(cell(sh, "IV65536")["value"], "last");
    EXPECT_EQ(sh["merges"], json({"IU65535:IU65536"}));
    EXPECT_EQ(sh["row_heights"], json({{"65536", 20.0}}));
    EXPECT_EQ(sh["col_widths"], json({{"256", 3000 / 256.0}}));
    EXPECT_EQ(sh["row_breaks"], json({65535}));
    EXPECT_EQ(sh["print_title_rows"], json({65536, 65536}));
    EXPECT_EQ(sh["print_title_cols"], json({256, 256}));
    EXPECT_EQ(sh["freeze"], json({{"rows", 65535}, {"cols", 255}}));
}

// More formats than the format's 4050 XF records and more fonts than its 510: the cells all
// save, the formats most cells use come out exactly, the rest as the nearest written one.
TEST(WorkbookXls, FormatsBeyondTheXfAndFontLimits) {
    Book b;
    uint32_t s = b.sheet("Formats");
    // A hundred cells share this format while each one below is used once, which makes it the one
    // that must survive unchanged.
    for (int32_t r = 0; r < 100; ++r) { // the common format: many cells
        uint32_t c = GetCell(s, r, 1);
        SetValueDouble(c, r);
        SetFontBold(c, 1);
        SetFontSize(c, 20);
        SetBackColor1(c, 0x00FF00);
        SetFormat(c, "0.0");
    }
    // 4200 formats of one cell each; 1636 distinct fonts among them.
    for (int i = 0; i < 4200; ++i) {
        uint32_t c = GetCell(s, 100 + i / 200, static_cast<int16_t>(1 + i % 200));
        SetValueDouble(c, i);
        // The index is split into a size from 1 to 409 and four flags, so no two cells get the
        // same combination. For i = 2000 this gives size 365, underlined, not bold or italic and
        // without fill. From i = 3272 on the fonts repeat, now on a red background.
        SetFontSize(c, static_cast<int16_t>(i % 409 + 1));
        SetFontBold(c, (i / 409) & 1);
        SetFontItalic(c, (i / 818) & 1);
        SetFontUnderline(c, (i / 1636) & 1);
        if ((i / 3272) & 1) SetBackColor1(c, 0x0000FF);
    }
    fs::path p = written_path("many_formats.xls");
    ASSERT_TRUE(b.save(p));
    std::string out = python(R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
print(len(b.xf_list) <= 4050, len(b.font_list) <= 511)
print(all(s.cell_value(100 + i // 200, i % 200) == i for i in range(4200)))
)",
                             {p.string()});
    // The font bound is 511 and not 510 because xlrd adds a placeholder at index 4, a number the
    // format skips.
    EXPECT_EQ(out, "True True\nTrue\n");
    json d = read_workbook(p);
    const json& a1 = cell(d["sheets"][0], "A1");
    EXPECT_EQ(a1["font"]["bold"], true);
    EXPECT_EQ(a1["font"]["size"], 20.0);
    EXPECT_EQ(a1["fill"], "00FF00");
    EXPECT_EQ(a1["numfmt"], "0.0");
}

// A workbook without sheets gets one empty sheet; its stream, under the 4096-byte cutoff, is
// padded to it: header, stream, directory and FAT sectors.
TEST(WorkbookXls, EmptyWorkbook) {
    Book b;
    fs::path p = written_path("empty.xls");
    ASSERT_TRUE(b.save(p));
    // The padded stream takes eight sectors, and directory and FAT one each. One FAT sector has
    // 128 entries, more than enough for these ten. Padding up to the cutoff keeps the stream in
    // ordinary sectors, so no mini stream is needed.
    EXPECT_EQ(fs::file_size(p), 512u + 4096u + 512u + 512u);
    json d = read_workbook(p);
    ASSERT_EQ(d["sheets"].size(), 1u);
    EXPECT_EQ(d["sheets"][0]["name"], "Sheet1");
    EXPECT_TRUE(d["sheets"][0]["cells"].empty());
}

} // namespace
} // namespace fenqar::test
