// The workbook library end to end: cells and settings through the flat interface, saved as
// .xlsx and read back with openpyxl.
#include "host/workbook/fenqar_workbook.h"
#include "tests/support/support.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fenqar::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int32_t kRed = 0x0000FF; // 0x00BBGGRR
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kGreenish = 0x336699; // RR=99 GG=66 BB=33

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// One workbook per test, destroyed on every road out.
class Book {
public:
    Book() : h_(AddWorkBookOOXML()) {}
    ~Book() { DestroyWorkBook(h_); }
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;
    uint32_t handle() const { return h_; }
    uint32_t sheet(const char* name) { return AddWorkSheet(h_, name); }

    // Saves under the written folder (LibreOffice opens it later) and reads it back.
    json save_and_read(const std::string& name) {
        fs::path p = written_path(name);
        EXPECT_EQ(SaveWorkBook(h_, p.c_str()), 1);
        return read_workbook(p);
    }

private:
    uint32_t h_;
};

TEST(Workbook, ValuesAndTheSameCellTwice) {
    Book b;
    uint32_t s = b.sheet("Values");
    ASSERT_NE(s, 0u);
    uint32_t a1 = GetCell(s, 0, 1);
    SetValueString(a1, "first");
    EXPECT_EQ(GetCell(s, 0, 1), a1); // same position, same handle
    SetFontBold(GetCell(s, 0, 1), 1);
    SetValueDouble(GetCell(s, 1, 2), 1234.5);
    SetValueString(GetCell(s, 2, 3), "two\r\nlines\nthree");
    SetValueString(GetCell(s, 3, 1), "中文 Ünïcode");
    SetValueDouble(GetCell(s, 4, 1), 0.0 / 0.0); // no place in the file: stays empty
    // Cells requested out of order land in their places.
    SetValueString(GetCell(s, 0, 30), "far right");
    SetValueString(GetCell(s, 0, 2), "B1");

    json sh = b.save_and_read("values.xlsx")["sheets"][0];
    auto cells = sh["cells"];
    EXPECT_EQ(sh["name"], "Values");
    EXPECT_EQ(cells["A1"]["value"], "first");
    EXPECT_TRUE(cells["A1"]["font"]["bold"]); // content kept when the cell is asked for again
    EXPECT_EQ(cells["B2"]["value"], 1234.5);
    EXPECT_EQ(cells["C3"]["value"], "two\nlines\nthree");
    EXPECT_EQ(cells["A4"]["value"], "中文 Ünïcode");
    EXPECT_FALSE(cells.contains("A5"));
    EXPECT_EQ(cells["AD1"]["value"], "far right");
    EXPECT_EQ(cells["B1"]["value"], "B1");
}

