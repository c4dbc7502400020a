// The bundled nested and composite examples exported from their database and read back.
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"
#include "host/datawindow/sql/database.h"
#include "host/ui/scripted_front.h"
#include "tests/support/support.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace fenqar {
namespace {

using nlohmann::json;

// Binary mode keeps the bytes as they are on disk, so the offsets and lengths used to patch a
// definition hold on each platform. A file that cannot be opened gives an empty string, not an
// exception.
std::string read_text_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test its own SQLite database built from examples/sales.sql and makes the examples
// folder the library. The library folders, SQLCA and the front are global to the process, so what
// SetUp replaces there has to be put back or disconnected in TearDown, or later tests in the same
// binary would see it.
class NestedExamples : public ::testing::Test {
protected:
    void SetUp() override {
        const auto examples = test::source_dir() / "examples";
        std::string error;
        ASSERT_TRUE(host::sql::ensure_database(examples / "sales.sql", dir_ / "sales.db", error))
            << error;
        // Has to be read before set_folders replaces the list, as TearDown restores from this
        // copy.
        saved_ = host::DefinitionLibrary::instance().folders();
        host::DefinitionLibrary::instance().set_folders({examples});
        host::sql::Transaction& sqlca = host::SQLCA();
        sqlca.DBMS = "SQLite";
        sqlca.Database = (dir_ / "sales.db").string();
        ASSERT_EQ(sqlca.Connect(), 0) << sqlca.SQLErrText;
        // install_front hands back the front it replaces. Keeping it here both owns it during the
        // test and lets TearDown put it back.
        front_ = host::ui::install_front(std::make_unique<host::ui::ScriptedFront>());
    }
    void TearDown() override {
        host::ui::install_front(std::move(front_));
        host::SQLCA().Disconnect();
        host::DefinitionLibrary::instance().set_folders(saved_);
    }

    // The definition retrieved, bound and written as the export run writes one sheet.
    json exported(const std::string& definition, const std::string& file) {
        // Retrieves the parent first, then binds the adapter, then writes. Nested reports are set
        // up while the adapter is bound, so whatever happens between retrieval and binding decides
        // how they can be filled.
        host::DataStore ds;
        EXPECT_EQ(ds.set_data_object(definition), 1);
        ds.set_trans_object(&host::SQLCA());
        EXPECT_GT(ds.retrieve(), 0);
        // At this point the parent's rows are already in ds, but the nested reports are not yet
        // set up. Cutting the connection here separates instances filled by the retrieval above
        // from reports that need a retrieval of their own.
        if (disconnect_after_retrieval_) host::SQLCA().Disconnect();
        n_fenqar_helper api;
        EXPECT_TRUE(api.of_load());
        n_fenqar_requestor adapter;
        adapter.of_setwinapi(&api);
        std::unique_ptr<n_fenqar_progress> progress;
        EXPECT_EQ(adapter.of_setrequestor(&ds, progress), 1);
        const uint32_t wb = api.addworkbookooxml();
        const uint32_t sheet = api.addworksheet(wb, "Report");
        // The count starts at 0, while the cell references read back start at row 1, so a sheet
        // filled down to row 24 returns 24.
        last_row_ = adapter.of_output(sheet, 0);
        const auto path = test::written_path(file);
        EXPECT_EQ(api.saveworkbook(wb, path.string()), 1);
        api.destroyworkbook(wb);
        // Connects again so that the next call in the same test can retrieve its parent. The flag
        // itself stays set until the fixture object goes.
        if (disconnect_after_retrieval_) {
            EXPECT_EQ(host::SQLCA().Connect(), 0);
        }
        return test::read_workbook(path)["sheets"][0];
    }

    test::TempDir dir_;
    std::vector<std::filesystem::path> saved_;
    std::unique_ptr<host::ui::Front> front_;
    // The cast holds only while the front installed by SetUp is in place; the boxes it has
    // recorded are what the tests look at.
    const host::ui::ScriptedFront& front() const {
        return static_cast<const host::ui::ScriptedFront&>(host::ui::front());
    }

