// The object record's update for one report row, and the data progress units of a report.
#include "host/ui/runtime.h"
#include "tests/report/structure_support.h"

namespace fenqar {
namespace {

using test::Model;

// Expected values go through the host's own conversion, so the tests hold for whatever scale it
// uses. Horizontal and vertical scales are separate, hence the two helpers.
long px_x(int pixels) {
    return host::ui::PixelsToUnits(pixels, host::ui::ConvertType::XPixelsToUnits);
}
long px_y(int pixels) {
    return host::ui::PixelsToUnits(pixels, host::ui::ConvertType::YPixelsToUnits);
}

// The units code is written into the report and decides how the results of position expressions
// are read. Every row needs a text for a and a number for n, and the expressions in the tests use
// n to tell the rows apart.
std::string report(const std::string& units, const std::string& data,
                   const std::string& datawindow_extra = "") {
    return "release 9;\ndatawindow(units=" + units + " processing=0" + datawindow_extra +
           " )\nheader(height=80 )\ndetail(height=400 )\n"
           "table(column=(type=char(40) name=a dbname=\"a\" )"
           " column=(type=long name=n dbname=\"n\" ) )\n"
           "column(band=detail id=1 x=\"10\" y=\"4\" height=\"64\" width=\"300\" name=a )\n"
           "data( " +
           data + " )\n";
}

// A record of the bound report's detail band with the given frame and expressions.
void record(n_fenqar_object& o, Model& m, const std::string& x, const std::string& y,
            const std::string& w, const std::string& h, const std::string& visible = "") {
    // The record is set up by hand and not added to the band, so an update touches nothing else.
    // Its frame runs from 100 to 200 and from 10 to 60, which is why width is 100 and height 50.
    o.inv_requestor = &m.adapter;
    o.inv_band = m.adapter.of_getband("detail");
    o.objtype = "text";
    o.visibleexp = visible;
    o.of_setposition(100, 10, 200, 60, x, y, w, h);
    o.width = 100;
    o.height = 50;
}

TEST(ObjectUpdate, PositionSizeAndVisibilityPerRow) {
    Model m(report("0", "\"x\",1, \"y\",2, \"z\",3,"));
    ASSERT_EQ(m.result, 1);

    n_fenqar_object fixed;
    record(fixed, m, "", "", "", "");
    // The right edge is x1 plus the width, 100 + 150 = 250, which differs from the 200 given at
    // first and so counts as a change.
    fixed.width = 150; // a frame clipped narrower than the object
    EXPECT_TRUE(fixed.of_updateposition(1));
    EXPECT_EQ(fixed.x2, 250);
    EXPECT_TRUE(fixed.positionchanged);
    fixed.width = 100;
    // Width 100 leads back to the first right edge of 200, and no change is reported although the
    // row before ended at 250.
    EXPECT_FALSE(fixed.of_updateposition(2));
    EXPECT_FALSE(fixed.positionchanged);

    n_fenqar_object x;
    record(x, m, "240", "", "", "");
    EXPECT_FALSE(x.of_updateposition(0)); // no row, nothing changes
    EXPECT_EQ(x.x1, 100);
    EXPECT_TRUE(x.of_updateposition(1)); // the frame moved
    EXPECT_EQ(x.x1, 240);
    // The object moves as a whole: 240 plus the width of 100.
    EXPECT_EQ(x.x2, 340);
    n_fenqar_line left;
    n_fenqar_object lined;
    record(lined, m, "240", "", "", "");
    // With a left line attached the x expression does not move the object, so x1 stays at 100
    // where the record above went to 240.
    lined.inv_leftline = &left;
    lined.of_updateposition(1);
    EXPECT_EQ(lined.x1, 100);

    n_fenqar_object y;
    record(y, m, "", "if(n > 1, 30, 10)", "", "");
    // Row 1 yields 10, the value the frame already has, so an expression that evaluates is not by
    // itself a change. Row 2 yields 30, and the bottom edge follows to 30 + 50 = 80.
    EXPECT_FALSE(y.of_updateposition(1));
    EXPECT_TRUE(y.of_updateposition(2));
    EXPECT_EQ(y.y1, 30);
    EXPECT_EQ(y.y2, 80);

    n_fenqar_object bad;
    // Text that is no number, an unknown name and a text result for the height: each leaves its
    // own value as it was.
    record(bad, m, "'abc'", "nosuch", "", "if(n > 1, 'x', 'y')");
    EXPECT_FALSE(bad.of_updateposition(2));
    EXPECT_EQ(bad.x1, 100);
    EXPECT_EQ(bad.y1, 10);
    EXPECT_EQ(bad.height, 50);

    n_fenqar_object h;
    record(h, m, "", "", "", "n * 20");
    EXPECT_TRUE(h.of_updateposition(3));
    // The value is 3 * 20 = 60, and the bottom edge becomes 10 + 60 = 70.
    EXPECT_EQ(h.height, 60);
    EXPECT_EQ(h.y2, 70);

    n_fenqar_object v;
    record(v, m, "", "", "", "", "if(n = 2, 0, 1)");
    v.of_updateposition(2);
    // A result of 0 hides the object and 1 shows it again, so the flag is worked out anew for each
    // row.
    EXPECT_FALSE(v.visible);
    v.of_updateposition(3);
    EXPECT_TRUE(v.visible);
    n_fenqar_object failed;
    record(failed, m, "", "", "", "", "nosuch");
    // Cleared first, since a new record is visible and the check below would pass without any
    // evaluation.
    failed.visible = false;
    failed.of_updateposition(1);
    EXPECT_TRUE(failed.visible); // a failed evaluation shows the object

    n_fenqar_object orphan;
    // Without an adapter there is no report to evaluate against, and the update reports no change.
    EXPECT_FALSE(orphan.of_updateposition(1));
}

TEST(ObjectUpdate, ValuesInTheReportsUnits) {
    Model pixels(report("1", "\"x\",1,"));
    n_fenqar_object y;
    record(y, pixels, "", "96", "", "");
    y.of_updateposition(1);
    // With units 1 the result 96 is a count of pixels and is converted before it is stored.
    EXPECT_EQ(y.y1, px_y(96));
    Model inch(report("2", "\"x\",1,"));
    n_fenqar_object w;
    record(w, inch, "", "", "1000", "");
    w.of_updateposition(1);
    // With units 2 a value is in thousandths of an inch, so 1000 is one inch, or 96 pixels.
    EXPECT_EQ(w.width, px_x(96));
}

TEST(ObjectUpdate, AutoHeightMeasuresTheRowsText) {
    Model m(report("0", "\"one\",1, \"\",2, \"one two three four five six seven eight nine ten "
                        "eleven twelve\",3,"));
    n_fenqar_object o;
    // The expression 99 is there to be ignored: a measured height must win over it.
    record(o, m, "", "", "", "99");
    o.objtype = "column";
    o.name = "a";
    o.coltype = "char";
    o.autoheight = true;
    o.fontname = "Arial";
    o.fontsize = 10;
    // A stale width, which the update has to reset to 0.
    o.textwidth = 7;
    EXPECT_TRUE(o.of_updateposition(1));
    EXPECT_GT(o.height, 0);
    EXPECT_NE(o.height, 99); // the height expression is ignored
    EXPECT_EQ(o.textwidth, 0);
    // Saved here because the next updates overwrite the height of the same record.
    const long one_line = o.height;
    EXPECT_TRUE(o.of_updateposition(2)); // empty: no height
    EXPECT_EQ(o.height, 0);
    EXPECT_EQ(o.y2, o.y1);
    EXPECT_FALSE(o.wraptext);
    o.of_updateposition(3);
    // The twelve words do not fit a width of 100 on one line, so the text is measured over
    // several.
    EXPECT_GT(o.height, one_line);
}

TEST(ObjectUpdate, LaterRowsOfADetailLineAndChildOffsets) {
    Model m(report("0", "\"x\",1, \"y\",2, \"z\",3,"));
    n_fenqar_object second;
    record(second, m, "", "n * 10", "", "");
    // The second record of a detail line reads one row further on: an update for row 1 evaluates
    // row 1 + 2 - 1 = 2, giving 2 * 10 = 20. An update for row 3 would need row 4 of three.
    second.rowindetail = 2;
    second.of_updateposition(1);
    EXPECT_EQ(second.y1, 20); // the value of report row 2
    second.of_updateposition(3);
    EXPECT_EQ(second.y1, 20); // past the last row nothing is evaluated

    // Declared before the adapter that points to it, so it is destroyed after it.
    host::DataStore child_report;
    Model::create(child_report, report("0", "\"x\",1,"));
    n_fenqar_requestor child;
    child.of_setwinapi(&m.api);
    // The child starts at 1000 across. It also shares the parent's layout and progress, passed in
    // the next calls.
    child.of_setchild(1000, 0, 3000, 500);
    ASSERT_EQ(child.of_setrequestor(&child_report, m.progress.get(), m.adapter.of_getlayout()), 1);
    n_fenqar_object o;
    o.inv_requestor = &child;
    // The frame is already in the parent's coordinates, while the expression counts from the
    // child's left edge: 1000 + 150 = 1150.
    o.of_setposition(1100, 10, 1200, 60, "150", "", "", "");
    o.width = 100;
    o.height = 50;
    EXPECT_TRUE(o.of_updateposition(1)); // 150 inside the child is 1150 in the parent
    EXPECT_EQ(o.x1, 1150);
    EXPECT_EQ(o.x2, 1250);
}

// --- data progress units ------------------------------------------------------------------

TEST(ReportProgressUnits, PerBandOfTheReport) {
    std::string ten;
    for (int i = 1; i <= 10; ++i)
        ten += "\"r\"," + std::to_string(i) + ",";
    Model nup(report("0", ten, " rows_per_detail=3"));
    // Ten rows at three per detail make three full details and one with a single row.
    EXPECT_EQ(nup.adapter.of_getlayout()->il_progress_data, 4); // a detail band only

    const std::string bands = "release 9;\ndatawindow(units=0 processing=0 )\n"
                              "header(height=80 )\nsummary(height=80 )\nfooter(height=80 )\n"
                              "detail(height=80 )\n"
                              "table(column=(type=char(10) name=a dbname=\"a\" ) )\n"
                              "group(level=1 header.height=80 trailer.height=80 by=(\"a\" ) )\n";
    // The names end in the length of the text so far, which grows with each pass, so no two are
    // alike.
    std::string objects;
    for (const char* band : {"header", "header.1", "detail", "trailer.1", "summary", "footer"})
        objects += std::string("text(band=") + band +
                   " text=\"T\" x=\"10\" y=\"4\" height=\"64\" width=\"300\" name=t_" +
                   std::to_string(objects.size()) + " )\n";
    Model all(bands + objects + "data( \"a\", \"a\", \"b\", \"b\", \"c\", \"c\", \"d\", )\n");
    // The terms follow the order of the bands in the loop: header, group header, seven detail
    // rows, group trailer, summary, footer. The group bands add nothing.
    EXPECT_EQ(all.adapter.of_getlayout()->il_progress_data, 1 + 0 + 7 + 0 + 1 + 1);

    // A crosstab counts each header band it holds.
    std::string crosstab = test::fixture("d_crosstab.srd");
    const std::string zero = "header[1](height=0 ";
    // The first header band has no height in the fixture, so it is given 40 to hold the title
    // added below. If the text were not found, replace would throw and end the test.
    crosstab.replace(crosstab.find(zero), zero.size(), "header[1](height=40 ");
    crosstab += "text(band=header[1] text=\"Sales\" x=\"9\" y=\"4\" height=\"30\" "
                "width=\"300\" name=t_title )\n"
                "data( \"N\",\"Q1\",1, \"N\",\"Q2\",2, \"S\",\"Q1\",3, \"E\",\"Q1\",4, "
                "\"W\",\"Q2\",5, )\n";
    Model x(crosstab);
    ASSERT_EQ(x.result, 1);
    ASSERT_TRUE(x.adapter.of_containtband("header[1]"));
    ASSERT_TRUE(x.adapter.of_containtband("header[2]"));
    EXPECT_EQ(x.adapter.of_rowcount(), 4); // one row per region
    // One unit for each of the two header bands and one for each of the four regions; N appears
    // twice in the data but makes one row.
    EXPECT_EQ(x.adapter.of_getlayout()->il_progress_data, 1 + 1 + 4);
}

} // namespace
} // namespace fenqar