TEST(Workbook, FormatsReadBack) {
    Book b;
    uint32_t s = b.sheet("Formats");
    uint32_t c = GetCell(s, 0, 1);
    SetValueString(c, "styled");
    SetFontName(c, "Arial");
    SetFontSize(c, 14);
    SetFontBold(c, 1);
    SetFontItalic(c, 1);
    SetFontUnderline(c, 1);
    SetFontStrikeout(c, 1);
    SetTextColor(c, kRed);
    SetBackColor1(c, kGreenish);
    SetHAlignment(c, 2);
    SetVAlignment(c, 1);
    SetTextWrap(c, 1);

    uint32_t d = GetCell(s, 1, 1);
    SetValueDouble(d, 45000.25); // 2023-03-15 06:00
    SetFormat(d, "yyyy-mm-dd hh:mm");
    SetHAlignment(d, 3);
    SetVAlignment(d, 0);

    uint32_t n = GetCell(s, 2, 1);
    SetValueDouble(n, -1234.5);
    SetFormat(n, "#,##0.00;[Red](#,##0.00)");
    SetHAlignment(n, 1);

    uint32_t bd = GetCell(s, 3, 2);
    SetBorder1(bd, 1, kBlue);
    SetBorder2(bd, 3, 6, 0); // bottom double black
    SetBorder2(bd, 0, 7, kRed);

    json cells = b.save_and_read("formats.xlsx")["sheets"][0]["cells"];
    json f = cells["A1"]["font"];
    EXPECT_EQ(f["name"], "Arial");
    EXPECT_EQ(f["size"], 14.0);
    EXPECT_TRUE(f["bold"] && f["italic"] && f["underline"] && f["strike"]);
    EXPECT_EQ(f["color"], "FF0000");
    EXPECT_EQ(cells["A1"]["fill"], "996633");
    EXPECT_EQ(cells["A1"]["halign"], "center");
    EXPECT_EQ(cells["A1"]["valign"], "center");
    EXPECT_TRUE(cells["A1"]["wrap"]);

    EXPECT_EQ(cells["A2"]["numfmt"], "yyyy-mm-dd hh:mm");
    EXPECT_DOUBLE_EQ(cells["A2"]["value"].get<double>(), 45000.25);
    EXPECT_EQ(cells["A2"]["halign"], "right");
    EXPECT_EQ(cells["A2"]["valign"], "top");
    EXPECT_EQ(cells["A3"]["numfmt"], "#,##0.00;[Red](#,##0.00)");
    EXPECT_EQ(cells["A3"]["halign"], "left");
    EXPECT_EQ(cells["A3"]["valign"], "bottom");
    EXPECT_EQ(cells["A3"]["font"]["bold"], false);

    json border = cells["B4"]["border"];
    EXPECT_EQ(border["left"], json::array({"hair", "FF0000"}));
    EXPECT_EQ(border["right"], json::array({"thin", "0000FF"}));
    EXPECT_EQ(border["top"], json::array({"thin", "0000FF"}));
    EXPECT_EQ(border["bottom"], json::array({"double", "000000"}));
    EXPECT_EQ(cells["B4"]["type"], "blank"); // a formatted empty cell is kept
}

TEST(Workbook, BorderStylesByCode) {
    Book b;
    uint32_t s = b.sheet("Borders");
    const char* names[] = {nullptr,  "thin",  "medium", "dashed",
                           "dotted", "thick", "double", "hair"};
    for (int16_t style = 1; style <= 7; ++style)
        SetBorder2(GetCell(s, style, 1), 2, style, 0);
    json cells = b.save_and_read("borders.xlsx")["sheets"][0]["cells"];
    for (int style = 1; style <= 7; ++style) {
        std::string ref = "A" + std::to_string(style + 1);
        EXPECT_EQ(cells[ref]["border"]["top"][0], names[style]) << ref;
        EXPECT_EQ(cells[ref]["border"]["left"][0], nullptr) << ref;
    }
}

TEST(Workbook, GetXFAndSetXFCarryTheWholeRecord) {
    Book b;
    uint32_t s = b.sheet("XF");
    uint32_t plain = GetCell(s, 5, 5);
    int16_t default_xf = GetXF(plain);
    EXPECT_GE(default_xf, 0);

    uint32_t src = GetCell(s, 0, 1);
    SetFontBold(src, 1);
    SetBackColor1(src, kRed);
    SetBorder1(src, 2, kBlue);
    SetFormat(src, "0.00%");
    int16_t xf = GetXF(src);
    EXPECT_NE(xf, default_xf);

    // Each single setter changes only its own attribute: italic on a copy leaves the rest.
    uint32_t dst = GetCell(s, 0, 2);
    SetXF(dst, xf);
    EXPECT_EQ(GetXF(dst), xf);
    SetValueDouble(dst, 0.5);
    uint32_t other = GetCell(s, 0, 3);
    SetXF(other, xf);
    SetFontItalic(other, 1);
    EXPECT_NE(GetXF(other), xf);
    SetFontItalic(other, 0);
    EXPECT_EQ(GetXF(other), xf); // records are interned

    SetXF(dst, 30000); // an index that does not exist changes nothing
    EXPECT_EQ(GetXF(dst), xf);

    json cells = b.save_and_read("xf.xlsx")["sheets"][0]["cells"];
    json c = cells["B1"];
    EXPECT_TRUE(c["font"]["bold"]);
    EXPECT_FALSE(c["font"]["italic"]);
    EXPECT_EQ(c["fill"], "FF0000");
    EXPECT_EQ(c["border"]["bottom"], json::array({"medium", "0000FF"}));
    EXPECT_EQ(c["numfmt"], "0.00%");
}

