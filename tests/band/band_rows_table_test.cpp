// The band's row table: insertion, searches in both directions, and the lookups by position.
#include "fenqar/band/row_table.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace {

using fenqar::n_fenqar_rowtable;
using fenqar::ustr_bandrow;

n_fenqar_rowtable table(std::initializer_list<std::pair<long, long>> rows) {
    n_fenqar_rowtable t;
    for (auto [y1, y2] : rows) {
        const long r = t.append();
        t.set(r, &ustr_bandrow::y1, y1);
        t.set(r, &ustr_bandrow::y2, y2);
    }
    return t;
}

TEST(BandRowTable, InsertsBeforeAppendsAndRefusesOtherPositions) {
    n_fenqar_rowtable t = table({{0, 100}, {100, 200}});
    EXPECT_EQ(t.insertrow(1), 1); // before the first row
    EXPECT_EQ(t.get(1).y1, 0);
    EXPECT_EQ(t.get(2).y2, 100);
    EXPECT_EQ(t.insertrow(4), 4); // one past the last row appends
    EXPECT_EQ(t.insertrow(0), 5);
    EXPECT_EQ(t.insertrow(7), 0);
    EXPECT_EQ(t.insertrow(-1), 0);
    EXPECT_EQ(t.rowcount(), 5);
    // An inserted row holds every field at its initial value.
    const ustr_bandrow& fresh = t.get(4);
    EXPECT_EQ(fresh.y1, 0);
    EXPECT_FALSE(fresh.topline);
    EXPECT_EQ(fresh.oldrownum, 0);
    t.reset();
    EXPECT_EQ(t.rowcount(), 0);
}

TEST(BandRowTable, ReadsAndWritesOutOfRangeLeaveTheTable) {
    n_fenqar_rowtable t = table({{10, 20}});
    t.set(0, &ustr_bandrow::y1, 99);
    t.set(2, &ustr_bandrow::topline, true);
    EXPECT_EQ(t.rowcount(), 1);
    EXPECT_EQ(t.get(1).y1, 10);
    EXPECT_EQ(t.get(2).y1, 0);
    EXPECT_FALSE(t.get(2).topline);
    EXPECT_EQ(t.get(-4).y2, 0);
}

TEST(BandRowTable, FindKeepsDirectionAndFirstHit) {
    n_fenqar_rowtable t = table({{0, 50}, {50, 100}, {100, 150}, {150, 200}});
    auto below_120 = [](const ustr_bandrow& r) { return r.y2 < 120; };
    EXPECT_EQ(t.find_first(below_120), 1);
    EXPECT_EQ(t.find_last(below_120), 2);
    EXPECT_EQ(t.find(below_120, 4, 1), 2); // start above end: backward, highest match
    EXPECT_EQ(t.find(below_120, 2, 9), 2); // numbers past the end are passed over
    EXPECT_EQ(t.find(below_120, 9, 3), 0);
    EXPECT_EQ(t.find(below_120, 3, 4), 0);
    n_fenqar_rowtable none;
    auto any = [](const ustr_bandrow&) { return true; };
    EXPECT_EQ(none.find_first(any), 0);
    EXPECT_EQ(none.find_last(any), 0);
    EXPECT_EQ(none.find(any, 1, 0), 0);
}

struct Lookup {
    long y;
    long start;
    long end;
};

TEST(BandRowTable, StartAndEndRowsOfThreeRows) {
    const n_fenqar_rowtable t = table({{0, 100}, {100, 200}, {200, 300}});
    const Lookup cases[] = {
        // a top within 20 takes its row; more than 20 inside a row starts in the next one
        {0, 1, 1},   {15, 1, 1},  {-50, 1, 1}, {25, 2, 1},  {100, 2, 1}, {110, 2, 1},
        {130, 3, 2}, {150, 3, 2}, {185, 3, 2}, {250, 3, 3}, {300, 3, 3}, {400, 3, 3},
    };
    for (const Lookup& c : cases) {
        EXPECT_EQ(t.startrow(c.y, 20), c.start) << "start " << c.y;
        EXPECT_EQ(t.endrow(c.y, 20), c.end) << "end " << c.y;
    }
}

TEST(BandRowTable, LookupsAcrossAGapAndAmongCloseTops) {
    const n_fenqar_rowtable gap = table({{0, 100}, {160, 200}});
    EXPECT_EQ(gap.startrow(110, 20), 1); // the row before the gap: its bottom is not below 110
    EXPECT_EQ(gap.startrow(150, 20), 2); // row 2's top lies within 20
    EXPECT_EQ(gap.endrow(130, 20), 1);
    // Tops 90 and 105 both within 20 of 100: the first in table order, not the nearest.
    const n_fenqar_rowtable close = table({{90, 105}, {105, 200}});
    EXPECT_EQ(close.startrow(100, 20), 1);
}

TEST(BandRowTable, EmptyTableAnswersRowOne) {
    const n_fenqar_rowtable t;
    for (long y : {-100L, 0L, 40L, 90000L}) {
        EXPECT_EQ(t.startrow(y, 20), 1);
        EXPECT_EQ(t.endrow(y, 20), 1);
    }
}

} // namespace
