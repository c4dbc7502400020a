// The report model: description, bands and extents, the object walk and its line records.
#include "host/ui/runtime.h"
#include "tests/report/structure_support.h"

namespace fenqar {
namespace {

using test::Model;

// A definition: the datawindow attributes, the band declarations, the objects and the data.
std::string report(const std::string& datawindow, const std::string& bands,
                   const std::string& objects, const std::string& data = "",
                   const std::string& table = "") {
    // Without a table argument the report has two columns, a as id 1 and n as id 2, which the
    // objects below refer to by id. An empty data argument leaves the data section out altogether.
    return "release 9;\ndatawindow(" + datawindow + " )\n" + bands +
           (table.empty() ? "table(column=(type=char(10) name=a dbname=\"a\" )"
                            " column=(type=long name=n dbname=\"n\" ) )\n"
                          : table) +
           objects + (data.empty() ? "" : "data( " + data + " )\n");
}

// The declarations stand out of printing order: summary and footer come before detail.
const char* const free_bands = "header(height=80 )\nsummary(height=80 )\nfooter(height=60 )\n"
                               "detail(height=100 )\n";

// --- description --------------------------------------------------------------------------

std::string two_groups(const std::string& level1, const std::string& level2,
                       const std::string& later) {
    // level1 and level2 land inside the parentheses of their group declaration, later behind the
    // last column. Both groups have headers and trailers of height 40, but only the headers hold a
    // column. The data makes three rows of a and n: x 1, x 2, y 2.
    return report("units=0 processing=0", free_bands,
                  "group(level=1 header.height=40 trailer.height=40 by=(\"a\" )" + level1 +
                      " )\n"
                      "group(level=2 header.height=40 trailer.height=40 by=(\"n\" )" +
                      level2 +
                      " )\n"
                      "column(band=header.1 id=1 x=\"9\" y=\"4\" height=\"30\" width=\"300\" "
                      "name=a )\n"
                      "column(band=header.2 id=2 x=\"9\" y=\"4\" height=\"30\" width=\"300\" "
                      "name=n )\n" +
                      later,
                  "\"x\",1, \"x\",2, \"y\",2,");
}

// The third case puts the words newpage=yes into a text object after the groups; a search running
// past a group's own parentheses would credit them to a group.
TEST(ReportDescription, PageBreakFlagsComeFromEachGroupDeclaration) {
    const std::string later_text =
        "text(band=detail text=\"newpage=yes\" x=\"9\" y=\"4\" height=\"64\" width=\"300\" "
        "name=t_1 )\n";
    struct Case {
        const char* what;
        std::string syntax;
        bool level1, level2;
    } cases[] = {
        {"level 1 only", two_groups(" newpage=yes", "", ""), true, false},
        {"level 2 only", two_groups("", " newpage=yes", ""), false, true},
        {"a later object's text", two_groups("", "", later_text), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model m(c.syntax);
        ASSERT_EQ(m.result, 1);
        EXPECT_EQ(m.adapter.of_getgrouplevels(), 2);
        // This counts levels, not flags that are set: it is 2 even when neither group breaks the
        // page.
        EXPECT_EQ(m.adapter.of_getgroupnewpagecount(), 2u);
        EXPECT_EQ(m.adapter.of_isgroupnewpage(1), c.level1);
        EXPECT_EQ(m.adapter.of_isgroupnewpage(2), c.level2);
        EXPECT_FALSE(m.adapter.of_isgroupnewpage(3));
    }
}

TEST(ReportDescription, CrosstabHeadersStaticModeAndSystemColour) {
    Model x(test::fixture("d_crosstab.srd"));
    ASSERT_EQ(x.result, 1);
    EXPECT_EQ(x.adapter.of_getheadercount(), 2);
    EXPECT_EQ(x.adapter.of_getgrouplevels(), 0);
    EXPECT_EQ(x.adapter.of_describe("DataWindow.Crosstab.StaticMode"), "yes");

    // The window background code resolves to a colour; an RGB colour passes as it is.
    Model sys(report("units=0 processing=0 color=1073741824", free_bands, ""));
    // The expected colour is asked of the platform services; the inequality below shows that the
    // code itself was not passed through.
    EXPECT_EQ(sys.adapter.of_getbkcolor(), sys.api.of_getcolor(1073741824));
    EXPECT_NE(sys.adapter.of_getbkcolor(), 1073741824);
    Model rgb(report("units=0 processing=0 color=255", free_bands, ""));
    EXPECT_EQ(rgb.adapter.of_getbkcolor(), 255);
}

TEST(ReportDescription, RowsPerDetailCreditsEachColumnItsOwnRow) {
    // The last column has no row of its own: the compute after it must not lend it its 3.
    Model m(report("units=0 processing=0 rows_per_detail=3", "detail(height=76 )\n",
                   "column(band=detail id=1 x=\"9\" y=\"4\" height=\"64\" width=\"300\" "
                   "name=Code_1 row_in_detail=2 )\n"
                   "column(band=detail id=1 x=\"320\" y=\"4\" height=\"64\" width=\"300\" "
                   "name=last )\n"
                   "compute(band=detail expression=\"n * 2\" x=\"640\" y=\"4\" height=\"64\" "
                   "width=\"300\" name=c_x row_in_detail=3 )\n",
                   "\"a\",1, \"b\",2, \"c\",3, \"d\",4,"));
    ASSERT_EQ(m.result, 1);
    EXPECT_EQ(m.adapter.of_getrowsperdetail(), 3);
    ASSERT_NE(m.object("detail", "code_1"), nullptr);
    // Code_1 declares row 2 and gets it, last declares none and gets 1, and the compute gets 1
    // although it declares 3.
    EXPECT_EQ(m.object("detail", "code_1")->rowindetail, 2);
    EXPECT_EQ(m.object("detail", "last")->rowindetail, 1);
    EXPECT_EQ(m.object("detail", "c_x")->rowindetail, 1);

    Model nup(test::fixture("d_nup.srd"));
    EXPECT_EQ(nup.adapter.of_getrowsperdetail(), 3);
    EXPECT_EQ(nup.object("detail", "code")->rowindetail, 1);
    EXPECT_EQ(nup.object("detail", "code_1")->rowindetail, 2);
    EXPECT_EQ(nup.object("detail", "code_2")->rowindetail, 3);
}

// The names in the chain are separated by tabs, and b is no object of the report, so c has to link
// back to a.
TEST(ReportDescription, SparseChainSkipsMissingNames) {
    const std::string syntax =
        report("units=0 processing=0", "detail(height=76 )\n",
               "column(band=detail id=1 x=\"9\" y=\"4\" height=\"64\" width=\"300\" name=A )\n"
               "column(band=detail id=2 x=\"320\" y=\"4\" height=\"64\" width=\"300\" name=c )\n"
               "sparse(names=\"a\tb\tc\")\n",
               "\"x\",1,", "");
    Model on(syntax);
    ASSERT_EQ(on.result, 1);
    n_fenqar_object* a = on.object("detail", "a");
    n_fenqar_object* c = on.object("detail", "c");
    // Both pointers are dereferenced below, so a missing object must end the test here.
    ASSERT_TRUE(a && c);
    EXPECT_TRUE(a->issparse);
    EXPECT_EQ(a->inv_priorsparseobject, nullptr);
    EXPECT_TRUE(c->issparse);
    EXPECT_EQ(c->inv_priorsparseobject, a);
    EXPECT_EQ(c->of_getlastwritevaluerow(), 0);
    // Nothing is written to c itself, yet its answer goes from 0 to 7 once a records row 7: the
    // value comes through the link to the prior object.
    a->lastwritevaluerow = 7;
    EXPECT_EQ(c->of_getlastwritevaluerow(), 7);

    // With ib_processsparse off, the same definition marks neither column.
    Model off(syntax, test::Kind::datastore, false);
    EXPECT_FALSE(off.object("detail", "a")->issparse);
    EXPECT_FALSE(off.object("detail", "c")->issparse);
}

// --- bands and extents --------------------------------------------------------------------

TEST(ReportBands, CreatedOnRequestOnceAndFollowedInPrintingOrder) {
    Model m(test::fixture("d_group.srd"));
    ASSERT_EQ(m.result, 1);
    // In the order the object list leads to them; summary and header hold no object.
    EXPECT_EQ(m.band_names(), (std::vector<std::string>{"header.1", "header.2", "detail",
                                                        "trailer.2", "trailer.1", "footer"}));
    // Asking again returns the same object, and these lookups leave the list at six bands. Names
    // are matched by case, so Detail is unknown.
    n_fenqar_band* detail = m.adapter.of_getband("detail");
    EXPECT_EQ(m.adapter.of_getband("detail"), detail);
    EXPECT_FALSE(m.adapter.of_containtband("Detail"));
    EXPECT_EQ(m.adapter.of_getbands().size(), 6u);

    // A band need not be in the list to have a successor: summary holds no object but leads to
    // footer. The footer, the group bands and the bracketed form tried here give an empty string.
    struct Case {
        const char* band;
        const char* next;
    } cases[] = {{"header", "header.1"}, {"detail", "trailer.2"}, {"summary", "footer"},
                 {"footer", ""},         {"header.1", ""},        {"trailer.1", ""},
                 {"header[1]", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(m.adapter.of_getnextband(c.band), c.next) << c.band;

    // Only the inner group has bands: the header leads to it; no trailer leads to summary.
    Model inner(two_groups("", "", ""));
    // A height alone does not list a band: the trailers are 40 high but hold no object, so just
    // the two headers appear.
    EXPECT_EQ(inner.band_names(), (std::vector<std::string>{"header.1", "header.2"}));
    Model no_outer(report("units=0 processing=0", free_bands,
                          "group(level=1 header.height=0 by=(\"a\" ) )\n"
                          "group(level=2 header.height=40 by=(\"n\" ) )\n"
                          "column(band=header.2 id=2 x=\"9\" y=\"4\" height=\"30\" "
                          "width=\"300\" name=n )\n"));
    // The header of level 1 has height 0 and is passed over. Neither group declares a trailer
    // height, so detail goes straight on to summary.
    EXPECT_EQ(no_outer.adapter.of_getnextband("header"), "header.2");
    EXPECT_EQ(no_outer.adapter.of_getnextband("detail"), "summary");
}

TEST(ReportBands, HeightsInPowerBuilderUnits) {
    ASSERT_EQ(fenqar::host::ui::PixelsToUnits(1, host::ui::ConvertType::YPixelsToUnits), 4)
        << "the cases assume 96 pixels per inch";
    // At 4 units per pixel, 20 pixels give 80. For units 2, 1000 thousandths of an inch are 96
    // pixels; for units 3, 2540 thousandths of a centimetre are the same inch, so both give 384.
    struct Case {
        const char* units;
        int height;
        long expected;
    } cases[] = {{"0", 77, 77}, {"1", 20, 80}, {"2", 1000, 384}, {"3", 2540, 384}};
    for (const Case& c : cases) {
        Model m(report(std::string("processing=0 units=") + c.units,
                       "detail(height=" + std::to_string(c.height) + " )\n", ""));
        EXPECT_EQ(m.adapter.of_getbandheight("detail"), c.expected) << "units " << c.units;
        EXPECT_EQ(m.adapter.of_getbandheight("nosuch"), 0);
    }
}

TEST(ReportBands, AHeightGivenByAnExpressionKeepsTheBandsObjects) {
    // The band's height is the value in front of the expression, so the band is not taken for
    // an empty one and its column stays.
    Model m(report("units=1 processing=0", "detail(height=\"19~tif(n > 1, 40, 19)\" )\n",
                   "column(band=detail id=1 x=\"2\" y=\"1\" height=\"16\" width=\"70\" "
                   "name=a )\n",
                   "\"x\",1,"));
    ASSERT_EQ(m.result, 1);
    // The ~t is PowerBuilder's escape for a tab, so the attribute reads 19, a tab and then
    // if(...). The 19 is in pixels, and 19 * 4 = 76.
    EXPECT_EQ(m.adapter.of_getbandheight("detail"), 76);
    EXPECT_NE(m.object("detail", "a"), nullptr);
}

TEST(ReportBands, ControlExtent) {
    const std::string syntax = report("units=0 processing=0", free_bands, "");
    Model dw(syntax, test::Kind::datawindow, true, 2000, 1000);
    // A datawindow reports the size it was given; the datastore below was given none and reports 0
    // for both.
    EXPECT_EQ(dw.adapter.of_getcontrolwidth(), 2000);
    EXPECT_EQ(dw.adapter.of_getcontrolheight(), 1000);
    Model ds(syntax);
    EXPECT_EQ(ds.adapter.of_getcontrolwidth(), 0);
    EXPECT_EQ(ds.adapter.of_getcontrolheight(), 0);

    host::DataStore child_report;
    Model::create(child_report, syntax);
    // The child is handed the services, progress object and layout of ds, so ds has to outlive it;
    // being declared later, child is destroyed first.
    n_fenqar_requestor child;
    child.of_setwinapi(&ds.api);
    // The arguments act as left, top, right and bottom: the width is 900 - 100 = 800 and the
    // height 350 - 50 = 300.
    child.of_setchild(100, 50, 900, 350);
    ASSERT_EQ(child.of_setrequestor(&child_report, ds.progress.get(), ds.adapter.of_getlayout()),
              1);
    EXPECT_EQ(child.of_getcontrolwidth(), 800);
    EXPECT_EQ(child.of_getcontrolheight(), 300);
}

} // namespace
} // namespace fenqar