TEST(Workbook, MergesAndBlockFill) {
    Book b;
    uint32_t s = b.sheet("Merge");
    SetValueString(GetCell(s, 0, 1), "merged");
    SetBorder2(GetCell(s, 0, 1), 0, 1, 0);
    SetBorder2(GetCell(s, 1, 3), 1, 1, 0); // right edge of the block, kept inside the merge
    MergeCells(s, 0, 1, 1, 3);             // A1:C2
    MergeCells(s, 1, 3, 2, 4);             // overlaps C2: refused, the first stays
    MergeCells(s, 5, 1, 5, 1);             // one cell is no merge
    MergeCells(s, 3, 1, 3, 2);             // A4:B4

    SetBackColor2(s, 6, 1, 7, 2, kBlue); // A7:B8, cells created
    SetFontBold(GetCell(s, 6, 1), 1);    // a later setter keeps the fill
    SetValueString(GetCell(s, 7, 2), "in block");

    json sh = b.save_and_read("merge.xlsx")["sheets"][0];
    EXPECT_EQ(sh["merges"], json::array({"A1:C2", "A4:B4"}));
    EXPECT_EQ(sh["cells"]["A1"]["border"]["left"][0], "thin");
    EXPECT_EQ(sh["cells"]["C2"]["border"]["right"][0], "thin");
    for (const char* ref : {"A7", "B7", "A8", "B8"})
        EXPECT_EQ(sh["cells"][ref]["fill"], "0000FF");
    EXPECT_TRUE(sh["cells"]["A7"]["font"]["bold"]);
    EXPECT_EQ(sh["cells"]["B8"]["value"], "in block");
}

TEST(Workbook, TallAndShortMergesRefuseEachOther) {
    Book b;
    uint32_t s = b.sheet("Tall");
    MergeCells(s, 0, 1, 999, 2);     // A1:B1000, tall
    MergeCells(s, 49, 3, 50, 4);     // C50:D51, beside it
    MergeCells(s, 49, 2, 49, 3);     // B50:C50 crosses both: refused
    MergeCells(s, 1999, 1, 1999, 3); // A2000:C2000, short
    MergeCells(s, 1500, 3, 2500, 3); // C1501:C2501 crosses the short one: refused
    MergeCells(s, 1500, 4, 2500, 4); // D1501:D2501, tall, beside it
    MergeCells(s, 2100, 4, 2100, 5); // D2101:E2101 crosses the second tall one: refused
    json sh = b.save_and_read("tall.xlsx")["sheets"][0];
    EXPECT_EQ(sh["merges"], json::array({"A1:B1000", "A2000:C2000", "C50:D51", "D1501:D2501"}));
}

