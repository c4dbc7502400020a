// The sheet output loop and the print settings, read back from the written workbooks.
#include "host/ui/window.h"
#include "tests/report/structure_support.h"

#include <functional>

namespace fenqar {
namespace {

using nlohmann::json;
using test::Model;

// Bands whose row tables are given here, one sheet row per band unless said otherwise, so
// that the loop's rows do not depend on how a band lays out its objects.
void one_row_per_band(Model& m, const std::map<std::string, int>& rows = {}) {
    for (const auto& b : m.adapter.of_getbands()) {
        b->ids_rows.reset();
        auto it = rows.find(b->of_getname());
        const int n = it == rows.end() ? 1 : it->second;
        for (int i = 0; i < n; ++i) {
            const long r = b->ids_rows.append();
            b->ids_rows.set(r, &ustr_bandrow::y1, 20L * i);
            b->ids_rows.set(r, &ustr_bandrow::y2, 20L * (i + 1));
        }
    }
}

// One sheet written by the adapter into a new workbook and read back.
struct Written {
    Written(Model& m, const std::string& file, bool ooxml = true,
            const std::function<void()>& before = {}) {
        EXPECT_TRUE(m.api.of_load());
        const uint32_t wb = ooxml ? m.api.addworkbookooxml() : m.api.addworkbook();
        const uint32_t sheet = m.api.addworksheet(wb, "Report");
        m.progress->iu_hpb = &bar;
        m.progress->li_step_count = 1;
        bar.MaxPosition(1000000);
        if (before) before();
        result = m.adapter.of_output(sheet, 0);
        steps = bar.Position();
        m.progress->iu_hpb = nullptr;
        const auto path = test::written_path(file);
        EXPECT_EQ(m.api.saveworkbook(wb, path.string()), 1);
        m.api.destroyworkbook(wb);
        sheet_json = test::read_workbook(path)["sheets"][0];
    }
    host::ui::Window window{"w_test"};
    host::ui::HProgressBar bar{window, "hpb_1"};
    long result = 0;
    int steps = 0;
    json sheet_json;
};

// One group level with a page break per group, three rows with groups starting at 1 and 3.
std::string grouped(const std::string& group_extra = " newpage=yes",
                    const std::string& datawindow_extra = "") {
    return "release 9;\n"
           "datawindow(units=0 color=16777215 processing=0" +
           datawindow_extra +
           " )\n"
           "header(height=80 )\nsummary(height=80 )\nfooter(height=60 )\ndetail(height=76 )\n"
           "table(column=(type=long name=region dbname=\"region\" )"
           " column=(type=char(10) name=who dbname=\"who\" ) )\n"
           "group(level=1 header.height=76 trailer.height=76 by=(\"region\" )" +
           group_extra +
           " )\n"
           "text(band=header text=\"Title\" x=\"9\" y=\"4\" height=\"64\" width=\"400\" "
           "name=t_title )\n"
           "column(band=header.1 id=1 x=\"9\" y=\"4\" height=\"64\" width=\"300\" name=region )\n"
           "column(band=detail id=2 x=\"9\" y=\"4\" height=\"64\" width=\"300\" name=who )\n"
           "compute(band=trailer.1 expression=\"count(who for group 1)\" x=\"9\" y=\"4\" "
           "height=\"64\" width=\"300\" name=c_count )\n"
           "compute(band=summary expression=\"count(who for all)\" x=\"9\" y=\"4\" height=\"64\" "
           "width=\"300\" name=c_all )\n"
           "text(band=footer text=\"End\" x=\"9\" y=\"4\" height=\"52\" width=\"300\" name=t_end "
           ")\n"
           "data( 1,\"a\", 1,\"b\", 2,\"c\", )\n";
}

TEST(SheetOutput, GroupsBreaksAndTitlesInBothFormats) {
    for (bool ooxml : {true, false}) {
        SCOPED_TRACE(ooxml ? "xlsx" : "xls");
        Model m(grouped());
        ASSERT_EQ(m.result, 1);
        one_row_per_band(m);
        Written w(m, ooxml ? "groups.xlsx" : "groups.xls", ooxml);
        // header 1, group header 2, details 3-4, trailer 5, group header 6, detail 7,
        // trailer 8, summary 9, footer 10.
        EXPECT_EQ(w.result, 10);
        EXPECT_EQ(w.sheet_json["row_breaks"], json::array({5}));
        EXPECT_EQ(w.sheet_json["print_title_rows"], json::array({1, 1}));
        EXPECT_EQ(w.sheet_json["freeze"], (json{{"rows", 1}, {"cols", 0}}));
        EXPECT_EQ(m.adapter.of_getlayout()->ii_freeze_rows, 1);
        // header, three detail lines, summary, footer
        EXPECT_EQ(w.steps, 6);
    }
}

TEST(SheetOutput, FreezeOffRepeatsTitlesOnly) {
    Model m(grouped(""));
    one_row_per_band(m);
    m.progress->ib_freezetitles = false;
    Written w(m, "nofreeze.xlsx");
    EXPECT_EQ(w.sheet_json["print_title_rows"], json::array({1, 1}));
    EXPECT_TRUE(w.sheet_json["freeze"].is_null());
    EXPECT_EQ(w.sheet_json["row_breaks"], json::array());
    EXPECT_EQ(m.adapter.of_getlayout()->ii_freeze_rows, 0);
}

TEST(SheetOutput, CancelStopsBeforeTheSheetSettings) {
    Model m(grouped(" newpage=yes", " print.scale=50 print.margin.left=500"));
    one_row_per_band(m);
    Written w(m, "cancel.xlsx", true, [&] { m.progress->ib_cancel = true; });
    EXPECT_EQ(w.result, -1);
    EXPECT_EQ(w.sheet_json["row_breaks"], json::array());
    EXPECT_TRUE(w.sheet_json["print_title_rows"].is_null());
    EXPECT_TRUE(w.sheet_json["freeze"].is_null());
    EXPECT_TRUE(w.sheet_json["page"]["scale"].is_null());
}

} // namespace
} // namespace fenqar
