// The rows of bands built by binding small definitions, and their heights read back from the
// written workbooks.
#include "host/ui/runtime.h"
#include "tests/band/band_fixture.h"
#include "tests/report/structure_support.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace fenqar {
namespace {

using nlohmann::json;
using test::BandFixture;
using test::Model;
using test::Rows;

// The row heights (points) of a sheet whose bands `write` set, saved as .xlsx or .xls.
json heights(Model& m, bool ooxml, const std::string& file,
             const std::function<void(uint32_t sheet)>& write) {
    EXPECT_TRUE(m.api.of_load());
    const uint32_t wb = ooxml ? m.api.addworkbookooxml() : m.api.addworkbook();
    const uint32_t sheet = m.api.addworksheet(wb, "Rows");
    write(sheet);
    m.api.setvalue(m.api.getcell(sheet, 0, 1), "x");
    const auto path = test::written_path(file + (ooxml ? ".xlsx" : ".xls"));
    EXPECT_EQ(m.api.saveworkbook(wb, path.string()), 1);
    m.api.destroyworkbook(wb);
    return test::read_workbook(path)["sheets"][0]["row_heights"];
}

std::string with(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(BandRowsReport, EmployeeListRowsAndHeights) {
    Model m(test::example("d_employee_list.srd"));
    ASSERT_EQ(m.result, 1);
    n_fenqar_band& header = *m.band("header");
    n_fenqar_band& detail = *m.band("detail");
    EXPECT_EQ(BandFixture::rows(header), (Rows{{0, 80}}));
    EXPECT_EQ(BandFixture::rows(detail), (Rows{{0, 76}}));
    // The rule under the headings is the bottom of the header row, across every column.
    ASSERT_EQ(header.inv_hlines.size(), 1u);
    const n_fenqar_line& rule = *header.inv_hlines.front();
    EXPECT_EQ(rule.startrow, 1);
    EXPECT_EQ(rule.endrow, 1);
    EXPECT_EQ(rule.ii_topbottom, 2);
    EXPECT_EQ(rule.startcol, 1);
    EXPECT_EQ(rule.endcol, m.adapter.of_getlayout()->of_columncount());
    for (const auto& o : detail.inv_objects)
        EXPECT_EQ(o->startrow, 1) << o->name;
    // 20 and 19 pixels, 2 more each, at 96 pixels an inch.
    EXPECT_EQ(header.of_getrowheight(1), 330);
    EXPECT_EQ(detail.of_getrowheight(1), 315);
    EXPECT_EQ(detail.of_getrowheight(0), 0);
    EXPECT_EQ(detail.of_getrowheight(2), 0);
    for (bool ooxml : {true, false}) {
        const json h = heights(m, ooxml, "employee_list", [&](uint32_t sheet) {
            header.of_setworksheet(sheet);
            detail.of_setworksheet(sheet);
            header.of_writerowheight(1, 0);
            detail.of_writerowheight(1, 1);
            detail.of_writerowheight(2, 2);
        });
        EXPECT_EQ(h, (json{{"1", 16.5}, {"2", 15.75}, {"3", 15.75}})) << ooxml;
    }
}

TEST(BandRowsReport, TableRowsAtTheScreensResolution) {
    struct Case {
        const char* dpi;
        long height; // units: 18 pixels at that resolution
        long twips;
    } cases[] = {{"96", 72, 300}, {"168", 41, 171}};
    for (const Case& c : cases) {
        test::ScopedEnv dpi("FENQAR_DPI", c.dpi);
        Model m(
            test::definition("processing=0", "detail(height=" + std::to_string(c.height) +
                                                 " )\ntext(band=detail text=\"a\" x=\"9\" "
                                                 "y=\"4\" height=\"30\" width=\"300\" name=t )"));
        ASSERT_EQ(m.result, 1);
        n_fenqar_band& detail = *m.band("detail");
        EXPECT_EQ(BandFixture::rows(detail), (Rows{{0, c.height}})) << c.dpi;
        EXPECT_EQ(detail.of_getrowheight(1), c.twips) << c.dpi;
    }
}

// One auto-height detail row per report row, in each of the report's units.
TEST(BandRowsReport, AutoHeightRowsTakeTheReportsRowHeight) {
    struct Case {
        const char* units;
        long height; // the detail's height in the report's units
        double points;
    } cases[] = {
        {"0", 76, 14.25}, // 19 pixels, no 2 added
        {"1", 100, 75},   // 1,500 twips
        {"2", 250, 18},   // a quarter inch: 24 pixels, 360 twips
        {"3", 635, 18},
    };
    for (const Case& c : cases) {
        std::string def = test::definition(
            "processing=0",
            "detail(height=" + std::to_string(c.height) +
                " height.autosize=yes )\ntext(band=detail text=\"a\" x=\"1\" y=\"1\" height=\"" +
                std::to_string(c.height / 2) + "\" width=\"300\" name=t )");
        def = with(def, "units=0", std::string("units=") + c.units);
        Model m(def);
        ASSERT_EQ(m.result, 1);
        n_fenqar_band& detail = *m.band("detail");
        ASSERT_EQ(detail.of_rowcount(), 1) << c.units;
        const json h = heights(m, true, std::string("autoheight_units") + c.units, [&](uint32_t s) {
            detail.of_setworksheet(s);
            detail.of_writerowheight(1, 0);
        });
        EXPECT_EQ(h, (json{{"1", c.points}})) << c.units;
    }
}

TEST(BandRowsReport, AutoHeightRowsEachTheirOwnHeight) {
    // Texts of different lengths in an auto-sized column: every sheet row as high as its own
    // report row, not as the one before it.
    const std::string def =
        "release 9;\n"
        "datawindow(units=1 processing=0 )\n"
        "detail(height=24 height.autosize=yes )\n"
        "table(column=(type=char(400) name=note dbname=\"note\" ) )\n"
        "column(band=detail id=1 x=\"1\" y=\"1\" height=\"22\" width=\"120\" name=note "
        "height.autosize=yes font.face=\"Arial\" font.height=\"-10\" )\n"
        "data( \"short\", \"a much longer text that takes several lines in this narrow column of "
        "the report, so its row grows\", \"mid length text here\", )\n";
    Model m(def);
    ASSERT_EQ(m.result, 1);
    n_fenqar_band& detail = *m.band("detail");
    ASSERT_EQ(detail.of_rowcount(), 1);
    std::map<std::string, double> want;
    for (long r = 1; r <= 3; ++r)
        want[std::to_string(r)] = static_cast<double>(m.report->row_height(r) * 1440 / 96) / 20;
    EXPECT_LT(want["1"], want["2"]);
    EXPECT_LT(want["3"], want["2"]);
    for (bool ooxml : {true, false}) {
        const json h = heights(m, ooxml, "autoheight_rows", [&](uint32_t s) {
            detail.of_setworksheet(s);
            for (long r = 1; r <= 3; ++r)
                detail.of_writerowheight(r, r - 1);
        });
        EXPECT_EQ(h, json(want)) << ooxml;
    }
}

TEST(BandRowsReport, TallRowsKeepTheLargestHeightTheFileHolds) {
    // 4,665 pixels: 70,005 twips, more than the library's argument holds; wrapped it would be
    // a 223-point row.
    Model m(test::definition("processing=0", "detail(height=18660 )\ntext(band=detail "
                                             "text=\"a\" x=\"9\" y=\"4\" height=\"18650\" "
                                             "width=\"300\" name=t )"));
    ASSERT_EQ(m.result, 1);
    n_fenqar_band& detail = *m.band("detail");
    ASSERT_EQ(detail.of_rowcount(), 1);
    EXPECT_EQ(detail.of_getrowheight(1), 70005);
    for (bool ooxml : {true, false}) {
        const json h = heights(m, ooxml, "tall_row", [&](uint32_t s) {
            detail.of_setworksheet(s);
            detail.of_writerowheight(1, 0);
        });
        // The most each file holds: 409.5 points in .xlsx, 8,192 twips in .xls.
        EXPECT_EQ(h, (json{{"1", ooxml ? 409.5 : 409.6}})) << ooxml;
    }
}

TEST(BandRowsReport, NestedDetailKeepsItsBottomSpace) {
    struct Case {
        long height;
        long bottomspace;
    } cases[] = {{300, 0}, {301, 21}}; // the nested report ends at 280
    for (const Case& c : cases) {
        Model m(with(test::fixture("d_nested.srd"), "detail(height=300",
                     "detail(height=" + std::to_string(c.height)));
        ASSERT_EQ(m.result, 1);
        EXPECT_EQ(m.band("detail")->of_getbottomspaceheight(), c.bottomspace) << c.height;
    }
}

TEST(BandRowsReport, GraphRowsSpanTheControl) {
    // In a control the graph's band reaches the control's height; elsewhere its own extent.
    Model shown(test::fixture("d_graph.srd"), test::Kind::datawindow, true, 1600, 1200);
    ASSERT_EQ(shown.result, 1);
    EXPECT_EQ(BandFixture::rows(*shown.band("header")), (Rows{{0, 1200}}));
    Model stored(test::fixture("d_graph.srd"));
    ASSERT_EQ(stored.result, 1);
    EXPECT_EQ(BandFixture::rows(*stored.band("header")), (Rows{{0, 1000}}));
}

TEST(BandRowsReport, AutoHeightNestedDetailKeepsItsBottomSpaceOnEveryRow) {
    // The detail's rows are rebuilt per report row (its name moves); the space below its lowest
    // object (at 280) is measured against the band as bound each time, not against the height
    // the last rebuild gave the band.
    std::string def = with(test::fixture("d_nested.srd"), "detail(height=300",
                           "detail(height=330 height.autosize=yes");
    def = with(def, "x=\"9\" y=\"4\" height=\"64\" width=\"600\" name=dept_name",
               "x=\"9\" y=\"4~tif(dept_id = 2, 8, 4)\" height=\"64\" width=\"600\" "
               "name=dept_name");
    def += "text(band=detail text=\"end\" x=\"1000\" y=\"200\" height=\"80\" width=\"200\" "
           "name=t_end )\n"
           "data( 1,\"a\", 2,\"b\", 3,\"c\", )\n";
    Model m(def);
    ASSERT_EQ(m.result, 1);
    n_fenqar_band& detail = *m.band("detail");
    ASSERT_TRUE(detail.ib_dynamicrowinfo);
    EXPECT_EQ(detail.of_getbottomspaceheight(), 50);
    for (long r : {2L, 1L, 3L, 2L}) {
        detail.of_refreshrowinfo(r);
        EXPECT_EQ(detail.of_getbottomspaceheight(), 50) << r;
    }
}

TEST(BandRowsReport, RowsRebuiltForEachReportRow) {
    // One column moves down on report row 2, another is hidden on row 3.
    const std::string def =
        "release 9;\n"
        "datawindow(units=0 processing=0 )\n"
        "detail(height=160 )\n"
        "table(column=(type=long name=id dbname=\"id\" ) column=(type=char(10) name=a "
        "dbname=\"a\" ) )\n"
        "column(band=detail id=1 x=\"9\" y=\"4\" height=\"64\" width=\"300\" name=id )\n"
        "column(band=detail id=2 x=\"320\" y=\"4~tif(id = 2, 84, 4)\" height=\"64\" "
        "width=\"300\" name=a )\n"
        "text(band=detail text=\"x\" x=\"640\" y=\"4\" height=\"64\" width=\"300\" name=t "
        "visible=\"1~tif(id = 3, 0, 1)\" )\n"
        "data( 1,\"r1\", 2,\"r2\", 3,\"r3\", )\n";
    Model m(def);
    ASSERT_EQ(m.result, 1);
    n_fenqar_band& detail = *m.band("detail");
    ASSERT_TRUE(detail.ib_dynamicrowinfo);
    const long band_px = host::ui::UnitsToPixels(160, host::ui::ConvertType::YUnitsToPixels);
    struct Expect {
        long row;
        int id_row, a_row;
    } expects[] = {{1, 1, 1}, {2, 1, 2}, {3, 1, 1}, {2, 1, 2}};
    for (const Expect& e : expects) {
        detail.of_refreshrowinfo(e.row);
        EXPECT_EQ(m.object("detail", "id")->startrow, e.id_row) << e.row;
        EXPECT_EQ(m.object("detail", "a")->startrow, e.a_row) << e.row;
        long total = 0;
        for (long r = 1; r <= detail.of_rowcount(); ++r) {
            const long h = detail.ids_rows.get(r).y2 - detail.ids_rows.get(r).y1;
            EXPECT_GE(h, 0) << e.row;
            total += h;
            EXPECT_LE(detail.of_getrowheight(static_cast<int>(r)), (band_px + 2) * 1440 / 96);
        }
        EXPECT_EQ(total, 160) << e.row;
        // Object order follows the rows.
        for (std::size_t k = 1; k < detail.inv_objects.size(); ++k)
            EXPECT_LE(detail.inv_objects[k - 1]->startrow, detail.inv_objects[k]->startrow);
    }
}

} // namespace
} // namespace fenqar

