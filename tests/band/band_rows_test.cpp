// The band's rows built from its objects, lines and free space: the rows one output takes and
// the rows each object lands in.
#include "tests/band/band_fixture.h"

#include <gtest/gtest.h>

namespace fenqar {
namespace {

using test::BandFixture;
using test::Rows;

struct Span {
    int start;
    int end;
};

Span rows_of(const n_fenqar_object& o) {
    return {o.startrow, o.endrow};
}

bool operator==(const Span& a, const Span& b) {
    return a.start == b.start && a.end == b.end;
}

std::ostream& operator<<(std::ostream& os, const Span& s) {
    return os << s.start << ".." << s.end;
}

TEST(BandRows, ObjectsFifteenAndSixteenUnitsApart) {
    // A top 15 above shares the row; 16 above with its bottom near the lower top does not.
    BandFixture f;
    n_fenqar_band& same = f.bind("header");
    n_fenqar_object& a = BandFixture::object(same, 0, 100, 200, 130);
    n_fenqar_object& b = BandFixture::object(same, 300, 115, 500, 170);
    same.il_bandheight = 200;
    same.of_getcolrowinfo2();
    EXPECT_EQ(BandFixture::rows(same), (Rows{{0, 100}, {100, 200}})); // a spacer above
    EXPECT_EQ(rows_of(a), (Span{2, 2}));
    EXPECT_EQ(rows_of(b), (Span{2, 2}));

    n_fenqar_band& apart = f.bind("header");
    n_fenqar_object& c = BandFixture::object(apart, 0, 100, 200, 130);
    n_fenqar_object& d = BandFixture::object(apart, 300, 116, 500, 170);
    apart.il_bandheight = 200;
    apart.of_getcolrowinfo2();
    // The two rows overlap by 14 and meet at the middle of the overlap.
    EXPECT_EQ(BandFixture::rows(apart), (Rows{{0, 100}, {100, 123}, {123, 200}}));
    EXPECT_EQ(rows_of(c), (Span{2, 2}));
    EXPECT_EQ(rows_of(d), (Span{3, 3}));
}

TEST(BandRows, HiddenObjectsHoldNoRow) {
    BandFixture f;
    // A hidden object at the top: the object below it starts the first row, and no row is left
    // without a top.
    n_fenqar_band& top = f.bind("header");
    BandFixture::object(top, 0, 20, 200, 60).visible = false;
    n_fenqar_object& b = BandFixture::object(top, 0, 100, 200, 150);
    top.il_bandheight = 200;
    top.of_getcolrowinfo2();
    EXPECT_EQ(BandFixture::rows(top), (Rows{{0, 100}, {100, 200}}));
    EXPECT_EQ(rows_of(b), (Span{2, 2}));

    // A hidden object lower down: the object below it starts below the visible one above, not
    // in that object's row.
    n_fenqar_band& middle = f.bind("header");
    n_fenqar_object& o1 = BandFixture::object(middle, 0, 0, 200, 40);
    n_fenqar_object& o2 = BandFixture::object(middle, 0, 60, 200, 100);
    BandFixture::object(middle, 0, 120, 200, 160).visible = false;
    n_fenqar_object& o4 = BandFixture::object(middle, 0, 180, 200, 220);
    middle.il_bandheight = 240;
    middle.of_getcolrowinfo2();
    EXPECT_EQ(BandFixture::rows(middle), (Rows{{0, 50}, {50, 105}, {105, 180}, {180, 240}}));
    EXPECT_EQ(rows_of(o1), (Span{1, 1}));
    EXPECT_EQ(rows_of(o2), (Span{2, 2}));
    EXPECT_EQ(rows_of(o4), (Span{4, 4}));
}

TEST(BandRows, BoxedObjectsTakeTheirLinesAsRowEdges) {
    // An object boxed by four lines spans from its top line to its bottom line, and the object
    // below whose top line is that bottom line starts in the next row.
    BandFixture f;
    n_fenqar_band& band = f.bind("header");
    band.il_bandheight = 300;
    n_fenqar_line& top = BandFixture::hline(band, 0, 0, 500);
    n_fenqar_line& middle = BandFixture::hline(band, 0, 100, 500);
    n_fenqar_line& bottom = BandFixture::hline(band, 0, 300, 500);
    n_fenqar_line& left = BandFixture::vline(band, 0, 0, 300);
    n_fenqar_line& right = BandFixture::vline(band, 500, 0, 300);
    n_fenqar_object& upper = BandFixture::object(band, 20, 20, 480, 80);
    n_fenqar_object& lower = BandFixture::object(band, 20, 110, 480, 280);
    for (n_fenqar_object* o : {&upper, &lower}) {
        o->inv_leftline = &left;
        o->inv_rightline = &right;
    }
    upper.inv_topline = &top;
    upper.inv_bottomline = &middle;
    lower.inv_topline = &middle;
    lower.inv_bottomline = &bottom;
    band.of_getcolrowinfo2();
    EXPECT_EQ(BandFixture::rows(band), (Rows{{0, 100}, {100, 300}}));
    EXPECT_EQ(rows_of(upper), (Span{1, 1}));
    EXPECT_EQ(rows_of(lower), (Span{2, 2}));
    EXPECT_TRUE(band.ids_rows.get(1).topline);
    EXPECT_TRUE(band.ids_rows.get(1).bottomline);
    EXPECT_TRUE(band.ids_rows.get(2).bottomline);
}

TEST(BandRows, LinesInFreeSpaceAndNearFacingEdges) {
    BandFixture f;
    {
        // 50 above the first row: a lined row of its own; 49 above: left to the line mapping.
        n_fenqar_band& near = f.bind("header");
        near.il_bandheight = 400;
        n_fenqar_object& a = BandFixture::object(near, 0, 200, 200, 260);
        n_fenqar_line& line = BandFixture::hline(near, 0, 150, 200);
        near.of_getcolrowinfo2();
        EXPECT_EQ(BandFixture::rows(near), (Rows{{0, 150}, {150, 200}, {200, 260}, {260, 400}}));
        EXPECT_EQ(rows_of(a), (Span{3, 3}));
        EXPECT_EQ(line.startrow, 1);
        EXPECT_EQ(line.ii_topbottom, 2);

        n_fenqar_band& far = f.bind("header");
        far.il_bandheight = 400;
        BandFixture::object(far, 0, 200, 200, 260);
        BandFixture::hline(far, 0, 151, 200);
        far.of_getcolrowinfo2();
        EXPECT_EQ(BandFixture::rows(far), (Rows{{0, 200}, {200, 260}, {260, 400}}));
    }
    {
        // Facing unlined edges 59 apart move onto a line between them; 60 apart they stay.
        n_fenqar_band& close = f.bind("header");
        close.il_bandheight = 200;
        BandFixture::object(close, 0, 10, 200, 100);
        n_fenqar_object& b = BandFixture::object(close, 0, 159, 200, 200);
        BandFixture::hline(close, 0, 130, 200);
        close.of_getcolrowinfo2();
        EXPECT_EQ(BandFixture::rows(close), (Rows{{0, 130}, {130, 200}}));
        EXPECT_EQ(rows_of(b), (Span{2, 2}));

        n_fenqar_band& apart = f.bind("header");
        apart.il_bandheight = 200;
        BandFixture::object(apart, 0, 10, 200, 100);
        n_fenqar_object& d = BandFixture::object(apart, 0, 160, 200, 200);
        n_fenqar_line& line = BandFixture::hline(apart, 0, 130, 200);
        apart.of_getcolrowinfo2();
        // No lined edge: the 60 between the rows is spacing (from 105, half the 10 above).
        EXPECT_EQ(BandFixture::rows(apart), (Rows{{0, 102}, {102, 160}, {160, 200}}));
        EXPECT_EQ(rows_of(d), (Span{3, 3}));
        EXPECT_EQ(line.startrow, 1); // the nearest row bottom within 30
        EXPECT_EQ(line.ii_topbottom, 2);
    }
}

TEST(BandRows, SpacerRows) {
    BandFixture f;
    {
        // One row in a 400-high band: the space below it, less half the space above, is a row.
        n_fenqar_band& band = f.bind("header");
        band.il_bandheight = 400;
        BandFixture::object(band, 0, 40, 200, 200);
        band.of_getcolrowinfo2();
        EXPECT_EQ(BandFixture::rows(band), (Rows{{0, 210}, {210, 400}}));
    }
    {
        // 45 between two rows: no spacer there; 100 below the second: a spacer from its content
        // plus 22 (half of 45, its fraction dropped).
        n_fenqar_band& band = f.bind("header");
        band.il_bandheight = 300;
        BandFixture::object(band, 0, 0, 200, 100);
        n_fenqar_object& b = BandFixture::object(band, 0, 145, 200, 200);
        band.of_getcolrowinfo2();
        EXPECT_EQ(BandFixture::rows(band), (Rows{{0, 122}, {122, 211}, {211, 300}}));
        EXPECT_EQ(rows_of(b), (Span{2, 2}));
    }
    {
        // A lined bottom 40 above a lined top: the space between the lines is a row; 29 apart
        // it belongs to neither row.
        n_fenqar_band& lined = f.bind("header");
        lined.il_bandheight = 300;
        BandFixture::object(lined, 0, 20, 200, 100);
        n_fenqar_object& b = BandFixture::object(lined, 0, 140, 200, 220);
        BandFixture::hline(lined, 0, 100, 200);
        BandFixture::hline(lined, 0, 140, 200);
        lined.of_getcolrowinfo2();
        EXPECT_EQ(BandFixture::rows(lined), (Rows{{0, 100}, {100, 140}, {140, 220}, {220, 300}}));
        EXPECT_EQ(rows_of(b), (Span{3, 3}));

        n_fenqar_band& tight = f.bind("header");
        tight.il_bandheight = 300;
        BandFixture::object(tight, 0, 20, 200, 100);
        BandFixture::object(tight, 0, 129, 200, 220);
        BandFixture::hline(tight, 0, 100, 200);
        BandFixture::hline(tight, 0, 129, 200);
        tight.of_getcolrowinfo2();
        EXPECT_EQ(BandFixture::rows(tight), (Rows{{0, 100}, {129, 220}, {220, 300}}));
    }
}

TEST(BandRows, AutoHeightBandEndsAtItsContent) {
    BandFixture f("detail(height=400 height.autosize=yes )");
    n_fenqar_band& band = f.bind("detail");
    ASSERT_TRUE(band.ib_autoheight);
    n_fenqar_object& a = BandFixture::object(band, 0, 40, 200, 200);
    n_fenqar_object& hidden = BandFixture::object(band, 0, 40, 200, 380);
    hidden.visible = false;
    band.of_getcolrowinfo2();
    EXPECT_EQ(band.il_bandheight, 200);
    EXPECT_EQ(BandFixture::rows(band), (Rows{{0, 200}}));
    // One auto-height row: every object's text at the top of its cell.
    EXPECT_EQ(a.valignment, 0);
    EXPECT_EQ(hidden.valignment, 0);
}

TEST(BandRows, RowBoundariesAtGapsAndOverlaps) {
    BandFixture f;
    {
        // 40 apart, unlined: the rows meet in the middle.
        n_fenqar_band& band = f.bind("header");
        band.il_bandheight = 200;
        BandFixture::object(band, 0, 0, 200, 100);
        BandFixture::object(band, 0, 140, 200, 200);
        band.of_getcolrowinfo2();
        EXPECT_EQ(BandFixture::rows(band), (Rows{{0, 120}, {120, 200}}));
    }
    {
        // An object below another's bottom line but inside its box: the rows overlap by 15 and
        // meet in the middle of the overlap, the half unit dropped toward the upper row.
        n_fenqar_band& band = f.bind("header");
        band.il_bandheight = 200;
        n_fenqar_object& a = BandFixture::object(band, 0, 0, 200, 100);
        n_fenqar_line rule;
        rule.x2 = 200;
        rule.y1 = rule.y2 = 60;
        a.inv_bottomline = &rule;
        n_fenqar_object& b = BandFixture::object(band, 0, 85, 200, 200);
        band.of_getcolrowinfo2();
        EXPECT_EQ(BandFixture::rows(band), (Rows{{0, 93}, {93, 200}}));
        EXPECT_EQ(rows_of(b), (Span{2, 2}));
    }
}

} // namespace
} // namespace fenqar