    // What of_output returned in the latest call of exported(); a later call overwrites it.
    long last_row_ = 0;
    bool disconnect_after_retrieval_ = false;
};

// Sheet rows (from 1) with the texts and numbers of their cells by column letters.
std::map<int, std::map<std::string, json>> values_by_row(const json& sheet) {
    std::map<int, std::map<std::string, json>> rows;
    for (auto& [ref, cell] : sheet["cells"].items()) {
        // Cells that carry only a style have no value and are left out, so a row that is merely
        // filled or bordered has no entry in the result.
        if (cell["value"].is_null()) continue;
        // Splits the reference where the digits begin: "AB12" has its first digit at index 2,
        // giving column "AB" and row 12.
        size_t digits = ref.find_first_of("0123456789");
        rows[std::stoi(ref.substr(digits))][ref.substr(0, digits)] = cell["value"];
    }
    return rows;
}

// The first sheet row from `from` on whose cells hold `text`; 0 when none.
int row_of(const std::map<int, std::map<std::string, json>>& rows, const std::string& text,
           int from = 1) {
    // Row numbers may have gaps, so the search begins at the first row present that is not below
    // `from`. It goes downwards, so a text that occurs twice is found at its upper place.
    for (auto it = rows.lower_bound(from); it != rows.end(); ++it)
        for (const auto& [col, value] : it->second)
            if (value == text) return it->first;
    // Sheet rows count from 1, so 0 cannot be mistaken for a hit.
    return 0;
}

// The order matters: expect_departments walks this list from top to bottom and expects the sheet
// to follow it, both for the departments and for the names within each. Marketing has no employees
// and covers the empty nested report.
const std::vector<std::pair<std::string, std::vector<std::string>>> kDepartments = {
    {"Finance", {"Fay Fischer", "Gus García", "Hana Hoffmann"}},
    {"Marketing", {}},
    {"Research & Development", {"Ivan Ivanov", "Jun Jiang", "Kim Kowalski", "芳 王"}},
    {"Sales", {"Ann Andersen", "Bob Brown", "Chloé Clément", "Dan O'Connor"}},
    {"Shipping", {"Lea Lambert", "Max Müller"}},
};

// Each department followed by its employees' header and rows, the next department below.
void expect_departments(const std::map<int, std::map<std::string, json>>& rows, int first) {
    // Runs along with the sheet as the row expected next. With first = 2, Finance is on 2, its
    // header on 3, the three names on 4 to 6, Marketing on 7 and, after its second band row,
    // Research & Development on 9.
    int row = first;
    for (const auto& [department, employees] : kDepartments) {
        // A fatal failure leaves this helper only; the calling test carries on with its own
        // checks.
        ASSERT_EQ(row_of(rows, department, first), row) << department;
        ++row;
        if (employees.empty()) {
            ++row; // the band's own second row
            continue;
        }
        // Guards the at() calls below, which would throw on a row without values.
        ASSERT_TRUE(rows.count(row)) << department;
        // The header is looked for in whichever column holds it, so the check does not depend on
        // where the nested report lands.
        EXPECT_NE(std::find_if(rows.at(row).begin(), rows.at(row).end(),
                               [](const auto& c) { return c.second == "Employee"; }),
                  rows.at(row).end())
            << department;
        ++row;
        for (const std::string& name : employees)
            EXPECT_EQ(row_of(rows, name, first), row++) << name;
    }
}

TEST_F(NestedExamples, DepartmentsFollowedByTheirEmployees) {
    json sheet = exported("d_department_nested", "department_nested.xlsx");
    auto rows = values_by_row(sheet);
    EXPECT_EQ(rows[1]["A"], "Departments and their employees");
    expect_departments(rows, 2);
    // Row 4 is the first employee row of Finance: title on 1, department on 2, employee header on
    // 3.
    EXPECT_EQ(rows[4]["E"], 82000.0);
    EXPECT_EQ(sheet["cells"]["E4"]["numfmt"], "#,##0.00");
    EXPECT_EQ(sheet["cells"]["A2"]["font"]["bold"], true);
    EXPECT_EQ(sheet["cells"]["D2"]["font"]["italic"], true);
    // One title row, then 5 rows for Finance, 2 for Marketing, 6 for Research & Development, 6 for
    // Sales and 4 for Shipping: 1 + 23 = 24.
    EXPECT_EQ(last_row_, 24);
    EXPECT_TRUE(front().boxes().empty());
}

TEST_F(NestedExamples, InstanceRouteGivesTheSameCellsAndNeedsNoConnection) {
    json by_retrieval = exported("d_department_nested", "nested_by_retrieval.xlsx");
    // The same report with its nested report under a control name of the lookup list.
    std::string text = read_text_file(test::source_dir() / "examples/d_department_nested.srd");
    // The asserted find makes sure the definition still holds this name; otherwise the replace
    // would have no valid position. The 17 characters replaced are exactly the length of
    // "name=dw_employees".
    const size_t at = text.find("name=dw_employees");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 17, "name=dw_1");
    { std::ofstream(dir_ / "d_department_dw1.srd") << text; }
    // Added to the folders rather than set in their place, because the changed parent still takes
    // its nested report from the examples folder.
    host::DefinitionLibrary::instance().add_folder(dir_.path());
    json by_instance = exported("d_department_dw1", "nested_by_instance.xlsx");
    // The cells are compared whole, with their formats, fonts and borders as well as their values,
    // so both routes have to agree on styling too.
    EXPECT_EQ(by_instance["cells"], by_retrieval["cells"]);
    EXPECT_EQ(by_instance["merges"], by_retrieval["merges"]);

