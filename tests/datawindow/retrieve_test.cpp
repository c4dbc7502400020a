// Retrieval through a transaction object, drop-down and nested reports, crosstabs.
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"
#include "host/ui/scripted_front.h"
#include "tests/support/support.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fenqar::host {
namespace {

// Runs report retrieval end to end against a SQLite file. The fixture writes the definitions below
// as .srd files, points the shared definition library at their folder, connects sqlca_, runs this
// script and swaps in a front that records message boxes. A test then usually takes a DataStore
// from store(), retrieves, and compares items and describe() answers with values worked out from
// these rows. They are chosen for their edges: department 3 has no employees, Dee has no salary or
// hire date, O'Hara carries a quote, and West sold twice in Q1. Changing a row here changes
// expected numbers in many tests.
const char kSql[] = R"sql(
CREATE TABLE dept (dept_id INTEGER PRIMARY KEY, dept_name TEXT);
INSERT INTO dept VALUES (1, 'Sales'), (2, 'R&D'), (3, 'Empty');
CREATE TABLE emp (emp_id INTEGER PRIMARY KEY, name TEXT, dept_id INTEGER, salary REAL,
                  hired TEXT);
INSERT INTO emp VALUES (10, 'Ann', 1, 100.5, '2020-01-02'), (11, 'Bob', 2, 200, '2021-03-04'),
                       (12, 'O''Hara', 1, 150, '2022-05-06'), (13, 'Dee', 2, NULL, NULL);
CREATE TABLE sale (region TEXT, quarter TEXT, amount REAL);
INSERT INTO sale VALUES ('West', 'Q1', 10), ('West', 'Q1', 5), ('East', 'Q2', 7),
                        ('West', 'Q3', 1), ('East', 'Q1', 2);
)sql";

// Every argument type, echoed back by the statement.
const char kArgs[] = R"srd(release 9;
datawindow(units=0 processing=0 )
detail(height=80 )
table(column=(type=char(40) name=s dbname="s" )
 column=(type=long name=n dbname="n" )
 column=(type=decimal(2) name=d dbname="d" )
 column=(type=date name=dt dbname="dt" )
 column=(type=datetime name=dtm dbname="dtm" )
 column=(type=time name=t dbname="t" )
 column=(type=long name=hits dbname="hits" )
 retrieve="SELECT :as_s AS s, :al_n AS n, :adc_d AS d, :ad_dt AS dt, :adt_dtm AS dtm, :at_t AS t, (SELECT count(*) FROM emp WHERE name = :as_s) AS hits"
 arguments=(("as_s", string),("al_n", number),("adc_d", decimal),("ad_dt", date),("adt_dtm", datetime),("at_t", time)) )
compute(band=detail expression="as_s + '/' + string(al_n)" x="0" y="0" width="100" height="60" name=c_args )
)srd";

// Plays two parts: the drop-down list behind dept_id in d_emp, and a plain three-row report for
// the retrieval events. Other definitions refer to it as d_dept, so the file name given in SetUp
// has to match.
const char kDept[] = R"srd(release 9;
datawindow(units=0 processing=1 )
detail(height=76 )
table(column=(type=long name=dept_id dbname="dept.dept_id" )
 column=(type=char(40) name=dept_name dbname="dept.dept_name" )
 retrieve="SELECT dept_id, dept_name FROM dept ORDER BY dept_id" )
column(band=detail id=2 x="9" y="4" height="64" width="800" name=dept_name )
)srd";

// PBSELECT, a drop-down department and a sort of its own.
const char kEmp[] = R"srd(release 9;
datawindow(units=0 processing=0 )
header(height=72 )
detail(height=72 )
table(column=(type=long name=emp_id dbname="emp.emp_id" )
 column=(type=char(20) name=name dbname="emp.name" )
 column=(type=long name=dept_id dbname="emp.dept_id" )
 column=(type=decimal(2) name=salary dbname="emp.salary" )
 retrieve="PBSELECT( VERSION(400) TABLE(NAME=~"emp~" ) COLUMN(NAME=~"emp.emp_id~") COLUMN(NAME=~"emp.name~") COLUMN(NAME=~"emp.dept_id~") COLUMN(NAME=~"emp.salary~")) "
 sort="name D" )
column(band=detail id=2 x="9" y="4" height="60" width="400" name=name )
column(band=detail id=3 x="420" y="4" height="60" width="400" name=dept_id dddw.name=d_dept dddw.datacolumn=dept_id dddw.displaycolumn=dept_name )
)srd";

// The employees of one department: nested per row of d_dept_nested.
const char kEmpOfDept[] = R"srd(release 9;
datawindow(units=0 processing=0 )
detail(height=72 )
table(column=(type=long name=emp_id dbname="emp.emp_id" )
 column=(type=char(20) name=name dbname="emp.name" )
 retrieve="PBSELECT( VERSION(400) TABLE(NAME=~"emp~" ) COLUMN(NAME=~"emp.emp_id~") COLUMN(NAME=~"emp.name~")WHERE(    EXP1 =~"emp.dept_id~"   OP =~"=~"    EXP2 =~":al_dept~" ) ) ORDER(NAME=~"emp.emp_id~" ASC=yes ) ARG(NAME = ~"al_dept~" TYPE = number) "
 arguments=(("al_dept", number)) )
