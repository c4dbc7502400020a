// The frame of grid and crosstab reports: every detail cell, heading and total boxed, with
// placeholders where a detail column has no object above or below it.
#include "tests/band/band_fixture.h"
#include "tests/report/structure_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fenqar {
namespace {

using test::Model;

struct Box {
    std::string name; // "" for a placeholder
    int startcol, endcol;
    int startrow, endrow;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << (b.name.empty() ? "placeholder" : b.name) << " cols " << b.startcol << ".."
              << b.endcol << " rows " << b.startrow << ".." << b.endrow;
}

// What the band boxes, in list order.
std::vector<Box> boxes(const n_fenqar_band& band) {
    std::vector<Box> out;
    for (const auto& o : band.inv_objects)
        if (o->borderstyle == "2")
            out.push_back({o->objtype == "tempobj" ? "" : o->name, o->startcol, o->endcol,
                           o->startrow, o->endrow});
    return out;
}

std::string grid(const std::string& extra_bands = "", const std::string& extra_objects = "") {
    std::string text = test::fixture("d_grid.srd");
    const std::size_t table = text.find("table(");
    text.insert(table, extra_bands);
    const std::size_t data = text.find("data(");
    text.insert(data, extra_objects);
    return text;
}

TEST(BandLinesGrid, HeadingsAndDetailBoxed) {
    Model m(grid());
    ASSERT_EQ(m.result, 1);
    // Headings over columns 1 and 2; the third detail column gets a placeholder heading.
    EXPECT_EQ(
        boxes(*m.band("header")),
        (std::vector<Box>{{"code_t", 1, 1, 1, 1}, {"price_t", 2, 2, 1, 1}, {"", 3, 3, 1, 1}}));
    // The detail is one row as high as the band; auto-sized, its texts sit at the top.
    const n_fenqar_band& detail = *m.band("detail");
    EXPECT_EQ(test::BandFixture::rows(detail), (test::Rows{{0, 72}}));
    EXPECT_EQ(boxes(detail).size(), 3u);
    for (const auto& o : detail.inv_objects) {
        EXPECT_NE(o->objtype, "tempobj");
        EXPECT_EQ(o->valignment, 0) << o->name;
    }
}

TEST(BandLinesGrid, TotalsBoxedAndTheFooterLeftAlone) {
    Model m(
        grid("summary(height=20 color=\"536870912\" )\nfooter(height=20 color=\"536870912\" )\n",
             "compute(band=summary alignment=\"1\" expression=\"count(code for all)\" "
             "border=\"0\" color=\"0\" x=\"146\" y=\"2\" height=\"16\" width=\"120\" "
             "name=c_count )\n"
             "text(band=footer alignment=\"0\" text=\"End\" border=\"0\" color=\"0\" x=\"2\" "
             "y=\"2\" height=\"16\" width=\"60\" name=t_end )\n"));
    ASSERT_EQ(m.result, 1);
    // The total under column 3 ends each visit of the two columns before it.
    EXPECT_EQ(boxes(*m.band("summary")),
              (std::vector<Box>{{"c_count", 3, 3, 1, 1}, {"", 1, 1, 1, 1}, {"", 2, 2, 1, 1}}));
    EXPECT_TRUE(boxes(*m.band("footer")).empty());
    EXPECT_EQ(m.band("footer")->inv_objects.size(), 1u);
}

TEST(BandLinesGrid, CrosstabHeadingsBoxedFromTheirRow) {
    // A title row above the column headings keeps its own frame.
    std::string def = test::fixture("d_crosstab.srd");
    def.replace(def.find("header[1](height=0"), 18, "header[1](height=72");
    def.insert(def.find("column(band=detail"),
               "text(band=header[1] alignment=\"0\" text=\"Sales\" border=\"0\" color=\"0\" "
               "x=\"9\" y=\"4\" height=\"64\" width=\"300\" name=title_t )\n");
    Model m(def);
    ASSERT_EQ(m.result, 1);
    ASSERT_EQ(m.adapter.of_getheader_beginband(), "header[2]");
    ASSERT_NE(m.band("header[1]"), nullptr);
    EXPECT_TRUE(boxes(*m.band("header[1]")).empty());
    EXPECT_EQ(m.band("header[1]")->inv_objects.size(), 1u);
    // The headings start at the top of the heading band: boxed from its first row.
    EXPECT_EQ(boxes(*m.band("header[2]")),
              (std::vector<Box>{{"region_t", 1, 1, 1, 1}, {"quarter_t", 2, 2, 1, 1}}));
}

TEST(BandLinesGrid, FreeFormReportsKeepTheirBorders) {
    Model m(test::example("d_employee_list.srd"));
    ASSERT_EQ(m.result, 1);
    for (const auto& b : m.adapter.of_getbands())
        for (const auto& o : b->inv_objects) {
            EXPECT_EQ(o->borderstyle, "0") << b->of_getname() << " " << o->name;
            EXPECT_NE(o->objtype, "tempobj") << b->of_getname();
        }
}

} // namespace
} // namespace fenqar