// The test interface counts what no reader would show: a cell's second value and a value inside
// a merge away from its first cell, whichever of the two came first.
TEST(Workbook, LostValuesAreCounted) {
    struct Case {
        const char* name;
        std::function<void(uint32_t)> calls;
        int32_t second_values, under_merges;
    };
    auto text = [](uint32_t s, int32_t row, int16_t col) {
        SetValueString(GetCell(s, row, col), "x");
    };
    const std::vector<Case> cases = {
        {"twice",
         [&](uint32_t s) {
             text(s, 0, 1);
             SetValueDouble(GetCell(s, 0, 1), 2);
         },
         1, 0},
        {"cleared between",
         [&](uint32_t s) {
             text(s, 0, 1);
             SetValueString(GetCell(s, 0, 1), nullptr);
             text(s, 0, 1);
         },
         0, 0},
        {"merged over",
         [&](uint32_t s) {
             text(s, 0, 1);
             text(s, 0, 2);
             text(s, 1, 2);
             SetFontBold(GetCell(s, 1, 1), 1); // a format alone hides nothing
             MergeCells(s, 0, 1, 1, 2);
         },
         0, 2},
        {"written into",
         [&](uint32_t s) {
             MergeCells(s, 2, 1, 3, 2); // A3:B4
             MergeCells(s, 4, 1, 5, 2); // A5:B6, right below it
             text(s, 2, 1);
             text(s, 4, 1);
             text(s, 3, 1);
             text(s, 2, 3); // beside the merges
         },
         0, 1},
        {"tall",
         [&](uint32_t s) {
             MergeCells(s, 0, 1, 199, 1);
             text(s, 0, 1);
             text(s, 150, 1);
         },
         0, 1},
        {"refused merge",
         [&](uint32_t s) {
             MergeCells(s, 0, 1, 0, 2);
             text(s, 1, 2);
             MergeCells(s, 0, 2, 1, 2); // crosses A1:B1: not made, hides nothing
         },
         0, 0},
    };
    Book b;
    const int32_t before_second = GetLostValues(0, FQ_LOST_SECOND_VALUES);
    const int32_t before_under = GetLostValues(0, FQ_LOST_UNDER_MERGES);
    int32_t second = 0, under = 0;
    for (const Case& c : cases) {
        uint32_t s = b.sheet(c.name);
        c.calls(s);
        EXPECT_EQ(GetLostValues(s, FQ_LOST_SECOND_VALUES), c.second_values) << c.name;
        EXPECT_EQ(GetLostValues(s, FQ_LOST_UNDER_MERGES), c.under_merges) << c.name;
        second += c.second_values;
        under += c.under_merges;
    }
    EXPECT_EQ(GetLostValues(0, FQ_LOST_SECOND_VALUES) - before_second, second);
    EXPECT_EQ(GetLostValues(0, FQ_LOST_UNDER_MERGES) - before_under, under);
    EXPECT_EQ(GetLostValues(12345, FQ_LOST_SECOND_VALUES), -1);
    EXPECT_EQ(GetLostValues(0, 7), -1);

    // The file the tests of whole exports read, one line per sheet as the workbook goes.
    TempDir dir;
    const fs::path report = dir / "lost.txt";
    Book other;
    uint32_t s = other.sheet("Cards");
    MergeCells(s, 0, 1, 0, 2);
    text(s, 0, 2);
    text(s, 0, 2);
    setenv("FENQAR_LOST_VALUES", report.c_str(), 1);
    DestroyWorkBook(other.handle());
    unsetenv("FENQAR_LOST_VALUES");
    EXPECT_EQ(slurp(report), "Cards\t1\t2\n");
}

TEST(Workbook, SheetSettings) {
    Book b;
    uint32_t s = b.sheet("Settings");
    SetValueDouble(GetCell(s, 0, 1), 0);
    SetShowGridLines(s, 0);
    SetShowZeroValues(s, 0);
    SetDefRowHeight(s, 360); // 18 pt
    SetRowHeight(s, 1, 400); // the first row, counted from 1: 20 pt
    SetRowHeight(s, 3, 250);
    SetRowHeight(s, 3, 500);        // last call wins
    SetColumnWidth(s, 1, 32 * 100); // 12.5 characters
    SetColumnWidth(s, 3, 32 * 20);
    AddHPageBreak(s, 10);
    AddHPageBreak(s, 4);
    AddHPageBreak(s, 10);
    SetMargin(s, 0.5, 0.75, 1.0, 1.25);
    SetPaperSize(s, 9);
    SetPrintScale(s, 85);
    SetPrintCopies(s, 3);
    SetOrientation(s, 1);
    SetPrintColor(s, 0);
    SetRepeatRows(s, 0, 2);
    SetRepeatColumns(s, 1, 2);
    SetFreeze(s, 2, 1);

    uint32_t t = b.sheet("Defaults");
    SetValueString(GetCell(t, 0, 1), "x");
    SetPrintScale(t, 5); // outside 10..400: the default stays
    SetOrientation(t, 2);
    SetPrintColor(t, 1);

    json sheets = b.save_and_read("settings.xlsx")["sheets"];
    json sh = sheets[0];
    EXPECT_FALSE(sh["gridlines"]);
    EXPECT_FALSE(sh["show_zeros"]);
    EXPECT_EQ(sh["default_row_height"], 18.0);
    EXPECT_EQ(sh["row_heights"]["1"], 20.0);
    EXPECT_EQ(sh["row_heights"]["3"], 25.0);
    // Widths land on whole pixels of a 7-pixel character.
    EXPECT_NEAR(sh["col_widths"]["1"].get<double>(), 12.5, 1.0 / 7);
    EXPECT_NEAR(sh["col_widths"]["3"].get<double>(), 2.5, 1.0 / 7);
    EXPECT_EQ(sh["row_breaks"], json::array({4, 10}));
    EXPECT_EQ(sh["page"]["margins"],
              json({{"left", 0.5}, {"right", 0.75}, {"top", 1.0}, {"bottom", 1.25}}));
    EXPECT_EQ(sh["page"]["paper"], 9);
    EXPECT_EQ(sh["page"]["scale"], 85);
    EXPECT_EQ(sh["page"]["copies"], 3);
    EXPECT_EQ(sh["page"]["orientation"], "landscape");
    EXPECT_TRUE(sh["page"]["black_and_white"]);
    EXPECT_EQ(sh["print_title_rows"], json::array({1, 2}));
    EXPECT_EQ(sh["print_title_cols"], json::array({1, 2}));
    EXPECT_EQ(sh["freeze"], json({{"rows", 2}, {"cols", 1}}));

    json d = sheets[1];
    EXPECT_TRUE(d["gridlines"]);
    EXPECT_TRUE(d["show_zeros"]);
    EXPECT_EQ(d["page"]["scale"], nullptr);
    EXPECT_EQ(d["page"]["orientation"], "portrait");
    EXPECT_FALSE(d["page"]["black_and_white"]);
    EXPECT_EQ(d["page"]["copies"], nullptr);
    EXPECT_EQ(d["freeze"], nullptr);
    EXPECT_EQ(d["print_title_rows"], nullptr);
}