column(band=detail id=2 x="9" y="4" height="60" width="400" name=name )
)srd";

// Nests the same report twice with different kinds of argument. In the detail band "dept_id" is
// read from each row, so rows 1, 2 and 3 get their own employees; in the summary the literal "2"
// picks department 2 whatever the row.
const char kDeptNested[] = R"srd(release 9;
datawindow(units=0 processing=0 )
header(height=80 )
detail(height=240 )
summary(height=240 )
table(column=(type=long name=dept_id dbname="dept.dept_id" )
 column=(type=char(40) name=dept_name dbname="dept.dept_name" )
 retrieve="SELECT dept_id, dept_name FROM dept ORDER BY dept_id" )
column(band=detail id=2 x="9" y="4" height="60" width="400" name=dept_name )
report(band=detail dataobject="d_emp_of_dept" x="9" y="80" height="160" width="1000" nest_arguments=(("dept_id")) name=dw_1 )
report(band=summary dataobject="d_emp_of_dept" x="9" y="80" height="160" width="1000" nest_arguments=(("2")) name=dw_summary )
)srd";

// One template column, amount, stands for a whole run of generated ones. The sale rows hold
// quarters Q1, Q2 and Q3, so the cells become amount, amount_1 and amount_2, with one row for each
// region and grand_sum_amount adding across the row.
const char kCrosstab[] = R"srd(release 9;
datawindow(units=0 processing=4 )
header[1](height=80 )
header[2](height=72 )
summary(height=80 )
detail(height=76 )
table(column=(type=char(20) name=region dbname="region" )
 column=(type=char(2) name=quarter dbname="quarter" )
 column=(type=decimal(2) name=amount dbname="amount" )
 retrieve="SELECT region, quarter, amount FROM sale" )
text(band=header[2] text="@quarter" x="329" y="4" height="64" width="320" name=quarter_t )
text(band=header[2] text="Region" x="9" y="4" height="64" width="300" name=region_t )
text(band=header[2] text="Total" x="669" y="4" height="64" width="360" name=grand_amount_t )
column(band=detail id=1 x="9" y="4" height="64" width="300" name=region )
column(band=detail id=3 x="329" y="4" height="64" width="320" format="#,##0.00" name=amount )
compute(band=detail expression="crosstabsum(1)" x="669" y="4" height="64" width="360" name=grand_sum_amount )
compute(band=summary expression="sum(amount for all )" x="329" y="4" height="64" width="320" name=compute_1 )
compute(band=summary expression="sum(grand_sum_amount for all )" x="669" y="4" height="64" width="360" name=compute_2 )
crosstab(band = detail crosstabonly = yes columns = "quarter" rows = "region" values = "sum(amount for crosstab)" sourcenames = "region, quarter, amount")
)srd";

// Has no retrieve statement of its own: its rows come from the three reports it holds. Its
// argument al_dept is handed on to d_emp_of_dept through nest_arguments, while the other two
// reports take none.
const char kComposite[] = R"srd(release 9;
datawindow(units=0 processing=5 )
detail(height=1100 )
table(column=(type=char(10) name=a dbname="a" ) arguments=(("al_dept", number)) )
report(band=detail dataobject="d_emp" x="9" y="8" height="320" width="3320" name=dw_emp )
report(band=detail dataobject="d_emp_of_dept" x="9" y="352" height="320" width="1600" nest_arguments=(("al_dept")) name=dw_of_dept )
report(band=detail dataobject="d_dept_nested" x="9" y="696" height="400" width="1920" name=dw_nested )
)srd";

// Keeps two pieces of process-wide state in order, the library's folders and the installed front:
// SetUp replaces both and TearDown puts the earlier ones back, so tests that run later see what
// was there before. The stores a test creates are locals of its body and go away before the
// fixture does, which keeps the transaction pointer they were given valid for their whole life.
class Retrieve : public ::testing::Test {
protected:
    // The order matters: definitions are on disk before a store loads one by name, and the
    // connection is open before the script runs. A failed ASSERT here makes GoogleTest skip the
    // test body but still call TearDown.
    void SetUp() override {
        // The first element spells out std::pair and so fixes the element type as two const char
        // pointers; the braced entries after it convert to that type. Each name becomes a file
        // name and must equal the dataobject or dddw.name by which other definitions refer to it.
        for (auto [name, text] : {std::pair{"d_args", kArgs},
                                  {"d_dept", kDept},
                                  {"d_emp", kEmp},
                                  {"d_emp_of_dept", kEmpOfDept},
                                  {"d_dept_nested", kDeptNested},
                                  {"d_crosstab", kCrosstab},
                                  {"d_composite", kComposite}}) {
            // The stream is a temporary, so it is flushed and closed at the end of this statement,
            // before anything reads the file.
            std::ofstream(dir_ / (std::string(name) + ".srd")) << text;
        }
        // Read before the next line overwrites it; TearDown needs the earlier list to restore it.
        saved_folders_ = DefinitionLibrary::instance().folders();
        DefinitionLibrary::instance().set_folders({dir_.path()});
        sqlca_.DBMS = "SQLite";
        sqlca_.Database = (dir_ / "test.db").string();
        // The database file is not in the folder yet, so the connection has to be allowed to
        // create it. The second connection in AfterNestedRetrievalTheDatabaseTakesWrites opens the
        // same file later and leaves this out.
        sqlca_.DBParm = "Create=Yes";
        ASSERT_EQ(sqlca_.Connect(), 0) << sqlca_.SQLErrText;
        ASSERT_EQ(sqlca_.ExecuteImmediate(kSql), 0) << sqlca_.SQLErrText;
        // install_front hands back the front it replaces, and the fixture owns that one until
        // TearDown. With the scripted front in place a message box is recorded for boxes() to
        // report.
        previous_front_ = ui::install_front(std::make_unique<ui::ScriptedFront>());
    }
    void TearDown() override {
        ui::install_front(std::move(previous_front_));
        DefinitionLibrary::instance().set_folders(saved_folders_);
    }
    // The cast is unchecked and holds just between SetUp and TearDown, while the installed front
    // is the ScriptedFront.
    const ui::ScriptedFront& front() const {
        return static_cast<const ui::ScriptedFront&>(ui::front());
    }
    // A DataStore on `name`, its transaction set.
    std::unique_ptr<DataStore> store(const char* name) {
        auto ds = std::make_unique<DataStore>();
        // EXPECT and not ASSERT, because ASSERT returns from the function without a value and so
        // compiles in void functions alone. After a failure the caller still gets a usable
        // pointer, and the test goes on to report what else differs.
        EXPECT_EQ(ds->set_data_object(name), 1) << name;
        EXPECT_EQ(ds->set_trans_object(&sqlca_), 1);
        return ds;
    }

