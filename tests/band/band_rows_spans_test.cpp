// Objects of the same rows that claim the same sheet column: one gives it up, or both are
// marked as sharing the cell.
#include "tests/band/band_fixture.h"

#include <gtest/gtest.h>
#include <string>

namespace fenqar {
namespace {

using test::BandFixture;

struct Placed {
    long x1, x2;
    int startcol, endcol;
    const char* alignment;
    const char* visibleexp = "";
};

struct Result {
    int startcol, endcol;
    bool marked;
    bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Result& r) {
    return os << r.startcol << ".." << r.endcol << (r.marked ? " marked" : "");
}

TEST(BandRowsSpans, SharedColumnsSettled) {
    struct Case {
        const char* what;
        std::vector<long> edges;
        Placed a, b;
        Result ra, rb;
    } cases[] = {
        // Columns of 200 units from 0; a ends 40 past the left edge of b's first column.
        {"right edge 40 past",
         {0, 200, 400, 600, 800, 1000, 1200},
         {410, 840, 3, 5, "1"},
         {830, 1150, 5, 6, "0"},
         {3, 4, false},
         {5, 6, false}},
        // Both keep column 5 and are marked; then a's merge would cover b's value, so a ends
        // before it.
        {"right edge 150 past",
         {0, 200, 400, 600, 800, 1000, 1200},
         {410, 950, 3, 5, "1"},
         {830, 1150, 5, 6, "0"},
         {3, 4, true},
         {5, 6, true}},
        {"wide neighbour 50 into the first column",
         {0, 200, 400, 600, 800},
         {10, 450, 1, 3, "0"},
         {400, 790, 3, 4, "0"},
         {1, 2, false},
         {3, 4, false}},
        // One shared boundary column goes to the object whose text lies against it ...
        {"boundary column",
         {0, 200, 400, 600},
         {10, 330, 1, 2, "0"},
         {230, 590, 2, 3, "0"},
         {1, 1, true},
         {2, 3, true}},
        // ... and when one shows or hides by expression both are marked, yet b's first cell
        // stays outside a's merge.
        {"boundary column, visibility",
         {0, 200, 400, 600},
         {10, 330, 1, 2, "0"},
         {230, 590, 2, 3, "0", "1~tif(id = 2, 0, 1)"},
         {1, 1, true},
         {2, 3, true}},
        // Both start in one cell: the one further right moves on to a column of its own.
        {"same first column",
         {0, 200, 250, 400},
         {200, 290, 2, 3, "0"},
         {205, 395, 2, 3, "0"},
         {2, 2, true},
         {3, 3, true}},
    };
    for (const Case& c : cases) {
        BandFixture f;
        n_fenqar_band& band = f.bind("header");
        band.il_bandheight = 60;
        f.columns(c.edges);
        n_fenqar_object* objects[2];
        const Placed* placed[2] = {&c.a, &c.b};
        for (int k = 0; k < 2; ++k) {
            n_fenqar_object& o = BandFixture::object(band, placed[k]->x1, 0, placed[k]->x2, 60);
            o.startcol = placed[k]->startcol;
            o.endcol = placed[k]->endcol;
            o.alignment = placed[k]->alignment;
            o.visibleexp = placed[k]->visibleexp;
            objects[k] = &o;
        }
        band.of_getcolrowinfo2();
        auto result = [](const n_fenqar_object* o) {
            return Result{o->startcol, o->endcol, o->cellhasmultiobjects};
        };
        EXPECT_EQ(result(objects[0]), c.ra) << c.what;
        EXPECT_EQ(result(objects[1]), c.rb) << c.what;
    }
}

TEST(BandRowsSpans, ObjectsInOtherRowsShareNothing) {
    // A mark from an earlier report row is not carried into this one.
    BandFixture f;
    n_fenqar_band& band = f.bind("header");
    band.il_bandheight = 200;
    f.columns({0, 200, 400, 600});
    n_fenqar_object& a = BandFixture::object(band, 10, 0, 590, 60);
    n_fenqar_object& b = BandFixture::object(band, 10, 100, 590, 160);
    for (n_fenqar_object* o : {&a, &b}) {
        o->startcol = 1;
        o->endcol = 3;
        o->alignment = "0";
        o->cellhasmultiobjects = true;
    }
    band.of_getcolrowinfo2();
    EXPECT_NE(a.startrow, b.startrow);
    for (const n_fenqar_object* o : {&a, &b}) {
        EXPECT_EQ(o->startcol, 1);
        EXPECT_EQ(o->endcol, 3);
        EXPECT_FALSE(o->cellhasmultiobjects);
    }
}

} // namespace
} // namespace fenqar
