// The band's lines: pieces of one rule merged at registration, lines attached to objects as their
// borders, and every line mapped to the cells and the cell side it borders.
#include "tests/band/band_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fenqar {
namespace {

using test::BandFixture;

struct Piece {
    long x1, y, x2;
    long penwidth = 4;
    long pencolor = 0;
    const char* visibleexp = "";
    bool isclone = false;
};

struct Entry {
    long x1, y, x2;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "(" << e.x1 << "," << e.y << "," << e.x2 << ")";
}

TEST(BandLines, HorizontalPiecesOfOneRuleMerge) {
    struct Case {
        const char* what;
        std::vector<Piece> pieces;
        std::vector<Entry> entries;
    } cases[] = {
        {"gap 20", {{100, 50, 500}, {520, 50, 900}}, {{100, 50, 900}}},
        {"gap 21", {{100, 50, 500}, {521, 50, 900}}, {{100, 50, 500}, {521, 50, 900}}},
        {"y 9 lower", {{100, 50, 500}, {300, 59, 900}}, {{100, 50, 900}}},
        {"y 10 lower", {{100, 50, 500}, {300, 60, 900}}, {{100, 50, 500}, {300, 60, 900}}},
        {"y 9 higher, reaching left", {{100, 50, 500}, {20, 41, 200}}, {{20, 50, 500}}},
        {"pen width", {{100, 50, 500}, {500, 50, 900, 8}}, {{100, 50, 500}, {500, 50, 900}}},
        {"pen colour", {{100, 50, 500}, {500, 50, 900, 4, 255}}, {{100, 50, 500}, {500, 50, 900}}},
        {"visibility",
         {{100, 50, 500}, {500, 50, 900, 4, 0, "0~tif(id > 1, 1, 0)"}},
         {{100, 50, 500}, {500, 50, 900}}},
        // A bridge joins the first entry it meets only; the two entries then overlap.
        {"bridge",
         {{100, 50, 300}, {600, 50, 900}, {280, 50, 620}},
         {{100, 50, 620}, {600, 50, 900}}},
        {"clone",
         {{100, 50, 500}, {100, 50, 500, 4, 0, "", true}},
         {{100, 50, 500}, {100, 50, 500}}},
    };
    BandFixture f;
    for (const Case& c : cases) {
        n_fenqar_band& band = f.bind("header");
        for (const Piece& p : c.pieces) {
            auto l = BandFixture::line(p.x1, p.y, p.x2, p.y);
            l->penwidth = p.penwidth;
            l->pencolor = p.pencolor;
            l->visibleexp = p.visibleexp;
            l->isclone = p.isclone;
            band.of_addhline(std::move(l));
        }
        std::vector<Entry> got;
        for (const auto& l : band.inv_hlines)
            got.push_back({l->x1, l->y1, l->x2});
        EXPECT_EQ(got, c.entries) << c.what;
    }
    n_fenqar_band& band = f.bind("header");
    band.of_addhline(nullptr);
    EXPECT_TRUE(band.inv_hlines.empty());
}

TEST(BandLines, VerticalRuleInThreePiecesAndTheLayoutExtent) {
    BandFixture f;
    n_fenqar_layout& layout = *f.adapter.of_getlayout();
    struct Case {
        const char* order;
        std::vector<std::pair<long, long>> pieces; // y1, y2 at x 50
        int count;
    } cases[] = {
        {"top to bottom", {{0, 100}, {115, 200}, {220, 300}}, 1},
        // The bottom piece does not reach the top one; the middle one then joins the top only.
        {"top, bottom, middle", {{0, 100}, {220, 300}, {115, 200}}, 2},
    };
    for (const Case& c : cases) {
        n_fenqar_band& band = f.bind("detail");
        layout.il_first_x1 = 30000;
        layout.il_last_x2 = 0;
        for (auto [y1, y2] : c.pieces)
            band.of_addvline(BandFixture::line(50, y1, 50, y2));
        EXPECT_EQ(band.of_getvlinescount(), c.count) << c.order;
        EXPECT_EQ(band.inv_vlines.front()->y1, 0);
        EXPECT_EQ(band.inv_vlines.front()->y2, c.count == 1 ? 300 : 200) << c.order;
        EXPECT_EQ(layout.il_first_x1, 50);
        EXPECT_EQ(layout.il_last_x2, 50);
    }
    // A piece absorbed 9 units left of its entry leaves the extent where it was.
    n_fenqar_band& band = f.bind("detail");
    layout.il_first_x1 = 30000;
    band.of_addvline(BandFixture::line(50, 0, 50, 100));
    band.of_addvline(BandFixture::line(41, 90, 41, 200));
    EXPECT_EQ(band.of_getvlinescount(), 1);
    EXPECT_EQ(layout.il_first_x1, 50);
}

// Columns [100, 600], [600, 1100], [1100, 1500]; rows [40, 100], [100, 300], [300, 400].
struct MappedBand {
    explicit MappedBand(BandFixture& f, const std::string& name = "detail") : band(f.bind(name)) {
        f.columns({100, 600, 1100, 1500});
        for (auto [y1, y2] : {std::pair{40L, 100L}, {100L, 300L}, {300L, 400L}}) {
            const long r = band.ids_rows.append();
            band.ids_rows.set(r, &ustr_bandrow::y1, y1);
            band.ids_rows.set(r, &ustr_bandrow::y2, y2);
        }
        band.il_bandheight = 400;
    }
    n_fenqar_band& band;
};

TEST(BandLines, VerticalLinesOnColumnSides) {
    struct Case {
        long x;
        int col;
        int side; // 0: no rule matches, the fields stay
    } cases[] = {
        {600, 1, 2}, // a common boundary is the right side of the left column
        {100, 1, 1}, {1520, 3, 2}, {1530, 0, 0}, {90, 1, 1}, {350, 0, 0},
    };
    for (const Case& c : cases) {
        BandFixture f;
        MappedBand m(f);
        n_fenqar_line& v = BandFixture::vline(m.band, c.x, 120, 380);
        m.band.of_getlinecolrowinfo();
        EXPECT_EQ(v.startcol, c.col) << c.x;
        EXPECT_EQ(v.endcol, c.col) << c.x;
        EXPECT_EQ(v.ii_leftright, c.side) << c.x;
        EXPECT_EQ(v.startrow, 2) << c.x; // rows are set whether or not a column matches
        EXPECT_EQ(v.endrow, 3) << c.x;
    }
}

TEST(BandLines, HorizontalLinesOnRowSides) {
    struct Case {
        long y;
        int row;
        int side;
    } cases[] = {
        {100, 1, 2}, // a common boundary is the bottom of the upper row
        {40, 1, 1},  {120, 1, 2}, {20, 1, 1},
        {189, 2, 1}, // inside a row: its top only more than 10 above the middle
        {190, 2, 2}, {0, 1, 1},   {450, 3, 2},
    };
    for (const Case& c : cases) {
        BandFixture f;
        MappedBand m(f);
        n_fenqar_line& h = BandFixture::hline(m.band, 100, c.y, 1100);
        m.band.of_getlinecolrowinfo();
        EXPECT_EQ(h.startrow, c.row) << c.y;
        EXPECT_EQ(h.endrow, c.row) << c.y;
        EXPECT_EQ(h.ii_topbottom, c.side) << c.y;
        EXPECT_EQ(h.startcol, 1) << c.y;
        EXPECT_EQ(h.endcol, 2) << c.y; // looked up 5 inside its ends
    }
    // A clone keeps every field it came with.
    BandFixture f;
    MappedBand m(f);
    auto clone = BandFixture::line(100, 100, 1100, 100);
    clone->isclone = true;
    clone->startrow = clone->endrow = 0;
    m.band.of_addhline(std::move(clone));
    m.band.of_getlinecolrowinfo();
    EXPECT_EQ(m.band.inv_hlines.front()->startrow, 0);
    EXPECT_EQ(m.band.inv_hlines.front()->startcol, 0);
}

TEST(BandLines, ThinLineBandFoldsOntoItsNeighbours) {
    struct Case {
        const char* name;
        long height;
        int row;
        int side;
        bool folded;
    } cases[] = {
        {"detail", 30, 0, 2, true},    {"header", 30, 1, 1, true},   {"header[1]", 30, 1, 1, true},
        {"header[2]", 30, 0, 2, true}, {"header.1", 30, 0, 2, true}, {"detail", 31, 1, 2, false},
    };
    for (const Case& c : cases) {
        BandFixture f;
        n_fenqar_band& band = f.bind(c.name);
        f.columns({100, 600, 1100, 1500});
        band.il_bandheight = c.height;
        const long r = band.ids_rows.append();
        band.ids_rows.set(r, &ustr_bandrow::y2, c.height);
        n_fenqar_line& h = BandFixture::hline(band, 100, 15, 1100);
        band.of_getlinecolrowinfo();
        EXPECT_EQ(h.startcol, 1) << c.name;
        EXPECT_EQ(h.endcol, 2) << c.name;
        EXPECT_EQ(h.startrow, c.row) << c.name << " " << c.height;
        EXPECT_EQ(h.endrow, c.row) << c.name;
        EXPECT_EQ(h.ii_topbottom, c.side) << c.name << " " << c.height;
        EXPECT_EQ(band.ids_rows.rowcount(), c.folded ? 0 : 1) << c.name << " " << c.height;
    }
    // With an object it keeps its row.
    BandFixture f;
    n_fenqar_band& band = f.bind("detail");
    f.columns({100, 600});
    band.il_bandheight = 30;
    band.ids_rows.set(band.ids_rows.append(), &ustr_bandrow::y2, 30);
    BandFixture::object(band, 100, 0, 600, 30);
    BandFixture::hline(band, 100, 15, 600);
    band.of_getlinecolrowinfo();
    EXPECT_EQ(band.ids_rows.rowcount(), 1);
}

TEST(BandLines, PlaceholdersBetweenLines) {
    struct Case {
        std::vector<long> lines;                    // y of each horizontal line, x 200 to 800
        std::vector<std::pair<long, long>> holders; // top and bottom of each placeholder
    } cases[] = {
        {{0, 49}, {}},
        {{0, 50}, {{20, 30}}},
        // The lower box is filled first; its placeholder lies within 30 of the upper box.
        {{0, 100, 150}, {{120, 130}}},
        {{0, 100, 160}, {{120, 140}, {20, 80}}},
    };
    for (const Case& c : cases) {
        BandFixture f;
        n_fenqar_band& band = f.bind("header");
        for (long y : c.lines)
            BandFixture::hline(band, 200, y, 800);
        band.of_getobjectborderinfo();
        std::vector<std::pair<long, long>> got;
        for (const auto& o : band.inv_objects) {
            EXPECT_EQ(o->objtype, "tempobj");
            EXPECT_EQ(o->x1, 230);
            EXPECT_EQ(o->x2, 250);
            got.emplace_back(o->y1, o->y2);
        }
        std::sort(got.begin(), got.end());
        std::vector<std::pair<long, long>> want = c.holders;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.lines.size() << " lines, last at " << c.lines.back();
    }
    // An object between the lines, at the limits, leaves the box to itself.
    BandFixture f;
    n_fenqar_band& band = f.bind("header");
    BandFixture::hline(band, 200, 100, 800);
    BandFixture::hline(band, 200, 200, 800);
    BandFixture::object(band, 2000, 70, 2100, 230);
    band.of_getobjectborderinfo();
    EXPECT_EQ(band.inv_objects.size(), 1u);
}

TEST(BandLines, ObjectBordersAndWhatBlocksThem) {
    BandFixture f;
    {
        // Two objects between two vertical lines: each stands between the other and a line.
        n_fenqar_band& band = f.bind("header");
        BandFixture::vline(band, 0, 0, 200);
        BandFixture::vline(band, 1000, 0, 200);
        n_fenqar_object& left = BandFixture::object(band, 20, 20, 480, 180);
        n_fenqar_object& right = BandFixture::object(band, 520, 20, 980, 180);
        band.of_getobjectborderinfo();
        EXPECT_EQ(left.inv_leftline, nullptr);
        EXPECT_EQ(left.inv_rightline, nullptr);
        EXPECT_EQ(right.inv_leftline, nullptr);
        EXPECT_EQ(right.inv_rightline, nullptr);
    }
    {
        // Three objects under one rule: each takes the rule back from the one before it.
        n_fenqar_band& band = f.bind("header");
        BandFixture::hline(band, 0, 0, 1500);
        std::vector<n_fenqar_object*> objects;
        for (long x : {20L, 520L, 1020L})
            objects.push_back(&BandFixture::object(band, x, 20, x + 460, 80));
        band.of_getobjectborderinfo();
        for (const n_fenqar_object* o : objects)
            EXPECT_EQ(o->inv_topline, nullptr) << o->x1;
    }
    {
        // Boxed by vertical lines at their edges, each blocks only within its own box.
        n_fenqar_band& band = f.bind("header");
        n_fenqar_line& rule = BandFixture::hline(band, 0, 0, 1500);
        for (long x : {0L, 500L, 1000L, 1500L})
            BandFixture::vline(band, x, 0, 100);
        std::vector<n_fenqar_object*> objects;
        for (long x : {20L, 520L, 1020L})
            objects.push_back(&BandFixture::object(band, x, 20, x + 460, 80));
        band.of_getobjectborderinfo();
        for (const n_fenqar_object* o : objects) {
            EXPECT_EQ(o->inv_topline, &rule) << o->x1;
            EXPECT_NE(o->inv_leftline, nullptr) << o->x1;
            EXPECT_NE(o->inv_rightline, nullptr) << o->x1;
        }
    }
    {
        // A picture between an object and its left line does not block; between the object and
        // its right line it does.
        n_fenqar_band& band = f.bind("header");
        n_fenqar_line& l = BandFixture::vline(band, 0, 0, 200);
        BandFixture::vline(band, 1500, 0, 200);
        n_fenqar_object& picture = BandFixture::object(band, 20, 20, 480, 180, "bitmap");
        picture.ispicture = true;
        n_fenqar_object& text = BandFixture::object(band, 520, 20, 980, 180);
        n_fenqar_object& after = BandFixture::object(band, 1020, 20, 1480, 180, "bitmap");
        after.ispicture = true;
        band.of_getobjectborderinfo();
        EXPECT_EQ(text.inv_leftline, &l);
        EXPECT_EQ(text.inv_rightline, nullptr);
        EXPECT_EQ(picture.inv_leftline, nullptr); // pictures never receive a line
    }
    {
        // The candidate limits: a left line exactly 30 inside the object is none, 29 is one.
        for (long x : {49L, 50L}) {
            n_fenqar_band& band = f.bind("header");
            n_fenqar_line& v = BandFixture::vline(band, x, 0, 200);
            n_fenqar_object& o = BandFixture::object(band, 20, 20, 480, 180);
            band.of_getobjectborderinfo();
            EXPECT_EQ(o.inv_leftline, x == 49 ? &v : nullptr) << x;
        }
    }
}

} // namespace
} // namespace fenqar
