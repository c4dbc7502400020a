// The report model's object walk: which objects become records in which band, the header start,
// object geometry and the line records made from shapes, boxes and band boundaries.
#include "host/ui/runtime.h"
#include "tests/report/structure_support.h"

namespace fenqar {
namespace {

using test::Model;

// Each report gets the same table: column 1 is `a`, column 2 is `n`, and by default there are two
// rows with n = 1 and n = 2. Expressions such as if(n > 1, ...) therefore tell the rows apart. An
// empty `data` leaves the clause out and gives a report without rows.
std::string report(const std::string& datawindow, const std::string& bands,
                   const std::string& objects, const std::string& data = "\"x\",1, \"y\",2,") {
    return "release 9;\ndatawindow(" + datawindow + " )\n" + bands +
           "table(column=(type=char(10) name=a dbname=\"a\" )"
           " column=(type=long name=n dbname=\"n\" ) )\n" +
           objects + (data.empty() ? "" : "data( " + data + " )\n");
}

// A text declaration in `band` with the given geometry and further attributes.
std::string text(const std::string& band, const std::string& name, int x, int y, int w, int h,
                 const std::string& extra = "", const std::string& value = "T") {
    // `extra` is put in as raw attributes, so its quotes have to be complete. An empty `value`
    // makes a text without content, which several tests treat differently from one with content.
    return "text(band=" + band + " text=\"" + value + "\" x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\" height=\"" + std::to_string(h) + "\" width=\"" +
           std::to_string(w) + "\" name=" + name + " " + extra + " )\n";
}

// Expected positions are stated in pixels and converted by the host, so they follow the resolution
// the tests run at.
long px_x(int pixels) {
    return host::ui::PixelsToUnits(pixels, host::ui::ConvertType::XPixelsToUnits);
}
long px_y(int pixels) {
    return host::ui::PixelsToUnits(pixels, host::ui::ConvertType::YPixelsToUnits);
}

// Only the end points count here. The pen, the name and the clone flag are checked separately
// where they matter.
struct LineSummary {
    long x1, y1, x2, y2;
    bool operator==(const LineSummary&) const = default;
};
// The order of the records is kept, so comparing two summaries also checks how many lines were
// made and in which order.
std::vector<LineSummary> summary(const std::vector<std::unique_ptr<n_fenqar_line>>& lines) {
    std::vector<LineSummary> out;
    for (const auto& l : lines)
        out.push_back({l->x1, l->y1, l->x2, l->y2});
    return out;
}

// --- the filters of the free-form walk ----------------------------------------------------

TEST(ReportModel, FreeFormFilters) {
    // Each object meets one filter at or near its limit: a width of 10 is dropped and 11 is kept,
    // a height of 10 is kept only with autosize, and t_top starts exactly on the detail's bottom
    // edge at 100. In a value such as 1~t0, ~t is the TAB that separates the fixed value from its
    // expression, and the expression wins: t_hidden_exp is hidden although its fixed value is 1.
    const std::string objects =
        text("detail", "t_hidden", 9, 4, 300, 40, "visible=\"0\"") +
        text("detail", "t_hidden_exp", 9, 4, 300, 40, "visible=\"1~t0\"") +
        text("detail", "t_rowvisible", 9, 4, 300, 40, "visible=\"1~tif(n > 1, 0, 1)\"") +
        text("detail", "t_w10", 9, 4, 10, 40) + text("detail", "t_w11", 9, 4, 11, 40) +
        text("detail", "t_h10", 9, 4, 300, 10) +
        "column(band=detail id=1 x=\"9\" y=\"4\" height=\"10\" width=\"300\" name=c_h10auto "
        "height.autosize=yes )\n" +
        text("detail", "t_top", 9, 100, 300, 40) + text("detail", "t_clip", 9, 50, 300, 80) +
        text("summary", "t_zero", 9, 0, 300, 40) +
        "compute(band=detail expression=\"nosuch\" x=\"9\" y=\"4\" height=\"40\" width=\"300\" "
        "name=c_bad )\n"
        "ellipse(band=detail x=\"9\" y=\"4\" height=\"40\" width=\"300\" name=e_1 )\n"
        "button(band=detail text=\"OK\" x=\"9\" y=\"4\" height=\"40\" width=\"300\" name=b_1 )\n"
        "groupbox(band=detail text=\"G\" x=\"9\" y=\"4\" height=\"40\" width=\"300\" name=g_1 )\n" +
        text("foreground", "t_layer", 9, 4, 300, 40) +
        text("background", "t_layer_empty", 9, 4, 300, 40, "", "") +
        text("header", "t_bandcolor", 9, 4, 300, 40,
             "tag=\"FENQAR_BandColor\" background.color=\"255\"") +
        text("header", "t_notbandcolor", 9, 4, 300, 40, "tag=\"x fenqar_bandcolor\"") +
        text("header", "t_skip", 9, 4, 300, 40, "tag=\"a FENQAR_SKIPBORDER b\"");
    // The detail's height of 100 and the summary's of 0 are what t_top, t_clip and t_zero are
    // measured against.
    Model m(report("units=0 processing=0",
                   "header(height=80 )\nsummary(height=0 )\ndetail(height=100 )\n", objects));
    ASSERT_EQ(m.result, 1);

    struct Case {
        const char* name;
        const char* band; // "" when no record is made
    } cases[] = {
        {"t_hidden", ""},
        {"t_hidden_exp", ""},
        {"t_rowvisible", "detail"},
        {"t_w10", ""},
        {"t_w11", "detail"},
        {"t_h10", ""},
        {"c_h10auto", "detail"},
        {"t_top", ""},
        {"t_clip", "detail"},
        {"t_zero", ""},
        {"c_bad", ""},
        {"e_1", ""},
        {"b_1", ""},
        {"g_1", ""},
        {"t_layer", "header"},
        {"t_layer_empty", "header"},
        {"t_bandcolor", ""},
        {"t_notbandcolor", "header"},
        {"t_skip", "header"},
    };
    for (const Case& c : cases) {
        // All bands are searched, not just the expected one, so an object recorded in a wrong band
        // or recorded twice is found as well. An object without a record leaves `where` empty,
        // which matches the "" in the table.
        int found = 0;
        std::string where;
        for (const auto& b : m.adapter.of_getbands())
            for (const auto& o : b->inv_objects)
                if (o->name == c.name) {
                    ++found;
                    where = b->of_getname();
                }
        EXPECT_EQ(where, c.band) << c.name;
        EXPECT_LE(found, 1) << c.name;
    }
    EXPECT_FALSE(m.adapter.of_containtband("summary"));
    // In the detail a Visible expression does not decide alone whether the record exists: it is
    // kept without its fixed value, so that it can be evaluated for each row. At row 1 it gives 1.
    EXPECT_EQ(m.object("detail", "t_rowvisible")->visibleexp, "if(n > 1, 0, 1)");
    // The object reaches from 50 to 130 and is cut at the band's height of 100.
    EXPECT_EQ(m.object("detail", "t_clip")->y2, 100);
    // Objects of the foreground and background layers are recorded in the header; the flag tells a
    // layer's object from the header's own.
    EXPECT_TRUE(m.object("header", "t_layer")->isforeground);
    EXPECT_FALSE(m.object("header", "t_notbandcolor")->isforeground);
    // The skip-border tag is found anywhere within the tag text, while the band-colour tag must be
    // the whole text: "x fenqar_bandcolor" leaves an ordinary object. Upper and lower case do not
    // matter for either.
    EXPECT_TRUE(m.object("header", "t_skip")->skipborder);
    EXPECT_FALSE(m.object("header", "t_notbandcolor")->skipborder);
    // The tagged text gives its background colour to the band and makes no record of its own.
    EXPECT_EQ(m.band("header")->of_getbkcolor(), 255);
    EXPECT_EQ(m.adapter.of_getheader_beginy(), 0);
    EXPECT_EQ(m.adapter.of_getheader_beginband(), "header");
    // c_h10auto grows with its text: the detail's rows follow each row's own text.
    EXPECT_TRUE(m.band("detail")->ib_dynamicrowinfo);
}

TEST(ReportModel, BandColourTagOfASystemColourAndTheDynamicFlag) {
    // The column's y carries an expression, which alone is enough to make the detail's rows
    // dynamic; nothing in this report uses autosize.
    Model m(report("units=0 processing=0", "header(height=80 )\ndetail(height=100 )\n",
                   text("header", "t_bc", 9, 4, 300, 40,
                        "tag=\"fenqar_bandcolor\" background.color=\"67108864\"") +
                       "column(band=detail id=2 x=\"9\" y=\"4~tif(n > 1, 4, 30)\" height=\"40\" "
                       "width=\"300\" name=n )\n"));
    ASSERT_EQ(m.result, 1);
    EXPECT_EQ(m.band("header")->of_getbkcolor(), m.api.of_getcolor(67108864));
    // The comparison above would also hold if both sides were 0, so this shows that a real colour
    // arrived.
    EXPECT_NE(m.band("header")->of_getbkcolor(), 0);
    EXPECT_TRUE(m.band("detail")->ib_dynamicrowinfo);
    // The stored text is the part after the TAB, without the fixed value in front of it.
    EXPECT_EQ(m.object("detail", "n")->y_exp, "if(n > 1, 4, 30)");
}

TEST(ReportModel, GridFilters) {
    // Column `a` fixes the grid's right edge with the x before its TAB: 100 + 200 = 300. Evaluated
    // at row 1 the expression would give 120 and an edge of 320. c_narrow and t_right start beyond
    // 300 and are dropped, while t_far, also beyond it, is in the foreground and stays.
    const std::string cols =
        "column(band=detail id=1 x=\"100~tif(n > 1, 100, 120)\" y=\"2\" height=\"40\" "
        "width=\"200\" name=a )\n"
        "column(band=detail id=2 x=\"250\" y=\"2\" height=\"40\" width=\"40\" name=n )\n"
        "compute(band=detail expression=\"n\" x=\"310\" y=\"2\" height=\"40\" width=\"30\" "
        "name=c_narrow )\n"
        "compute(band=detail expression=\"n\" x=\"310\" y=\"2\" height=\"40\" width=\"31\" "
        "name=c_wide visible=\"0\" )\n" +
        text("header", "a_t", 100, 40, 200, 30) + text("header", "n_t", 250, 24, 40, 30) +
        text("header", "t_right", 400, 40, 200, 30) + text("foreground", "t_far", 400, 2, 200, 30) +
        text("foreground", "t_empty", 100, 2, 200, 30, "", "") +
        text("summary", "t_zeroheight", 600, 0, 200, 30) +
        "line(band=header x1=\"0\" y1=\"70\" x2=\"500\" y2=\"70\" name=l_1 )\n";
    Model m(report("units=0 processing=1",
                   "header(height=80 )\nsummary(height=0 )\ndetail(height=44 )\n", cols));
    ASSERT_EQ(m.result, 1);
    // The detail's right edge is 300 (x before its TAB, plus width): 250 + 40 is kept.
    EXPECT_NE(m.object("detail", "n"), nullptr);
    EXPECT_NE(m.object("detail", "a"), nullptr);
    EXPECT_EQ(m.object("detail", "c_narrow"), nullptr);
    EXPECT_EQ(m.object("header", "t_right"), nullptr);
    EXPECT_NE(m.object("header", "t_far"), nullptr);
    // Without content a foreground text gets no record in a grid, whereas the free-form test keeps
    // an empty background text.
    EXPECT_EQ(m.object("header", "t_empty"), nullptr);
    // Line objects make no line records in a grid, although this one lies inside the header and is
    // long enough.
    EXPECT_TRUE(m.band("header")->inv_hlines.empty());
    // 24 is the y of n_t, the higher of the two column headings. The foreground texts at y 2 do
    // not pull the start upward.
    EXPECT_EQ(m.adapter.of_getheader_beginy(), 24);
    // The zero-height band's object left its edge in the layout only.
    EXPECT_FALSE(m.adapter.of_containtband("summary"));
    // t_zeroheight starts at x = 600 and no other object here has an edge there, so finding 600
    // proves that the layout took it over.
    bool edge600 = false;
    for (const auto& c : m.adapter.of_getlayout()->ids_columns)
        edge600 = edge600 || c.x1 == 600 || c.x2 == 600;
    EXPECT_TRUE(edge600);
}

TEST(ReportModel, HeaderStartOfGridAndCrosstabInTheirUnits) {
    // The second heading starts higher, at 6 against 10, so the start must be the smallest y and
    // not that of the first column. The positions are pixels here, and the result is in
    // PowerBuilder units.
    const std::string heads = text("header", "a_t", 2, 10, 60, 8) +
                              text("header", "n_t", 64, 6, 60, 8) +
                              "column(band=detail id=1 x=\"2\" y=\"1\" height=\"16\" "
                              "width=\"60\" name=a )\n"
                              "column(band=detail id=2 x=\"64\" y=\"1\" height=\"16\" "
                              "width=\"60\" name=n )\n";
    Model pixels(report("units=1 processing=1", "header(height=20 )\ndetail(height=18 )\n", heads));
    ASSERT_EQ(pixels.result, 1);
    EXPECT_EQ(pixels.adapter.of_getheader_beginy(), px_y(6));

    // A rule under the headings, in the layer and across the report, ends the titles there.
    Model rule(report("units=1 processing=1", "header(height=20 )\ndetail(height=18 )\n",
                      heads + text("foreground", "t_rule", 0, 3, 124, 1, "border=\"4\"", "")));
    // The rule is an empty text with border 4 at y = 3 and one pixel high, so the titles end at 3
    // + 1 = 4. It spans 0 to 124, the right edge of the last column.
    EXPECT_EQ(rule.adapter.of_getheader_beginy(), px_y(4));

    Model x(test::fixture("d_crosstab.srd"));
    // A crosstab has several header bands, so the start needs both a band name and a y within that
    // band.
    EXPECT_EQ(x.adapter.of_getheader_beginband(), "header[2]");
    EXPECT_EQ(x.adapter.of_getheader_beginy(), 4);
}

TEST(ReportModel, ChildReportsClipToTheirRectangle) {
    Model parent(report("units=0 processing=0", "detail(height=100 )\n", ""));
    // The data store and the parent are declared before the child requestor and so outlive it; the
    // child is given pointers into both.
    host::DataStore child_report;
    Model::create(child_report,
                  report("units=0 processing=0", "detail(height=200 )\n",
                         text("detail", "o_ok", 10, 4, 200, 40) +
                             text("detail", "o_far", 480, 4, 100, 40) +
                             text("detail", "o_clip", 300, 60, 400, 40) +
                             text("detail", "o_textnear", 475, 120, 100, 40) +
                             "line(band=detail x1=\"300\" y1=\"150\" x2=\"900\" y2=\"150\" "
                             "name=l_cut )\n"
                             "line(band=detail x1=\"600\" y1=\"160\" x2=\"900\" y2=\"160\" "
                             "name=l_out )\n"));
    n_fenqar_requestor child;
    child.of_setwinapi(&parent.api);
    // The four numbers are the left, top, right and bottom edges in the parent, not a width and
    // height. They are set before of_setrequestor, which builds the records that are shifted and
    // cut by them.
    child.of_setchild(100, 0, 600, 200);
    ASSERT_EQ(
        child.of_setrequestor(&child_report, parent.progress.get(), parent.adapter.of_getlayout()),
        1);
    n_fenqar_band* d = child.of_getband("detail");
    auto find = [&](const std::string& name) -> n_fenqar_object* {
        for (const auto& o : d->inv_objects)
            if (o->name == name) return o.get();
        return nullptr;
    };
    ASSERT_NE(find("o_ok"), nullptr);
    // The child's own x of 10 is moved by the rectangle's left edge, 100.
    EXPECT_EQ(find("o_ok")->x1, 110);
    // Shifted, o_far starts at 580 and has 20 units left before the edge at 600, o_textnear starts
    // at 575 and has 25. Such a narrow remainder is dropped, while o_clip, from 400 to 800, is cut
    // to end at 600.
    EXPECT_EQ(find("o_far"), nullptr);
    ASSERT_NE(find("o_clip"), nullptr);
    EXPECT_EQ(find("o_clip")->x2, 600);
    EXPECT_EQ(find("o_textnear"), nullptr);
    // l_cut runs from 400 to 1000 after the shift and is cut at 600. l_out would start at 700,
    // outside the rectangle, and leaves no record.
    EXPECT_EQ(summary(d->inv_hlines), (std::vector<LineSummary>{{400, 150, 600, 150}}));
}

TEST(ReportModel, OneRecordPerNameAndBand) {
    host::DataStore ds;
    std::string error;
    // A plain data store tries the source first, so a runtime that refuses the duplicate name
    // leads to a skip with its message and not to a failed model.
    const int created = ds.create(
        report("units=0 processing=0", "header(height=100 )\n",
               text("header", "dup", 10, 4, 200, 40) + text("header", "DUP", 300, 4, 200, 40)),
        &error);
    if (created != 1) GTEST_SKIP() << "the runtime refuses two objects of one name: " << error;
    Model m(report("units=0 processing=0", "header(height=100 )\n",
                   text("header", "dup", 10, 4, 200, 40) + text("header", "DUP", 300, 4, 200, 40)));
    ASSERT_NE(m.band("header"), nullptr);
    EXPECT_EQ(m.band("header")->inv_objects.size(), 1u);
    // The two names differ only in case and count as one. The object declared first wins, at x =
    // 10 and not 300.
    EXPECT_EQ(m.band("header")->inv_objects[0]->x1, 10);
}

TEST(ReportModel, GroupHeadersKeepTheirPerRowExpressions) {
    // Both texts depend on n, which is 1 in the first row. A group header appears once per group,
    // so its expressions have to survive for later rows; the page header gets a decision made
    // once.
    Model m(report("units=0 processing=0",
                   "header(height=80 )\ndetail(height=100 )\n"
                   "group(level=1 header.height=80 trailer.height=0 by=(\"a\" ) )\n",
                   "text(band=header.1 text=\"T\" x=\"10~tif(n > 1, 10, 40)\" y=\"4\" "
                   "height=\"40\" width=\"300\" visible=\"1~tif(n > 1, 0, 1)\" name=t_g )\n"
                   "text(band=header text=\"T\" x=\"10\" y=\"4\" height=\"40\" width=\"300\" "
                   "visible=\"1~tif(n > 1, 1, 0)\" name=t_page )\n"));
    ASSERT_EQ(m.result, 1);
    n_fenqar_object* g = m.object("header.1", "t_g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->visibleexp, "if(n > 1, 0, 1)");
    // if(n > 1, 10, 40) with n = 1 gives 40, not the fixed 10 before the TAB.
    EXPECT_EQ(g->x1, 40); // row 1
    EXPECT_FALSE(g->x_exp.empty());
    // The page header is written once: its Visible expression is decided at row 1.
    EXPECT_EQ(m.object("header", "t_page"), nullptr);
}

// --- geometry -----------------------------------------------------------------------------

TEST(ReportGeometry, RectanglesInPowerBuilderUnitsWithTheirExpressions) {
    // The first case cuts the part left of and above the band, so -30 with a width of 100 ends at
    // 70. 40000 lies beyond what a signed 16-bit number holds. Thousandths of an inch are cut to
    // whole pixels, 1010 being 96.96 and giving 96, while thousandths of a centimetre are rounded,
    // 1000 being 37.8 and giving 38.
    struct Case {
        const char* units;
        std::string decl;
        long x1, y1, x2, y2;
    } cases[] = {
        {"0", text("detail", "o", -30, -20, 100, 50), 0, 0, 70, 30},
        {"0", text("detail", "o", 40000, 0, 100, 50), 40000, 0, 40100, 50},
        {"2", text("detail", "o", 1250, 1010, 1000, 1000), px_x(120), px_y(96), px_x(216),
         px_y(192)},
        {"3", text("detail", "o", 1000, 2540, 2540, 1000), px_x(38), px_y(96), px_x(134),
         px_y(134)},
        {"0",
         "line(band=detail x1=\"500~tif(n > 1, 500, 600)\" y1=\"60\" x2=\"100\" y2=\"10\" "
         "name=o )\n",
         100, 10, 600, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        Model m(
            report(std::string("processing=0 units=") + c.units, "detail(height=9000 )\n", c.decl));
        long x1, y1, x2, y2;
        std::string e1, e2, e3, e4;
        const std::string type = m.adapter.of_describe("o.Type");
        // The position is asked directly, not read from a record, so the results do not depend on
        // the filters of the object walk.
        m.adapter.of_getobjectposition("detail", type, "o", x1, y1, x2, y2, e1, e2, e3, e4);
        EXPECT_EQ(x1, c.x1);
        EXPECT_EQ(y1, c.y1);
        // In the line case x1 evaluates to 600 at row 1 and x2 is 100. Once the ends are in order
        // the smaller value comes first, but the expression is still returned in the first slot,
        // because it was written on the line's x1.
        if (type != "line") {
            EXPECT_EQ(x2, c.x2);
            EXPECT_EQ(y2, c.y2);
        } else {
            // The ends are ordered; the expression stays with the property it belongs to.
            EXPECT_EQ(x2, 600);
            EXPECT_EQ(e1, "if(n > 1, 500, 600)");
        }
    }
}

// The band decides which row supplies the value and whether the expression is kept. Detail and
// trailer repeat and keep theirs, with the detail showing row 1 as a sample. Header and summary
// are written once, so the value is settled and the returned expression is empty.
TEST(ReportGeometry, SampleRowsAndWhereExpressionsSurvive) {
    auto moved = [](const std::string& band, const std::string& name, const std::string& x,
                    const std::string& y) {
        return "text(band=" + band + " text=\"T\" x=\"" + x + "\" y=\"" + y +
               "\" height=\"50\" width=\"100\" name=" + name + " )\n";
    };
    const std::string objects = moved("detail", "d", "0~tif(n = 1, 200, 300)", "0") +
                                moved("trailer.1", "t", "0~tif(n = 1, 200, 300)", "0") +
                                moved("summary", "s", "0~tif(n = 2, 400, 300)", "0") +
                                moved("header", "h", "0~tif(n = 1, 200, 300)", "0") +
                                moved("detail", "y", "0", "0~t'n * 10'");
    const std::string bands = "header(height=80 )\nsummary(height=80 )\ndetail(height=100 )\n"
                              "group(level=1 header.height=0 trailer.height=80 by=(\"a\" ) )\n";
    Model m(report("units=0 processing=0", bands, objects));
    // Wraps the long argument list. The caller's `x1` and `e1` are overwritten by each call, so
    // nothing is carried from one check to the next.
    auto position = [&](const std::string& band, const std::string& name, long& x1, std::string& e1,
                        long* y1 = nullptr) {
        long y = 0, x2 = 0, y2 = 0;
        std::string e2, e3, e4;
        m.adapter.of_getobjectposition(band, "text", name, x1, y, x2, y2, e1, e2, e3, e4);
        if (y1) *y1 = y;
    };
    long x = 0, y = 0;
    std::string e;
    position("detail", "d", x, e);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(e, "if(n = 1, 200, 300)");
    position("trailer.1", "t", x, e);
    EXPECT_EQ(e, "if(n = 1, 200, 300)");
    position("summary", "s", x, e);
    // 400 needs n = 2, so the summary is evaluated at the last row; the header's 200 below needs n
    // = 1, the first.
    EXPECT_EQ(x, 400);
    EXPECT_EQ(e, "");
    position("header", "h", x, e);
    EXPECT_EQ(x, 200);
    EXPECT_EQ(e, "");
    position("detail", "y", x, e, &y);
    // The first evaluation yields the text n * 10, and the second, at row 1, yields 10.
    EXPECT_EQ(y, 10); // the value is an expression itself and is evaluated once more

    // Without rows the summary's expression is evaluated at row 0 and keeps its value.
    Model empty(report("units=0 processing=0", bands, objects, ""));
    long x0 = 0;
    {
        long y0 = 0, x2 = 0, y2 = 0;
        std::string e1, e2, e3, e4;
        empty.adapter.of_getobjectposition("summary", "text", "s", x0, y0, x2, y2, e1, e2, e3, e4);
        EXPECT_EQ(x0, 300); // n is null at row 0
    }
}

// --- line records -------------------------------------------------------------------------

TEST(ReportLines, ShapesBecomeLinesByTheirSize) {
    // A line may slant by up to 5 units, and 6 is too much; across it needs a length of 100, where
    // 99 fails. A rectangle of 100 by 50 gives four edges. One under 30 in height or width shrinks
    // to a single line at its top or left, while a height of 40 is neither thin nor tall enough
    // and gives nothing. Bordered texts follow the same sizes, with border 4 giving only the
    // bottom edge.
    struct Case {
        std::string decl;
        std::vector<LineSummary> h, v;
    } cases[] = {
        {"line(band=detail x1=\"10\" y1=\"20\" x2=\"110\" y2=\"25\" name=o )\n",
         {{10, 20, 110, 25}},
         {}},
        {"line(band=detail x1=\"10\" y1=\"20\" x2=\"110\" y2=\"26\" name=o )\n", {}, {}},
        {"line(band=detail x1=\"10\" y1=\"20\" x2=\"109\" y2=\"20\" name=o )\n", {}, {}},
        {"line(band=detail x1=\"10\" y1=\"20\" x2=\"15\" y2=\"70\" name=o )\n",
         {},
         {{10, 20, 15, 70}}},
        {"rectangle(band=detail x=\"10\" y=\"20\" height=\"50\" width=\"100\" name=o )\n",
         {{10, 20, 110, 20}, {10, 70, 110, 70}},
         {{10, 20, 10, 70}, {110, 20, 110, 70}}},
        {"rectangle(band=detail x=\"10\" y=\"20\" height=\"40\" width=\"100\" name=o )\n", {}, {}},
        {"roundrectangle(band=detail x=\"10\" y=\"20\" height=\"29\" width=\"100\" name=o )\n",
         {{10, 20, 110, 20}},
         {}},
        {"rectangle(band=detail x=\"10\" y=\"20\" height=\"50\" width=\"29\" name=o )\n",
         {},
         {{10, 20, 10, 70}}},
        {text("detail", "o", 10, 20, 100, 50, "border=\"2\""),
         {{10, 20, 110, 20}, {10, 70, 110, 70}},
         {{10, 20, 10, 70}, {110, 20, 110, 70}}},
        {text("detail", "o", 10, 20, 100, 50, "border=\"4\""), {{10, 70, 110, 70}}, {}},
        {text("detail", "o", 10, 20, 99, 50, "border=\"2\""), {}, {}},
        {text("detail", "o", 10, 20, 100, 50, "border=\"2\" tag=\"fenqar_skipborder\""), {}, {}},
        // A shape on the band's bottom edge still draws it; one below draws nothing.
        {"line(band=detail x1=\"10\" y1=\"200\" x2=\"110\" y2=\"200\" name=o )\n",
         {{10, 200, 110, 200}},
         {}},
        {"line(band=detail x1=\"10\" y1=\"201\" x2=\"110\" y2=\"201\" name=o )\n", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        Model m(report("units=0 processing=0", "detail(height=200 )\n", c.decl));
        n_fenqar_band* d = m.band("detail");
        // When nothing is drawn the band itself may be missing, so both an absent band and one
        // without lines are accepted.
        if (c.h.empty() && c.v.empty()) {
            EXPECT_TRUE(!d || (d->inv_hlines.empty() && d->inv_vlines.empty()));
            continue;
        }
        ASSERT_NE(d, nullptr);
        // The order is part of the result: top before bottom, and left before right.
        EXPECT_EQ(summary(d->inv_hlines), c.h);
        EXPECT_EQ(summary(d->inv_vlines), c.v);
    }
    // The same boxed text in a grid makes no edges; an empty boxed text keeps its edges only.
    Model grid(report("units=0 processing=1", "detail(height=200 )\n",
                      text("detail", "o", 10, 20, 100, 50, "border=\"2\"")));
    EXPECT_TRUE(grid.band("detail")->inv_hlines.empty());
    Model empty(report("units=0 processing=0", "header(height=200 )\n",
                       text("header", "o", 10, 20, 100, 50, "border=\"2\"", "")));
    // The two horizontal edges come from the border, although the text makes no object record.
    EXPECT_EQ(empty.band("header")->inv_hlines.size(), 2u);
    EXPECT_EQ(empty.object("header", "o"), nullptr);
}

TEST(ReportLines, PenAndFillGiveTheBorder) {
    // With pen style 0 a width up to 5 gives border style 1 and 6 gives style 2, while a width of
    // 0 counts as 5. With the other pen styles the width has no say: style 1 at width 9 gives 3.
    // The width is converted to PowerBuilder units first, so 2 pixels are 8 units at 96 dpi, and
    // the expected style is worked out from the converted width.
    struct Case {
        const char* units;
        std::string decl;
        long pencolor, penwidth;
        int borderstyle;
    } cases[] = {
        {"0", "pen.style=\"0\" pen.width=\"1\"", 0, 1, 1},
        {"0", "pen.style=\"0\" pen.width=\"5\"", 0, 5, 1},
        {"0", "pen.style=\"0\" pen.width=\"6\"", 0, 6, 2},
        {"0", "pen.style=\"0\" pen.width=\"0\"", 0, 5, 1},
        {"0", "pen.style=\"1\" pen.width=\"9\"", 0, 9, 3},
        {"0", "pen.style=\"2\" pen.width=\"0\"", 0, 5, 4},
        {"0", "pen.style=\"5\" pen.width=\"0\"", 0, 5, 4},
        {"1", "pen.style=\"0\" pen.width=\"2\"", 0, px_y(2), px_y(2) <= 5 ? 1 : 2},
        {"0", "pen.color=\"255~tif(n > 1, 0, 255)\"", 255, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decl);
        Model m(report(std::string("processing=0 units=") + c.units, "detail(height=200 )\n",
                       "line(band=detail x1=\"10\" y1=\"20\" x2=\"10\" y2=\"170\" " + c.decl +
                           " name=o )\n"));
        // The line is upright and 150 long, well inside the limits, so each case makes one
        // vertical record and differs only in its pen.
        ASSERT_EQ(m.band("detail")->inv_vlines.size(), 1u);
        const n_fenqar_line& l = *m.band("detail")->inv_vlines[0];
        EXPECT_EQ(l.pencolor, c.pencolor);
        EXPECT_EQ(l.penwidth, c.penwidth);
        EXPECT_EQ(l.borderstyle, c.borderstyle);
    }
    // A solid red fill draws its edges in red whatever its outline; white fill or another
    // hatch use the outline pen.
    struct Fill {
        const char* attrs;
        long color;
    } fills[] = {
        {"brush.hatch=\"6\" brush.color=\"255\" pen.color=\"65280\" pen.width=\"9\"", 255},
        {"brush.hatch=\"6\" brush.color=\"16777215\" pen.color=\"65280\"", 65280},
        {"brush.hatch=\"7\" brush.color=\"255\" pen.color=\"65280\"", 65280},
    };
    for (const Fill& f : fills) {
        Model m(report("processing=0 units=0", "detail(height=200 )\n",
                       std::string("rectangle(band=detail x=\"10\" y=\"20\" height=\"50\" "
                                   "width=\"100\" ") +
                           f.attrs + " name=o )\n"));
        for (const auto& l : m.band("detail")->inv_hlines)
            EXPECT_EQ(l->pencolor, f.color) << f.attrs;
        // The outline's pen width of 9 would give border style 2. Getting 1 shows that a coloured
        // solid fill replaces the outline's width as well as its colour.
        if (f.color == 255) {
            EXPECT_EQ(m.band("detail")->inv_hlines[0]->borderstyle, 1);
        }
    }
    // Box edges are thin black whatever the field's colours.
    Model box(report("processing=0 units=0", "detail(height=200 )\n",
                     text("detail", "o", 10, 20, 100, 50, "border=\"2\" color=\"255\"")));
    for (const auto& l : box.band("detail")->inv_hlines) {
        EXPECT_EQ(l->pencolor, 0);
        EXPECT_EQ(l->penwidth, 5);
        EXPECT_EQ(l->borderstyle, 1);
    }
}

TEST(ReportLines, RowHeightFlagsAndSlideUp) {
    // Both lines carry a y1 expression, but only the first calls RowHeight() with its parentheses.
    // The bare word rowheight in the second must not set the flag.
    Model m(report(
        "processing=0 units=0", "detail(height=200 )\n",
        "line(band=detail x1=\"10\" y1=\"20~tif(RowHeight() > 0, 20, 20)\" x2=\"200\" y2=\"20\" "
        "slideup=allabove name=o )\n"
        "line(band=detail x1=\"10\" y1=\"100~trowheight\" x2=\"200\" y2=\"100\" "
        "pen.color=\"255\" name=p )\n"));
    ASSERT_EQ(m.band("detail")->inv_hlines.size(), 2u);
    const n_fenqar_line& o = *m.band("detail")->inv_hlines[0];
    EXPECT_TRUE(o.y1exp_rowheight);
    // The flags are kept for each end separately: y2 is a plain number here, so only y1 follows
    // the row height.
    EXPECT_FALSE(o.y2exp_rowheight);
    EXPECT_TRUE(o.isslideup);
    EXPECT_FALSE(m.band("detail")->inv_hlines[1]->y1exp_rowheight);
    EXPECT_FALSE(m.band("detail")->inv_hlines[1]->isslideup);

    n_fenqar_line unbound;
    // Without a requestor the call leaves the record at its defaults, and even the name passed in
    // is not stored.
    unbound.of_setrequestor(nullptr, "line", "o", true);
    EXPECT_EQ(unbound.borderstyle, 0);
    EXPECT_EQ(unbound.name, "");
}

TEST(ReportLines, ClonesAcrossBandBoundaries) {
    // A line near a boundary is copied into the band on the other side. 85 is 15 units above the
    // header's bottom at 100 and is copied, 80 is 20 above and is not. From the detail's top the
    // limit includes 20, so the line at 20 is copied and the one at 21 is not.
    Model m(report("units=0 processing=0", "header(height=100 )\ndetail(height=100 )\n",
                   "line(band=header x1=\"10\" y1=\"85\" x2=\"300\" y2=\"85\" name=l_85 )\n"
                   "line(band=header x1=\"10\" y1=\"80\" x2=\"300\" y2=\"80\" name=l_80 )\n"
                   "line(band=detail x1=\"20\" y1=\"20\" x2=\"400\" y2=\"20\" name=l_20 )\n"
                   "line(band=detail x1=\"20\" y1=\"21\" x2=\"400\" y2=\"21\" name=l_21 )\n"));
    ASSERT_EQ(m.result, 1);
    // Only the copies are gathered; the band's own lines stay in the same list and would otherwise
    // hide how many copies were made.
    auto clones = [](n_fenqar_band* b) {
        std::vector<LineSummary> out;
        for (const auto& l : b->inv_hlines)
            if (l->isclone) out.push_back({l->x1, l->y1, l->x2, l->y2});
        return out;
    };
    // A copy lands exactly on the boundary, at 0 in the band below or at the full height of 100 in
    // the band above, and keeps the original's x range.
    EXPECT_EQ(clones(m.band("detail")), (std::vector<LineSummary>{{10, 0, 300, 0}}));
    EXPECT_EQ(clones(m.band("header")), (std::vector<LineSummary>{{20, 100, 400, 100}}));
    for (const auto& l : m.band("header")->inv_hlines)
        if (l->isclone) {
            // The copy also keeps the name of its source, so the name alone does not tell the two
            // records apart; isclone does.
            EXPECT_EQ(l->name, "l_20");
        }
}

} // namespace
} // namespace fenqar
