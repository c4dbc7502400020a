// The whole column registration of small reports, in the order binding runs it: the sheet
// columns that the lines and objects call for, and the cells each object spans.
#include "tests/report/structure_support.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace fenqar {
namespace {

struct Edges {
    long x1, x2;
    bool operator==(const Edges&) const = default;
};

void PrintTo(const Edges& e, std::ostream* os) {
    *os << e.x1 << ".." << e.x2;
}

std::vector<Edges> columns(const n_fenqar_layout& l) {
    std::vector<Edges> e;
    for (int c = 1; c <= l.of_columncount(); ++c)
        e.push_back({l.of_getcolumn_x1(c), l.of_getcolumn_x2(c)});
    return e;
}

using Spans = std::map<std::string, std::pair<int, int>>;

Spans spans(test::Model& m, const std::string& band) {
    Spans s;
    for (const auto& o : m.band(band)->inv_objects)
        if (o->objtype != "tempobj") s[o->name] = {o->startcol, o->endcol};
    return s;
}

std::string text(const std::string& band, const std::string& name, int x, int width,
                 const std::string& extra = "") {
    return "text(band=" + band + " alignment=\"0\" text=\"" + name + "\" border=\"0\" x=\"" +
           std::to_string(x) + "\" y=\"4\" height=\"64\" width=\"" + std::to_string(width) +
           "\" name=" + name + " font.face=\"Arial\" font.height=\"-10\" " + extra + ")\n";
}

std::string column(int id, const std::string& name, int x, int width) {
    return "column(band=detail id=" + std::to_string(id) + " alignment=\"0\" border=\"0\" x=\"" +
           std::to_string(x) + "\" y=\"4\" height=\"64\" width=\"" + std::to_string(width) +
           "\" name=" + name + " font.face=\"Arial\" font.height=\"-10\" )\n";
}

std::string report(const std::string& processing, const std::string& objects) {
    return "release 9;\n"
           "datawindow(units=0 processing=" +
           processing +
           " )\n"
           "header(height=76 )\n"
           "detail(height=76 )\n"
           "summary(height=0 )\n"
           "table(column=(type=long name=id dbname=\"id\" )\n"
           " column=(type=char(20) name=name dbname=\"name\" ) )\n" +
           objects + "data( 1,\"Ann\", 2,\"Bo\", )\n";
}

TEST(ReportColumns, FreeFormLinesAndObjects) {
    // A line closes the detail at 650; the headings stand over their columns; a lone total
    // far right in the header opens a column of its own through the layout's pass.
    test::Model m(report("0", text("header", "id_t", 10, 200) + text("header", "name_t", 230, 400) +
                                  column(1, "id", 10, 200) + column(2, "name", 230, 400) +
                                  "line(band=detail x1=\"650\" y1=\"0\" x2=\"650\" y2=\"76\" "
                                  "pen.style=\"0\" pen.width=\"5\" pen.color=\"0\" "
                                  "name=l_1 )\n"));
    ASSERT_EQ(m.result, 1);
    EXPECT_EQ(columns(*m.adapter.of_getlayout()), (std::vector<Edges>{{10, 230}, {230, 650}}));
    EXPECT_EQ(spans(m, "detail"), (Spans{{"id", {1, 1}}, {"name", {2, 2}}}));
    EXPECT_EQ(spans(m, "header"), (Spans{{"id_t", {1, 1}}, {"name_t", {2, 2}}}));
    EXPECT_EQ(m.adapter.of_getfirstcolumn(), 1);
    EXPECT_EQ(m.adapter.of_getlastcolumn(), 2);
}

TEST(ReportColumns, HeadingAlignedToItsDetailColumn) {
    // The heading is wider than its column: the column grows towards it, and both register
    // the same edges, so heading and values share their cells.
    test::Model m(report("0", text("header", "name_t", 200, 500) + column(1, "id", 10, 150) +
                                  column(2, "name", 300, 300)));
    ASSERT_EQ(m.result, 1);
    n_fenqar_object* heading = m.object("header", "name_t");
    n_fenqar_object* name = m.object("detail", "name");
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::pair(name->x1, name->x2), std::pair(200L, 700L));
    EXPECT_EQ(std::pair(heading->x1, heading->x2), std::pair(200L, 700L));
    EXPECT_EQ(heading->startcol, name->startcol);
    EXPECT_EQ(heading->endcol, name->endcol);
}

TEST(ReportColumns, GridColumnsFromTheDetailsLeftEdges) {
    test::Model m(report("1", text("header", "id_t", 0, 300) + text("header", "name_t", 300, 300) +
                                  column(1, "id", 0, 300) + column(2, "name", 300, 300)));
    ASSERT_EQ(m.result, 1);
    EXPECT_EQ(columns(*m.adapter.of_getlayout()), (std::vector<Edges>{{0, 300}, {300, 600}}));
    EXPECT_EQ(spans(m, "detail"), (Spans{{"id", {1, 1}}, {"name", {2, 2}}}));
    EXPECT_EQ(spans(m, "header"), (Spans{{"id_t", {1, 1}}, {"name_t", {2, 2}}}));
    EXPECT_EQ(m.band("detail")->of_rowcount(), 1); // the grid's detail is one sheet row
}

TEST(ReportColumns, CrosstabColumnsFromItsDetailCells) {
    test::Model m(test::fixture("d_crosstab.srd"));
    ASSERT_EQ(m.result, 1);
    ASSERT_EQ(m.adapter.of_getprocessing(), "4");
    const n_fenqar_layout& l = *m.adapter.of_getlayout();
    ASSERT_GT(l.of_columncount(), 1);
    for (int c = 1; c < l.of_columncount(); ++c)
        EXPECT_EQ(l.of_getcolumn_x2(c), l.of_getcolumn_x1(c + 1)) << "contiguous at " << c;
    // Every cell of the detail opens its own column exactly where it starts.
    for (const auto& o : m.band("detail")->inv_objects) {
        if (o->objtype == "tempobj" || !o->visible) continue;
        EXPECT_EQ(l.of_getcolumn_x1(o->startcol), o->x1) << o->name;
    }
    EXPECT_EQ(m.band("detail")->of_rowcount(), 1);
}

} // namespace
} // namespace fenqar
