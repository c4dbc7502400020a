// The band's orderings, heading alignment, column registration passes, cell spans, slide-up
// links and text widths, on object and line records of bands bound to small reports.
#include "tests/report/structure_support.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace fenqar {
namespace {

// The processing number is spliced into the syntax as plain text, so "0", "1" and "4" each give
// the same bands, 80 units high for header and detail, with different report behaviour.
std::string definition(const std::string& processing) {
    return "release 9;\n"
           "datawindow(units=0 processing=" +
           processing +
           " )\n"
           "header(height=80 )\n"
           "detail(height=80 )\n"
           "summary(height=0 )\n"
           "table(column=(type=long name=id dbname=\"id\" ) )\n";
}

// A band of `name` bound to a report of that processing, working on a layout of its own.
struct Bench {
    // The band points at two siblings, the model's adapter and this bench's own layout, so a Bench
    // has to stay where it was built. Declaration order matters too: the band is declared last and
    // so destroyed first, while both are still alive.
    explicit Bench(const std::string& processing = "0", const std::string& name = "detail")
        : model(definition(processing)) {
        band.of_setrequestor(&model.adapter, name);
        band.inv_layout = &layout;
    }
    // Fields are set directly and the object is pushed straight into the list, so a test controls
    // exactly what the band sees. The returned reference survives later adds and sorts, because
    // the list holds pointers and only those move.
    n_fenqar_object& add(const std::string& name, long x1, long y1, long x2, long y2,
                         const std::string& type = "text") {
        auto o = std::make_unique<n_fenqar_object>();
        o->name = name;
        o->objtype = type;
        o->x1 = x1, o->y1 = y1, o->x2 = x2, o->y2 = y2;
        o->width = x2 - x1;
        o->height = y2 - y1;
        o->inv_band = &band;
        band.inv_objects.push_back(std::move(o));
        return *band.inv_objects.back();
    }
    // A vertical line has one x for both ends; the default 0..80 matches the band height in the
    // definition.
    n_fenqar_line& vline(long x, long y1 = 0, long y2 = 80) {
        auto l = std::make_unique<n_fenqar_line>();
        l->x1 = l->x2 = x;
        l->y1 = y1, l->y2 = y2;
        band.inv_vlines.push_back(std::move(l));
        return *band.inv_vlines.back();
    }
    n_fenqar_line& hline(long x1, long x2, long y) {
        auto l = std::make_unique<n_fenqar_line>();
        l->x1 = x1, l->x2 = x2;
        l->y1 = l->y2 = y;
        band.inv_hlines.push_back(std::move(l));
        return *band.inv_hlines.back();
    }
    std::vector<std::string> order() const {
        std::vector<std::string> names;
        for (const auto& o : band.inv_objects)
            names.push_back(o->name);
        return names;
    }
    // Each column row is read by its left edge alone, so after a registration pass this lists the
    // boundaries in the order in which the layout holds them.
    std::vector<long> boundaries() const {
        std::vector<long> x;
        for (const column_row& r : layout.ids_columns)
            x.push_back(r.x1);
        return x;
    }
    // Registering only collects edges; of_getcolumninfo must follow before cell spans are asked
    // for. Edges {0, 100, 200} then stand for two columns, 0..100 and 100..200.
    void grid(std::initializer_list<long> xs) {
        for (long x : xs)
            layout.of_registcolumn(x);
        layout.of_getcolumninfo();
    }

