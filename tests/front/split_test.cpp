// A composite report split into one sheet per nested report, and the splitter it uses.
#include "fenqar/front/n_fenqar_main.h"
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"
#include "tests/front/front_fixture.h"
#include "tests/support/support.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fenqar {
namespace {

namespace fs = std::filesystem;

// A nested report object of the composite: name, band, x, y and the definition it shows.
struct Nested {
    // Each name must be one of those listed in exported(), and a report inside a group uses a band
    // written with its level, such as header.1 or trailer.2.
    std::string name, band;
    int x, y;
    std::string dataobject;
};

// Returns the source text of a composite with one column, the fixed bands, the given number of
// groups and one report object per entry. The objects are written in vector order, so that order
// is the object list order which the tie test depends on.
std::string composite(const std::vector<Nested>& reports, int groups) {
    std::string s = "release 9;\n"
                    "datawindow(units=0 color=16777215 processing=5 )\n"
                    "header(height=400 )\n"
                    "summary(height=400 )\n"
                    "footer(height=400 )\n"
                    "detail(height=400 )\n"
                    "table(column=(type=char(10) name=a dbname=\"a\" ) )\n";
    // Levels count from 1, so groups = 2 declares level 1 and level 2, which are what header.1 to
    // trailer.2 refer to. With 0 no group is written.
    for (int g = 1; g <= groups; ++g)
        s += "group(level=" + std::to_string(g) +
             " header.height=100 trailer.height=100 by=(\"a\" ) )\n";
    // Height and width are the same for every report, so only band, x, y and the place in the list
    // can decide the order. Values go in unescaped, so a name or dataobject must not contain a
    // quote.
    for (const Nested& n : reports)
        s += "report(band=" + n.band + " dataobject=\"" + n.dataobject + "\" x=\"" +
             std::to_string(n.x) + "\" y=\"" + std::to_string(n.y) +
             "\" height=\"50\" width=\"300\" border=\"0\" criteria=\"\" name=" + n.name + " )\n";
    return s;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own main and no
// report list from an earlier export.
class Split : public test::ScriptedFrontTest {
protected:
    void SetUp() override {
        // This override hides the base SetUp, which therefore has to be called explicitly, and
        // before the steps that build on it.
        test::ScriptedFrontTest::SetUp();
        // The composites give their nested reports by name only, as does
        // set_data_object("d_grid"), so the folder has to be known before a test creates a report.
        host::DefinitionLibrary::instance().add_folder(test::source_dir() /
                                                       "tests/datawindow/fixtures");
        // An empty code would follow the machine's locale. Naming EN keeps the messages the same
        // wherever the tests run.
        main.of_setlanguage("EN", "");
    }
    // The nested reports of the export, by their names in the composite.
    std::vector<std::string> exported(host::DataWindow& dw) {
        std::vector<std::string> names;
        // The outer loop follows the order of of_getreports, so the result is in export order and
        // not in the order of the name list. Call it after of_report2excel.
        for (host::PowerObject* r : main.of_getreports()) {
            for (const char* n : {"r_header", "r_g1", "r_g2", "r_detail", "r_detail2", "r_detail3",
                                  "r_t1", "r_t2", "r_summary", "r_footer", "r_fg"}) {
                host::DataWindowChild* child = nullptr;
                // A report is recognised by address: the composite is asked for the child of each
                // name and the pointers are compared. Names which this composite lacks fail the
                // lookup and are passed over. A report whose name is not in the list adds nothing,
                // so a test with a new name must extend the list.
                if (dw.get_child(n, child) == 1 && child == r) names.push_back(n);
            }
        }
        return names;
    }
    n_fenqar_main main;
};

// The band decides first, then y, then x. r_header leads although its y of 300 is the largest.
// Within the detail band r_detail3 (y 5) comes first, then the two at y 10 by their x: r_detail
// (0) before r_detail2 (500).
TEST_F(Split, BandsThenTopToBottomThenLeftToRight) {
    const std::vector<Nested> reports = {
        {"r_footer", "footer", 0, 0, "d_tabular"},  {"r_detail2", "detail", 500, 10, "d_tabular"},
        {"r_summary", "summary", 0, 0, "d_grid"},   {"r_detail", "detail", 0, 10, "d_freeform"},
        {"r_detail3", "detail", 0, 5, "d_tabular"}, {"r_header", "header", 0, 300, "d_tabular"},
    };
    host::DataWindow dw;
    std::string error;
    ASSERT_EQ(dw.create(composite(reports, 0), &error), 1) << error;
    const fs::path file = test::written_path("split.xlsx");
    EXPECT_EQ(main.of_report2excel(&dw, file.string()), 1);
    EXPECT_EQ(exported(dw), (std::vector<std::string>{"r_header", "r_detail3", "r_detail",
                                                      "r_detail2", "r_summary", "r_footer"}));
    nlohmann::json book = test::read_workbook(file);
    // A fatal check, because the next line indexes the sixth sheet and needs it to exist.
    ASSERT_EQ(book["sheets"].size(), 6u);
    EXPECT_EQ(book["sheets"][5]["name"], "Sheet6");
    EXPECT_TRUE(script->boxes().empty()); // a file that did not exist: no overwrite question
}

// All nine reports sit at 0,0, so the band alone decides. Foreground comes before the header, and
// group headers and group trailers both run in rising level, so trailer.1 precedes trailer.2.
TEST_F(Split, GroupBandsTakeTheirPlaces) {
    const std::vector<Nested> reports = {
        {"r_summary", "summary", 0, 0, "d_tabular"}, {"r_t1", "trailer.1", 0, 0, "d_tabular"},
        {"r_t2", "trailer.2", 0, 0, "d_tabular"},    {"r_detail", "detail", 0, 0, "d_tabular"},
        {"r_g2", "header.2", 0, 0, "d_tabular"},     {"r_g1", "header.1", 0, 0, "d_tabular"},
        {"r_footer", "footer", 0, 0, "d_tabular"},   {"r_header", "header", 0, 0, "d_tabular"},
        {"r_fg", "foreground", 0, 0, "d_tabular"},
    };
    host::DataWindow dw;
    std::string error;
    ASSERT_EQ(dw.create(composite(reports, 2), &error), 1) << error;
    EXPECT_EQ(main.of_report2excel(&dw, test::written_path("groups.xlsx").string()), 1);
    EXPECT_EQ(exported(dw),
              (std::vector<std::string>{"r_fg", "r_header", "r_g1", "r_g2", "r_detail", "r_t1",
                                        "r_t2", "r_summary", "r_footer"}));
}

// Band, x and y are all equal here, so the order must fall back on the list. Sorting by name would
// put r_detail first and fail.
TEST_F(Split, TiesKeepTheObjectListOrder) {
    const std::vector<Nested> reports = {
        {"r_detail2", "detail", 0, 0, "d_tabular"},
        {"r_detail", "detail", 0, 0, "d_tabular"},
    };
    host::DataWindow dw;
    ASSERT_EQ(dw.create(composite(reports, 0)), 1);
    EXPECT_EQ(main.of_report2excel(&dw, test::written_path("ties.xlsx").string()), 1);
    EXPECT_EQ(exported(dw), (std::vector<std::string>{"r_detail2", "r_detail"}));
}

TEST_F(Split, RefusalsTouchNothing) {
    test::TempDir dir;
    const fs::path file = dir / "none.xlsx";
    host::DataWindow graphs;
    // Both nested reports are of kinds that are not exported, so nothing is left to write although
    // the composite does have nested reports.
    ASSERT_EQ(graphs.create(composite({{"r_detail", "detail", 0, 0, "d_graph"},
                                       {"r_detail2", "detail", 0, 100, "d_crosstab"}},
                                      0)),
              1);
    host::DataWindow grid;
    ASSERT_EQ(grid.create(composite({}, 0)), 1);
    host::DataWindow plain;
    ASSERT_EQ(plain.set_data_object("d_grid"), 1);
    host::DataStore store;
    ASSERT_EQ(store.create(composite({{"r_detail", "detail", 0, 0, "d_tabular"}}, 0)), 1);

    EXPECT_EQ(main.of_report2excel(nullptr, file.string()), -1);
    EXPECT_EQ(main.of_report2excel(&graphs, file.string()), -1); // graph and crosstab only
    EXPECT_EQ(main.of_report2excel(&grid, file.string()), -1);   // no nested report
    EXPECT_EQ(main.of_report2excel(&plain, file.string()), -1);  // a grid report
    EXPECT_EQ(main.of_report2excel(&graphs, "  "), -1);
    // Checked before the write test below, which does record a box.
    EXPECT_TRUE(script->boxes().empty());
    EXPECT_TRUE(fs::is_empty(dir.path()));

    // The write test warns and leaves no trace.
    EXPECT_EQ(main.of_report2excel(&graphs, (dir / "missing" / "x.xlsx").string()), -1);
    // The same composite was refused without a box when its folder existed, so this box comes from
    // the path and shows that the path is tried before the nested reports are judged. The size
    // check is fatal because the next line reads the first box.
    ASSERT_EQ(script->boxes().size(), 1u);
    EXPECT_EQ(script->boxes()[0].icon, host::ui::Icon::StopSign);
    // Still empty, so the folder named missing was not created on the way.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// Empty pieces at the start and in the middle are kept, but one after a final delimiter is
// dropped: "a\tb\t" gives two pieces. Text that is empty or only spaces gives none. The delimiter
// matches in either case, so "aXbxc" splits at both letters. An empty delimiter returns the whole
// text as one piece, with its outer spaces.
TEST(Splitter, Cases) {
    struct Case {
        const char* source;
        const char* delimiter;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a\tb\t", "\t", {"a", "b"}},
        {"\ta", "\t", {"", "a"}},
        {"a\t\tb", "\t", {"a", "", "b"}},
        {"abc", "\t", {"abc"}},
        {"", "\t", {}},
        {"   ", "\t", {}},
        {"aXbxc", "x", {"a", "b", "c"}},
        {"OnexTwo", "X", {"One", "Two"}},
        {" a b ", "", {" a b "}},
    };
    n_fenqar_main main;
    for (const Case& c : cases) {
        // The old entry must be gone afterwards, also when there are no pieces, so the splitter
        // has to clear the array and not append to it.
        std::vector<std::string> out{"stale"};
        EXPECT_EQ(main.of_parsetoarray(c.source, c.delimiter, out),
                  static_cast<long>(c.pieces.size()))
            << c.source;
        EXPECT_EQ(out, c.pieces) << c.source;
    }
}

} // namespace
} // namespace fenqar