    // Members are destroyed in reverse order, so the transaction goes before the folder that holds
    // its database file. Keep dir_ declared first.
    test::TempDir dir_;
    sql::Transaction sqlca_;
    std::vector<std::filesystem::path> saved_folders_;
    std::unique_ptr<ui::Front> previous_front_;
};

// The statement selects its own arguments without a FROM, so exactly one row comes back and each
// column shows how its argument was bound and then converted to the column's type.
TEST_F(Retrieve, ArgumentsOfEveryTypeAreBoundAndTyped) {
    auto ds = store("d_args");
    // Values are matched to the definition's arguments by position, as_s first and at_t last. The
    // string has a quote in it to show that it travels as a value and is not pasted into the SQL.
    ASSERT_EQ(ds->retrieve("O'Hara", 42, 3.456, Date{2024, 2, 29},
                           DateTime{{2024, 1, 2}, {3, 4, 5}}, Time{13, 14, 15}),
              1);
    EXPECT_EQ(ds->get_item_string(1, "s"), "O'Hara");
    EXPECT_EQ(ds->get_item_number(1, "n"), 42);
    // The column is decimal(2), so 3.456 comes back rounded to 3.46.
    EXPECT_EQ(ds->get_item_decimal(1, "d"), 3.46);
    EXPECT_EQ(ds->get_item_date(1, "dt"), (Date{2024, 2, 29}));
    EXPECT_EQ(ds->get_item_datetime(1, "dtm"), (DateTime{{2024, 1, 2}, {3, 4, 5}}));
    EXPECT_EQ(ds->get_item_time(1, "t"), (Time{13, 14, 15}));
    EXPECT_EQ(ds->get_item_number(1, "hits"), 1); // the quote is data, found as it stands
    // Expressions read the arguments by name.
    EXPECT_EQ(ds->describe("Evaluate('c_args', 1)"), "O'Hara/42");
    EXPECT_EQ(ds->describe("Evaluate('al_n * 2', 1)"), "84");

    // Text in another type's place converts; SQL text stays a value; missing and null
    // arguments bind null.
    ASSERT_EQ(ds->retrieve("x' OR '1'='1", "7", Value(), Value::null(ValueType::date)), 1);
    EXPECT_EQ(ds->get_item_number(1, "n"), 7);
    // Pasted into the statement, this text would make the condition true for all four employees
    // and count 4. As a bound value it is a name that nobody has, so the count is 0.
    EXPECT_EQ(ds->get_item_number(1, "hits"), 0);
    // The empty Value and the typed null date both arrive as null; the last two arguments were
    // left out of the call altogether and at_t reads as null as well.
    EXPECT_FALSE(ds->get_item_decimal(1, "d").has_value());
    EXPECT_FALSE(ds->get_item_date(1, "dt").has_value());
    EXPECT_FALSE(ds->get_item_time(1, "t").has_value());
    // The shortened argument list above led to no message box, neither an error nor a question.
    EXPECT_TRUE(front().boxes().empty());
}

// The select lists no order, so the row numbers below rest on the definition's sort "name D":
// O'Hara, Dee, Bob, Ann. The items are then read by column name, whose dbname matches a name in
// the PBSELECT text.
TEST_F(Retrieve, PbselectSortsAndMapsColumnsByName) {
    auto ds = store("d_emp");
    ASSERT_EQ(ds->retrieve(), 4);
    // The definition's sort applies after the retrieval.
    EXPECT_EQ(ds->get_item_string(1, "name"), "O'Hara");
    EXPECT_EQ(ds->get_item_string(4, "name"), "Ann");
    EXPECT_FALSE(ds->get_item_decimal(2, "salary").has_value()); // Dee: null salary
    EXPECT_EQ(ds->get_item_decimal(3, "salary"), 200);
    EXPECT_EQ(ds->get_row(), 1);
}