TEST(Workbook, SheetNamesTheFormatRefuses) {
    Book b;
    EXPECT_NE(b.sheet("Sales"), 0u);
    const char* refused[] = {
        "",    "sales", "SALES",    "a[b",
        "a]b", "a:b",   "a*b",      "a?b",
        "a/b", "a\\b",  "'quoted'", "1234567890123456789012345678901x", // 32 characters
    };
    for (const char* name : refused)
        EXPECT_EQ(b.sheet(name), 0u) << "'" << name << "'";
    EXPECT_EQ(AddWorkSheet(b.handle(), nullptr), 0u);
    // 31 characters counted as characters, not bytes.
    EXPECT_NE(b.sheet("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"), 0u);
    EXPECT_NE(b.sheet("ÄBC"), 0u);
    EXPECT_EQ(b.sheet("äbc"), 0u);
    EXPECT_NE(b.sheet("1234567890123456789012345678901"), 0u);

    json sheets = b.save_and_read("names.xlsx")["sheets"];
    ASSERT_EQ(sheets.size(), 4u);
    EXPECT_EQ(sheets[0]["name"], "Sales");
    EXPECT_EQ(sheets[2]["name"], "ÄBC");
}

TEST(Workbook, WhatTheFilesCannotHoldNeverDamagesThem) {
    Book b;
    EXPECT_EQ(b.sheet("a\x01b"), 0u); // control characters: refused as names
    // 16 characters beyond the basic plane are 32 UTF-16 units: one too many.
    EXPECT_EQ(b.sheet("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"), 0u);
    EXPECT_NE(b.sheet("😀😀😀😀😀😀😀😀😀😀😀😀😀😀😀"), 0u);
    uint32_t s = b.sheet("Limits");
    uint32_t c = GetCell(s, 0, 1);
    SetValueString(c, "_x0041_ stays as written");
    SetFontName(c, "Ar\x02ial"); // control characters are dropped from names and formats
    SetFormat(c, "0\x01.00");
    SetColumnWidth(s, 1, 65535); // the widest a column gets
    SetColumnWidth(s, 2, 1);     // narrow, yet not hidden
    SetRowHeight(s, 1, 65535);   // the tallest a row gets

    json sheets = b.save_and_read("limits.xlsx")["sheets"];
    json sh = sheets[1];
    EXPECT_EQ(sh["cells"]["A1"]["value"], "_x0041_ stays as written");
    EXPECT_EQ(sh["cells"]["A1"]["font"]["name"], "Arial");
    EXPECT_EQ(sh["cells"]["A1"]["numfmt"], "0.00");
    EXPECT_GE(sh["col_widths"]["1"].get<double>(), 255.0);
    EXPECT_GT(sh["col_widths"]["2"].get<double>(), 0.0);
    EXPECT_EQ(sh["row_heights"]["1"], 409.5);
}

