// Lines drawn as cell borders, and objects placed in whole small reports: visibility on the
// object's own row, pictures without a cell.
#include "tests/band/band_output_support.h"

namespace fenqar {
namespace {

using nlohmann::json;
using test::Bench;
using test::ref;

TEST(BandOutputBorders, LinesSetOneSideOfEveryCellTheyRunAlong) {
    struct Case {
        int leftright, topbottom, startrow, endrow, startcol, endcol;
        long xlsrow;
        bool clone;
        std::vector<std::pair<std::string, const char*>> sides; // cell, side drawn
    } cases[] = {
        {1, 0, 1, 3, 2, 4, 5, false, {{"B6", "left"}, {"B7", "left"}, {"B8", "left"}}},
        {2, 0, 1, 2, 2, 4, 10, false, {{"D11", "right"}, {"D12", "right"}}},
        {2, 1, 1, 1, 6, 6, 14, false, {{"F15", "right"}}}, // vertical wins
        {0, 1, 2, 2, 1, 2, 15, false, {{"A17", "top"}, {"B17", "top"}}},
        {0, 2, 1, 0, 8, 9, 20, false, {{"H20", "bottom"}, {"I20", "bottom"}}}, // row 0
        {0, 2, 1, 0, 11, 11, 0, false, {{"K1", "top"}}}, // above the sheet: the first row's top
        {1, 0, 0, 2, 12, 12, 0, false, {{"L1", "left"}, {"L2", "left"}}},
        {1, 0, 3, 2, 13, 13, 0, false, {}},  // no rows
        {0, 1, 1, 1, 15, 14, 0, false, {}},  // no columns
        {2, 0, 1, 2, 16, 16, 0, true, {}},   // a clone
        {0, 0, 1, 2, 17, 17, 0, false, {}},  // no side
        {0, 1, 1, 1, 14, 14, 25, false, {}}, // the next case crosses it on N26
        {2, 0, 1, 1, 14, 14, 25, false, {{"N26", "top"}, {"N26", "right"}}},
    };
    Bench b(test::values_report({"a"}));
    for (const Case& c : cases) {
        n_fenqar_line l;
        l.ii_leftright = c.leftright;
        l.ii_topbottom = c.topbottom;
        l.startrow = c.startrow;
        l.endrow = c.endrow;
        l.startcol = c.startcol;
        l.endcol = c.endcol;
        l.isclone = c.clone;
        l.borderstyle = 3;
        l.pencolor = 255;
        b.band->of_writeborder(l, c.xlsrow);
    }
    json cells = b.save("line_borders.xlsx")["cells"];
    size_t drawn = 0;
    for (const Case& c : cases) {
        for (const auto& [r, side] : c.sides) {
            ASSERT_TRUE(cells.contains(r)) << r;
            EXPECT_EQ(cells[r]["border"][side], json::array({"dashed", "FF0000"})) << r << side;
        }
        drawn += c.sides.size();
    }
    // No other side of any cell was set.
    size_t sides = 0;
    for (auto& [r, cell] : cells.items())
        for (auto& [s, border] : cell["border"].items())
            if (!border[0].is_null()) ++sides;
    EXPECT_EQ(sides, drawn);
}

std::string placed_report(const std::string& objects) {
    return "release 9;\ndatawindow(units=0 color=16777215 processing=0 )\n"
           "detail(height=156 )\n"
           "table(column=(type=char(10) name=a dbname=\"a\" ) column=(type=char(10) name=b "
           "dbname=\"b\" ) )\n" +
           objects + "data(\"a1\",\"b1\", \"a2\",\"b2\", \"a3\",\"b3\", )\n";
}

TEST(BandOutputPlacement, VisibilityOnTheObjectsRowAndPicturesWithoutACell) {
    Bench b(placed_report(
        "column(band=detail id=1 x=\"9\" y=\"4\" height=\"64\" width=\"300\" name=a "
        "visible=\"1~tif(a = 'a2', 0, 1)\" )\n"
        "column(band=detail id=2 x=\"9\" y=\"84\" height=\"64\" width=\"300\" name=b "
        "slideup=directlyabove )\n"
        "bitmap(band=detail filename=\"none.png\" x=\"400\" y=\"4\" height=\"64\" width=\"64\" "
        "name=p_1 )\n"));
    const long last = b.adapter.of_output(b.sheet, 0);
    json cells = b.save("placement.xlsx")["cells"];
    auto value = [&](const std::string& r) {
        return cells.contains(r) ? cells[r]["value"] : json();
    };
    EXPECT_EQ(last, 6); // a fixed band of two rows, three times
    EXPECT_EQ(value("A1"), "a1");
    EXPECT_EQ(value("A2"), "b1");
    // Hidden on its own row; only nested reports are slid up under.
    EXPECT_TRUE(value("A3").is_null());
    EXPECT_EQ(value("A4"), "b2");
    EXPECT_EQ(value("A5"), "a3");
    EXPECT_EQ(value("A6"), "b3");
    // The picture has no cell of its own.
    for (auto& [r, cell] : cells.items())
        EXPECT_NE(r[0], 'B') << r;
}

} // namespace
} // namespace fenqar
