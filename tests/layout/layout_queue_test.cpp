// The picture and graph queues: sizes in points per axis, graph reports sized by their area,
// and the private copies of child reports.
#include "tests/report/structure_support.h"

#include <gtest/gtest.h>
#include <string>

namespace fenqar {
namespace {

TEST(PictureQueue, PointsPerAxisAt96Dpi) {
    n_fenqar_layout l;
    // 439 units across and 384 down are 96 pixels; 46 and 40 are 10.
    l.of_addpicture(3, 2, "a.png", 46, 40, 439, 384);
    l.of_addpicture(3, 2, "a.png", -46, -40, 439, 384);
    const auto& p = l.of_getpictures();
    ASSERT_EQ(p.size(), 2u); // equal calls, two entries
    EXPECT_EQ(p[0].row, 3);
    EXPECT_EQ(p[0].col, 2);
    EXPECT_EQ(p[0].filename, "a.png");
    EXPECT_EQ(std::pair(p[0].offsetx, p[0].offsety), std::pair(7L, 7L)); // 7.5 cut to 7
    EXPECT_EQ(std::pair(p[1].offsetx, p[1].offsety), std::pair(-7L, -7L));
    EXPECT_EQ(std::pair(p[0].width, p[0].height), std::pair(72L, 72L));
}

TEST(PictureQueue, EachAxisItsOwnResolution) {
    test::ScopedEnv dpi("FENQAR_DPI", "120,96");
    n_fenqar_layout l;
    EXPECT_EQ(l.ii_logpixelsx, 120);
    EXPECT_EQ(l.ii_logpixelsy, 96);
    // 384 units are 105 pixels across at 120 dpi (63 points) and 96 pixels down (72 points).
    l.of_addpicture(1, 1, "a.png", 384, 384, 384, 384);
    l.of_addgraph(1, 1, nullptr, "gr_1", 384, 384, 384, 384);
    const ustr_picture& p = l.of_getpictures()[0];
    EXPECT_EQ(std::pair(p.offsetx, p.offsety), std::pair(63L, 72L));
    EXPECT_EQ(std::pair(p.width, p.height), std::pair(63L, 72L));
    const ustr_graph& g = l.of_getgraphs()[0];
    EXPECT_EQ(std::pair(g.width, g.height), std::pair(63L, 72L));
}

TEST(GraphQueue, GraphReportTakesTheAreaThatShowsIt) {
    // 800 x 400 units are 175 x 100 pixels: 131 x 75 points; the object's own 1500 x 1000
    // would be 328 x 250 pixels.
    test::Model control(test::fixture("d_graph.srd"), test::Kind::datawindow, true, 800, 400);
    test::Model store(test::fixture("d_graph.srd"));
    struct Case {
        const char* what;
        n_fenqar_requestor* adapter;
        long width, height;
    } cases[] = {
        {"control", &control.adapter, 131, 75},
        {"DataStore", &store.adapter, 246, 187},
    };
    for (const Case& c : cases) {
        n_fenqar_layout l;
        l.of_addgraph(2, 3, c.adapter, "gr_1", 0, 0, 1500, 1000);
        const ustr_graph& g = l.of_getgraphs()[0];
        EXPECT_EQ(std::pair(g.width, g.height), std::pair(c.width, c.height)) << c.what;
        EXPECT_EQ(g.ds, nullptr) << c.what; // top reports are copied from themselves
        EXPECT_EQ(g.requestor, c.adapter);
        EXPECT_EQ(g.name, "gr_1");
    }
}

TEST(GraphQueue, OtherReportsKeepTheObjectsSize) {
    test::Model control(test::fixture("d_tabular.srd"), test::Kind::datawindow, true, 800, 400);
    n_fenqar_layout l;
    l.of_addgraph(1, 1, &control.adapter, "gr_1", 0, 0, 1500, 1000);
    EXPECT_EQ(l.of_getgraphs()[0].width, 246);
}

TEST(GraphQueue, ChildReportsGetAPrivateCopyOfRowsAsTheyStand) {
    test::Model parent(test::fixture("d_tabular.srd"));
    host::DataStore graph;
    ASSERT_EQ(graph.create(test::fixture("d_graph.srd")), 1);
    // A first value that is quoted and holds a tab: the copy must keep every row whole.
    graph.reset();
    ASSERT_EQ(graph.import_string("\"x\ty\"\t1\n\"p\tq\"\t2\n"), 2);
    n_fenqar_requestor child;
    child.of_setchild(100, 50, 700, 350);
    ASSERT_EQ(child.of_setrequestor(&graph, parent.progress.get(), parent.adapter.of_getlayout()),
              1);
    n_fenqar_layout l;
    l.of_addgraph(1, 1, &child, "gr_1", 0, 0, 1500, 1000);
    const ustr_graph& g = l.of_getgraphs()[0];
    EXPECT_EQ(g.width, 98); // the child's rectangle: 600 x 300 units
    EXPECT_EQ(g.height, 56);
    ASSERT_NE(g.ds, nullptr);
    EXPECT_EQ(g.ds->row_count(), 2);
    EXPECT_EQ(g.ds->get_item_string(1, "product"), "x\ty");
    EXPECT_EQ(g.ds->get_item_string(2, "product"), "p\tq");
    EXPECT_EQ(g.ds->describe("DataWindow.Processing"), "3");
}

} // namespace
} // namespace fenqar