    // Without a connection after the caller's retrieval only the instances fill.
    disconnect_after_retrieval_ = true;
    json offline_instance = exported("d_department_dw1", "nested_offline_instance.xlsx");
    EXPECT_EQ(offline_instance["cells"], by_retrieval["cells"]);
    // dw_employees is filled by a retrieval of its own, which has no connection now. The
    // departments were retrieved before the cut and still appear, so Finance keeps row 2 while Fay
    // Fischer is missing.
    json offline = exported("d_department_nested", "nested_offline.xlsx");
    auto rows = values_by_row(offline);
    EXPECT_EQ(row_of(rows, "Fay Fischer"), 0);
    EXPECT_EQ(row_of(rows, "Finance"), 2);
    EXPECT_TRUE(front().boxes().empty());
}

// Exports the composite twice with the crosstab one unit apart, to pin the threshold: 352 - 328 =
// 24 units leaves no spacer row, 353 - 328 = 25 units adds one.
TEST_F(NestedExamples, SpacerRowAboveASlidUpReportFromAGapOf25Units) {
    // The crosstab slides up under the employee list, whose bottom is at 328.
    const std::string text = read_text_file(test::source_dir() / "examples/d_sales_composite.srd");
    const std::string place = "x=\"9\" y=\"352\"";
    const size_t at = text.find(place);
    ASSERT_NE(at, std::string::npos);
    host::DefinitionLibrary::instance().add_folder(dir_.path());
    std::map<int, int> title_row;
    std::map<int, json> heights;
    for (int y : {352, 353}) {
        std::string variant = text;
        // For 352 this puts back the same text, so the first variant is the unchanged layout and
        // serves as the baseline.
        variant.replace(at, place.size(), "x=\"9\" y=\"" + std::to_string(y) + "\"");
        // The stream is a temporary, closed at the end of the statement, so the definition is
        // fully written before exported() loads it.
        std::ofstream(dir_ / ("d_gap_" + std::to_string(y) + ".srd")) << variant;
        // Both variants use the same output name. That works because exported() has already read
        // the workbook into json when the next one overwrites it.
        json sheet = exported("d_gap_" + std::to_string(y), "gap.xlsx");
        title_row[y] = row_of(values_by_row(sheet), "Sales by region and quarter");
        heights[y] = sheet["row_heights"];
    }
    ASSERT_GT(title_row[352], 0);
    // 25 units are 6 pixels: 6 * 1440 / 96 twips, 4.5 points, on the row above the report.
    EXPECT_EQ(title_row[353], title_row[352] + 1);
    EXPECT_EQ(heights[353][std::to_string(title_row[353] - 1)], 4.5);
    // Without the spacer, the row above the title belongs to the content before it, so it must not
    // have the spacer's height.
    EXPECT_NE(heights[352][std::to_string(title_row[352] - 1)], 4.5);
}

