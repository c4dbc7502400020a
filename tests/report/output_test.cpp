// The sheet output loop and the print settings, read back from the written workbooks.
#include "host/ui/window.h"
#include "tests/report/structure_support.h"

#include <functional>

namespace fenqar {
namespace {

using nlohmann::json;
using test::Model;

// Bands whose row tables are given here, one sheet row per band unless said otherwise, so
// that the loop's rows do not depend on how a band lays out its objects.
void one_row_per_band(Model& m, const std::map<std::string, int>& rows = {}) {
    // This replaces row tables inside the model itself, so a test calls it after building the
    // Model and before Written runs of_output on the same bands. A band missing from the map gets
    // one row, a count of 0 would leave its table empty, and a map name that matches no band has
    // no effect.
    for (const auto& b : m.adapter.of_getbands()) {
        b->ids_rows.reset();
        auto it = rows.find(b->of_getname());
        const int n = it == rows.end() ? 1 : it->second;
        for (int i = 0; i < n; ++i) {
            const long r = b->ids_rows.append();
            // The rows are stacked without gaps: with n = 2 the first spans 0 to 20 and the second
            // 20 to 40.
            b->ids_rows.set(r, &ustr_bandrow::y1, 20L * i);
            b->ids_rows.set(r, &ustr_bandrow::y2, 20L * (i + 1));
        }
    }
}

// One sheet written by the adapter into a new workbook and read back.
struct Written {
    // The constructor does the whole round trip, so the fields can be compared as soon as the
    // object exists. Checks here use EXPECT because googletest's ASSERT macros cannot be used in a
    // constructor; a failed load or save is recorded and the run goes on.
    Written(Model& m, const std::string& file, bool ooxml = true,
            const std::function<void()>& before = {}) {
        EXPECT_TRUE(m.api.of_load());
        const uint32_t wb = ooxml ? m.api.addworkbookooxml() : m.api.addworkbook();
        const uint32_t sheet = m.api.addworksheet(wb, "Report");
        // The bar is attached with a step size of 1, so its position after the output is the
        // number of steps made. The large maximum keeps that count from reaching the end of the
        // bar.
        m.progress->iu_hpb = &bar;
        m.progress->li_step_count = 1;
        bar.MaxPosition(1000000);
        // The hook runs after the load and the progress setup, directly before the output, so what
        // it sets is in force when of_output starts.
        if (before) before();
        result = m.adapter.of_output(sheet, 0);
        steps = bar.Position();
        // The bar belongs to this object while the progress object belongs to the model, which the
        // tests declare first and which therefore lives longer. Clearing the pointer keeps it from
        // outliving the bar. The position has to be read before this.
        m.progress->iu_hpb = nullptr;
        const auto path = test::written_path(file);
        // The workbook is saved whatever of_output returned, which lets the cancel test look at
        // the sheet of a stopped run. Saving has to come before destroyworkbook, and the path is
        // read back only after both.
        EXPECT_EQ(m.api.saveworkbook(wb, path.string()), 1);
        m.api.destroyworkbook(wb);
        sheet_json = test::read_workbook(path)["sheets"][0];
    }
    // The window must stay declared above the bar: members are built in declaration order and the
    // bar's constructor takes the window.
    host::ui::Window window{"w_test"};
    host::ui::HProgressBar bar{window, "hpb_1"};
    long result = 0;
    int steps = 0;
    json sheet_json;
};

// One group level with a page break per group, three rows with groups starting at 1 and 3.
std::string grouped(const std::string& group_extra = " newpage=yes",
                    const std::string& datawindow_extra = "") {
    // Both extra strings are spliced in directly behind an existing attribute, so they need their
    // own leading blank; without it processing=0 would run into the next word. The data has region
    // 1 twice and region 2 once, which gives a group of two rows and a group of one.
    return "release 9;\n"
           "datawindow(units=0 color=16777215 processing=0" +
           datawindow_extra +
           " )\n"
           "header(height=80 )\nsummary(height=80 )\nfooter(height=60 )\ndetail(height=76 )\n"
           "table(column=(type=long name=region dbname=\"region\" )"
           " column=(type=char(10) name=who dbname=\"who\" ) )\n"
           "group(level=1 header.height=76 trailer.height=76 by=(\"region\" )" +
           group_extra +
           " )\n"
           "text(band=header text=\"Title\" x=\"9\" y=\"4\" height=\"64\" width=\"400\" "
           "name=t_title )\n"
           "column(band=header.1 id=1 x=\"9\" y=\"4\" height=\"64\" width=\"300\" name=region )\n"
           "column(band=detail id=2 x=\"9\" y=\"4\" height=\"64\" width=\"300\" name=who )\n"
           "compute(band=trailer.1 expression=\"count(who for group 1)\" x=\"9\" y=\"4\" "
           "height=\"64\" width=\"300\" name=c_count )\n"
           "compute(band=summary expression=\"count(who for all)\" x=\"9\" y=\"4\" height=\"64\" "
           "width=\"300\" name=c_all )\n"
           "text(band=footer text=\"End\" x=\"9\" y=\"4\" height=\"52\" width=\"300\" name=t_end "
           ")\n"
           "data( 1,\"a\", 1,\"b\", 2,\"c\", )\n";
}

TEST(SheetOutput, GroupsBreaksAndTitlesInBothFormats) {
    for (bool ooxml : {true, false}) {
        SCOPED_TRACE(ooxml ? "xlsx" : "xls");
        Model m(grouped());
        ASSERT_EQ(m.result, 1);
        one_row_per_band(m);
        Written w(m, ooxml ? "groups.xlsx" : "groups.xls", ooxml);
        // header 1, group header 2, details 3-4, trailer 5, group header 6, detail 7,
        // trailer 8, summary 9, footer 10.
        EXPECT_EQ(w.result, 10);
        // A break is given as the last row above it: 5 is the trailer of the first group, and the
        // second group's header starts the new page on row 6. The first group brings no break of
        // its own.
        EXPECT_EQ(w.sheet_json["row_breaks"], json::array({5}));
        // The pair is the first and last title row. Just the header band on row 1 repeats; the
        // group header on row 2 is not part of it.
        EXPECT_EQ(w.sheet_json["print_title_rows"], json::array({1, 1}));
        EXPECT_EQ(w.sheet_json["freeze"], (json{{"rows", 1}, {"cols", 0}}));
        EXPECT_EQ(m.adapter.of_getlayout()->ii_freeze_rows, 1);
        // header, three detail lines, summary, footer
        EXPECT_EQ(w.steps, 6);
    }
    // The bands' own row tables give one row each as well.
    Model m(grouped());
    // one_row_per_band is left out here on purpose, so the same totals must come from the rows the
    // bands work out themselves.
    Written w(m, "groups_own_rows.xlsx");
    EXPECT_EQ(w.result, 10);
    EXPECT_EQ(w.sheet_json["row_breaks"], json::array({5}));
}

// A report over the two columns a (text) and n (number) with the given bands and data; every
// band named holds one text so that the model has it.
std::string shaped(const std::string& datawindow, const std::string& declarations,
                   const std::vector<std::string>& bands, const std::string& data) {
    // The running number gives the texts distinct names, t_1, t_2 and so on, in the order of the
    // bands.
    std::string objects;
    int i = 0;
    for (const std::string& b : bands)
        objects += "text(band=" + b +
                   " text=\"T\" x=\"10\" y=\"4\" height=\"30\" "
                   "width=\"300\" name=t_" +
                   std::to_string(++i) + " )\n";
    // The four plain bands are declared whatever the caller lists; the list decides which of them
    // hold an object. In the first case below detail holds none, and its two data rows add neither
    // sheet rows nor steps.
    return "release 9;\ndatawindow(units=0 color=16777215 " + datawindow + " )\n" +
           "header(height=40 )\nsummary(height=40 )\nfooter(height=40 )\ndetail(height=40 )\n"
           "table(column=(type=char(10) name=a dbname=\"a\" )"
           " column=(type=long name=n dbname=\"n\" ) )\n" +
           declarations + objects + "data( " + data + " )\n";
}

TEST(SheetOutput, RowsOfEachReportShape) {
    struct Case {
        const char* what;
        std::string syntax;
        long rows;
        int steps;
        // The two expectations mark absence differently: a sheet without breaks reads back as an
        // empty array, one without title rows as null.
        json breaks, titles;
    } cases[] = {
        {"header, summary and footer only",
         shaped("processing=0", "", {"header", "summary", "footer"}, "\"x\",1, \"y\",2,"), 3, 3,
         json::array(), json::array({1, 1})},
        {"three rows per detail over seven rows",
         shaped("processing=0 rows_per_detail=3",
                "group(level=1 header.height=40 trailer.height=40 by=(\"a\" ) )\n",
                {"header.1", "detail", "trailer.1"},
                "\"x\",1, \"x\",2, \"x\",3, \"y\",4, \"y\",5, \"y\",6, \"y\",7,"),
         // header.1 (1), detail (1), trailer (3), header.1 (4), detail (4), detail (7), trailer
         7, 3, json::array(), nullptr},
        {"a change of the inner level only",
         shaped("processing=0",
                "group(level=1 header.height=40 trailer.height=40 by=(\"a\" ) )\n"
                "group(level=2 header.height=40 trailer.height=40 by=(\"n\" ) newpage=yes )\n",
                {"header.1", "header.2", "detail", "trailer.2", "trailer.1"},
                "\"x\",1, \"x\",1, \"x\",2,"),
         // header.1, header.2, detail, detail, trailer.2 | header.2, detail, trailer.2, trailer.1
         9, 3, json::array({5}), nullptr},
        {"a graph report has no title rows", shaped("processing=3", "", {"header"}, "\"x\",1,"), 1,
         1, json::array(), nullptr},
    };
    // Steps count detail lines, not data rows or group bands. With three rows per detail, x fills
    // one line (rows 1 to 3) and y two (rows 4 to 6, then 7), so there are 3 steps for 7 sheet
    // rows. In the nested groups only n changes at the third row, so trailer.2 closes on sheet row
    // 5, the break follows it, and header.1 is not written again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model m(c.syntax);
        ASSERT_EQ(m.result, 1);
        one_row_per_band(m);
        Written w(m, "shape.xlsx");
        EXPECT_EQ(w.result, c.rows);
        EXPECT_EQ(w.steps, c.steps);
        EXPECT_EQ(w.sheet_json["row_breaks"], c.breaks);
        EXPECT_EQ(w.sheet_json["print_title_rows"], c.titles);
    }
}

TEST(SheetOutput, AnOutsizedRowsPerDetailStillWritesTheReport) {
    // One detail line shows every row; a colour expression keeps a value per row of the line.
    Model m(shaped("processing=0 rows_per_detail=1000000000",
                   "column(band=detail id=1 x=\"400\" y=\"4\" height=\"30\" width=\"300\" "
                   "color=\"0~\tif(n > 1, 255, 0)\" name=a )\n",
                   {"header", "detail"}, "\"x\",1, \"y\",2,"));
    ASSERT_EQ(m.result, 1);
    // The requested 1000000000 is cut to 32767, the largest signed 16-bit value, which still takes
    // both data rows into one line.
    EXPECT_EQ(m.adapter.of_getrowsperdetail(), 32767);
    one_row_per_band(m);
    Written w(m, "outsized_nup.xlsx");
    // One header row and one detail row, although there are two data rows.
    EXPECT_EQ(w.result, 2);
}

TEST(SheetOutput, AReportColourGivenByAnExpressionFillsNothingOfItsOwnColour) {
    // A white column on a white report is not filled, whether the report's colour is plain or
    // follows an expression.
    for (const char* colour : {"16777215", "\"16777215~tif(n > 1, 16777215, 255)\""}) {
        SCOPED_TRACE(colour);
        Model m(std::string("release 9;\ndatawindow(units=0 processing=0 color=") + colour +
                " )\ndetail(height=40 )\ntable(column=(type=char(10) name=a dbname=\"a\" )"
                " column=(type=long name=n dbname=\"n\" ) )\n"
                "column(band=detail id=1 x=\"10\" y=\"4\" height=\"30\" width=\"300\" "
                "background.mode=\"0\" background.color=\"16777215\" name=a )\n"
                "data( \"x\",1, )\n");
        ASSERT_EQ(m.result, 1);
        // Both spellings must give the plain colour in front of the expression. For the single row
        // n is 1, so the expression itself would yield 255, which differs from the column's white.
        EXPECT_EQ(m.adapter.of_getbkcolor(), 16777215);
        Written w(m, "report_colour.xlsx");
        // There is no header band, so the detail line is the first sheet row and its column lands
        // in A1. Checking the value first shows that the missing fill belongs to a cell that was
        // really written.
        EXPECT_EQ(w.sheet_json["cells"]["A1"]["value"], "x");
        EXPECT_TRUE(w.sheet_json["cells"]["A1"]["fill"].is_null());
    }
}

TEST(SheetOutput, CrosstabHeaderBandsEachMakeAStep) {
    Model m(test::fixture("d_crosstab.srd"));
    ASSERT_EQ(m.result, 1);
    // These two checks pin down which numbered header bands the fixture brings, because the fixed
    // 2 in the step count below depends on its bands.
    ASSERT_FALSE(m.adapter.of_containtband("header[1]"));
    ASSERT_TRUE(m.adapter.of_containtband("header[2]"));
    one_row_per_band(m);
    Written w(m, "crosstab.xlsx");
    // One step for each data row, plus two that do not depend on the number of rows.
    EXPECT_EQ(w.steps, 2 + m.adapter.of_rowcount());
    EXPECT_EQ(w.sheet_json["print_title_rows"], json::array({1, 1}));
}

TEST(SheetOutput, DefaultRowHeightOfAOneRowDetail) {
    for (int detail_rows : {1, 2}) {
        Model m(grouped());
        // Only detail is named in the map, so the other bands keep one row in both passes.
        one_row_per_band(m, {{"detail", detail_rows}});
        const long twips = m.band("detail")->of_getrowheight(1);
        // A zero height would make the comparison below meaningless.
        ASSERT_GT(twips, 0);
        Written w(m, "rowheight.xlsx");
        if (detail_rows == 1) {
            // The sheet gives heights in points and the band in twips, 20 to the point.
            EXPECT_NEAR(w.sheet_json["default_row_height"].get<double>(),
                        static_cast<double>(twips) / 20.0, 0.01);
        } else {
            // With two rows per detail line there is no single detail height to use, and the sheet
            // is left without a default.
            EXPECT_TRUE(w.sheet_json["default_row_height"].is_null());
        }
    }
}

TEST(SheetOutput, SpacerRowsBelowDetailLinesOfNestedReports) {
    // The bundled nested report holds no rows: two department rows are enough.
    std::string syntax = test::fixture("d_nested.srd");
    syntax += "data( 1,\"One\", 2,\"Two\", )\n";
    long without = 0;
    // The order matters: the pass with 0 records the row count that the pass with 60 is measured
    // against.
    for (long space : {0L, 60L}) {
        Model m(syntax);
        ASSERT_EQ(m.result, 1);
        ASSERT_TRUE(m.adapter.of_isnested());
        m.band("detail")->il_bottomspaceheight = space;
        Written w(m, "spacer.xlsx");
        EXPECT_TRUE(w.sheet_json["default_row_height"].is_null());
        if (space == 0) {
            without = w.result;
            // Two equal detail lines must give an even total; only then is half of it the number
            // of rows in one line.
            ASSERT_EQ(without % 2, 0) << "two detail lines of one height";
            // No row may already have the spacer's height, or finding 12.75 in the second pass
            // would prove nothing.
            for (const auto& [row, points] : w.sheet_json["row_heights"].items())
                EXPECT_NE(points, 12.75) << row;
            continue;
        }
        // One spacer row below each detail line: 60 units are 15 pixels, (15 + 2) * 1440 / 96
        // twips, 12.75 points.
        const long line = without / 2;
        EXPECT_EQ(w.result, without + 2);
        const json& heights = w.sheet_json["row_heights"];
        // The first spacer follows the first line, and it pushes the second line down by one. If a
        // line took 2 rows, the spacers would be rows 3 and 6 of 6.
        EXPECT_EQ(heights[std::to_string(line + 1)], 12.75);
        EXPECT_EQ(heights[std::to_string(2 * line + 2)], 12.75);
    }
}

TEST(SheetOutput, FreezeOffRepeatsTitlesOnly) {
    // The empty argument drops newpage=yes from the group, which is why no break is expected at
    // the end, unlike in the first test.
    Model m(grouped(""));
    one_row_per_band(m);
    m.progress->ib_freezetitles = false;
    Written w(m, "nofreeze.xlsx");
    EXPECT_EQ(w.sheet_json["print_title_rows"], json::array({1, 1}));
    EXPECT_TRUE(w.sheet_json["freeze"].is_null());
    EXPECT_EQ(w.sheet_json["row_breaks"], json::array());
    // The layout must agree with the file: it holds 1 here when freezing is on.
    EXPECT_EQ(m.adapter.of_getlayout()->ii_freeze_rows, 0);
}

TEST(SheetOutput, CancelStopsBeforeTheSheetSettings) {
    // The report asks for a page break and a scale of 50, so the empty results below show that the
    // settings were not applied rather than never requested.
    Model m(grouped(" newpage=yes", " print.scale=50 print.margin.left=500"));
    one_row_per_band(m);
    // The flag is raised after the load, so the load still succeeds and the output loop is what
    // meets it.
    Written w(m, "cancel.xlsx", true, [&] { m.progress->ib_cancel = true; });
    EXPECT_EQ(w.result, -1);
    EXPECT_EQ(w.sheet_json["row_breaks"], json::array());
    EXPECT_TRUE(w.sheet_json["print_title_rows"].is_null());
    EXPECT_TRUE(w.sheet_json["freeze"].is_null());
    EXPECT_TRUE(w.sheet_json["page"]["scale"].is_null());
}

} // namespace
} // namespace fenqar