// The child exists as soon as the definition is loaded, with no rows. Retrieving the parent fills
// it, and lookup_display then turns a department number into the child's display column.
TEST_F(Retrieve, DropDownChildIsRetrievedAndLooksUpDisplayValues) {
    auto ds = store("d_emp");
    DataWindowChild* child = nullptr;
    ASSERT_EQ(ds->get_child("dept_id", child), 1);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->type_of(), 19);
    EXPECT_EQ(child->row_count(), 0);
    ASSERT_EQ(ds->retrieve(), 4);
    EXPECT_EQ(child->row_count(), 3);
    EXPECT_EQ(ds->lookup_display(1, "dept_id"), "Sales"); // O'Hara, department 1
    EXPECT_EQ(ds->lookup_display(2, "dept_id"), "R&D");
    EXPECT_EQ(ds->describe("Evaluate('lookupdisplay(dept_id)', 2)"), "R&D");
    // A value the child does not hold shows itself.
    ASSERT_EQ(ds->set_item(2, "dept_id", Value(9)), 1);
    // The departments run from 1 to 3, so 9 finds no row in the child and its own text is shown.
    EXPECT_EQ(ds->lookup_display(2, "dept_id"), "9");
    // Starts out as a real pointer on purpose: the null check below then proves that a failed
    // get_child clears it and does not leave the old value.
    DataWindowChild* none = child;
    EXPECT_EQ(ds->get_child("name", none), -1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(ds->get_child("nosuch", none), -1);

    // A child that already has rows is not retrieved again.
    child->reset();
    // On the emptied child the new row becomes row 1, which the next two calls fill. One row is
    // enough to count as having rows.
    child->insert_row(0);
    child->set_item(1, "dept_id", Value(1));
    child->set_item(1, "dept_name", Value("Mine"));
    ASSERT_EQ(ds->retrieve(), 4);
    // A fresh retrieval would have brought back three departments and the name Sales. One row and
    // "Mine" show that the parent's retrieval left the child as it was.
    EXPECT_EQ(child->row_count(), 1);
    EXPECT_EQ(ds->lookup_display(1, "dept_id"), "Mine");
}

TEST_F(Retrieve, DetailNestedReportHasAnInstancePerRow) {
    auto ds = store("d_dept_nested");
    ASSERT_EQ(ds->retrieve(), 3);
    // Reports in the bands of an ordinary report are no children.
    DataWindowChild* child = nullptr;
    EXPECT_EQ(ds->get_child("dw_1", child), -1);
    // Expected names by department, in emp_id order. The third list is empty: department 3 still
    // gets a valid instance, just one with no rows.
    const std::vector<std::string> names[] = {{"Ann", "O'Hara"}, {"Bob", "Dee"}, {}};
    for (long row = 1; row <= 3; ++row) {
        DwObject o = ds->nested_object("dw_1", row);
        ASSERT_TRUE(o.valid()) << row;
        const auto& want = names[row - 1];
        ASSERT_EQ(o.row_count(), static_cast<long>(want.size())) << row;
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(o.report()->get_item_string(static_cast<long>(i) + 1, "name"), want[i]);
        // Syntax + CR LF + data reproduces the instance with its rows.
        DataStore copy;
        // The copy is built from text alone, with no transaction, so its rows can come from
        // nowhere but the data part. For department 3 that part holds no rows and creation must
        // still succeed.
        ASSERT_EQ(copy.create(o.syntax() + "\r\n" + o.syntax_data()), 1);
        EXPECT_EQ(copy.row_count(), o.row_count());
        EXPECT_EQ(copy.describe("DataWindow.Data"), o.describe("DataWindow.Data"));
        EXPECT_EQ(copy.describe("DataWindow.Table.Arguments"), "al_dept\tnumber");
    }
    // The summary's report is retrieved once, with its literal argument.
    DwObject s1 = ds->nested_object("dw_summary", 1), s3 = ds->nested_object("dw_summary", 3);
    // Comparing the pointers, not the data, shows that rows 1 and 3 lead to the very same
    // instance.
    EXPECT_EQ(s1.report(), s3.report());
    EXPECT_EQ(s1.describe("DataWindow.Data"), "11\tBob\n13\tDee");
    // Out of range and unknown names give invalid handles that answer empty.
    for (DwObject bad : {ds->nested_object("dw_1", 0), ds->nested_object("dw_1", 4),
                         ds->nested_object("dept_name", 1), ds->nested_object("nosuch", 1)}) {
        // An invalid handle may be asked anything without a check first: text is empty, counts are
        // 0 and a property answers "!", as describe does for things that do not exist.
        EXPECT_FALSE(bad.valid());
        EXPECT_EQ(bad.syntax(), "");
        EXPECT_EQ(bad.row_count(), 0);
        EXPECT_EQ(bad.describe("DataWindow.Processing"), "!");
    }
    // Instances follow their rows through a sort; a new retrieval drops the old handles.
    DwObject first = ds->nested_object("dw_1", 1);
    ASSERT_EQ(ds->set_sort("dept_id D"), 1);
    ASSERT_EQ(ds->sort(), 1);
    // Descending order puts the departments at 3, 2, 1, so the instance that stood at row 1 must
    // now be found at row 3, as the same object.
    EXPECT_EQ(ds->nested_object("dw_1", 3).report(), first.report());
    ASSERT_EQ(ds->retrieve(), 3);
    EXPECT_FALSE(first.valid());
}