// More distinct formats than the application holds: the most used stay exact, the rest are
// written as their nearest, and the file opens.
TEST(Workbook, FormatsBeyondWhatTheFileHolds) {
    Book b;
    uint32_t s = b.sheet("Formats");
    const int32_t distinct = 64500;
    for (int32_t r = 0; r < distinct; ++r) {
        uint32_t c = GetCell(s, r, 1);
        SetValueDouble(c, r);
        SetBackColor1(c, r * 7 + 1);
    }
    for (int32_t r = 0; r < 100; ++r) { // one format many cells carry
        uint32_t c = GetCell(s, r, 2);
        SetValueDouble(c, r);
        SetBackColor1(c, kRed);
        SetFontBold(c, 1);
    }
    fs::path file = written_path("many_formats.xlsx");
    ASSERT_EQ(SaveWorkBook(b.handle(), file.c_str()), 1);
    std::string out = python("import openpyxl,sys\n"
                             "wb=openpyxl.load_workbook(sys.argv[1])\n"
                             "ws=wb.active\n"
                             "print(len(wb._cell_styles), ws['B1'].fill.fgColor.rgb[-6:],"
                             " ws['B1'].font.b)\n",
                             {file.string()});
    std::istringstream in(out);
    size_t styles = 0;
    std::string fill, bold;
    in >> styles >> fill >> bold;
    EXPECT_LE(styles, 64000u);
    EXPECT_EQ(fill, "FF0000");
    EXPECT_EQ(bold, "True");
}

TEST(Workbook, DefaultFontOfTheNextWorkbook) {
    SetDefFontName("Arial");
    SetDefFontSize(10);
    Book b;
    SetDefFontName("Calibri"); // later workbooks only
    SetDefFontSize(11);
    uint32_t s = b.sheet("Font");
    SetValueString(GetCell(s, 0, 1), "plain");
    uint32_t bold = GetCell(s, 1, 1);
    SetValueString(bold, "bold");
    SetFontBold(bold, 1);
    uint32_t calibri = GetCell(s, 2, 1);
    SetValueString(calibri, "calibri");
    SetFontName(calibri, "Calibri");
    SetFontSize(calibri, 11);

    json cells = b.save_and_read("deffont.xlsx")["sheets"][0]["cells"];
    for (const char* ref : {"A1", "A2"}) {
        EXPECT_EQ(cells[ref]["font"]["name"], "Arial") << ref;
        EXPECT_EQ(cells[ref]["font"]["size"], 10.0) << ref;
    }
    EXPECT_EQ(cells["A3"]["font"]["name"], "Calibri");
    EXPECT_EQ(cells["A3"]["font"]["size"], 11.0);
}

TEST(Workbook, HandlesThatAreZeroOrUnknownDoNothing) {
    EXPECT_EQ(AddWorkSheet(0, "x"), 0u);
    EXPECT_EQ(GetCell(0, 0, 1), 0u);
    EXPECT_EQ(GetXF(0), -1);
    EXPECT_EQ(SaveWorkBook(0, "/tmp/never.xlsx"), 0);
    EXPECT_EQ(DestroyWorkBook(0), 0);
    SetValueString(0, "x");
    SetValueDouble(0, 1);
    SetFontBold(0, 1);
    SetBorder2(0, 1, 1, 0);
    SetXF(0, 0);
    MergeCells(0, 0, 1, 1, 2);
    SetBackColor2(0, 0, 1, 1, 2, 0);
    SetRowHeight(0, 1, 100);
    SetFreeze(0, 1, 1);
    SetProgress(0);

    Book b;
    uint32_t s = b.sheet("S");
    EXPECT_EQ(GetCell(s, -1, 1), 0u); // outside the sheet
    EXPECT_EQ(GetCell(s, 0, 0), 0u);
    EXPECT_EQ(GetCell(s, 1048576, 1), 0u);
    EXPECT_EQ(GetCell(b.handle(), 0, 1), 0u); // a workbook is no sheet
    uint32_t cell = GetCell(s, 0, 1);
    EXPECT_EQ(GetCell(cell, 0, 1), 0u); // nor is a cell
    EXPECT_EQ(AddWorkSheet(s, "x"), 0u);

    uint32_t gone = AddWorkBookOOXML();
    uint32_t gone_sheet = AddWorkSheet(gone, "G");
    uint32_t gone_cell = GetCell(gone_sheet, 0, 1);
    EXPECT_EQ(DestroyWorkBook(gone), 1);
    EXPECT_EQ(DestroyWorkBook(gone), 0);
    EXPECT_EQ(GetXF(gone_cell), -1);
    SetValueString(gone_cell, "after destroy");
    EXPECT_EQ(GetCell(gone_sheet, 0, 1), 0u);
}