namespace fenqar {
namespace {

// A report with no band rows, written only for its page setup.
std::string page(const std::string& datawindow) {
    // The unit is left to the caller, because the margin cases differ in exactly that attribute.
    // There are no objects and no data.
    return "release 9;\ndatawindow(processing=0 " + datawindow +
           " )\nheader(height=0 )\ndetail(height=0 )\n"
           "table(column=(type=char(10) name=a dbname=\"a\" ) )\n";
}

TEST(PrintSettings, MarginsInEachUnitInBothFormats) {
    // Expected margins are in inches whatever the report's unit: 96 pixels, 1000 thousandths of an
    // inch and 2540 thousandths of a centimetre each make 1.0. The bottom margin of 0 in the pixel
    // case must stay 0 and not turn into the default quarter inch.
    struct Case {
        const char* datawindow;
        double left, right, top, bottom;
    } cases[] = {
        // The runtime's defaults: 110 units across and 96 down are 24 pixels, a quarter inch.
        {"units=0", 0.25, 0.25, 0.25, 0.25},
        {"units=1 print.margin.left=96 print.margin.right=48 print.margin.top=24 "
         "print.margin.bottom=0",
         1.0, 0.5, 0.25, 0.0},
        {"units=2 print.margin.left=1000 print.margin.right=500 print.margin.top=250 "
         "print.margin.bottom=2000",
         1.0, 0.5, 0.25, 2.0},
        {"units=3 print.margin.left=2540 print.margin.right=1270 print.margin.top=635 "
         "print.margin.bottom=5080",
         1.0, 0.5, 0.25, 2.0},
    };
    for (bool ooxml : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.datawindow) + (ooxml ? " xlsx" : " xls"));
            Model m(page(c.datawindow));
            ASSERT_EQ(m.result, 1);
            Written w(m, ooxml ? "margins.xlsx" : "margins.xls", ooxml);
            const json& margins = w.sheet_json["page"]["margins"];
            // The tolerance of a thousandth of an inch leaves room for rounding in the unit
            // conversion and in the file.
            EXPECT_NEAR(margins["left"].get<double>(), c.left, 1e-3);
            EXPECT_NEAR(margins["right"].get<double>(), c.right, 1e-3);
            EXPECT_NEAR(margins["top"].get<double>(), c.top, 1e-3);
            EXPECT_NEAR(margins["bottom"].get<double>(), c.bottom, 1e-3);
        }
    }
}