// A report retrieved from a nested report's instance with the values that instance was
// retrieved with takes its rows without reading the database again; other values, another
// definition or an instance changed since are read from the database.
TEST_F(Retrieve, AnInstanceRetrievedTheSameWayLendsItsRows) {
    // Each check below tells by one name where the rows came from. "Ann" means they were lent by
    // the instance, "Changed" means they were read from the database.
    auto parent = store("d_dept_nested");
    ASSERT_EQ(parent->retrieve(), 3);
    const DataWindowChild* sales = parent->built_nested_instance("dw_1", 1);
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales, parent->nested_object("dw_1", 1).report());
    // Row 4 is past the last of three rows, so the answer is null and not an invalid handle as
    // nested_object would give.
    EXPECT_EQ(parent->built_nested_instance("dw_1", 4), nullptr);
    // Runs after the instance was filled, so from here on the instance and the database disagree
    // about employee 10.
    ASSERT_EQ(sqlca_.ExecuteImmediate("UPDATE emp SET name = 'Changed' WHERE emp_id = 10"), 0);

    auto copy = store("d_emp_of_dept");
    EXPECT_EQ(copy->retrieve_from(*sales, {Value(1.0)}), 2);
    EXPECT_EQ(copy->describe("DataWindow.Data"), "10\tAnn\n12\tO'Hara");
    // Borrowed rows leave the same traces as a read: the transaction reports two rows, and the
    // argument is kept for retrieval_arguments().
    EXPECT_EQ(sqlca_.SQLNRows, 2);
    EXPECT_EQ(copy->retrieval_arguments().at(0).num(), 1.0);
    // Another value, or another definition of the same columns, reads the database.
    EXPECT_EQ(copy->retrieve_from(*sales, {Value(2.0)}), 2);
    EXPECT_EQ(copy->describe("DataWindow.Data"), "11\tBob\n13\tDee");
    DataStore other;
    // Created from the instance's own syntax, so columns and statement agree, yet it is a separate
    // definition. That is enough to refuse the loan.
    ASSERT_EQ(other.create(sales->describe("DataWindow.Syntax")), 1);
    other.set_trans_object(&sqlca_);
    EXPECT_EQ(other.retrieve_from(*sales, {Value(1.0)}), 2);
    EXPECT_EQ(other.describe("DataWindow.Data"), "10\tChanged\n12\tO'Hara");
    // An instance changed after its retrieval no longer stands for the database.
    auto* changed = const_cast<DataWindowChild*>(sales);
    // A third name makes the outcomes distinct: "Local" would mean the edited rows were lent,
    // "Ann" the rows as first read. The check below expects "Changed", a new read. The cast is
    // needed because built_nested_instance returns a pointer to const.
    ASSERT_EQ(changed->set_item(1, "name", Value(std::string("Local"))), 1);
    EXPECT_EQ(copy->retrieve_from(*sales, {Value(1.0)}), 2);
    EXPECT_EQ(copy->describe("DataWindow.Data"), "10\tChanged\n12\tO'Hara");
}

// The instances of a nested report share one definition: a change to one instance stays its
// own, and objects the definition leaves unnamed are named alike in every instance.
TEST_F(Retrieve, InstancesShareTheirDefinitionUntilOneIsChanged) {
    // The line object has no name in the text and is reached as obj_2. The values changed further
    // down all start from here: x 9, colour 16777215, detail height 72 and x2 400.
    std::ofstream(dir_ / "d_emp_lined.srd") << R"srd(release 9;
datawindow(units=0 processing=0 color=16777215 )
detail(height=72 )
table(column=(type=long name=emp_id dbname="emp.emp_id" )
 column=(type=char(20) name=name dbname="emp.name" )
 retrieve="SELECT emp_id, name FROM emp WHERE dept_id = :al_dept ORDER BY emp_id"
 arguments=(("al_dept", number)) )
column(band=detail id=2 x="9" y="4" height="60" width="400" name=name )
line(band=detail x1="0" y1="70" x2="400" y2="70" )
)srd";
    std::ofstream(dir_ / "d_dept_lined.srd") << R"srd(release 9;
datawindow(units=0 processing=0 )
detail(height=240 )
table(column=(type=long name=dept_id dbname="dept.dept_id" )
 retrieve="SELECT dept_id FROM dept ORDER BY dept_id" )
