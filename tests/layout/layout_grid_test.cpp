// The layout's column grid, page breaks, counters and boundaries from unframed objects.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace fenqar {
namespace {

std::vector<long> boundaries(const n_fenqar_layout& l) {
    std::vector<long> x;
    for (const column_row& r : l.ids_columns)
        x.push_back(r.x1);
    return x;
}

struct Edges {
    long x1, x2;
    bool operator==(const Edges&) const = default;
};
std::vector<Edges> columns(const n_fenqar_layout& l) {
    std::vector<Edges> e;
    for (int c = 1; c <= l.of_columncount(); ++c)
        e.push_back({l.of_getcolumn_x1(c), l.of_getcolumn_x2(c)});
    return e;
}

void PrintTo(const Edges& e, std::ostream* os) {
    *os << e.x1 << ".." << e.x2;
}

void grid(n_fenqar_layout& l, std::initializer_list<long> xs) {
    for (long x : xs)
        l.of_registcolumn(x);
    l.of_getcolumninfo();
}

TEST(LayoutObject, NewLayout) {
    n_fenqar_layout l;
    EXPECT_EQ(l.of_columncount(), 0);
    EXPECT_EQ(l.of_getcolspace(), 30);
    EXPECT_EQ(l.ii_rowspace, 20);
    EXPECT_FALSE(l.of_isnested());
    EXPECT_EQ(l.of_rowcount(), 0);
    EXPECT_EQ(l.il_first_x1, 30000);
    EXPECT_EQ(l.il_last_x2, 0);
    EXPECT_EQ(l.ii_logpixelsx, 96);
    EXPECT_EQ(l.ii_logpixelsy, 96);
    EXPECT_FALSE(l.of_checkwritepictures());
}

TEST(LayoutObject, ProgressTotalsAddIntoTheCallersValues) {
    n_fenqar_layout l;
    l.of_increaseprogress_data(60);
    l.of_increaseprogress_data(40);
    l.of_increaseprogress_picture(3);
    long data = 10, pictures = 2;
    l.of_get_progresstotal(data, pictures);
    EXPECT_EQ(data, 110);
    EXPECT_EQ(pictures, 5);
    l.of_get_progresstotal(data, pictures);
    EXPECT_EQ(data, 210);
    EXPECT_EQ(l.il_progress_data, 100);
    EXPECT_EQ(l.il_progress_pictures, 3);
}

TEST(LayoutObject, PageBreakRowsAreDistinctAndAboveZero) {
    n_fenqar_layout l;
    for (long r : {12L, 0L, -3L, 5L, 12L, 30L, 5L})
        l.of_addhpagebreak(r);
    EXPECT_EQ(l.ids_pagebreak, (std::vector<long>{12, 5, 30})); // order of first request
}

TEST(LayoutObject, OneQueuedGraphIsEnoughToPaste) {
    n_fenqar_layout l;
    l.of_addgraph(1, 1, nullptr, "gr_1", 0, 0, 100, 100);
    EXPECT_TRUE(l.of_checkwritepictures());
}

// The worked example: registrations in order, with the boundaries after each.
TEST(ColumnGrid, WorkedExampleRegistrations) {
    n_fenqar_layout l;
    struct Step {
        bool exact;
        long x;
        bool movable;
        std::vector<long> after;
    } steps[] = {
        {true, 100, false, {100}},          {true, 100, false, {100}},
        {false, 120, false, {100}},         {false, 85, true, {85}},
        {false, 400, false, {85, 400}},     {true, 250, false, {85, 250, 400}},
        {false, 260, true, {85, 250, 400}}, {true, 700, false, {85, 250, 400, 700}},
    };
    for (const Step& s : steps) {
        if (s.exact)
            l.of_registcolumn(s.x);
        else
            l.of_registobject(s.x, s.movable);
        EXPECT_EQ(boundaries(l), s.after) << (s.exact ? "exact " : "tolerant ") << s.x;
    }
    EXPECT_EQ(l.of_get_next_x1(240), 250);
    EXPECT_EQ(l.of_get_next_x1(260), 260); // 250 lies within the tolerance: raised to 260
    EXPECT_EQ(l.of_get_next_x1(800), 0);
    EXPECT_EQ(l.of_get_pre_x1(300), 250);
    EXPECT_EQ(l.of_get_pre_x1(100), 0);

    l.of_getcolumninfo();
    EXPECT_EQ(columns(l), (std::vector<Edges>{{85, 250}, {250, 400}, {400, 700}}));
    EXPECT_EQ(l.of_getcolumn_width(2), 150);
}

TEST(ColumnGrid, WorkedExampleLookups) {
    n_fenqar_layout l;
    grid(l, {85, 250, 400, 700});
    struct Case {
        long x;
        int start, end;
    } cases[] = {
        {250, 2, 1}, {270, 2, 1}, {320, 2, 2}, {60, 1, 1},  {10, 1, 1},  {800, 3, 3},
        {400, 3, 2}, {380, 3, 2}, {300, 2, 2}, {240, 2, 1}, {900, 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(l.of_getstartcolumn(c.x), c.start) << "start " << c.x;
        EXPECT_EQ(l.of_getendcolumn(c.x), c.end) << "end " << c.x;
    }
}

TEST(ColumnGrid, GettersAnswerZeroOutsideTheGrid) {
    n_fenqar_layout l;
    grid(l, {85, 250, 400, 700});
    EXPECT_EQ(l.of_getcolumn_x1(0), 0);
    EXPECT_EQ(l.of_getcolumn_x1(4), 0);
    EXPECT_EQ(l.of_getcolumn_x2(4), 0);
    EXPECT_EQ(l.of_getcolumn_width(-1), 0);
    l.of_updatecolumn_textwidth(4, 999); // ignored
    l.of_updatecolumn_textwidth(0, 999);
    for (const column_row& r : l.ids_columns)
        EXPECT_EQ(r.MaxTextWidth, 0);
}

TEST(ColumnGrid, ToleranceWindowIsInclusive) {
    struct Case {
        long x;
        bool movable;
        std::vector<long> after;
    } cases[] = {
        {130, false, {100}},      // exactly cs to the right: merged
        {70, true, {70}},         // exactly cs to the left: merged and moved
        {131, false, {100, 131}}, // cs + 1: a boundary of its own
        {69, true, {69, 100}},
        {110, true, {100}}, // the hit lies left of x: a merge never moves right
        {90, false, {100}}, // fixed: stays right of x
    };
    for (const Case& c : cases) {
        n_fenqar_layout l;
        l.of_registcolumn(100);
        l.of_registobject(c.x, c.movable);
        EXPECT_EQ(boundaries(l), c.after) << c.x;
    }
}

TEST(ColumnGrid, LeftmostBoundaryInTheWindowIsMerged) {
    n_fenqar_layout l;
    l.of_registcolumn(100);
    l.of_registcolumn(110); // exact boundaries never merge
    l.of_registobject(95, true);
    EXPECT_EQ(boundaries(l), (std::vector<long>{95, 110}));
}

TEST(ColumnGrid, BoundaryLookupsKeepTheirBounds) {
    n_fenqar_layout l;
    l.of_registcolumn(490);
    l.of_registcolumn(550);
    EXPECT_EQ(l.of_get_next_x1(500), 500); // 490 lies within cs: the position itself
    EXPECT_EQ(l.of_get_next_x1(600), 0);
    EXPECT_EQ(l.of_get_pre_x1(580), 550); // exactly cs to the left counts
    EXPECT_EQ(l.of_get_pre_x1(579), 490); // cs - 1 does not
}

TEST(ColumnGrid, FewBoundaries) {
    n_fenqar_layout one;
    grid(one, {300});
    EXPECT_EQ(one.of_columncount(), 0);
    n_fenqar_layout none;
    grid(none, {});
    EXPECT_EQ(none.of_columncount(), 0);
    for (long x : {-50L, 0L, 300L, 100000L}) {
        EXPECT_EQ(none.of_getstartcolumn(x), 1);
        EXPECT_EQ(none.of_getendcolumn(x), 1);
    }
    EXPECT_EQ(none.of_getcolumn_x1(1), 0);
    none.of_updatecolumninfo(); // nothing to fit
}

TEST(ColumnGrid, ExactLeftEdgeWinsOverANearerOne) {
    n_fenqar_layout l;
    grid(l, {0, 100, 120, 300});
    EXPECT_EQ(l.of_getstartcolumn(120), 3);
    EXPECT_EQ(l.of_getstartcolumn(110), 2); // the leftmost edge within cs
    EXPECT_EQ(l.of_getendcolumn(200), 3);   // inside a column away from its edges
}

TEST(ColumnGrid, FittingFollowsTheText) {
    n_fenqar_layout l;
    grid(l, {85, 250, 400, 700});
    l.of_updatecolumn_textwidth(1, 180);
    l.of_updatecolumn_textwidth(1, 170); // only grows
    l.of_updatecolumn_textwidth(2, 170);
    l.of_updatecolumn_textwidth(3, 200);
    l.of_updatecolumninfo();
    const std::vector<Edges> fitted{{85, 265}, {265, 400}, {400, 600}};
    EXPECT_EQ(columns(l), fitted);
    l.of_updatecolumninfo(); // nothing new recorded: nothing changes
    EXPECT_EQ(columns(l), fitted);
}

TEST(ColumnGrid, FittingOverflowLimits) {
    struct Case {
        long text;
        std::vector<Edges> after;
    } cases[] = {
        {130, {{0, 130}, {130, 400}}}, // overflows by exactly cs: widened
        {131, {{0, 100}, {100, 400}}}, // by cs + 1: kept
        {60, {{0, 60}, {60, 400}}},    // narrower: narrowed
    };
    for (const Case& c : cases) {
        n_fenqar_layout l;
        grid(l, {0, 100, 400});
        l.of_updatecolumn_textwidth(1, c.text);
        l.of_updatecolumninfo();
        EXPECT_EQ(columns(l), c.after) << c.text;
    }
}

// A widening past the next column's right edge would leave the grid out of order, and the
// sorted widths would belong to other columns.
TEST(ColumnGrid, FittingNeverCarriesAnEdgePastTheNextColumn) {
    n_fenqar_layout l;
    grid(l, {100, 300, 310, 500});
    l.of_updatecolumn_textwidth(1, 220);
    l.of_updatecolumninfo();
    EXPECT_EQ(columns(l), (std::vector<Edges>{{100, 300}, {300, 310}, {310, 500}}));
    for (int c = 1; c <= l.of_columncount(); ++c)
        EXPECT_GE(l.of_getcolumn_width(c), 0);
}

// --- boundaries from unframed objects --------------------------------------------------------

struct Objects {
    n_fenqar_band band_a, band_b;
    std::vector<std::unique_ptr<n_fenqar_object>> all;
    n_fenqar_object& add(long x1, long y1, long x2, long y2, n_fenqar_band* band = nullptr) {
        auto o = std::make_unique<n_fenqar_object>();
        o->objtype = "text";
        o->x1 = x1, o->y1 = y1, o->x2 = x2, o->y2 = y2;
        o->width = x2 - x1;
        o->inv_band = band != nullptr ? band : &band_a;
        all.push_back(std::move(o));
        return *all.back();
    }
};

void with_boundaries(n_fenqar_layout& l, std::initializer_list<long> xs) {
    for (long x : xs)
        l.of_registcolumn(x);
}

TEST(UnframedObjects, LoneObjectFarFromThePreviousBoundary) {
    struct Case {
        std::initializer_list<long> grid;
        long x1;
        const char* alignment;
        const char* border;
        std::vector<long> after;
    } cases[] = {
        {{0, 500}, 1000, "0", "0", {0, 500, 1000}},
        {{0, 500}, 1000, "1", "0", {0, 500}}, // right-aligned: no column of its own
        {{0, 700}, 1000, "0", "0", {0, 700}}, // a gap of 300
        {{0, 700}, 1000, "0", "2", {0, 700}}, // a border does not open one alone
        {{0}, 400, "0", "0", {0}},            // exactly 400 is not enough
        {{0}, 401, "0", "0", {0, 401}},
    };
    for (const Case& c : cases) {
        Objects o;
        n_fenqar_object& lone = o.add(c.x1, 0, c.x1 + 20, 60);
        lone.alignment = c.alignment;
        lone.borderstyle = c.border;
        n_fenqar_line top;
        lone.inv_topline = &top; // keeps the closing pass out of these cases
        n_fenqar_layout l;
        with_boundaries(l, c.grid);
        l.of_addobject(&lone);
        l.of_registcolumninfo();
        EXPECT_EQ(boundaries(l), c.after) << c.x1 << " alignment " << c.alignment;
    }
}

TEST(UnframedObjects, NearestObjectBesideDecides) {
    struct Case {
        long p_x2;
        const char* alignment;
        std::vector<long> after;
    } cases[] = {
        {700, "1", {0, 500, 1000}}, // P reaches far enough right: registered even right-aligned
        {550, "0", {0, 500, 1000}}, // the scan ends at P; the gap opens the column
        {550, "1", {0, 500}},
    };
    for (const Case& c : cases) {
        Objects o;
        n_fenqar_object& p = o.add(400, 0, c.p_x2, 60);
        n_fenqar_object& lone = o.add(1000, 10, 1020, 50);
        lone.alignment = c.alignment;
        n_fenqar_layout l;
        with_boundaries(l, {0, 500});
        l.of_addobject(&lone);
        l.of_addobject(&p);
        l.of_registcolumninfo();
        EXPECT_EQ(boundaries(l), c.after) << c.p_x2 << " " << c.alignment;
    }
}

TEST(UnframedObjects, OnlyObjectsOfTheSameBandOnTheSameLinesCount) {
    for (bool same_band : {true, false}) {
        for (long p_y1 : {0L, 60L}) { // 60: P's top touches O's bottom: no overlap
            Objects o;
            n_fenqar_object& p =
                o.add(400, p_y1, 700, p_y1 + 60, same_band ? &o.band_a : &o.band_b);
            p.alignment = "1"; // keeps P itself from opening a column
            n_fenqar_object& lone = o.add(1000, 0, 1020, 60);
            lone.alignment = "1";
            n_fenqar_layout l;
            with_boundaries(l, {0, 500});
            l.of_addobject(&p);
            l.of_addobject(&lone);
            l.of_registcolumninfo();
            bool registered = boundaries(l).back() == 1000;
            EXPECT_EQ(registered, same_band && p_y1 == 0) << same_band << " " << p_y1;
        }
    }
}

TEST(UnframedObjects, ReportsAndLinedObjectsAreLeftOut) {
    Objects o;
    n_fenqar_line line;
    n_fenqar_object& report = o.add(1000, 0, 1400, 60);
    report.objtype = "report";
    report.borderstyle = "2";
    n_fenqar_object& lined = o.add(2000, 0, 2400, 60);
    lined.inv_leftline = &line;
    n_fenqar_object& boxed_lined = o.add(3000, 100, 3400, 160);
    boxed_lined.inv_bottomline = &line; // any line keeps it from closing its column
    boxed_lined.borderstyle = "2";
    boxed_lined.alignment = "1";
    n_fenqar_layout l;
    with_boundaries(l, {0});
    l.of_addobject(nullptr);
    for (auto& item : o.all)
        l.of_addobject(item.get());
    l.of_registcolumninfo();
    EXPECT_EQ(boundaries(l), (std::vector<long>{0}));
}

TEST(UnframedObjects, BoxedObjectClosesItsColumn) {
    struct Case {
        long width;
        std::vector<long> after;
    } cases[] = {{40, {0, 500, 540}}, {200, {0, 500, 700}}};
    // 40 wide: its right edge 540 gets the boundary it looks up, within 50 of its left edge.
    for (const Case& c : cases) {
        Objects o;
        n_fenqar_object& boxed = o.add(500, 0, 500 + c.width, 60);
        boxed.borderstyle = "2";
        n_fenqar_layout l;
        with_boundaries(l, {0, 500});
        if (c.width == 40) l.of_registcolumn(540);
        l.of_addobject(&boxed);
        l.of_registcolumninfo();
        EXPECT_EQ(boundaries(l), c.after) << c.width;
    }
}

TEST(UnframedObjects, SortedByLeftThenTopAndRegistrationsActAtOnce) {
    Objects o;
    n_fenqar_object& lower = o.add(1000, 100, 1020, 160);
    n_fenqar_object& upper = o.add(1010, 0, 1030, 60, &o.band_b);
    n_fenqar_object& same = o.add(1000, 100, 1020, 160);
    n_fenqar_layout l;
    with_boundaries(l, {0});
    l.of_addobject(&upper);
    l.of_addobject(&lower);
    l.of_addobject(&same);
    l.of_registcolumninfo();
    // `lower` comes first (x1 1000) and registers 1000; `upper` and `same` then find it
    // within the tolerance and register nothing more.
    EXPECT_EQ(boundaries(l), (std::vector<long>{0, 1000}));
}

} // namespace
} // namespace fenqar