TEST(Workbook, ManyCellsSpanHandleBlocks) {
    Book b;
    uint32_t s = b.sheet("Many");
    // More cells than one block of handles holds: handles stay distinct and stable.
    uint32_t first = GetCell(s, 0, 1);
    uint32_t last = 0;
    for (int32_t r = 0; r < 7000; ++r)
        for (int16_t c = 1; c <= 10; ++c)
            last = GetCell(s, r, c);
    EXPECT_EQ(GetCell(s, 0, 1), first);
    EXPECT_EQ(GetCell(s, 6999, 10), last);
    SetValueDouble(last, 42);
    json cells = b.save_and_read("many.xlsx")["sheets"][0]["cells"];
    EXPECT_EQ(cells["J7000"]["value"], 42.0);
}

// A workbook whose sheet XML is large while its package is small (numbers compress well).
uint32_t numbers_workbook(bool xlsx, int32_t rows) {
    uint32_t wb = xlsx ? AddWorkBookOOXML() : AddWorkBook();
    uint32_t s = AddWorkSheet(wb, "Numbers");
    for (int32_t r = 0; r < rows; ++r)
        for (int16_t c = 1; c <= 8; ++c)
            SetValueDouble(GetCell(s, r, c), r * 10 + c);
    return wb;
}

// The number of cells of the first sheet of a whole package (the zip and its checksums read).
std::string cells_in_package(const fs::path& file) {
    return python("import sys, zipfile\n"
                  "z = zipfile.ZipFile(sys.argv[1])\n"
                  "assert z.testzip() is None\n"
                  "print(z.read('xl/worksheets/sheet1.xml').count(b'<c '))\n",
                  {file.string()});
}

// A file-size limit, with SIGXFSZ ignored so that writes fail instead: whichever file reaches
// it first (the package, or a part libxlsxwriter stages on its way into it), the save answers 0
// with a reason, the old file stays and nothing is left beside it.
TEST(WorkbookSave, AFileSizeLimitFailsTheSave) {
    struct Case {
        const char* what;
        bool xlsx;
        rlim_t limit;
    } cases[] = {
        {"the package and the parts over the limit", true, 16 * 1024},
        {"only the staged sheet part over the limit", true, 1024 * 1024},
        {"an .xls over the limit", false, 256 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path target = dir / "report.xlsx";
        std::ofstream(target) << "the old file";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            uint32_t wb = numbers_workbook(c.xlsx, 10000);
            rlimit lim{c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &lim);
            int16_t rc = SaveWorkBook(wb, target.c_str());
            const std::string why = GetSaveFault();
            (void)!write(fds[1], why.data(), why.size());
            _exit(rc == 0 ? 0 : 1);
        }
        close(fds[1]);
        std::string why;
        char buf[512];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            why.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save must answer 0";
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(slurp(target), "the old file");
        EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"report.xlsx"}));
    }
    // Without the limit the same workbook saves whole.
    TempDir dir;
    const fs::path target = dir / "report.xlsx";
    uint32_t wb = numbers_workbook(true, 10000);
    EXPECT_EQ(SaveWorkBook(wb, target.c_str()), 1);
    EXPECT_STREQ(GetSaveFault(), "");
    DestroyWorkBook(wb);
    EXPECT_GT(fs::file_size(target), 16u * 1024) << "the package alone is over the first limit";
    EXPECT_LT(fs::file_size(target), 1024u * 1024) << "the package alone is under the second";
    EXPECT_EQ(cells_in_package(target), "80000\n");
}