report(band=detail dataobject="d_emp_lined" x="9" y="80" height="160" width="1000" nest_arguments=(("dept_id")) name=dw_1 )
)srd";
    auto ds = store("d_dept_lined");
    ASSERT_EQ(ds->retrieve(), 3);
    DwObject a = ds->nested_object("dw_1", 1), b = ds->nested_object("dw_1", 2);
    ASSERT_TRUE(a.valid() && b.valid());
    EXPECT_EQ(a.describe("obj_2.x2"), "400");
    EXPECT_EQ(b.describe("obj_2.x2"), "400");
    // The changes run from left to right in one call, so obj_2 is first altered and then
    // destroyed, and an empty answer means that all of them were accepted. The describe after it
    // therefore gives "!" for obj_2.x2 and not 300.
    EXPECT_EQ(a.report()->modify("name.x='50' obj_2.x2='300' DataWindow.Color='255' "
                                 "DataWindow.Detail.Height='99' destroy obj_2"),
              "");
    EXPECT_EQ(a.describe("name.x DataWindow.Color DataWindow.Detail.Height obj_2.x2"),
              "50\n255\n99\n!");
    // The second instance must still show all four original values, or the first one has written
    // to the shared definition and not to its own.
    EXPECT_EQ(b.describe("name.x DataWindow.Color DataWindow.Detail.Height obj_2.x2"),
              "9\n16777215\n72\n400");
    EXPECT_EQ(ds->nested_object("dw_1", 3).describe("obj_2.x2"), "400");
    EXPECT_EQ(a.describe("DataWindow.Data"), "10\tAnn\n12\tO'Hara");
    EXPECT_EQ(b.describe("DataWindow.Data"), "11\tBob\n13\tDee");
    // An instance built after one was changed reads the definition as it was loaded.
    ASSERT_EQ(ds->set_item(3, "dept_id", Value(99.0)), 1);
    // Row 3 now carries department 99, so its report has to be built for the new value. Nobody
    // works there, which is why the instance is valid but has no rows.
    DwObject late = ds->nested_object("dw_1", 3);
    ASSERT_TRUE(late.valid());
    EXPECT_EQ(late.describe("name.x obj_2.x2 DataWindow.Color"), "9\n400\n16777215");
    EXPECT_EQ(late.row_count(), 0);
}

// The instances are read under one hold of the database, given up when the retrieval ends.
TEST_F(Retrieve, AfterNestedRetrievalTheDatabaseTakesWrites) {
    auto ds = store("d_dept_nested");
    ASSERT_EQ(ds->retrieve(), 3);
    sql::Transaction other;
    other.DBMS = "SQLite";
    other.Database = sqlca_.Database;
    // With no busy timeout SQLite refuses a locked write at once. A lock left behind by the
    // retrieval therefore fails the update below and is not hidden by waiting.
    other.DBParm = "BusyTimeout=0";
    ASSERT_EQ(other.Connect(), 0) << other.SQLErrText;
    EXPECT_EQ(other.ExecuteImmediate("UPDATE emp SET name = 'New' WHERE emp_id = 11"), 0)
        << other.SQLErrText;
    ASSERT_EQ(ds->retrieve(), 3);
    // The renamed Bob comes from the other connection's update, so the second retrieval really
    // went back to the database.
    EXPECT_EQ(ds->nested_object("dw_1", 2).describe("DataWindow.Data"), "11\tNew\n13\tDee");
}

TEST_F(Retrieve, CompositeOfThreeReports) {
    auto ds = store("d_composite");
    DataWindowChild* emp = nullptr;
    // Before the retrieval the children exist without rows.
    ASSERT_EQ(ds->get_child("dw_emp", emp), 1);
    EXPECT_EQ(emp->row_count(), 0);
    // The 2 is al_dept, which reaches d_emp_of_dept and selects Bob and Dee. The result is 1
    // because the composite itself counts as a single row, however many rows its reports hold.
    ASSERT_EQ(ds->retrieve(2), 1);
    // Asked for again after the retrieval, so that nothing below rests on the pointer taken before
    // it.
    ASSERT_EQ(ds->get_child("dw_emp", emp), 1);
    EXPECT_EQ(emp->row_count(), 4);
    // The drop-down inside the child was retrieved with it.
    EXPECT_EQ(emp->lookup_display(2, "dept_id"), "R&D");
    DataWindowChild* of_dept = nullptr;
    ASSERT_EQ(ds->get_child("dw_of_dept", of_dept), 1);
    EXPECT_EQ(of_dept->describe("DataWindow.Data"), "11\tBob\n13\tDee");
    // A report that holds reports of its own is a child too, with its rows and its own nested
    // reports; it is the instance of the composite's one row.
    DataWindowChild* nested = nullptr;
    ASSERT_EQ(ds->get_child("dw_nested", nested), 1);
    EXPECT_EQ(nested->row_count(), 3);
    EXPECT_EQ(nested->nested_object("dw_1", 2).describe("DataWindow.Data"), "11\tBob\n13\tDee");
    // The same report is now reached through a handle, and a handle can be asked for the nested
    // reports inside it in turn. Both ways must end at department 2's employees.
    DwObject n = ds->nested_object("dw_nested", 1);
    ASSERT_TRUE(n.valid());
    EXPECT_EQ(n.row_count(), 3);
    DwObject inner = n.nested_object("dw_1", 2);
    ASSERT_TRUE(inner.valid());
    EXPECT_EQ(inner.describe("DataWindow.Data"), "11\tBob\n13\tDee");
}

