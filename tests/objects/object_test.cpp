// The object record: its capture of the report's properties, its defaults and its text rectangle.
#include "host/ui/runtime.h"
#include "tests/report/structure_support.h"

#include <cmath>

namespace fenqar {
namespace {

using test::Model;

// Builds the source text of a report. Each clause has to bring its own line break, as bands, table
// and objects are joined as they come. The default table has a char column a and a long column n,
// so the data lists two values per row: "\"x\",1," is one row. Empty data leaves the data clause
// out, which gives a report with no rows.
std::string report(const std::string& datawindow, const std::string& bands,
                   const std::string& objects, const std::string& data,
                   const std::string& table = "table(column=(type=char(10) name=a dbname=\"a\" )"
                                              " column=(type=long name=n dbname=\"n\" ) )\n") {
    return "release 9;\ndatawindow(" + datawindow + " )\n" + bands + table + objects +
           (data.empty() ? "" : "data( " + data + " )\n");
}

// None of the three bands has a footer or a group beside it. A control in detail is repeated per
// row, while header and summary let a test look at one printed instance.
const char* const bands = "header(height=200 )\nsummary(height=200 )\ndetail(height=200 )\n";

// The id is the number of the table column, counted from 1, and several controls may share it
// under different names. The extra text goes in last, just before the closing bracket, and carries
// further properties such as fonts or an edit mask.
std::string column(const std::string& band, const std::string& name, int id,
                   const std::string& extra = "") {
    return "column(band=" + band + " id=" + std::to_string(id) +
           " x=\"10\" y=\"4\" height=\"64\" width=\"400\" name=" + name + " " + extra + " )\n";
}

// A record captured from object `name` of the bound report into `band`, as the model does.
std::unique_ptr<n_fenqar_object> capture(Model& m, const std::string& band, const std::string& type,
                                         const std::string& name) {
    auto o = std::make_unique<n_fenqar_object>();
    // The frame is that of column(): 10 + 400 gives x2 = 410 and 4 + 64 gives y2 = 68. The four
    // empty strings mean that no edge has an expression.
    o->of_setposition(10, 4, 410, 68, "", "", "", "");
    // The record keeps a bare pointer to the adapter inside the model, so the model has to outlive
    // the record returned here.
    o->of_setrequestor(&m.adapter, m.adapter.of_getband(band), type, name);
    return o;
}

TEST(ObjectRecord, NewRecordDefaults) {
    n_fenqar_object o;
    // Row numbers start at 1 while startcol starts at 0.
    EXPECT_EQ(o.startrow, 1);
    EXPECT_EQ(o.endrow, 1);
    EXPECT_EQ(o.rowindetail, 1);
    EXPECT_EQ(o.valignment, 1);
    EXPECT_EQ(o.borderstyle, "0");
    EXPECT_TRUE(o.visible);
    EXPECT_EQ(o.fontindex, -1);
    EXPECT_EQ(o.xfindex, -1);
    EXPECT_EQ(o.startcol, 0);
    EXPECT_EQ(o.x1 + o.y1 + o.x2 + o.y2 + o.width + o.height, 0);
    EXPECT_TRUE(o.name.empty() && o.objtype.empty() && o.format.empty());
    EXPECT_FALSE(o.ispicture || o.isgraph || o.issparse || o.wraptext || o.dynamicposition);
    EXPECT_EQ(o.inv_requestor, nullptr);
    EXPECT_EQ(o.inv_report, nullptr);
    EXPECT_TRUE(o.priorrowvalue.is_null());

    // Without an adapter or a band the capture does nothing.
    o.of_setrequestor(nullptr, nullptr, "text", "t_1");
    // The guard comes before the name is stored, so a refused capture leaves the record as it was
    // built.
    EXPECT_TRUE(o.name.empty());
}

// The column type as the report answers it is reduced to a short name, and the prior value is
// seeded to match. A length is dropped, so char(20) becomes char, but decimal(2) keeps its scale.
// The answer "!" gives an empty type and, like the numeric types, the seed 0.
TEST(ObjectRecord, ColumnTypesSeedThePriorValue) {
    struct Case {
        const char* answer;
        const char* coltype;
        host::Value seed;
    } cases[] = {
        {"char(20)", "char", host::Value(std::string())},
        {"string", "char", host::Value(std::string())},
        {"timestamp", "datetime", host::Value(host::DateTime{})},
        {"datetime", "datetime", host::Value(host::DateTime{})},
        {"date", "date", host::Value(host::Date{1900, 1, 1})},
        {"time", "time", host::Value(host::Time{})},
        {"number", "number", host::Value(0)},
        {"decimal(2)", "decimal(2)", host::Value(0)},
        {"!", "", host::Value(0)},
    };
    for (const Case& c : cases) {
        // A fresh record per case keeps the type and seed of one case from hiding a failure in the
        // next.
        n_fenqar_object o;
        o.of_setcoltype(c.answer);
        EXPECT_EQ(o.coltype, c.coltype) << c.answer;
        EXPECT_EQ(o.priorrowvalue, c.seed) << c.answer;
    }
}

// A control is sampled from a row that depends on its band. With five rows where just the last has
// text, the header finds a blank and is marked nocontaint, while the summary reads the last row
// and is not. The detail is measured at capture when there is a single row; with five rows its
// text width stays 0.
TEST(ObjectCapture, SampleRowsByBandAndRowCount) {
    // The only non-empty value is in the last row.
    const std::string objects =
        column("header", "a", 1) + column("summary", "a_s", 1) + column("detail", "a_d", 1);
    struct Case {
        const char* what;
        std::string data;
        bool header_empty, summary_empty, detail_measured;
    } cases[] = {
        {"no rows", "", false, false, false},
        {"one row", "\"x\",1,", false, false, true},
        {"five rows", "\"\",1, \"\",2, \"\",3, \"\",4, \"last\",5,", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model m(report("units=0 processing=0", bands, objects, c.data));
        // The assertion ends the test at once, so a report that failed to bind is not searched for
        // objects.
        ASSERT_EQ(m.result, 1);
        n_fenqar_object* h = m.object("header", "a");
        n_fenqar_object* s = m.object("summary", "a_s");
        n_fenqar_object* d = m.object("detail", "a_d");
        ASSERT_TRUE(h && s && d);
        EXPECT_EQ(h->nocontaint, c.header_empty);
        EXPECT_EQ(s->nocontaint, c.summary_empty);
        // Holds for five rows too, although four of them are blank: a detail column is not judged
        // by one sample.
        EXPECT_FALSE(d->nocontaint);
        EXPECT_EQ(d->textwidth > 0, c.detail_measured);
        // Every column is measured, with one blank at least, and knows its letter size.
        EXPECT_GT(h->spacecharheight, 0);
    }
}

TEST(ObjectCapture, TypesDisplayValuesFontsFormatsAndAlignment) {
    // This table replaces the default one, so the single data row below needs three values, in the
    // order a, n, d.
    const std::string table = "table(column=(type=char(10) name=a dbname=\"a\" )"
                              " column=(type=long name=n dbname=\"n\" )"
                              " column=(type=date name=d dbname=\"d\" ) )\n";
    // Column n has three controls, n, n_radio and n_code, which differ in edit style. The font
    // values sit at the edges of their rules: weight 700 against 699, italic "yes" against "0",
    // and height -10 against 0.
    const std::string objects =
        column("detail", "a", 1,
               "editmask.mask=\"XX\" font.height=\"-10\" font.weight=\"700\" font.italic=\"yes\" "
               "alignment=\"3\"") +
        column("detail", "n", 2,
               "editmask.mask=\"#,##0\" font.height=\"0\" font.weight=\"699\" font.italic=\"0\" "
               "alignment=\"1\"") +
        column("detail", "n_radio", 2,
               "radiobuttons.columns=2 values=\"One\t1/Two\t2/\" alignment=\"2\"") +
        column("detail", "n_code", 2, "edit.codetable=yes values=\"One\t1/Two\t2/\"") +
        column("detail", "d", 3, "format=\"yyyy-mm-dd\" font.underline=\"1\"");
    Model m(report("units=0 processing=0", bands, objects, "\"x\",1,\"2001-02-03\",", table));
    ASSERT_EQ(m.result, 1);
    n_fenqar_object* a = m.object("detail", "a");
    n_fenqar_object* n = m.object("detail", "n");
    n_fenqar_object* radio = m.object("detail", "n_radio");
    n_fenqar_object* code = m.object("detail", "n_code");
    n_fenqar_object* d = m.object("detail", "d");
    ASSERT_TRUE(a && n && radio && code && d);
    EXPECT_EQ(a->coltype, "char");
    EXPECT_EQ(a->format, "@"); // character data is text even under an edit mask
    // A negative font height is a size in points, so -10 becomes 10.
    EXPECT_EQ(a->fontsize, 10);
    EXPECT_TRUE(a->fontbold);
    EXPECT_TRUE(a->fontitalic);
    EXPECT_EQ(a->halignment, n_fenqar_helper::halign_left);
    EXPECT_EQ(n->format, "#,##0");
    EXPECT_EQ(n->fontsize, 0);
    // Weight 699 is one below the limit for bold, which a meets with 700.
    EXPECT_FALSE(n->fontbold);
    EXPECT_FALSE(n->fontitalic);
    EXPECT_EQ(n->halignment, n_fenqar_helper::halign_right);
    // An edit mask alone does not switch the column to display values, while radio buttons and a
    // code table do, as the next two controls show.
    EXPECT_FALSE(n->isgetdisplayvalue);
    EXPECT_EQ(n->priorrowvalue, host::Value(0));
    EXPECT_TRUE(radio->isgetdisplayvalue);
    // A display value is text such as One, so the seed is an empty string even though column n is
    // a long. The plain control n on the same column starts from 0.
    EXPECT_EQ(radio->priorrowvalue, host::Value(std::string()));
    EXPECT_EQ(radio->halignment, n_fenqar_helper::halign_center);
    EXPECT_TRUE(code->isgetdisplayvalue);
    EXPECT_EQ(d->coltype, "date");
    EXPECT_TRUE(d->fontunderline);
    EXPECT_FALSE(d->format.empty());
    EXPECT_EQ(d->colid, 3);
    // Control d is the sole one on column 3, so nothing precedes it that it could be a clone of.
    EXPECT_FALSE(d->isclonecolumn);
    EXPECT_TRUE(radio->isclonecolumn); // a second control on column n

    Model f(test::fixture("d_freeform.srd"));
    ASSERT_EQ(f.result, 1);
    // The fixture has two controls on one column, and the flag goes to fname_1 while fname stays
    // clear.
    EXPECT_TRUE(f.object("detail", "fname_1")->isclonecolumn);
    EXPECT_FALSE(f.object("detail", "fname")->isclonecolumn);
    EXPECT_TRUE(f.object("detail", "active")->ischeckbox);
    EXPECT_EQ(f.object("detail", "active")->checkbox_on, "Y");
    EXPECT_TRUE(f.object("detail", "active")->checkbox_lefttext);
}

// The same color 255 is given with mode 2 and with mode 1. Mode 2 paints it; mode 1 is transparent
// and drops both the color and its expression.
TEST(ObjectCapture, Backgrounds) {
    const std::string objects =
        column("header", "a", 1, "background.mode=\"2\" background.color=\"255\"") +
        column("header", "a_clear", 1, "background.mode=\"1\" background.color=\"255\"") +
        column("detail", "a_exp", 1,
               "background.mode=\"2\" background.color=\"~tif(n > 1, 255, 65280)\"");
    const long none = n_fenqar_helper::color_transparent;
    Model m(report("units=0 processing=0", bands, objects, "\"x\",1,"));
    EXPECT_EQ(m.object("header", "a")->bkcolor, 255);
    EXPECT_EQ(m.object("header", "a_clear")->bkcolor, none);
    EXPECT_EQ(m.object("header", "a_clear")->bkcolorexp, "");
    // Nothing stands before the ~t in the property, so there is no fixed color to store. The part
    // after it goes to bkcolorexp without the marker.
    EXPECT_EQ(m.object("detail", "a_exp")->bkcolor, none);
    EXPECT_EQ(m.object("detail", "a_exp")->bkcolorexp, "if(n > 1, 255, 65280)");

    // Model binds its adapter while it is built, so this part binds one by hand. The flag has to
    // be cleared before of_setrequestor, because the records are captured during that call.
    auto progress = std::make_unique<n_fenqar_progress>();
    progress->ib_writebkcolor = false;
    host::DataStore ds;
    Model::create(ds, report("units=0 processing=0", bands, objects, "\"x\",1,"));
    n_fenqar_helper api;
    n_fenqar_requestor off;
    off.of_setwinapi(&api);
    ASSERT_EQ(off.of_setrequestor(&ds, progress), 1);
    // Both header columns are checked, including a, whose mode 2 and color 255 gave 255 in the
    // first half of the test.
    for (const auto& o : off.of_getband("header")->inv_objects) {
        EXPECT_EQ(o->bkcolor, none);
        EXPECT_EQ(o->bkcolorexp, "");
    }
}

TEST(ObjectCapture, PicturesAndGraphs) {
    // Each pass adds one row of the default table, so the report has 120 rows and its detail
    // picture is drawn 120 times.
    std::string rows;
    for (int i = 1; i <= 120; ++i)
        rows += "\"r\"," + std::to_string(i) + ",";
    // The four objects cover a picture per row, a picture drawn once, a computed picture with an
    // odd mix of case and spaces, and an expression that starts with bitmap but goes on after the
    // bracket.
    const std::string objects =
        "bitmap(band=detail filename=\"logo.png\" x=\"10\" y=\"4\" height=\"64\" width=\"100\" "
        "name=p_row )\n"
        "bitmap(band=header filename=\"logo.png\" x=\"10\" y=\"4\" height=\"64\" width=\"100\" "
        "name=p_once )\n"
        "compute(band=header expression=\"BITMAP( 'Logo.BMP' )\" x=\"200\" y=\"4\" "
        "height=\"64\" width=\"100\" name=c_pic )\n"
        "compute(band=header expression=\"bitmap('x.bmp') + a\" x=\"400\" y=\"4\" height=\"64\" "
        "width=\"100\" name=c_nopic )\n";
    Model m(report("units=0 processing=0", bands, objects, rows));
    ASSERT_EQ(m.result, 1);
    EXPECT_TRUE(m.object("detail", "p_row")->ispicture);
    EXPECT_EQ(m.object("detail", "p_row")->picturename, "logo.png");
    n_fenqar_object* c = m.object("header", "c_pic");
    ASSERT_NE(c, nullptr);
    // The function name is matched in any case, as BITMAP here. What is kept is the argument with
    // its brackets, not the word itself.
    EXPECT_TRUE(c->ispicture);
    EXPECT_EQ(c->pictureexp, "( 'Logo.BMP' )"); // the file name keeps its case
    ASSERT_NE(m.object("header", "c_nopic"), nullptr);
    // The call is just part of a longer expression, so the result is text and the object is
    // captured as an ordinary compute.
    EXPECT_FALSE(m.object("header", "c_nopic")->ispicture);
    // 120 pictures of the detail, one of the header, one computed
    EXPECT_EQ(m.adapter.of_getlayout()->il_progress_pictures, 122);
    EXPECT_TRUE(m.adapter.of_getlayout()->of_haspictures());

    // The graph of a graph-style report fills its control; without one it keeps its frame.
    Model dw(test::fixture("d_graph.srd"), test::Kind::datawindow, true, 2000, 1200);
    n_fenqar_object* g = dw.object("header", "gr_1");
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->isgraph);
    // The control is 2000 by 1200, and the graph's right and bottom edges take those values in
    // place of the 1500 and 1000 expected for the same fixture below.
    EXPECT_EQ(g->x2, 2000);
    EXPECT_EQ(g->y2, 1200);
    EXPECT_EQ(g->width, 2000);
    // The graph counts as one picture in the progress total.
    EXPECT_EQ(dw.adapter.of_getlayout()->il_progress_pictures, 1);
    Model ds(test::fixture("d_graph.srd"));
    g = ds.object("header", "gr_1");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->x2, 1500);
    EXPECT_EQ(g->y2, 1000);
}

TEST(ObjectCapture, BorderOnlyTextsAndWrapping) {
    // The two texts differ just in their border: an empty text with border 2 still has a box to
    // draw, while one with border 0 has nothing. The two columns differ just in height.autosize.
    const std::string objects =
        "text(band=header text=\"\" border=\"2\" x=\"10\" y=\"4\" height=\"64\" width=\"400\" "
        "name=t_box )\n"
        "text(band=header text=\"\" border=\"0\" x=\"10\" y=\"4\" height=\"64\" width=\"400\" "
        "name=t_empty )\n" +
        column("header", "a", 1, "font.face=\"Arial\" font.height=\"-10\"") +
        column("header", "a_auto", 1,
               "font.face=\"Arial\" font.height=\"-10\" "
               "height.autosize=yes");
    Model m(report("units=0 processing=0", bands, objects, "\"x\",1,"));
    auto box = capture(m, "header", "text", "t_box");
    EXPECT_TRUE(box->isborderonly);
    EXPECT_EQ(box->textheight, 0); // not measured
    n_fenqar_object* empty = m.object("header", "t_empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->nocontaint);
    EXPECT_GT(empty->spacecharheight, 0); // measured: outside the detail band

    // A character column wraps when its height and 20 hold the letter twice; a wrapped text
    // takes no text format.
    n_fenqar_object* a = m.object("header", "a");
    ASSERT_NE(a, nullptr);
    // The height is the divisor in the next step, so a zero must stop the test here.
    ASSERT_GT(a->spacecharheight, 0);
    // The letter height depends on the font the host measures, so the expectation is worked out
    // instead of fixed. The sum is 84: a letter of 42 fits twice and wraps, one of 43 fits once
    // and does not.
    const bool two_lines = std::floor((64.0 + 20.0) / static_cast<double>(a->spacecharheight)) > 1;
    EXPECT_EQ(a->wraptext, two_lines);
    EXPECT_EQ(a->format, two_lines ? "" : "@");
    n_fenqar_object* automatic = m.object("header", "a_auto");
    // Autosize wraps whatever the letter height is, and the bottom edge then follows the measured
    // text, not the 64 of the frame.
    EXPECT_TRUE(automatic->wraptext);
    EXPECT_EQ(automatic->format, "");
    EXPECT_EQ(automatic->y2, automatic->y1 + automatic->textheight);
}

TEST(ObjectCapture, FailedNestedReportBecomesAPlaceholder) {
    Model m(report("units=0 processing=0", bands,
                   "report(band=header dataobject=\"d_missing\" x=\"10\" y=\"4\" height=\"200\" "
                   "width=\"800\" name=r_1 )\n",
                   "\"x\",1,"));
    // A nested report that cannot be loaded does not fail the outer one. Its record stays in the
    // band under the type tempobj, with no report attached, and neither list of reports gets an
    // entry.
    ASSERT_EQ(m.result, 1);
    n_fenqar_object* r = m.object("header", "r_1");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->objtype, "tempobj");
    EXPECT_EQ(r->inv_report, nullptr);
    EXPECT_TRUE(m.adapter.of_getnestreports().empty());
    EXPECT_TRUE(m.adapter.of_getchildreports().empty());
}

// --- text rectangle -----------------------------------------------------------------------

TEST(ObjectTextRect, Table) {
    // Processing 1 makes a grid and 0 a free form. The text rectangle treats them differently, so
    // the cases choose between the two adapters. Neither report needs rows, since the records are
    // filled by hand.
    Model grid(report("units=0 processing=1", bands, "", ""));
    Model free(report("units=0 processing=0", bands, "", ""));
    n_fenqar_band* header = free.adapter.of_getband("header");
    n_fenqar_band* detail = free.adapter.of_getband("detail");
    struct Case {
        const char* what;
        const char* objtype;
        n_fenqar_requestor* adapter;
        n_fenqar_band* band;
        bool foreground;
        // Frame and text size are given apart: the frame says where the object lies, the text size
        // how much of it the content takes.
        long x1, y1, x2, y2, width, textwidth, textheight;
        const char* alignment;
        const char* border;
        bool autoheight;
        // The top edge is not listed, as the text starts at y1 in these cases.
        long tx1, tx2, ty2;
    } cases[] = {
        {"right", "text", &free.adapter, header, false, 200, 100, 300, 200, 100, 40, 20, "1", "0",
         false, 260, 300, 120},
        {"centre", "text", &free.adapter, header, false, 0, 100, 11, 200, 11, 4, 20, "2", "0",
         false, 4, 8, 120},
        {"left", "text", &free.adapter, header, false, 0, 100, 100, 200, 100, 30, 20, "3", "0",
         false, 0, 30, 120},
        {"empty", "text", &free.adapter, header, false, 200, 100, 300, 200, 100, 0, 0, "1", "0",
         false, 200, 300, 200},
        {"overflow", "text", &free.adapter, header, false, 200, 100, 300, 200, 100, 140, 300, "0",
         "0", false, 200, 300, 200},
        {"grid cell", "text", &grid.adapter, header, false, 200, 100, 300, 200, 100, 40, 20, "1",
         "0", false, 200, 300, 200},
        {"grid layer", "text", &grid.adapter, header, true, 200, 100, 300, 200, 100, 40, 20, "1",
         "0", false, 260, 300, 120},
        {"detail", "text", &free.adapter, detail, false, 200, 100, 300, 200, 100, 40, 20, "1", "0",
         false, 260, 300, 200},
        {"boxed", "text", &free.adapter, header, false, 200, 100, 300, 200, 100, 40, 20, "0", "2",
         false, 200, 240, 200},
        {"auto height", "column", &free.adapter, header, false, 200, 100, 300, 200, 100, 40, 300,
         "0", "0", true, 200, 240, 400},
        {"placeholder", "tempobj", nullptr, nullptr, false, 200, 100, 300, 200, 100, 40, 20, "1",
         "0", false, 200, 300, 200},
    };
    for (const Case& c : cases) {
        n_fenqar_object o;
        o.objtype = c.objtype;
        o.inv_requestor = c.adapter;
        o.inv_band = c.band;
        o.isforeground = c.foreground;
        o.of_setposition(c.x1, c.y1, c.x2, c.y2, "", "", "", "");
        // Width is set on its own because the rectangle is worked out from this field as well as
        // from the edges.
        o.width = c.width;
        o.textwidth = c.textwidth;
        o.textheight = c.textheight;
        o.alignment = c.alignment;
        o.borderstyle = c.border;
        o.autoheight = c.autoheight;
        // Right alignment counts back from the frame: 300 - 40 = 260. Centring splits the rest and
        // rounds up: (11 - 4) / 2 = 3.5 gives 4. Text that is empty or wider than the frame starts
        // at the frame's left edge, as do the grid cell and the placeholder whatever their
        // alignment.
        EXPECT_EQ(o.of_gettextrect_x1(), c.tx1) << c.what;
        // The right edge is the left edge plus the text width, 4 + 4 = 8 for the centred case. The
        // overflowing text of 140 is cut at the frame's 300, and a grid cell keeps its full width
        // unless it lies in the foreground.
        EXPECT_EQ(o.of_gettextrect_x2(), c.tx2) << c.what;
        // The bottom is y1 plus the text height, 100 + 20 = 120, but a detail object, a boxed one
        // and a grid cell keep the frame's 200. Text 300 high is cut at 200 too, except with auto
        // height, where it may grow past the frame to 400.
        EXPECT_EQ(o.of_gettextrect_y2(), c.ty2) << c.what;
    }
}

TEST(ObjectPosition, ExpressionsMarkTheRecordDynamic) {
    n_fenqar_object o;
    o.of_setposition(1, 2, 3, 4, "", "", "", "");
    EXPECT_FALSE(o.dynamicposition);
    o.positionchanged = true;
    // One expression is enough, here the height. Setting a position also clears positionchanged,
    // so an old change does not carry over to the new frame.
    o.of_setposition(1, 2, 3, 4, "", "", "", "h * 2");
    EXPECT_TRUE(o.dynamicposition);
    EXPECT_FALSE(o.positionchanged);
    o.of_setposition(5, 6, 7, 8, "", "", "", "");
    EXPECT_TRUE(o.dynamicposition); // never set back
    // The original edges follow the latest call, not the first one.
    EXPECT_EQ(o.original_x1, 5);
    EXPECT_EQ(o.original_y2, 8);
}

// --- slide-up chains ----------------------------------------------------------------------

TEST(ObjectChains, LastRowFollowsTheAnchors) {
    // The links are bare pointers, c to t to r, so an anchor has to live as long as the object
    // that hangs on it.
    n_fenqar_object r, t, c, twice;
    EXPECT_EQ(t.of_getlastrow(), 0);
    r.lastrow = 17;
    t.of_addslideupobject(&r);
    c.of_addslideupobject(&t);
    // t has no last row of its own yet and answers with the 17 of its anchor.
    EXPECT_EQ(t.of_getlastrow(), 17);
    t.lastrow = 18;
    // c looks one step up to t, which now gives its own 18 and not the 17 of r.
    EXPECT_EQ(c.of_getlastrow(), 18);
    c.lastrow = 20;
    EXPECT_EQ(c.of_getlastrow(), 20);

    n_fenqar_object a12, a15;
    a12.lastrow = 12;
    a15.lastrow = 15;
    twice.of_addslideupobject(&a12);
    twice.of_addslideupobject(&a15);
    // The same anchor may be added twice: the list keeps both entries, and the result is still the
    // larger of 12 and 15.
    twice.of_addslideupobject(&a15);
    EXPECT_EQ(twice.inv_slideupobject.size(), 3u);
    EXPECT_EQ(twice.of_getlastrow(), 15);
}

} // namespace
} // namespace fenqar