// A small file system of its own, where the test may mount one (the superuser on Linux).
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& at, const char* size) : at_(at) {
        fs::create_directories(at_);
        const std::string option = std::string("size=") + size;
        RunResult r = run({"mount", "-t", "tmpfs", "-o", option, "tmpfs", at_.string()});
        mounted_ = r.exit_code == 0;
    }
    ~SmallDisk() {
        if (mounted_) run({"umount", at_.string()});
    }
    bool mounted() const { return mounted_; }
    // Fills what is left of it.
    void fill() {
        std::ofstream out(at_ / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (out.write(block.data(), block.size()))
            ;
    }

private:
    fs::path at_;
    bool mounted_ = false;
};

TEST(WorkbookSave, AFullTemporaryFolderOrAFullDisk) {
    TempDir dir;
    SmallDisk tmp(dir / "tmp", "256k");
    if (geteuid() != 0 || !tmp.mounted()) GTEST_SKIP() << "no file system of its own to fill";
    tmp.fill();
    // The system's temporary folder is full: the save stages beside its target instead.
    {
        ScopedEnv env("TMPDIR", (dir / "tmp").c_str());
        uint32_t wb = numbers_workbook(true, 10000);
        const fs::path target = dir / "report.xlsx";
        EXPECT_EQ(SaveWorkBook(wb, target.c_str()), 1) << GetSaveFault();
        DestroyWorkBook(wb);
        EXPECT_EQ(cells_in_package(target), "80000\n");
    }
    // The target's own disk fills: the old file stays, nothing beside it.
    SmallDisk disk(dir / "disk", "256k");
    ASSERT_TRUE(disk.mounted());
    const fs::path target = dir / "disk" / "report.xlsx";
    std::ofstream(target) << "the old file";
    for (bool xlsx : {true, false}) {
        uint32_t wb = numbers_workbook(xlsx, 10000);
        EXPECT_EQ(SaveWorkBook(wb, target.c_str()), 0);
        EXPECT_STRNE(GetSaveFault(), "");
        DestroyWorkBook(wb);
        EXPECT_EQ(slurp(target), "the old file");
        EXPECT_EQ(listing(dir / "disk"), (std::vector<std::string>{"report.xlsx"}));
    }
}

TEST(WorkbookSave, ReplacesAnExistingFileOnlyWhenComplete) {
    TempDir dir;
    fs::path target = dir / "report.xlsx";
    { std::ofstream(target) << "the old file"; }
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A child whose file size limit stops the save midway.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &lim);
        uint32_t wb = AddWorkBookOOXML();
        uint32_t s = AddWorkSheet(wb, "Big");
        for (int32_t r = 0; r < 3000; ++r)
            for (int16_t c = 1; c <= 5; ++c)
                SetValueString(GetCell(s, r, c), ("text " + std::to_string(r * 7 + c)).c_str());
        int16_t rc = SaveWorkBook(wb, target.c_str());
        DestroyWorkBook(wb);
        _exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save must answer 0";
    EXPECT_EQ(slurp(target), "the old file");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "no temporary file is left behind";

    // A complete save replaces it and keeps its permissions.
    Book b;
    SetValueString(GetCell(b.sheet("New"), 0, 1), "new");
    EXPECT_EQ(SaveWorkBook(b.handle(), target.c_str()), 1);
    EXPECT_EQ(read_workbook(target)["sheets"][0]["cells"]["A1"]["value"], "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    EXPECT_EQ(SaveWorkBook(b.handle(), (dir / "missing" / "x.xlsx").c_str()), 0);
    EXPECT_EQ(SaveWorkBook(b.handle(), dir.path().c_str()), 0); // a folder
}

TEST(WorkbookSave, SavedTwiceAndEmptyWorkbook) {
    TempDir dir;
    Book b;
    uint32_t s = b.sheet("Twice");
    SetValueString(GetCell(s, 0, 1), "one");
    EXPECT_EQ(SaveWorkBook(b.handle(), (dir / "a.xlsx").c_str()), 1);
    SetValueString(GetCell(s, 1, 1), "two");
    fs::path second = written_path("twice.xlsx");
    EXPECT_EQ(SaveWorkBook(b.handle(), second.c_str()), 1);
    json cells = read_workbook(second)["sheets"][0]["cells"];
    EXPECT_EQ(cells["A2"]["value"], "two");

    Book empty;
    json sheets = empty.save_and_read("empty.xlsx")["sheets"];
    EXPECT_EQ(sheets.size(), 1u); // the format needs one sheet
}

} // namespace
} // namespace fenqar::test