// Worked from the five sale rows: East sold 2 in Q1 and 7 in Q2, total 9; West sold 10 + 5 = 15 in
// Q1 and 1 in Q3, total 16. The retrieval answers 2, the regions, not 5, the source rows.
TEST_F(Retrieve, CrosstabIsBuiltFromTheRows) {
    auto ds = store("d_crosstab");
    ASSERT_EQ(ds->retrieve(), 2);
    EXPECT_EQ(ds->describe("DataWindow.Crosstab.Columns"), "quarter");
    // The dynamic view shows the template objects.
    EXPECT_EQ(ds->describe("DataWindow.Objects"),
              "quarter_t\tregion_t\tgrand_amount_t\tregion\tamount\tgrand_sum_amount\tcompute_1\t"
              "compute_2");
    // amount_1 is no object in this view, so describe answers "!", yet get_item_decimal below can
    // read its values.
    EXPECT_EQ(ds->describe("amount_1.X"), "!");
    EXPECT_EQ(ds->get_item_string(1, "region"), "East");
    EXPECT_EQ(ds->get_item_decimal(1, "amount"), 2);   // Q1
    EXPECT_EQ(ds->get_item_decimal(1, "amount_1"), 7); // Q2
    EXPECT_FALSE(ds->get_item_decimal(1, "amount_2")); // Q3: nothing sold
    EXPECT_EQ(ds->get_item_decimal(2, "amount"), 15);
    EXPECT_EQ(ds->get_item_number(1, "grand_sum_amount"), 9);
    EXPECT_EQ(ds->get_item_number(2, "grand_sum_amount"), 16);
    EXPECT_EQ(ds->describe("Evaluate('crosstabcount(1)', 1)"), "2");
    EXPECT_EQ(ds->describe("Evaluate('crosstabmax(1)', 2)"), "15");
    // West's cells are 15, nothing and 1. The empty quarter is left out, giving 16 / 2 = 8;
    // counted as zero it would pull the average down and make the minimum above 0 as well.
    EXPECT_EQ(ds->describe("Evaluate('crosstabavg(1)', 2)"), "8");
    EXPECT_EQ(ds->describe("Evaluate('crosstabmin(1)', 2)"), "1");
    EXPECT_EQ(ds->describe("Evaluate('compute_2', 1)"), "25");
    // The suffix selects the second quarter's total, and East's 7 is the one Q2 sale. The line
    // before adds the row totals, 9 + 16 = 25.
    EXPECT_EQ(ds->describe("Evaluate('compute_1_1', 1)"), "7");
    // The source rows stay the report's data, so syntax and data rebuild the crosstab.
    DataStore copy;
    ASSERT_EQ(copy.create(ds->describe("DataWindow.Syntax") + "\r\n" +
                          ds->describe("DataWindow.Syntax.Data")),
              1);
    EXPECT_EQ(copy.row_count(), 2);
    EXPECT_EQ(copy.get_item_number(2, "grand_sum_amount"), 16);

    ASSERT_EQ(ds->modify("DataWindow.Crosstab.StaticMode=Yes"), "");
    // Static mode turns the generated objects into real ones. Each template is followed by its
    // copies _1 and _2, one for each further quarter, while the region and grand total objects
    // stay single.
    EXPECT_EQ(
        ds->describe("DataWindow.Objects"),
        "quarter_t\tquarter_t_1\tquarter_t_2\tregion_t\tgrand_amount_t\tregion\tamount\t"
        "amount_1\tamount_2\tgrand_sum_amount\tcompute_1\tcompute_1_1\tcompute_1_2\tcompute_2");
    EXPECT_EQ(ds->describe("quarter_t.Text quarter_t_1.Text quarter_t_2.Text"), "Q1\nQ2\nQ3");
    // Each copy is 340 to the right of the one before, 329, 669, 1009, and the total column, which
    // stood at 669 in the template, is moved behind them to 1349.
    EXPECT_EQ(ds->describe("amount_1.X amount_2.X grand_sum_amount.X grand_amount_t.X"),
              "669\n1009\n1349\n1349");
    EXPECT_EQ(ds->describe("amount_2.ID amount_2.Format compute_1_2.Expression"),
              "4\n#,##0.00\nsum(amount_2 for all )");
    // Static mode gives the crosstab's own rows as data, with an empty field for a quarter without
    // sales.
    EXPECT_EQ(ds->describe("DataWindow.Data"), "East\t2\t7\t\nWest\t15\t\t1");
    // In static mode the syntax is the generated report, which Create takes as it stands.
    DataStore fixed;
    ASSERT_EQ(fixed.create(ds->describe("DataWindow.Syntax") + "\r\n" +
                           ds->describe("DataWindow.Syntax.Data")),
              1);
    EXPECT_EQ(fixed.describe("amount_2.X DataWindow.Column.Count"), "1009\n4");
    EXPECT_EQ(fixed.row_count(), 2);
}

// No transaction is involved here. Import adds source rows and answers how many it took, while
// row_count() gives the regions after the crosstab has been rebuilt from all source rows.
TEST_F(Retrieve, ImportedRowsAreACrosstabsSource) {
    DataStore ds;
    ASSERT_EQ(ds.create(kCrosstab), 1);
    EXPECT_EQ(ds.row_count(), 0);
    ASSERT_EQ(ds.import_string("West\tQ2\t3\nEast\tQ1\t4\nWest\tQ2\t1\n"), 3);
    EXPECT_EQ(ds.row_count(), 2);
    // Rows and quarters come out sorted, not in import order: West is row 2 and Q2 is the second
    // column, holding 3 + 1 = 4.
    EXPECT_EQ(ds.get_item_decimal(2, "amount_1"), 4);
    ASSERT_EQ(ds.import_string("North\tQ3\t2\n"), 1);
    EXPECT_EQ(ds.row_count(), 3);
    // North sorts between East and West, so it takes row 2 and West moves to row 3.
    EXPECT_EQ(ds.get_item_number(2, "grand_sum_amount"), 2);
    EXPECT_EQ(ds.describe("DataWindow.Data"),
              "West\tQ2\t3\nEast\tQ1\t4\nWest\tQ2\t1\nNorth\tQ3\t2");
    // Static mode on and off again.
    ASSERT_EQ(ds.modify("DataWindow.Crosstab.StaticMode=Yes"), "");
    EXPECT_EQ(ds.describe("quarter_t_2.Text"), "Q3");
    ASSERT_EQ(ds.modify("DataWindow.Crosstab.StaticMode=No"), "");
    EXPECT_EQ(ds.describe("quarter_t_2.Text"), "!");
}