namespace fenqar {
namespace {

// Every bundled report: each band's rows run down its height without overlapping, no sheet row
// taller than the band, and every visible object in rows the band has.
TEST(BandRowsReport, BundledReportsKeepTheirRowsWithinTheirBands) {
    int bound = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::source_dir() / "examples")) {
        if (entry.path().extension() != ".srd") continue;
        Model m(test::read_text(entry.path()));
        if (m.result != 1) continue;
        ++bound;
        const std::string report = entry.path().filename().string();
        for (const auto& b : m.adapter.of_getbands()) {
            const std::string where = report + " " + b->of_getname();
            const long n = b->ids_rows.rowcount();
            const long band_px = host::ui::UnitsToPixels(static_cast<int>(b->il_bandheight),
                                                         host::ui::ConvertType::YUnitsToPixels);
            // A graph's band takes the graph's own height.
            const bool graph = m.adapter.of_getprocessing() == "3";
            for (long r = 1; r <= n; ++r) {
                const ustr_bandrow& row = b->ids_rows.get(r);
                EXPECT_LE(row.y1, row.y2) << where << " row " << r;
                if (r < n) {
                    EXPECT_LE(row.y2, b->ids_rows.get(r + 1).y1) << where << " row " << r;
                }
                if (!graph) {
                    EXPECT_LE(b->of_getrowheight(static_cast<int>(r)),
                              (std::max(band_px, 0L) + 2) * 1440 / 96)
                        << where << " row " << r;
                }
            }
            if (n == 0) continue;
            for (const auto& o : b->inv_objects) {
                if (!o->visible) continue;
                EXPECT_GE(o->startrow, 1) << where << " " << o->name;
                EXPECT_LE(o->startrow, o->endrow) << where << " " << o->name;
                EXPECT_LE(o->endrow, n) << where << " " << o->name;
                if (o->startcol > 0) {
                    EXPECT_LE(o->startcol, o->endcol) << where << " " << o->name;
                }
            }
        }
    }
    EXPECT_GE(bound, 10);
}

} // namespace
} // namespace fenqar
