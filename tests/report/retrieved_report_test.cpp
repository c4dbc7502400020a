// The report adapter on a bundled example retrieved from its database: the roads the exporter
// takes for a real report (items, drop-down display values, formats, per-row expressions).
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"
#include "host/datawindow/sql/database.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <memory>

namespace fenqar {
namespace {

TEST(RetrievedReport, EmployeeListThroughTheAdapter) {
    test::TempDir dir;
    std::filesystem::path examples = test::source_dir() / "examples";
    std::string error;
    ASSERT_TRUE(host::sql::ensure_database(examples / "sales.sql", dir / "sales.db", error))
        << error;
    host::DefinitionLibrary::instance().add_folder(examples);
    host::sql::Transaction& sqlca = host::SQLCA();
    sqlca.DBMS = "SQLite";
    sqlca.Database = (dir / "sales.db").string();
    ASSERT_EQ(sqlca.Connect(), 0) << sqlca.SQLErrText;

    host::DataStore ds;
    ASSERT_EQ(ds.set_data_object("d_employee_list"), 1);
    ASSERT_EQ(ds.set_trans_object(&sqlca), 1);
    ASSERT_EQ(ds.retrieve(), 15);

    n_fenqar_helper api;
    n_fenqar_requestor a;
    a.of_setwinapi(&api);
    std::unique_ptr<n_fenqar_progress> progress;
    ASSERT_EQ(a.of_setrequestor(&ds, progress), 1);
    EXPECT_EQ(a.of_rowcount(), 15);

    // Sorted by name as the definition orders it.
    EXPECT_EQ(a.of_getitemstring(1, "emp_lname"), "Andersen");
    EXPECT_EQ(a.of_gettext(1, "salary", "number", "#,##0.00"), "48,500.00");
    EXPECT_EQ(a.of_gettext(1, "hire_date", "date", "yyyy-mm-dd"), "2015-03-02");
    // The department's drop-down shows its name for the stored number.
    EXPECT_EQ(a.of_getdisplayvalue(1, 4, "dept_id", false, std::string("dddw"), "long"), "Sales");
    EXPECT_EQ(a.of_describe("c_name", "Band"), "detail");

    // A per-row colour expression, registered once and evaluated per row.
    std::string value, exp;
    a.of_getproperty("status", "Color", value, exp);
    EXPECT_EQ(value, "33554432");
    ASSERT_FALSE(exp.empty());
    for (long row = 1; row <= a.of_rowcount(); ++row) {
        a.of_updateexpvalues(row);
        std::string colour = a.of_getexpvalue(exp, 1);
        EXPECT_EQ(colour, a.of_getitemstring(row, "status") == "T" ? "8421504" : "33554432") << row;
    }
    // The summary's total is evaluated once, at the last row.
    EXPECT_EQ(a.of_evaluate(a.of_rowcount(), "sum(salary for all)"),
              a.of_describe("Evaluate('sum(salary for all)', 0)"));
    sqlca.Disconnect();
}

} // namespace
} // namespace fenqar