TEST_F(Retrieve, DbErrorRaisesTheEventOrAMessageBox) {
    auto ds = store("d_emp");
    ASSERT_EQ(ds->modify("DataWindow.Table.Select='SELECT nosuch FROM emp'"), "");
    EXPECT_EQ(ds->retrieve(), -1);
    EXPECT_EQ(sqlca_.SQLCode, -1);
    // With no dberror handler defined, the failure is shown in one message box, which names the
    // missing column.
    ASSERT_EQ(front().boxes().size(), 1u);
    EXPECT_NE(front().boxes()[0].text.find("nosuch"), std::string::npos);

    long code = 0;
    std::string text, syntax;
    // The handler must be defined before the retrieval it is to catch. Its arguments are the code,
    // the message, the statement and the buffer, and answering 1 keeps the message box away.
    ds->define_event("dberror", [&](ui::EventArgs& a) -> long {
        code = *a[0].get<long>();
        text = *a[1].get<std::string>();
        syntax = *a[2].get<std::string>();
        EXPECT_EQ(*a[3].get<DwBuffer>(), DwBuffer::primary);
        return 1;
    });
    EXPECT_EQ(ds->retrieve(), -1);
    // Still the one box from the first failure.
    EXPECT_EQ(front().boxes().size(), 1u); // suppressed
    EXPECT_GT(code, 0);
    EXPECT_NE(text.find("nosuch"), std::string::npos);
    EXPECT_EQ(syntax, "SELECT nosuch FROM emp");

    // Without a connection the statement never reaches a database.
    DataStore lone;
    ASSERT_EQ(lone.set_data_object("d_emp"), 1);
    EXPECT_EQ(lone.retrieve(), -1);
    // This store has no handler of its own, so its failure adds a second box.
    EXPECT_EQ(front().boxes().size(), 2u);
}

TEST_F(Retrieve, RetrieveStartSkipsOrAppendsAndRowEventsRun) {
    auto ds = store("d_dept");
    long start_answer = 0;
    std::vector<long> seen;
    long end_rows = -1;
    // The handler captures start_answer by reference, so assigning the variable between retrievals
    // changes its answer without defining the event again.
    ds->define_event("retrievestart", [&](ui::EventArgs&) { return start_answer; });
    ds->define_event("retrieverow", [&](ui::EventArgs& a) -> long {
        seen.push_back(*a[0].get<long>());
        return 0;
    });
    ds->define_event("retrieveend", [&](ui::EventArgs& a) -> long {
        end_rows = *a[0].get<long>();
        return 0;
    });
    ASSERT_EQ(ds->retrieve(), 3);
    EXPECT_EQ(seen, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(end_rows, 3);
    start_answer = 2; // keep the rows and append
    // Three rows kept and three appended.
    EXPECT_EQ(ds->retrieve(), 6);
    start_answer = 1; // skip
    seen.clear();
    // A skipped retrieval answers the count of rows already there, and retrieverow does not run.
    EXPECT_EQ(ds->retrieve(), 6);
    EXPECT_TRUE(seen.empty());
    // retrieverow answering 1 stops after that row.
    start_answer = 0;
    // Takes the place of the earlier retrieverow handler. Since retrievestart answers 0 again, the
    // six old rows are dropped and the result is 1, not 7.
    ds->define_event("retrieverow", [&](ui::EventArgs&) -> long { return 1; });
    EXPECT_EQ(ds->retrieve(), 1);
}

TEST_F(Retrieve, ANestingLoopEnds) {
    const char* const text = R"srd(release 9;
datawindow(units=0 processing=0 )
detail(height=80 )
table(column=(type=long name=dept_id dbname="dept_id" ) retrieve="SELECT dept_id FROM dept" )
report(band=detail dataobject="d_loop" x="0" y="0" height="60" width="100" name=dw_1 )
)srd";
    // The dataobject inside the text is d_loop, the name this file is saved under, which closes
    // the loop.
    std::ofstream(dir_ / "d_loop.srd") << text;
    // A definition that nests itself is not loaded by name; the same text created as it
    // stands retrieves its rows, and its nested report, itself again, gets no instance.
    DataStore by_name;
    EXPECT_EQ(by_name.set_data_object("d_loop"), -1);
    DataStore ds;
    ASSERT_EQ(ds.create(text), 1);
    ASSERT_EQ(ds.set_trans_object(&sqlca_), 1);
    EXPECT_EQ(ds.retrieve(), 3);
    EXPECT_FALSE(ds.nested_object("dw_1", 1).valid());
}

} // namespace
} // namespace fenqar::host