    test::Model model;
    n_fenqar_layout layout;
    n_fenqar_band band;
};

// --- orderings -------------------------------------------------------------------------------

TEST(BandOrderings, StableOnTheirKeys) {
    struct Item {
        const char* name;
        long x1, y1;
        int startrow, endrow, startcol, halign;
    };
    // The values are full of ties so that secondary keys and insertion order decide. By x, a, c, d
    // and f all sit at 100: c and f come first with y 0, then a and d with y 50, and inside each
    // pair the order of insertion stays. By column, b, d, c, f and a share column 3 and follow
    // their alignment 0, 1, 2, 2, 3.
    const std::vector<Item> items{
        {"a", 100, 50, 2, 2, 3, 3}, {"b", -10, 50, 1, 3, 3, 0}, {"c", 100, 0, 1, 1, 3, 2},
        {"d", 100, 50, 1, 2, 3, 1}, {"e", 0, 50, 1, 1, 1, 0},   {"f", 100, 0, 1, 2, 3, 2},
    };
    struct Case {
        void (n_fenqar_band::*sort)();
        std::vector<std::string> expected;
    } cases[] = {
        {&n_fenqar_band::of_sortobject_x, {"b", "e", "c", "f", "a", "d"}},
        {&n_fenqar_band::of_sortobject_y, {"c", "f", "b", "e", "a", "d"}},
        {&n_fenqar_band::of_sortobject_row, {"e", "c", "d", "f", "b", "a"}},
        {&n_fenqar_band::of_sortobject_col, {"e", "b", "d", "c", "f", "a"}},
    };
    for (const Case& c : cases) {
        // A fresh bench for each ordering keeps one sort's result from becoming the next one's
        // input, which would change how ties fall.
        Bench b;
        for (const Item& i : items) {
            n_fenqar_object& o = b.add(i.name, i.x1, i.y1, i.x1 + 10, i.y1 + 10);
            o.startrow = i.startrow, o.endrow = i.endrow, o.startcol = i.startcol;
            o.halignment = i.halign;
        }
        (b.band.*c.sort)();
        EXPECT_EQ(b.order(), c.expected);
        (b.band.*c.sort)(); // again: nothing moves
        EXPECT_EQ(b.order(), c.expected);
    }
}

// One call sorts both lists, each with its own leading key: horizontal lines by y and then x,
// vertical lines by x and then y. The pairs below are built in that key order, so the expected
// lists read as sorted pairs.
TEST(BandOrderings, LinesEachOnTheirOwnAxis) {
    Bench b;
    b.hline(300, 400, 20);
    b.hline(0, 100, 20);
    b.hline(50, 60, -5);
    b.vline(200, 40);
    b.vline(100, 90);
    b.vline(200, 10);
    b.band.of_sortline();
    std::vector<std::pair<long, long>> h, v;
    for (const auto& l : b.band.inv_hlines)
        h.emplace_back(l->y1, l->x1);
    for (const auto& l : b.band.inv_vlines)
        v.emplace_back(l->x1, l->y1);
    EXPECT_EQ(h, (std::vector<std::pair<long, long>>{{-5, 50}, {20, 0}, {20, 300}}));
    EXPECT_EQ(v, (std::vector<std::pair<long, long>>{{100, 90}, {200, 10}, {200, 40}}));
}

// --- heading alignment -----------------------------------------------------------------------

TEST(HeadingAlignment, DetailWidenedUpToItsNeighbours) {
    struct Neighbour {
        long x1, x2, y1, y2;
    };
    // The detail object starts at 200..500. When the spans overlap, both objects take the outer
    // edges of the two, so a heading at 100..600 gives 100..600 and one at 250..450 gives
    // 200..500. A neighbour on the same lines cuts that short: one ending at 150 makes the left
    // edge 150 for the heading as well. Spans or lines that merely touch do not count as
    // overlapping.
    struct Case {
        const char* what;
        long a1, a2;
        std::vector<Neighbour> others;
        long b1, b2; // detail afterwards; the heading takes the same edges when matched
        bool matched;
    } cases[] = {
        {"widened both ways", 100, 600, {}, 100, 600, true},
        {"heading narrower", 250, 450, {}, 200, 500, true},
        {"left neighbour", 100, 600, {{0, 150, 40, 100}}, 150, 600, true},
        {"right neighbour", 100, 600, {{550, 800, 40, 100}}, 100, 550, true},
        {"touching neighbour", 100, 600, {{550, 800, 100, 160}}, 100, 600, true},
        {"first neighbour", 100, 600, {{520, 800, 40, 100}, {700, 900, 40, 100}}, 100, 520, true},
        {"apart", 600, 900, {}, 200, 500, false},
        {"edges touch", 500, 900, {}, 200, 500, false},
    };
    for (const Case& c : cases) {
        Bench b("0", "header");
        n_fenqar_band detail;
        detail.of_setrequestor(&b.model.adapter, "detail");
        // Width is stored here from the original edges, so the check at the end can tell that
        // alignment moves x1 and x2 but leaves the width at 300.
        auto put = [&](const char* name, long x1, long x2, long y1, long y2) {
            auto o = std::make_unique<n_fenqar_object>();
            o->name = name, o->x1 = x1, o->x2 = x2, o->y1 = y1, o->y2 = y2, o->width = x2 - x1;
            detail.inv_objects.push_back(std::move(o));
            return detail.inv_objects.back().get();
        };
        n_fenqar_object* bo = put("emp", 200, 500, 40, 100);
        for (const Neighbour& n : c.others)
            put("other", n.x1, n.x2, n.y1, n.y2);
        n_fenqar_object& a = b.add("emp_t", c.a1, 0, c.a2, 30);
        b.add("emp_tx", c.a1, 0, c.a2, 30); // more after "_t": never a heading of emp
        b.band.of_adjustposition(&detail);
        EXPECT_EQ(bo->x1, c.b1) << c.what;
        EXPECT_EQ(bo->x2, c.b2) << c.what;
        EXPECT_EQ(a.x1, c.matched ? c.b1 : c.a1) << c.what;
        EXPECT_EQ(a.x2, c.matched ? c.b2 : c.a2) << c.what;
        EXPECT_EQ(bo->width, 300) << c.what; // widths stay
    }
}

// The names match and the spans overlap, so these two would be aligned if they stood in separate
// bands. Passing the band as its own detail must leave both where they are.
TEST(HeadingAlignment, NothingOnTheDetailBandItself) {
    Bench b("0", "detail");
    n_fenqar_object& a = b.add("emp_t", 100, 0, 600, 30);
    n_fenqar_object& o = b.add("emp", 200, 40, 500, 100);
    b.band.of_adjustposition(&b.band);
    EXPECT_EQ(a.x1, 100);
    EXPECT_EQ(o.x1, 200);
}

// --- registration passes ---------------------------------------------------------------------

TEST(RegistrationPass1, OnlyTheDetailBand) {
    Bench b("0", "header");
    b.add("t", 100, 0, 300, 60);
    b.vline(50);
    b.band.of_registcolumninfo_1();
    EXPECT_TRUE(b.boundaries().empty());
}

// The lines are added out of order and still register by ascending x. Each is measured against the
// last one registered, not the last one seen: 130 is only 10 from the dropped 120, but 30 from
// 100, and so it stays.
TEST(RegistrationPass1, VerticalLinesFromTheLastRegistered) {
    Bench b;
    for (long x : {130L, 100L, 120L, 161L})
        b.vline(x);
    b.band.of_registcolumninfo_1();
    // 120 lies within the tolerance of 100; 130 is one tolerance away; 161 is apart again.
    EXPECT_EQ(b.boundaries(), (std::vector<long>{100, 130, 161}));
}

// A boundary at 0 counts as nothing registered yet when the next line is measured, so 10 gets in
// although it is well inside the 30 unit tolerance.
TEST(RegistrationPass1, FirstLineAtZeroLetsTheNextOneClose) {
    Bench b;
    b.vline(0);
    b.vline(10);
    b.band.of_registcolumninfo_1();
    EXPECT_EQ(b.boundaries(), (std::vector<long>{0, 10}));
}

// The placeholder spans 100..500, yet neither edge turns up. The pass adds only a closing edge at
// 0, which meets the boundary at 20 registered beforehand.
TEST(RegistrationPass1, PlaceholdersOnlyCloseAtZero) {
    for (bool child : {false, true}) {
        Bench b;
        b.add("", 100, 0, 500, 60, "tempobj");
        if (child) b.model.adapter.of_setchild(0, 0, 500, 100);
        b.layout.of_registcolumn(20); // a child's closing edge merges, a top's stays exact
        b.band.of_registcolumninfo_1();
        EXPECT_EQ(b.boundaries(), (child ? std::vector<long>{20} : std::vector<long>{0, 20}));
    }
}

TEST(RegistrationPass1, ObjectsByAlignment) {
    struct Case {
        const char* alignment;
        std::vector<long> after;
    } cases[] = {
        {"0", {200, 900}},      // movable left edge: the boundary at 230 moves to 200
        {"2", {200, 600, 900}}, // and a fixed right edge
        {"1", {230, 600, 900}}, // only the fixed right edge; nothing beside it to look back to
    };
    for (const Case& c : cases) {
        Bench b;
        // This boundary is 30 units from the object's left edge at 200. When the left edge
        // registers as movable, 200 replaces it and the two do not both stay; with alignment "1"
        // the left edge is not registered, and 230 survives.
        b.layout.of_registcolumn(230);
        b.add("t", 200, 0, 600, 60).alignment = c.alignment;
        b.vline(900); // the closing edge
        b.band.of_registcolumninfo_1();
        EXPECT_EQ(b.boundaries(), c.after) << c.alignment;
    }
}

// The neighbour carries a side line, which keeps its own edges out of the pass, so a boundary
// other than 800 can only come from looking back from O. O starts at 500: an end at 480 is 20 away
// and registers, one at 460 is 40 away and does not, and one at 520 overlaps, so the neighbour's
// left edge at 100 is used.
TEST(RegistrationPass1, RightAlignedLooksBackToItsNeighbour) {
    struct Case {
        long p_x2;
        std::vector<long> after;
    } cases[] = {
        {480, {480, 800}}, // ends left of O: its right edge, fixed
        {520, {100, 800}}, // reaches into O: its left edge, movable
        {460, {800}},      // more than a tolerance left of O: the look-back stops
    };
    for (const Case& c : cases) {
        Bench b;
        n_fenqar_line left;
        b.add("p", 100, 10, c.p_x2, 50).inv_leftline = &left; // out of the pass itself
        b.add("o", 500, 0, 800, 60).alignment = "1";
        b.band.of_registcolumninfo_1();
        EXPECT_EQ(b.boundaries(), c.after) << c.p_x2;
    }
}

TEST(RegistrationPass1, LookBackPassesOverObjectsOnOtherLines) {
    Bench b;
    n_fenqar_line left;
    b.add("far", 100, 10, 520, 50).inv_leftline = &left;
    b.add("near", 300, 100, 480, 160).inv_leftline = &left; // not on O's lines
    b.add("o", 500, 0, 800, 60).alignment = "1";
    b.band.of_registcolumninfo_1();
    EXPECT_EQ(b.boundaries(), (std::vector<long>{100, 800}));
}

// The right side line stays null, yet neither 200 nor 600 is registered. The text width pass
// differs: there an object is left out only when both side lines are set.
TEST(RegistrationPass1, OneSideLineIsEnoughToStayOut) {
    Bench b;
    n_fenqar_line left;
    b.add("t", 200, 0, 600, 60).inv_leftline = &left;
    b.band.of_registcolumninfo_1();
    EXPECT_EQ(b.boundaries(), (std::vector<long>{0})); // not even the closing edge
}

// In a grid report every real object gives its left edge, but only the furthest right edge closes
// the list: 300 is missing because 610 lies beyond it.
TEST(RegistrationPass1, GridLeftEdgesAndRightEdge) {
    for (bool child : {false, true}) {
        Bench b("1");
        if (child) b.model.adapter.of_setchild(0, 0, 500, 100);
        b.add("a", 0, 0, 300, 60);
        b.add("b", 20, 100, 610, 160);
        b.add("", 0, 0, 900, 60, "tempobj"); // neither an edge nor the right end
        b.band.of_registcolumninfo_1();
        // Exact edges stay 20 apart for the top report; a child's merge.
        EXPECT_EQ(b.boundaries(),
                  (child ? std::vector<long>{0, 610} : std::vector<long>{0, 20, 610}))
            << child;
    }
}

// Each object here shows one reason to register or to stay out, and they lie far enough apart that
// no tolerance blurs the result. Unlike pass 1 with left aligned text, a boxed object gives both
// edges, and a horizontal line gives both ends.
TEST(RegistrationPass2, BoxedObjectsLinesAndHeadings) {
    Bench b("0", "header");
    b.vline(100);
    b.vline(110); // within the tolerance of the last registered one
    b.add("boxed", 300, 0, 500, 60).borderstyle = "2";
    n_fenqar_object& skipped = b.add("skip", 700, 0, 800, 60);
    skipped.borderstyle = "4";
    skipped.skipborder = true;
    n_fenqar_line line;
    n_fenqar_object& framed = b.add("framed", 900, 0, 1000, 60);
    framed.borderstyle = "2";
    framed.inv_leftline = framed.inv_rightline = &line;
    b.add("plain", 1200, 0, 1300, 60);
    b.add("rep", 1400, 0, 1500, 60, "report").borderstyle = "2";
    b.hline(2000, 2500, 30);
    b.band.of_registcolumninfo_2();
    EXPECT_EQ(b.boundaries(), (std::vector<long>{100, 300, 500, 2000, 2500}));
    b.layout.of_registcolumninfo(); // the skipped one went to the layout's own pass
    EXPECT_EQ(b.boundaries().back(), 2500);
}

// The line at 100 is missing from the result because this pass takes vertical lines only outside
// the detail band; boxed detail objects still give both edges.
TEST(RegistrationPass2, DetailLinesAreLeftToPass1) {
    Bench b;
    b.vline(100);
    b.add("u", 300, 0, 500, 60).borderstyle = "4";
    b.band.of_registcolumninfo_2();
    EXPECT_EQ(b.boundaries(), (std::vector<long>{300, 500}));
}

// With a detail band the grid's columns do not come from this header object at all. Without one
// the object steps in, but with its left edge only: 300 registers and 500 does not, where a
// free-form report would take both.
TEST(RegistrationPass2, GridObjectsOnlyWithoutADetailBand) {
    for (bool detail : {true, false}) {
        std::string syntax = detail ? definition("1")
                                    : "release 9;\ndatawindow(units=0 processing=1 )\n"
                                      "header(height=80 )\nsummary(height=0 )\n"
                                      "table(column=(type=long name=id dbname=\"id\" ) )\n";
        test::Model m(syntax);
        n_fenqar_layout layout;
        n_fenqar_band band;
        if (detail) m.adapter.of_getband("detail");
        band.of_setrequestor(&m.adapter, "header");
        band.inv_layout = &layout;
        auto o = std::make_unique<n_fenqar_object>();
        o->objtype = "text", o->x1 = 300, o->x2 = 500, o->borderstyle = "2";
        band.inv_objects.push_back(std::move(o));
        band.of_registcolumninfo_2();
        std::vector<long> x;
        for (const column_row& r : layout.ids_columns)
            x.push_back(r.x1);
        EXPECT_EQ(x, detail ? std::vector<long>{} : std::vector<long>{300}) << detail;
    }
}

// The heading ends at 1400, so the layout is asked for a boundary from 1370 on. An answer of 1370
// or 1450 is close enough to serve as the closing edge and nothing is added; 1600 is 200 units
// off, so 1400 registers itself.
TEST(RegistrationPass3, RightAlignedHeadingCloses) {
    struct Case {
        long next; // the boundary the layout answers for x2 - 30
        bool registers;
    } cases[] = {{1600, true}, {1450, false}, {1370, false}, {0, true}};
    for (const Case& c : cases) {
        Bench b("0", "header");
        // Zero stands for an empty layout: nothing is registered, no boundary can be found, and
        // the heading must supply its own.
        if (c.next > 0) b.layout.of_registcolumn(c.next);
        b.add("h", 1000, 0, 1400, 60).alignment = "1";
        b.band.of_registcolumninfo_3();
        std::vector<long> x = b.boundaries();
        bool has = std::find(x.begin(), x.end(), 1400) != x.end();
        EXPECT_EQ(has, c.registers) << c.next;
    }
}

// Two stages are at work. The nested report's right edge, 900, registers at once, while "lone" is
// only handed over and its left edge, 3000, appears when the layout runs its own pass. An object
// flagged nocontaint takes part in neither.
TEST(RegistrationPass3, ReportsCloseAndDetailObjectsGoToTheLayout) {
    Bench b;
    b.add("rep", 100, 0, 900, 60, "report");
    b.add("empty", 2000, 0, 2100, 60).nocontaint = true;
    b.add("lone", 3000, 0, 3100, 60);
    b.band.of_registcolumninfo_3();
    EXPECT_EQ(b.boundaries(), (std::vector<long>{900}));
    b.layout.of_registcolumninfo(); // "lone" was handed over, "empty" was not
    EXPECT_EQ(b.boundaries(), (std::vector<long>{900, 3000}));
}

// --- cell spans and slide-up links -----------------------------------------------------------

TEST(CellSpans, FromSideLinesOnlyWhenAllFourExist) {
    Bench b;
    b.grid({0, 100, 200, 300, 400});
    n_fenqar_line left, right, top, bottom, top_of_three;
    left.x1 = 0, right.x1 = 400;
    bottom.y1 = bottom.y2 = 60;
    top_of_three.y1 = top_of_three.y2 = 100;
    // With all four lines the span follows the lines at 0 and 400, columns 1 to 4, although the
    // object covers only 130..270. The next object has no bottom line, so its own edges are
    // snapped to 100 and 300 instead, giving columns 2 to 3.
    n_fenqar_object& framed = b.add("framed", 130, 0, 270, 60);
    framed.inv_leftline = &left, framed.inv_rightline = &right;
    framed.inv_topline = &top, framed.inv_bottomline = &bottom;
    n_fenqar_object& three = b.add("three", 130, 100, 270, 160);
    three.inv_leftline = &left, three.inv_rightline = &right, three.inv_topline = &top_of_three;
    n_fenqar_object& hidden = b.add("hidden", 0, 200, 400, 260);
    hidden.visible = false;
    b.band.of_getcolrowinfo();
    EXPECT_EQ(std::pair(framed.startcol, framed.endcol), std::pair(1, 4));
    EXPECT_EQ(std::pair(three.startcol, three.endcol), std::pair(2, 3));
    // An invisible object is skipped altogether, so its span keeps the value 0, which is no valid
    // column.
    EXPECT_EQ(std::pair(hidden.startcol, hidden.endcol), std::pair(0, 0));
    EXPECT_EQ(b.model.adapter.of_getfirstcolumn(), 1);
    EXPECT_EQ(b.model.adapter.of_getlastcolumn(), 4);
}

TEST(CellSpans, NarrowObjectAstrideABoundaryTakesOneCell) {
    Bench b;
    b.grid({0, 100, 200});
    // Both edges are 15 units from the boundary at 100 and snap to it, which alone would give a
    // span of 2..1. The end is raised to the start so that the object still owns one cell.
    n_fenqar_object& narrow = b.add("n", 85, 0, 115, 60); // start snaps to 2, end to 1
    b.band.of_getcolrowinfo();
    EXPECT_EQ(narrow.startcol, 2);
    EXPECT_EQ(narrow.endcol, 2);
}

TEST(CellSpans, BoxedGridCellsWiden) {
    // Edges {0, 40, 100, 200} make columns 0..40, 40..100 and 100..200. A left edge at 75 snaps to
    // 100, column 3, and a boxed grid cell then widens back to column 2 to cover what it lost. On
    // the right, 120 snaps to 100, and the cell takes the next column only if that ends near
    // enough: at 160 yes, at 300 no.
    struct Case {
        const char* what;
        std::initializer_list<long> grid;
        long x1, x2;
        const char* processing;
        const char* border;
        int start, end;
    } cases[] = {
        {"left", {0, 40, 100, 200}, 75, 200, "1", "2", 2, 3},
        {"left in a free-form report", {0, 40, 100, 200}, 75, 200, "0", "2", 3, 3},
        {"left, not boxed", {0, 40, 100, 200}, 75, 200, "1", "0", 3, 3},
        {"right, far next edge", {0, 100, 300}, 0, 120, "4", "2", 1, 1},
        {"right", {0, 100, 160}, 0, 120, "4", "2", 1, 2},
        {"right, last column", {0, 100, 160}, 100, 160, "1", "2", 2, 2},
    };
    for (const Case& c : cases) {
        Bench b(c.processing, "header");
        b.grid(c.grid);
        n_fenqar_object& o = b.add("o", c.x1, 0, c.x2, 60);
        o.borderstyle = c.border;
        b.band.of_getcolrowinfo();
        EXPECT_EQ(std::pair(o.startcol, o.endcol), std::pair(c.start, c.end)) << c.what;
    }
}

TEST(CellSpans, WideningBlockedByANeighbourOnTheSameLines) {
    for (long neighbour_y1 : {0L, 60L}) { // 60: it starts where the boxed one ends
        Bench b("1", "header");
        b.grid({0, 40, 100, 200});
        // The right edge at 95 snaps to 100, so this object holds column 2, the very cell the
        // boxed one would widen into. It blocks that only while their y ranges overlap.
        b.add("before", 0, neighbour_y1, 95, neighbour_y1 + 60); // ends in column 2
        n_fenqar_object& o = b.add("o", 75, 0, 200, 60);
        o.borderstyle = "2";
        b.band.of_getcolrowinfo();
        EXPECT_EQ(o.startcol, neighbour_y1 == 0 ? 3 : 2) << neighbour_y1;
    }
}

// The objects lie at two heights and reach down to 160, but a grid's detail is still a single row
// from 0 to the band height of 84. The report above "below" would otherwise be an anchor for it.
TEST(CellSpans, GridDetailIsOneRow) {
    for (bool autoheight : {false, true}) {
        Bench b("1");
        b.band.il_bandheight = 84;
        b.band.ib_autoheight = autoheight;
        b.grid({0, 100, 200});
        n_fenqar_object& below = b.add("below", 0, 100, 100, 160);
        b.add("rep", 0, 0, 100, 60, "report");
        below.isslideup = true;
        b.band.of_getcolrowinfo();
        ASSERT_EQ(b.band.of_rowcount(), 1);
        EXPECT_EQ(b.band.of_gety1(1), 0);
        EXPECT_EQ(b.band.of_gety2(1), 84);
        EXPECT_EQ(below.valignment, autoheight ? 0 : 1);
        EXPECT_TRUE(below.inv_slideupobject.empty()); // no links in a one-row band
    }
}

TEST(SlideUp, ChainsStartAtNestedReports) {
    Bench b("0", "header");
    b.grid({0, 1000});
    n_fenqar_object& left = b.add("left", 0, 0, 400, 100, "report");
    n_fenqar_object& right = b.add("right", 500, 0, 900, 100, "report");
    n_fenqar_object& text = b.add("text", 0, 120, 900, 180);
    n_fenqar_object& under_both = b.add("both", 100, 200, 800, 260);
    n_fenqar_object& under_text = b.add("under_text", 100, 300, 200, 360);
    n_fenqar_object& same_top = b.add("same_top", 450, 0, 480, 60);
    n_fenqar_object& second = b.add("second", 150, 400, 180, 460);
    // The reports are left unflagged: they are where chains start, while the flagged objects are
    // the ones that look upwards for something to follow.
    for (n_fenqar_object* o : {&text, &under_both, &under_text, &same_top, &second})
        o->isslideup = true;
    b.band.of_getcolrowinfo();
    using Anchors = std::vector<n_fenqar_object*>;
    // The text has no anchor itself: it links to both reports, the later in y order first.
    EXPECT_EQ(text.inv_slideupobject, (Anchors{&right, &left}));
    // Below the text, which spans it within 30 units: the scan ends there.
    EXPECT_EQ(under_both.inv_slideupobject, (Anchors{&text}));
    // Only the nearest object of the chain is linked, not the text or the reports further up;
    // those are reached through the links in between. The same holds for the object below this
    // one.
    EXPECT_EQ(under_text.inv_slideupobject, (Anchors{&under_both}));
    EXPECT_TRUE(same_top.inv_slideupobject.empty()); // a top that equals is never below
    EXPECT_EQ(second.inv_slideupobject, (Anchors{&under_text}));
}

TEST(SlideUp, NothingUnderPlainObjects) {
    Bench b("0", "header");
    b.grid({0, 1000});
    b.add("plain", 0, 0, 900, 100);
    n_fenqar_object& o = b.add("o", 100, 120, 200, 180);
    o.isslideup = true;
    n_fenqar_object& overlap = b.add("overlap", 0, 200, 900, 260, "report");
    // This object also lies below "o", which is flagged but found no anchor of its own. Such an
    // object passes nothing on, so it gives no link either.
    n_fenqar_object& p = b.add("p", 100, 229, 200, 280); // 260 is not above 229 + 30
    p.isslideup = true;
    b.band.of_getcolrowinfo();
    EXPECT_TRUE(o.inv_slideupobject.empty());
    EXPECT_TRUE(p.inv_slideupobject.empty());
    (void)overlap;
}

// A line keeps a single anchor where an object keeps a list. The vertical line starts at 120,
// above the top of "left" at 150, so although "left" covers its x, only "upper", ending at 100,
// lies above it.
TEST(SlideUp, LinesTakeTheLowestAnchor) {
    Bench b("0", "header");
    b.grid({0, 1000});
    n_fenqar_object& upper = b.add("upper", 0, 0, 900, 100, "report");
    n_fenqar_object& left = b.add("left", 0, 150, 400, 200, "report");
    n_fenqar_object& right = b.add("right", 500, 150, 900, 200, "report");
    n_fenqar_line& h = b.hline(0, 900, 250);
    h.isslideup = true;
    n_fenqar_line& v = b.vline(100, 120, 300);
    v.isslideup = true;
    n_fenqar_line& still = b.hline(0, 900, 260);
    b.band.of_getcolrowinfo();
    EXPECT_EQ(h.inv_slideupobject, &right); // equal tops: the larger x1, later in y order
    EXPECT_EQ(v.inv_slideupobject, &upper);
    EXPECT_EQ(still.inv_slideupobject, nullptr);
    (void)left;
}

TEST(TextWidths, SingleColumnObjectsRaiseTheirColumn) {
    // An object in a single column records the smaller of its text width and its own width, and
    // only when that exceeds the column: 500 and 400 give 400, 350 and 400 give 350, while 250
    // fits into 300 and leaves 0.
    struct Case {
        const char* what;
        long x1, x2, textwidth, width;
        long recorded; // the column's recorded width afterwards (column of 300)
    } cases[] = {
        {"text wider than its object", 0, 300, 500, 400, 400},
        {"text narrower than its object", 0, 300, 350, 400, 350},
        {"fits its column", 0, 300, 250, 400, 0},
        {"two columns", 0, 600, 900, 900, 0},
        {"not measured", 0, 300, 0, 400, 0},
    };
    for (const Case& c : cases) {
        Bench b;
        b.grid({0, 300, 600});
        n_fenqar_object& o = b.add("o", c.x1, 0, c.x2, 60);
        o.textwidth = c.textwidth;
        // This replaces the width that add derived from the edges, so the object's width can
        // differ from its column's.
        o.width = c.width;
        // Spans have to be worked out first, since the width pass needs them to tell which objects
        // sit in just one column.
        b.band.of_getcolrowinfo();
        b.band.of_updatecolumninfo();
        EXPECT_EQ(b.layout.ids_columns[0].MaxTextWidth, c.recorded) << c.what;
    }
}

TEST(TextWidths, PlaceholdersEmptyAndLinedObjectsAreLeftOut) {
    Bench b;
    b.grid({0, 300});
    n_fenqar_line line;
    // The same oversized text, 500 against a column of 300, goes on all three objects, so a
    // recorded width of 0 means that each one was left out.
    auto wide = [&](n_fenqar_object& o) { o.textwidth = 500, o.width = 500; };
    wide(b.add("", 0, 0, 300, 60, "tempobj"));
    n_fenqar_object& empty = b.add("empty", 0, 100, 300, 160);
    wide(empty);
    empty.nocontaint = true;
    n_fenqar_object& lined = b.add("lined", 0, 200, 300, 260);
    wide(lined);
    lined.inv_leftline = lined.inv_rightline = &line;
    b.band.of_getcolrowinfo();
    b.band.of_updatecolumninfo();
    EXPECT_EQ(b.layout.ids_columns[0].MaxTextWidth, 0);
    lined.inv_rightline = nullptr; // one side line alone does not keep it out
    // The spans from the earlier call are still in place, so only the width pass runs again.
    b.band.of_updatecolumninfo();
    EXPECT_EQ(b.layout.ids_columns[0].MaxTextWidth, 500);
}

} // namespace
} // namespace fenqar
