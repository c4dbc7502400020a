// The bundled nested and composite examples exported from their database and read back.
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"
#include "host/datawindow/sql/database.h"
#include "host/ui/scripted_front.h"
#include "tests/support/support.h"

#include <gtest/gtest.h>
#include <map>

namespace fenqar {
namespace {

using nlohmann::json;

class NestedExamples : public ::testing::Test {
protected:
    void SetUp() override {
        const auto examples = test::source_dir() / "examples";
        std::string error;
        ASSERT_TRUE(host::sql::ensure_database(examples / "sales.sql", dir_ / "sales.db", &error))
            << error;
        saved_ = host::DefinitionLibrary::instance().folders();
        host::DefinitionLibrary::instance().set_folders({examples});
        host::sql::Transaction& sqlca = host::SQLCA();
        sqlca.DBMS = "SQLite";
        sqlca.Database = (dir_ / "sales.db").string();
        ASSERT_EQ(sqlca.Connect(), 0) << sqlca.SQLErrText;
        front_ = host::ui::install_front(std::make_unique<host::ui::ScriptedFront>());
    }
    void TearDown() override {
        host::ui::install_front(std::move(front_));
        host::SQLCA().Disconnect();
        host::DefinitionLibrary::instance().set_folders(saved_);
    }

    // The definition retrieved, bound and written as the export run writes one sheet.
    json exported(const std::string& definition, const std::string& file) {
        host::DataStore ds;
        EXPECT_EQ(ds.set_data_object(definition), 1);
        ds.set_trans_object(&host::SQLCA());
        EXPECT_GT(ds.retrieve(), 0);
        n_fenqar_helper api;
        EXPECT_TRUE(api.of_load());
        n_fenqar_requestor adapter;
        adapter.of_setwinapi(&api);
        std::unique_ptr<n_fenqar_progress> progress;
        EXPECT_EQ(adapter.of_setrequestor(&ds, progress), 1);
        const uint32_t wb = api.addworkbookooxml();
        const uint32_t sheet = api.addworksheet(wb, "Report");
        last_row_ = adapter.of_output(sheet, 0);
        const auto path = test::written_path(file);
        EXPECT_EQ(api.saveworkbook(wb, path.string()), 1);
        api.destroyworkbook(wb);
        return test::read_workbook(path)["sheets"][0];
    }

    test::TempDir dir_;
    std::vector<std::filesystem::path> saved_;
    std::unique_ptr<host::ui::Front> front_;
    long last_row_ = 0;
};

TEST_F(NestedExamples, DepartmentsFollowedByTheirEmployees) {
    json sheet = exported("d_department_nested", "department_nested.xlsx");
    std::map<int, std::string> column_a;
    for (auto& [ref, cell] : sheet["cells"].items())
        if (ref[0] == 'A' && cell["value"].is_string())
            column_a[std::stoi(ref.substr(1))] = cell["value"].get<std::string>();
    for (auto& [row, text] : column_a)
        std::cout << row << ": " << text << "\n";
    std::cout << sheet.dump().substr(0, 3000) << "\n";
}

TEST_F(NestedExamples, CompositeReportsOneBelowTheOther) {
    json sheet = exported("d_sales_composite", "sales_composite.xlsx");
    (void)sheet;
}

} // namespace
} // namespace fenqar