TEST_F(NestedExamples, VerticalLinesReachTheLastRowOfATallerOutput) {
    // A line down the left of the detail band, to its bottom.
    std::string text = read_text_file(test::source_dir() / "examples/d_department_nested.srd");
    // The line is appended to the example's own text, so the rest of the layout is unchanged. It
    // is drawn for the parent's band, whose output grows with the number of employees nested in
    // it.
    text += "line(band=detail x1=\"9\" y1=\"0\" x2=\"9\" y2=\"252\" pen.style=\"0\" "
            "pen.width=\"4\" pen.color=\"0\" background.mode=\"2\" background.color=\"0\" "
            "name=l_left )\n";
    std::ofstream(dir_ / "d_lined.srd") << text;
    host::DefinitionLibrary::instance().add_folder(dir_.path());
    json sheet = exported("d_lined", "lined.xlsx");
    auto rows = values_by_row(sheet);
    // Finance has three employees, so the range covers the department row, the employee header and
    // three names, more rows than the band has by itself.
    const int finance = row_of(rows, "Finance"), last = row_of(rows, "Hana Hoffmann");
    ASSERT_GT(finance, 0);
    ASSERT_GT(last, finance);
    for (int row = finance; row <= last; ++row) {
        const std::string r = "A" + std::to_string(row);
        ASSERT_TRUE(sheet["cells"].contains(r)) << r;
        // The first element of a border side is its line style. Each row is checked separately,
        // since a line that stopped at the band's designed height would miss only the lower ones.
        EXPECT_EQ(sheet["cells"][r]["border"]["left"][0], "thin") << r;
    }
}

TEST_F(NestedExamples, NestedRowsCarryNoneOfTheParentsFillsAndLinesBeyondThem) {
    // The nested report starts on the parent's first band row; the parent fills its two band
    // rows by department and draws a line under the second, which the first employee rows
    // of each department lie on.
    std::ofstream(dir_ / "d_overlaid.srd") << R"srd(release 9;
datawindow(units=0 color=16777215 processing=0 )
detail(height=160 color="16777215~tif(dept_id = 100, 255, 65280)" )
table(column=(type=long name=dept_id dbname="dept_id" )
 column=(type=char(40) name=dept_name dbname="dept_name" )
 retrieve="SELECT dept_id, dept_name FROM department WHERE dept_id IN (100, 200) ORDER BY dept_id" )
column(band=detail id=2 x="9" y="8" height="64" width="600" name=dept_name )
report(band=detail dataobject="d_dept_employees" x="620" y="8" height="64" width="1806" height.autosize=yes nest_arguments=(("dept_id")) name=dw_employees )
line(band=detail x1="9" y1="150" x2="2420" y2="150" pen.style="0" pen.width="5" pen.color="0" name=l_bottom )
)srd";
    host::DefinitionLibrary::instance().add_folder(dir_.path());
    json sheet = exported("d_overlaid", "overlaid.xlsx");
    auto rows = values_by_row(sheet);
    const json& cells = sheet["cells"];
    // Finds the cell by its text and returns one of its properties, so the checks do not rely on
    // the row or column an employee ends up in.
    auto cell = [&](const std::string& name, const char* what) {
        for (const auto& [col, value] : rows[row_of(rows, name)])
            if (value == name) return cells[col + std::to_string(row_of(rows, name))][what];
        return json();
    };
    // On the parent's second band row: its fill and its line.
    EXPECT_EQ(cell("Ann Andersen", "fill"), "FF0000");
    EXPECT_EQ(cell("Ann Andersen", "border")["bottom"][0], "thin");
    EXPECT_EQ(cell("Fay Fischer", "fill"), "00FF00");
    EXPECT_EQ(cell("Fay Fischer", "border")["bottom"][0], "thin");
    // Below the parent's rows: neither.
    for (const char* name : {"Bob Brown", "Chloé Clément", "Gus García"}) {
        // These are second and third employees, on rows past the two that the parent's band
        // supplies, where a null means that no fill was written at all.
        EXPECT_TRUE(cell(name, "fill").is_null()) << name;
        EXPECT_TRUE(cell(name, "border")["bottom"][0].is_null()) << name;
    }
}

TEST_F(NestedExamples, CompositeReportsOneBelowTheOther) {
    json sheet = exported("d_sales_composite", "sales_composite.xlsx");
    auto rows = values_by_row(sheet);
    const int list = row_of(rows, "Ann Andersen");
    const int crosstab = row_of(rows, "Sales by region and quarter");
    const int departments = row_of(rows, "Departments and their employees");
    ASSERT_GT(list, 0);
    // The crosstab must start below the closing count of the employee list, which shows that the
    // first report was written to its end before the second began.
    EXPECT_GT(crosstab, row_of(rows, "Employees: 15"));
    // One row lies between the crosstab's title and its first region.
    EXPECT_EQ(rows[crosstab + 2]["A"], "East");
    EXPECT_GT(departments, row_of(rows, "Total"));
    // Starting the search below the departments title keeps equal texts higher up in the composite
    // from being found first.
    expect_departments(rows, departments + 1);
    EXPECT_TRUE(front().boxes().empty());
}

} // namespace
} // namespace fenqar
