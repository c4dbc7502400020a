// A cell's format and value as the band writes them, read back from the saved workbook: the
// dynamic attributes by their cached values, captured formats, object borders on single and
// merged cells, texts, check boxes, numbers and serial dates.
#include "tests/band/band_output_support.h"

namespace fenqar {
namespace {

using nlohmann::json;
using test::Bench;
using test::ref;

// Writes one object per report row with the expression `exp` set by `dynamic`; the report's
// values are the expression's values row by row.
json formatted(const std::vector<std::string>& values,
               void (*dynamic)(n_fenqar_object&, const std::string&), const std::string& name,
               const std::string& report_colour = "16777215") {
    Bench b(test::values_report(values, report_colour));
    const std::string exp = b.expression("v");
    for (long row = 1; row <= static_cast<long>(values.size()); ++row) {
        b.adapter.of_updateexpvalues(row);
        auto o = Bench::object();
        o->color = 0x00FF00;
        o->bkcolor = n_fenqar_band::color_transparent;
        dynamic(*o, exp);
        b.band->of_writeformat(*o, row, b.cell(row - 1), row);
        b.api.setvalue(b.cell(row - 1), "x");
        EXPECT_TRUE(o->writedformat);
    }
    return b.save(name);
}

TEST(BandOutputFormat, FontsFromExpressionValues) {
    n_fenqar_helper api;
    // A positive size is a height in the report's units (1 unit is 0 points, which the library
    // leaves at its default); negative, points; else the static 9.
    auto units = [&](long n) { return static_cast<double>(api.of_getfontsize(n, "0")); };
    struct Case {
        const char* value;
        double size;
        bool bold, italic;
    } cases[] = {
        {"14", units(14), false, false},
        {"-10", 10, false, false},
        {"0", 9, false, false},
        {"", 9, false, false},
        {"abc", 9, true, false},
        {"700", units(700), true, false},
        {"800", units(800), true, false},
        {"1000", units(1000), false, false},
        {"400", units(400), false, false},
        {"1", -1, false, true},
        {"yes", 9, true, true},
        {"Yes", 9, true, false},
        {"true", 9, true, false},
    };
    std::vector<std::string> values;
    for (const Case& c : cases)
        values.push_back(c.value);
    auto set = [](n_fenqar_object& o, const std::string& exp) {
        o.fontsizeexp = exp;
        o.fontboldexp = exp;
        o.fontitalicexp = exp;
    };
    json sheet = formatted(values, set, "fonts.xlsx");
    for (size_t i = 0; i < values.size(); ++i) {
        const json& font = sheet["cells"][ref(static_cast<long>(i))]["font"];
        if (cases[i].size > 0) {
            EXPECT_EQ(font["size"], cases[i].size) << cases[i].value;
        }
        // Bold compares with "700" as text: "abc", "yes" and "true" come after it.
        EXPECT_EQ(font["bold"], cases[i].bold) << cases[i].value;
        EXPECT_EQ(font["italic"], cases[i].italic) << cases[i].value;
    }
}

TEST(BandOutputFormat, ColoursFromExpressionValues) {
    // Text colour 0x00FF00 and no background unless the value gives one; a value that is no
    // colour keeps the static colour.
    const std::vector<std::string> values = {"255", "536870912", "", "abc", "16777215", "0"};
    auto text = [](n_fenqar_object& o, const std::string& exp) { o.colorexp = exp; };
    json sheet = formatted(values, text, "text_colours.xlsx");
    const char* text_expected[] = {"FF0000", "", "00FF00", "00FF00", "FFFFFF", "000000"};
    for (size_t i = 0; i < values.size(); ++i) {
        const json& colour = sheet["cells"][ref(static_cast<long>(i))]["font"]["color"];
        if (*text_expected[i]) {
            EXPECT_EQ(colour, text_expected[i]) << values[i];
        } else {
            EXPECT_TRUE(colour.is_null() || colour == "000000") << values[i]; // untouched
        }
    }
    auto back = [](n_fenqar_object& o, const std::string& exp) { o.bkcolorexp = exp; };
    sheet = formatted(values, back, "fills.xlsx");
    // The report's own colour (white) is never filled, nor is a value that gives none.
    const char* fill_expected[] = {"FF0000", "", "", "", "", "000000"};
    for (size_t i = 0; i < values.size(); ++i) {
        const json& fill = sheet["cells"][ref(static_cast<long>(i))]["fill"];
        if (*fill_expected[i]) {
            EXPECT_EQ(fill, fill_expected[i]) << values[i];
        } else {
            EXPECT_TRUE(fill.is_null()) << values[i];
        }
    }
}

TEST(BandOutputFormat, CapturedFormatsBordersAndPlaceholders) {
    Bench b(test::values_report({"a", "b"}, "255"));
    // A full format, then captured and given whole to another cell.
    auto full = Bench::object();
    full->fontbold = true;
    full->format = "0.00";
    full->bkcolor = 0x00FFFF;
    full->borderstyle = "2";
    b.band->of_writeformat(*full, 1, b.cell(0), 1);
    auto captured = Bench::object();
    captured->xfindex = b.api.getxf(b.cell(0));
    captured->fontsize = 20; // not used: the captured format stands
    b.band->of_writeformat(*captured, 2, b.cell(1), 1);
    EXPECT_TRUE(captured->writedformat);

    // Border only: a box, an underline over an empty column range, nothing at all.
    struct Border {
        const char* style;
        int startcol, endcol;
    } borders[] = {{"2", 1, 1}, {"4", 5, 4}, {"0", 1, 1}, {"4", 1, 1}};
    for (int i = 0; i < 4; ++i) {
        auto o = Bench::object();
        o->nocontaint = true;
        o->borderstyle = borders[i].style;
        o->startcol = borders[i].startcol;
        o->endcol = borders[i].endcol;
        b.band->of_writeformat(*o, 3 + i, b.cell(2 + i), 1);
        EXPECT_TRUE(o->writedformat);
    }
    // Placeholders take the band's colour: none when it is transparent; a colour expression's
    // value even when it is the report's colour.
    auto placeholder = Bench::object("tempobj");
    placeholder->borderstyle = "2";
    b.band->il_bkcolor = n_fenqar_band::color_transparent;
    b.band->of_writeformat(*placeholder, 7, b.cell(6), 1);
    b.band->is_bkcolorexp = b.expression("255");
    b.adapter.of_updateexpvalues(1);
    b.band->of_writeformat(*placeholder, 8, b.cell(7), 1);
    b.band->is_bkcolorexp = b.expression("'abc'");
    b.adapter.of_updateexpvalues(2);
    b.band->of_writeformat(*placeholder, 9, b.cell(8), 1);

    json cells = b.save("captured.xlsx")["cells"];
    for (const char* r : {"A1", "A2"}) {
        EXPECT_TRUE(cells[r]["font"]["bold"]) << r;
        EXPECT_EQ(cells[r]["font"]["size"], 9.0) << r;
        EXPECT_EQ(cells[r]["numfmt"], "0.00") << r;
        EXPECT_EQ(cells[r]["fill"], "FFFF00") << r;
        EXPECT_EQ(cells[r]["border"]["left"][0], "thin") << r;
    }
    for (const char* side : {"left", "right", "top", "bottom"})
        EXPECT_EQ(cells["A3"]["border"][side][0], "thin") << side;
    EXPECT_TRUE(!cells.contains("A4") || cells["A4"]["border"]["bottom"][0].is_null());
    EXPECT_TRUE(!cells.contains("A5") || cells["A5"]["border"]["left"][0].is_null());
    EXPECT_EQ(cells["A6"]["border"]["bottom"][0], "thin");
    EXPECT_TRUE(cells["A6"]["border"]["top"][0].is_null());
    EXPECT_EQ(cells["A7"]["border"]["top"][0], "thin");
    EXPECT_TRUE(cells["A7"]["fill"].is_null());
    EXPECT_EQ(cells["A8"]["fill"], "FF0000");
    EXPECT_TRUE(cells["A9"]["fill"].is_null()); // no colour from text that is no number
}

TEST(BandOutputFormat, MergedRangesShowTheWholeBox) {
    Bench b(test::values_report({"a"}));
    for (const char* style : {"2", "4"}) {
        const bool box = std::string(style) == "2";
        const long top = box ? 1 : 4; // running row of the range's first row
        auto o = Bench::object();
        o->borderstyle = style;
        o->startrow = 1;
        o->endrow = 2;
        o->startcol = 2;
        o->endcol = 4;
        b.band->of_writeformat(*o, top, b.cell(top - 1, 2), 1);
        b.api.mergecells(b.sheet, static_cast<int32_t>(top - 1), 2, static_cast<int32_t>(top), 4);
        // Captured, the range gets its edges again.
        o->xfindex = b.api.getxf(b.cell(top - 1, 2));
        b.band->of_writeformat(*o, top + 6, b.cell(top + 5, 2), 1);
    }
    json sheet = b.save("merged_box.xlsx");
    json cells = sheet["cells"];
    auto side = [&](long row, int col, const char* s) {
        const std::string r = ref(row, col);
        return cells.contains(r) ? cells[r]["border"][s][0] : json();
    };
    for (long base : {0L, 6L}) {
        for (int c = 2; c <= 4; ++c) {
            EXPECT_EQ(side(base, c, "top"), "thin") << base << c;
            EXPECT_EQ(side(base + 1, c, "bottom"), "thin") << base << c;
            EXPECT_EQ(side(base + 4, c, "bottom"), "thin") << base << c; // underline
            EXPECT_TRUE(side(base + 3, c, "top").is_null()) << base << c;
        }
        for (long r = base; r <= base + 1; ++r) {
            EXPECT_EQ(side(r, 2, "left"), "thin") << r;
            EXPECT_EQ(side(r, 4, "right"), "thin") << r;
        }
    }
}

// --- values -------------------------------------------------------------------------------

struct Written {
    bool value = false, same = false;
};

Written write(Bench& b, n_fenqar_object& o, long library_row, long report_row) {
    Written w;
    b.band->of_writevalue(o, b.cell(library_row), report_row, w.value, w.same);
    return w;
}

TEST(BandOutputValues, TextsBreaksAndIndents) {
    Bench b(test::values_report({"a"}));
    const long column_x1 = b.band->inv_layout->of_getcolumn_x1(1);
    struct Case {
        const char* text;
        long offset; // x1 right of the column's left edge
        const char* alignment;
        const char* stored;
        bool wraps;
    } cases[] = {
        {"a\rb", 0, "0", "a\r\nb", true}, {"a\r\nb", 0, "0", "a\r\nb", false},
        {"a\nb", 0, "0", "a\nb", false},  {"x", 100, "0", "    x", false},
        {"x", 31, "0", "  x", false},     {"x", 30, "0", "x", false},
        {"x", 100, "1", "x", false},      {"x\ry", 100, "0", "x\r\ny", true},
        {"", 0, "0", nullptr, false},
    };
    long row = 0;
    for (const Case& c : cases) {
        auto o = Bench::object("text");
        o->text = c.text;
        o->alignment = c.alignment;
        o->spacecharwidth = 30;
        o->x1 = column_x1 + c.offset;
        Written w = write(b, *o, row++, 1);
        EXPECT_EQ(w.value, c.stored != nullptr) << c.text;
        EXPECT_EQ(o->wraptext, c.wraps) << c.text;
    }
    // A text expression is read at the object's row within the detail line.
    auto o = Bench::object("text");
    o->textexp = b.expression("'from the ' + 'cache'");
    b.adapter.of_updateexpvalues(2);
    b.adapter.of_updateexpvalues(1);
    write(b, *o, row, 1);

    json cells = b.save("texts.xlsx")["cells"];
    row = 0;
    for (const Case& c : cases) {
        const std::string r = ref(row++);
        if (!c.stored) {
            EXPECT_TRUE(!cells.contains(r) || cells[r]["value"].is_null());
            continue;
        }
        std::string expected = c.stored;
        // The reader gives line breaks as the file holds them.
        std::string got = cells[r]["value"];
        std::erase(expected, '\r');
        std::erase(got, '\r');
        EXPECT_EQ(got, expected) << c.text;
        EXPECT_EQ(cells[r]["wrap"], c.wraps) << c.text;
    }
    EXPECT_EQ(cells[ref(row)]["value"], "from the cache");
}

const char kTyped[] = R"srd(release 9;
datawindow(units=0 color=16777215 processing=0 )
detail(height=80 )
table(column=(type=char(10) name=flag dbname="flag" )
 column=(type=long name=n dbname="n" )
 column=(type=date name=d dbname="d" )
 column=(type=time name=t dbname="t" )
 column=(type=datetime name=dt dbname="dt" )
 column=(type=char(10) name=code dbname="code" values="Yes	Y/No	N/" ) )
column(band=detail id=1 x="9" y="4" height="64" width="200" name=flag )
column(band=detail id=6 x="220" y="4" height="64" width="200" name=code ddlb.limit=0 ddlb.allowedit=no )
data( "Y",1,"1900-01-01","12:00:00","1900-01-01 18:00:00","Y", "N",0,"1850-06-01","00:00:00","1850-06-01 06:00:00","?", )
)srd";

TEST(BandOutputValues, CheckBoxesNumbersAndSerialDates) {
    Bench b(kTyped);
    long row = 0;
    auto check_box = [&](const char* name, int colid, const char* coltype, const char* caption,
                         bool left, long report_row) {
        auto o = Bench::object();
        o->name = name;
        o->colid = colid;
        o->coltype = coltype;
        o->ischeckbox = true;
        o->checkbox_text = caption;
        o->checkbox_lefttext = left;
        o->checkbox_on = std::string(coltype) == "char" ? "Y" : "1";
        return write(b, *o, row++, report_row);
    };
    // Rows 1-8: character and numeric boxes, ticked and not, with the caption left, right, none.
    for (auto [name, colid, coltype] : {std::tuple{"flag", 1, "char"}, {"n", 2, "long"}}) {
        EXPECT_TRUE(check_box(name, colid, coltype, "Paid", true, 1).value);
        EXPECT_TRUE(check_box(name, colid, coltype, "Paid", false, 1).value);
        EXPECT_TRUE(check_box(name, colid, coltype, "Paid", false, 2).value); // not ticked
        EXPECT_TRUE(check_box(name, colid, coltype, "", false, 1).value);
        EXPECT_FALSE(check_box(name, colid, coltype, "", false, 2).value);
    }
    // Numbers, dates and times as serial days; a day before 1900 as its text.
    struct Typed {
        const char* name;
        int colid;
        const char* coltype;
        long report_row = 0;
    } typed[] = {{"n", 2, "long"},    {"n", 2, "long", 2},   {"d", 3, "date"},
                 {"t", 4, "time"},    {"dt", 5, "datetime"}, {"dt", 0, "timestamp"},
                 {"d", 3, "date", 2}, {"n", 0, "char"},      {"dt", 5, "", 1}};
    const long typed_first = row;
    for (const Typed& t : typed) {
        auto o = Bench::object("compute");
        o->name = t.name;
        o->colid = t.colid;
        o->coltype = t.coltype;
        o->format = "yyyy-mm-dd";
        Written w = write(b, *o, row++, t.report_row ? t.report_row : 1);
        EXPECT_EQ(w.value, std::string(t.coltype) != "") << t.name << t.coltype;
    }
    // Display values: the code table's text, nothing for "?".
    const long display_first = row;
    for (long report_row : {1L, 2L}) {
        auto o = Bench::object();
        o->name = "code";
        o->colid = 6;
        o->isgetdisplayvalue = true;
        write(b, *o, row++, report_row);
    }

    json cells = b.save("typed_values.xlsx")["cells"];
    const std::string mark = "\xE2\x88\x9A";
    for (long base : {0L, 5L}) {
        EXPECT_EQ(cells[ref(base)]["value"], "Paid  " + mark);
        EXPECT_EQ(cells[ref(base + 1)]["value"], mark + " Paid");
        EXPECT_EQ(cells[ref(base + 2)]["value"], "Paid");
        EXPECT_EQ(cells[ref(base + 3)]["value"], " " + mark + " ");
        EXPECT_TRUE(!cells.contains(ref(base + 4)) || cells[ref(base + 4)]["value"].is_null());
    }
    const json expected[] = {1.0, 0.0, 1.0, 0.5, 1.75, 1.75, "1850-06-01", "1", nullptr};
    for (size_t i = 0; i < std::size(typed); ++i) {
        const std::string r = ref(typed_first + static_cast<long>(i));
        if (expected[i].is_null()) {
            EXPECT_TRUE(!cells.contains(r) || cells[r]["value"].is_null()) << r;
        } else {
            EXPECT_EQ(cells[r]["value"], expected[i]) << r << " " << typed[i].coltype;
        }
    }
    EXPECT_EQ(cells[ref(display_first)]["value"], "Yes");
    EXPECT_TRUE(!cells.contains(ref(display_first + 1)) ||
                cells[ref(display_first + 1)]["value"].is_null());
}

} // namespace
} // namespace fenqar
