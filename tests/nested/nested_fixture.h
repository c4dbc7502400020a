// Departments and their employees in SQLite, with report definitions that nest them, for the
// tests of nested reports: the definitions live in a temporary library folder and the host's
// default transaction is connected to the database.
#pragma once

#include "host/datawindow/library.h"
#include "host/datawindow/report.h"
#include "host/ui/scripted_front.h"
#include "tests/support/support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace fenqar::test {

// The ids are spread over the departments on purpose of order: by emp_id, department 1 gives Ann
// and Cy, department 2 gives Bob, Dee and Eve, and department 3 gives nobody. Tests compare
// against these names and counts, so a changed row affects them. Dee's salary is NULL.
inline const char kNestedSql[] = R"sql(
CREATE TABLE dept (dept_id INTEGER PRIMARY KEY, dept_name TEXT);
INSERT INTO dept VALUES (1, 'Sales'), (2, 'R&D'), (3, 'Empty');
CREATE TABLE emp (emp_id INTEGER PRIMARY KEY, name TEXT, dept_id INTEGER, salary REAL);
INSERT INTO emp VALUES (10, 'Ann', 1, 100.5), (11, 'Bob', 2, 200), (12, 'Cy', 1, 150),
                       (13, 'Dee', 2, NULL), (14, 'Eve', 2, 75);
)sql";

// The employees of one department.
inline const char kEmpOfDept[] = R"srd(release 9;
datawindow(units=0 processing=0 )
header(height=64 )
detail(height=72 )
table(column=(type=long name=emp_id dbname="emp.emp_id" )
 column=(type=char(20) name=name dbname="emp.name" )
 column=(type=decimal(2) name=salary dbname="emp.salary" )
 retrieve="SELECT emp_id, name, salary FROM emp WHERE dept_id = :al_dept ORDER BY emp_id"
 arguments=(("al_dept", number)) )
text(band=header text="Employee" x="9" y="4" height="56" width="400" name=emp_t )
column(band=detail id=2 x="9" y="4" height="60" width="400" name=name )
column(band=detail id=3 x="420" y="4" height="60" width="300" format="#,##0.00" name=salary )
)srd";

// Every employee, without retrieval arguments.
inline const char kAllEmp[] = R"srd(release 9;
datawindow(units=0 processing=0 )
detail(height=72 )
table(column=(type=long name=emp_id dbname="emp.emp_id" )
 column=(type=char(20) name=name dbname="emp.name" )
 retrieve="SELECT emp_id, name FROM emp ORDER BY emp_id" )
column(band=detail id=2 x="9" y="4" height="60" width="400" name=name )
)srd";

// A parent of departments whose detail nests their employees under `name`; its summary nests
// department 2's.
inline std::string dept_parent(const std::string& name) {
    // The text is cut at the control name, the only part that varies. The detail report's argument
    // is the column dept_id, taken from the parent row, while the summary's is the constant 2 and
    // gives the same employees whichever row it is evaluated on.
    return R"srd(release 9;
datawindow(units=0 processing=0 )
header(height=80 )
detail(height=240 )
summary(height=240 )
table(column=(type=long name=dept_id dbname="dept.dept_id" )
 column=(type=char(40) name=dept_name dbname="dept.dept_name" )
 retrieve="SELECT dept_id, dept_name FROM dept ORDER BY dept_id" )
column(band=detail id=2 x="9" y="4" height="60" width="400" name=dept_name )
report(band=detail dataobject="d_emp_of_dept" x="110" y="80" height="160" width="1000" nest_arguments=(("dept_id")) name=)srd" +
           name + R"srd( )
report(band=summary dataobject="d_emp_of_dept" x="9" y="80" height="160" width="1000" nest_arguments=(("2")) name=dw_summary )
)srd";
}

// Builds a fresh database and library folder for each test. The library folders, the transaction
// and the front are shared by the whole process, so TearDown gives back the folders and the front
// and disconnects.
class NestedDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        write("d_emp_of_dept", kEmpOfDept);
        write("d_all_emp", kAllEmp);
        // These two parents differ in nothing but the name of the detail's report control, so a
        // difference between their results comes from that name.
        write("d_dept_free", dept_parent("dw_emp"));
        write("d_dept_dw1", dept_parent("dw_1"));
        saved_folders_ = host::DefinitionLibrary::instance().folders();
        // Replaces the whole list, so that only definitions written by the tests can be found.
        // Further ones may be written later, as long as that happens before they are loaded.
        host::DefinitionLibrary::instance().set_folders({dir_.path()});
        host::sql::Transaction& sqlca = host::SQLCA();
        sqlca.DBMS = "SQLite";
        sqlca.Database = (dir_ / "nested.db").string();
        // The database file does not exist yet in the new temporary folder, so the connection has
        // to be allowed to create it.
        sqlca.DBParm = "Create=Yes";
        ASSERT_EQ(sqlca.Connect(), 0) << sqlca.SQLErrText;
        // Passes the script with its four statements in a single call; a failure stops the set-up
        // before the test body runs.
        ASSERT_EQ(sqlca.ExecuteImmediate(kNestedSql), 0) << sqlca.SQLErrText;
        previous_front_ = host::ui::install_front(std::make_unique<host::ui::ScriptedFront>());
    }
    void TearDown() override {
        host::ui::install_front(std::move(previous_front_));
        // Disconnects while dir_, which holds the database file, still exists; members are
        // destroyed only after TearDown.
        host::SQLCA().Disconnect();
        host::DefinitionLibrary::instance().set_folders(saved_folders_);
    }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the definition can be loaded
        // at once. Writing an existing name again replaces its text.
        std::ofstream(dir_ / (name + ".srd")) << text;
    }
    const host::ui::ScriptedFront& front() const {
        return static_cast<const host::ui::ScriptedFront&>(host::ui::front());
    }
    // A DataStore on definition `name`, retrieved through the default transaction.
    std::unique_ptr<host::DataStore> retrieved(const std::string& name) {
        // The caller owns the result and must keep it alive for as long as an adapter is bound to
        // it.
        auto ds = std::make_unique<host::DataStore>();
        EXPECT_EQ(ds->set_data_object(name), 1) << name;
        ds->set_trans_object(&host::SQLCA());
        // Zero rows are accepted here, as an empty result is a valid parent; only a negative
        // result counts as a failure.
        EXPECT_GE(ds->retrieve(), 0) << name;
        return ds;
    }

    TempDir dir_;
    std::vector<std::filesystem::path> saved_folders_;
    std::unique_ptr<host::ui::Front> previous_front_;
};

} // namespace fenqar::test