TEST(PrintSettings, ScaleCopiesPaperOrientationAndColour) {
    // A scale of 100 is the file's default, which the readers answer as null; an orientation
    // the report leaves at its default (0) is not compared.
    struct Case {
        // A print scale of 0 hands over to the zoom, and either value is held between 10 and 400:
        // a zoom of 5 becomes 10 and a scale of 401 becomes 400. Zero copies read back as null,
        // like copies never set. Orientation 1 is landscape and 2 portrait; colour 2 gives black
        // and white, 1 does not.
        const char* modify;
        json scale, copies, paper, orientation;
        bool black_and_white;
    } cases[] = {
        {"DataWindow.Print.Scale=0 DataWindow.Zoom=100", nullptr, nullptr, nullptr, "", false},
        {"DataWindow.Print.Scale=0 DataWindow.Zoom=5", 10, nullptr, nullptr, "", false},
        {"DataWindow.Print.Scale=5", 10, nullptr, nullptr, "", false},
        {"DataWindow.Print.Scale=401", 400, nullptr, nullptr, "", false},
        {"DataWindow.Print.Scale=55 DataWindow.Print.Copies=2 DataWindow.Print.Paper.Size=9 "
         "DataWindow.Print.Orientation=1 DataWindow.Print.Color=2",
         55, 2, 9, "landscape", true},
        {"DataWindow.Print.Copies=0 DataWindow.Print.Orientation=2 DataWindow.Print.Color=1",
         nullptr, nullptr, nullptr, "portrait", false},
    };
    for (bool ooxml : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.modify) + (ooxml ? " xlsx" : " xls"));
            Model m(page("units=0"));
            // of_modify answers an empty string on success, so a property it rejects stops the
            // test here instead of showing up as a wrong page value.
            ASSERT_EQ(m.adapter.of_modify(c.modify), "");
            Written w(m, ooxml ? "page.xlsx" : "page.xls", ooxml);
            const json& p = w.sheet_json["page"];
            EXPECT_EQ(p["scale"], c.scale);
            EXPECT_EQ(p["copies"], c.copies);
            EXPECT_EQ(p["paper"], c.paper);
            if (c.orientation != "") {
                EXPECT_EQ(p["orientation"], c.orientation);
            }
            EXPECT_EQ(p["black_and_white"], c.black_and_white);
        }
    }
}

} // namespace
} // namespace fenqar
