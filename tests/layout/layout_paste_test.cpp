// Pictures and graphs pasted into a saved workbook through the spreadsheet application, by
// every road a graph takes, read back from the file it saves.
#include "fenqar/front/n_fenqar_resource.h"
#include "fenqar/front/w_fenqar_progress.h"
#include "host/automation/ole.h"
#include "host/ui/runtime.h"
#include "tests/report/structure_support.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace fenqar {
namespace {

namespace fs = std::filesystem;
using host::automation::OleAny;
using host::automation::OLEObject;

// A tabular report with a graph in its summary band.
std::string summary_graph() {
    std::string s = test::fixture("d_graph.srd");
    s.replace(s.find("processing=3"), 12, "processing=0");
    s.replace(s.find("band=background"), 15, "band=summary");
    s.replace(s.find("summary(height=0"), 16, "summary(height=1000");
    return s;
}

// Runs `work` while the export's progress window is open, as the picture pass runs.
void in_progress_window(n_fenqar_progress& progress, const std::function<void()>& work) {
    n_fenqar_resource res;
    res.of_setlanguage("EN");
    host::ui::NonVisualObject run;
    run.define_event("ue_process_export", [&](host::ui::EventArgs&) {
        progress.of_intial_progress(1000, 0);
        work();
        if (progress.iw_progress != nullptr) host::ui::Close(*progress.iw_progress);
        return 0L;
    });
    progress.of_setrequestor(&run, &res);
    progress.of_open_progress();
}

// A two-sheet workbook of known geometry, written through the workbook library.
fs::path saved_workbook(const std::string& name) {
    n_fenqar_helper api;
    EXPECT_TRUE(api.of_load());
    const bool xls = name.ends_with(".xls");
    uint32_t wb = xls ? api.addworkbook() : api.addworkbookooxml();
    for (const char* title : {"One", "Two"}) {
        uint32_t sheet = api.addworksheet(wb, title);
        api.setvalue(api.getcell(sheet, 0, 1), title);
        for (int32_t c = 1; c <= 6; ++c)
            api.setcolumnwidth(sheet, c, 32 * (100 + 4));
        for (int32_t r = 1; r <= 20; ++r)
            api.setrowheight(sheet, r, 400);
    }
    fs::path file = test::written_path(name);
    EXPECT_EQ(api.saveworkbook(wb, file.string()), 1);
    api.destroyworkbook(wb);
    return file;
}

struct Excel {
    explicit Excel(const fs::path& file) {
        EXPECT_EQ(app.ConnectToNewObject("Excel.Application"), 0);
        opened = app.get("workbooks").call("open", {OleAny(file.string())});
        OleAny second = app.get("activeworkbook").get("worksheets").call("item", {OleAny(2)});
        sheet.SetAutomationPointer(second);
    }
    OleAny opened;
    void save_and_quit() {
        EXPECT_TRUE(app.get("activeworkbook").call("save").ok());
        app.get("workbooks").call("close");
        app.call("quit");
        app.DisconnectObject();
    }
    OLEObject app, sheet;
};

class PicturePaste : public ::testing::TestWithParam<const char*> {};

TEST_P(PicturePaste, EveryItemAtItsCellOffsetAndSize) {
    const std::string ext = GetParam();
    test::TempDir tmp;
    std::ofstream(tmp / "not_an_image.png") << "plain text";
    const std::string logo = (test::source_dir() / "examples/fenqar_logo.png").string();
    const std::string status = (test::source_dir() / "examples/status_active.png").string();

    // The three roads of a graph: a top report's own graph, a graph report shown as a child
    // in a 600 x 300 rectangle, and a graph of a tabular child report's copy.
    test::Model top(test::fixture("d_graph.srd"));
    test::Model parent(test::fixture("d_tabular.srd"));
    host::DataStore graph_report, tabular_report;
    ASSERT_EQ(graph_report.create(test::fixture("d_graph.srd")), 1);
    ASSERT_EQ(tabular_report.create(summary_graph()), 1);
    n_fenqar_requestor graph_child, tabular_child;
    graph_child.of_setchild(0, 0, 600, 300);
    tabular_child.of_setchild(0, 0, 1305, 864);
    n_fenqar_layout* shared = parent.adapter.of_getlayout();
    ASSERT_EQ(graph_child.of_setrequestor(&graph_report, parent.progress.get(), shared), 1);
    ASSERT_EQ(tabular_child.of_setrequestor(&tabular_report, parent.progress.get(), shared), 1);

    // A graph report handed over at the top as a DataWindowChild: a copy, and no area.
    host::DataWindowChild child_kind;
    ASSERT_EQ(child_kind.create(test::fixture("d_graph.srd")), 1);
    n_fenqar_helper child_api;
    n_fenqar_requestor child_top;
    child_top.of_setwinapi(&child_api);
    std::unique_ptr<n_fenqar_progress> child_progress;
    ASSERT_EQ(child_top.of_setrequestor(&child_kind, child_progress), 1);

    n_fenqar_layout layout;
    layout.ii_freeze_rows = 3;
    // Units: 439 across and 384 down are 72 points; 46 across is 7 points, 40 down 7.
    layout.of_addpicture(2, 2, logo, 46, 40, 439, 384);
    layout.of_addpicture(3, 4, (tmp / "not_an_image.png").string(), 0, 0, 439, 384);
    layout.of_addpicture(5, 3, status, 0, 0, 878, 192);
    layout.of_addgraph(8, 1, &top.adapter, "gr_1", 0, 0, 878, 768);
    layout.of_addgraph(8, 4, &graph_child, "gr_1", 46, 0, 439, 384);
    layout.of_addgraph(12, 2, &tabular_child, "gr_1", 0, 40, 439, 384);
    layout.of_addgraph(14, 1, &top.adapter, "no_such_graph", 0, 0, 439, 384);
    layout.of_addgraph(16, 2, &child_top, "gr_1", 0, 0, 439, 384);
    ASSERT_NE(layout.of_getgraphs()[1].ds, nullptr);
    ASSERT_NE(layout.of_getgraphs()[2].ds, nullptr);
    const auto& queued = layout.of_getgraphs();
    // The graph report in its rectangle: 600 x 300 units.
    EXPECT_EQ(std::pair(queued[1].width, queued[1].height), std::pair(98L, 56L));

    fs::path file = saved_workbook("paste" + ext);
    Excel excel(file);
    if (!excel.opened.ok() && excel.opened.error().find("not opened yet") != std::string::npos)
        GTEST_SKIP() << "the spreadsheet application does not open " << ext << " files yet";
    ASSERT_TRUE(excel.opened.ok()) << excel.opened.error();
    ASSERT_TRUE(excel.sheet.connected());
    n_fenqar_progress progress;
    int result = 0;
    long units = 0;
    in_progress_window(progress, [&] {
        result = layout.of_writepictures(excel.app, excel.sheet, progress);
        units = progress.il_progress;
        // The temporary control was closed again.
        EXPECT_EQ(progress.iw_progress->UserObjectCount(), 0u);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(units, 3 * 6); // two pictures and four graphs placed; 3 units each
    EXPECT_EQ(layout.of_getgraphs()[1].ds, nullptr); // copies destroyed once used
    EXPECT_EQ(layout.of_getgraphs()[2].ds, nullptr);
    excel.save_and_quit();

    nlohmann::json book = test::read_workbook(file);
    EXPECT_TRUE(book["sheets"][0]["pictures"].empty()); // only the sheet handed over
    const nlohmann::json& pictures = book["sheets"][1]["pictures"];
    struct Placed {
        const char* cell;
        double x, y, width, height;
    } expected[] = {
        {"B2", 7, 7, 72, 72}, {"C5", 0, 0, 144, 36}, {"A8", 0, 0, 144, 144},
        {"D8", 7, 0, 98, 56}, {"B12", 0, 7, 72, 72}, {"B16", 0, 0, 72, 72},
    };
    ASSERT_EQ(pictures.size(), std::size(expected)) << pictures.dump();
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Placed& e = expected[i];
        const nlohmann::json& p = pictures[i];
        EXPECT_EQ(p["cell"], e.cell) << i;
        if (!p.contains("offset")) continue; // a reader that gives only the anchor cells
        EXPECT_NEAR(p["offset"][0].get<double>(), e.x, 1.0) << i;
        EXPECT_NEAR(p["offset"][1].get<double>(), e.y, 1.0) << i;
        EXPECT_NEAR(p["size"][0].get<double>(), e.width, 1.0) << i;
        EXPECT_NEAR(p["size"][1].get<double>(), e.height, 1.0) << i;
    }
    // Without an area the graph report renders at its queued size: 72 points are 96 pixels,
    // drawn at twice that; read as units the points would give a graph a sixth of the size.
    ASSERT_TRUE(pictures[5]["image"].is_array());
    EXPECT_GE(pictures[5]["image"][0].get<int>(), 180);
    EXPECT_EQ(book["sheets"][1]["active_cell"], "A1");
}

INSTANTIATE_TEST_SUITE_P(Formats, PicturePaste, ::testing::Values(".xlsx", ".xls"),
                         [](const ::testing::TestParamInfo<const char*>& format) {
                             return std::string(format.param + 1);
                         });

TEST(PicturePasteArguments, NothingQueuedNeedsNothing) {
    n_fenqar_layout layout;
    OLEObject unconnected, also;
    n_fenqar_progress progress;
    EXPECT_EQ(layout.of_writepictures(unconnected, also, progress), 1);
}

TEST(PicturePasteArguments, AMissingSheetRefusesAll) {
    n_fenqar_layout layout;
    layout.of_addpicture(1, 1, (test::source_dir() / "examples/fenqar_logo.png").string(), 0, 0,
                         100, 100);
    OLEObject excel, sheet;
    ASSERT_EQ(excel.ConnectToNewObject("Excel.Application"), 0);
    n_fenqar_progress progress;
    EXPECT_EQ(layout.of_writepictures(excel, sheet, progress), -1);
    EXPECT_EQ(progress.il_progress, 0);
    excel.call("quit");
}

} // namespace
} // namespace fenqar
