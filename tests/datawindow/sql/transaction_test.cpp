/*
 * Runs Transaction, Statement, ResultSet and ensure_database against real SQLite files. Most tests
 * share a fixture that writes a small schema into a temporary folder, builds a database from it
 * and connects. A test then makes a Statement from SQL or PBSELECT text, passes it with its
 * argument values to Retrieve, and reads the rows and column details from the ResultSet and the
 * outcome from the SQLCode, SQLDBCode, SQLErrText and SQLNRows fields. Those fields describe the
 * latest call, so they are checked before the next one.
 */
#include "host/datawindow/sql/database.h"
#include "host/datawindow/sql/transaction.h"
#include "tests/support/support.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fenqar::host::sql {
namespace {

namespace fs = std::filesystem;

// The expected names and counts in the fixture tests depend on these rows. Department 30 has no
// employees, which gives outer joins an unmatched row. Employee 4 is literally named ':dept' and
// is null elsewhere, so it exposes any placeholder handling inside text and drops out of ordinary
// comparisons. Dates and times are stored as ISO text, whose alphabetical order is also their time
// order. Ann's code is the text '7', not a number.
const char* schema = R"sql(
CREATE TABLE department(dept_id INTEGER PRIMARY KEY, dept_name TEXT NOT NULL);
CREATE TABLE employee(emp_id INTEGER PRIMARY KEY, emp_name TEXT, dept_id INTEGER,
                      salary REAL, bonus NUMERIC, hired TEXT, start_time TEXT, updated TEXT,
                      code TEXT);
INSERT INTO department VALUES (10, 'Sales'), (20, 'R&D'), (30, 'Empty');
INSERT INTO employee VALUES
  (1, 'Ann', 10, 1000.5, 100, '2020-01-15', '08:00:00', '2024-01-31 13:45:07', '7'),
  (2, 'O''Brien', 10, 2000, NULL, '2021-06-01', '09:30:00', '2024-02-01 00:00:00', 'B'),
  (3, 'Cid', 20, 1500, 50.25, '2019-03-10', '07:15:30', '2023-12-31 23:59:59', 'C'),
  (4, ':dept', NULL, NULL, NULL, NULL, NULL, NULL, NULL);
)sql";

// The stream is a temporary, so it is flushed and closed when the statement ends and the file can
// be read straight afterwards. Binary mode keeps line ends exactly as given.
void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// The test framework creates a new fixture object for each test, so every test has its own folder
// and database and may change or delete data freely.
class TransactionTest : public ::testing::Test {
protected:
    // The database has to be built before Connect, which by default refuses a file that does not
    // exist. A fatal failure here keeps the test body from running without a connection.
    void SetUp() override {
        write_file(dir_ / "test.sql", schema);
        std::string error;
        ASSERT_TRUE(ensure_database(dir_ / "test.sql", db_file(), error)) << error;
        tr_.Database = db_file().string();
        ASSERT_EQ(tr_.Connect(), 0) << tr_.SQLErrText;
    }
    fs::path db_file() const { return dir_ / "test.db"; }

    // Runs `sql` with `args` and answers the first column of every row as text.
    std::vector<std::string> names(const std::string& sql, std::vector<ArgumentDef> defs,
                                   std::vector<Argument> args) {
        // Definitions and values are paired by position. An empty definition list suits SQL
        // without placeholders.
        Statement st = Statement::from_retrieve(sql, std::move(defs));
        ResultSet rs;
        long n = tr_.Retrieve(st, args, rs);
        // A non-fatal check is used because the framework's fatal ones can only return from void
        // functions. On failure it prints the SQL that was sent along with the error.
        EXPECT_GE(n, 0) << tr_.SQLErrText << "\n" << rs.sqlsyntax;
        std::vector<std::string> out;
        for (auto& row : rs.rows)
            out.push_back(column_value(row[0], "string")->str());
        return out;
    }

    // Members are destroyed in reverse order, so the transaction goes away while its folder still
    // exists. Keep the folder declared first.
    test::TempDir dir_;
    Transaction tr_;
};

using Names = std::vector<std::string>;

// SetUp has already connected, so the first checks describe an open transaction with the default
// DBMS setting.
TEST_F(TransactionTest, ConnectAndDisconnect) {
    EXPECT_NE(tr_.DBHandle(), 0);
    EXPECT_EQ(tr_.SQLCode, 0);
    // The refused second connect leaves the first connection in place, as the successful
    // Disconnect below shows.
    EXPECT_EQ(tr_.Connect(), -1) << "a second connect";
    EXPECT_EQ(tr_.SQLErrText, "Transaction already connected");
    EXPECT_EQ(tr_.Disconnect(), 0);
    EXPECT_EQ(tr_.DBHandle(), 0);
    EXPECT_EQ(tr_.Disconnect(), -1);
    EXPECT_EQ(tr_.SQLErrText, "Transaction not connected");
    // The DBMS name is compared without regard to case or surrounding blanks, and both spellings
    // of SQLite are accepted.
    for (const char* dbms : {"SQLite", "sqlite3", " SQLITE "}) {
        tr_.DBMS = dbms;
        EXPECT_EQ(tr_.Connect(), 0) << dbms << ": " << tr_.SQLErrText;
        EXPECT_EQ(tr_.Disconnect(), 0);
    }
}

// Every failed connect must leave code -1, a cause in SQLDBCode and SQLErrText, and no handle.
TEST_F(TransactionTest, ConnectFailures) {
    tr_.Disconnect();
    struct Case {
        const char* dbms;
        std::string database;
        const char* dbparm;
        long dbcode;
        const char* text_part;
    };
    // SQLite reads a file's header only when the database is first used, not when it is opened.
    // Getting "file is not a database" from Connect therefore shows that Connect really touches
    // the content.
    write_file(dir_ / "not_a_db.db", std::string(4096, 'x'));
    // Faults found before SQLite is involved carry dbcode_interface; 14 and 26 are SQLite's own
    // result codes. Create=Yes may create a database file but not the folder for it, so the
    // no_folder row still fails.
    const Case cases[] = {
        {"ODBC", db_file().string(), "", dbcode_interface, "DBMS ODBC is not supported"},
        {"O10", db_file().string(), "", dbcode_interface, "DBMS O10 is not supported"},
        {"", "", "", dbcode_interface, "No database given"},
        {"", (dir_ / "missing.db").string(), "", 14, "unable to open database file"},
        {"", (dir_ / "missing.db").string(), "ReadOnly=Yes", 14, "unable to open"},
        {"", (dir_ / "no_folder" / "x.db").string(), "Create=Yes", 14, "unable to open"},
        {"", (dir_ / "not_a_db.db").string(), "", 26, "file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text_part);
        // A new transaction for each case keeps the fields of one failure from being taken for
        // those of the next.
        Transaction t;
        t.DBMS = c.dbms;
        t.Database = c.database;
        t.DBParm = c.dbparm;
        EXPECT_EQ(t.Connect(), -1);
        EXPECT_EQ(t.SQLCode, -1);
        EXPECT_EQ(t.SQLDBCode, c.dbcode);
        EXPECT_NE(t.SQLErrText.find(c.text_part), std::string::npos) << t.SQLErrText;
        EXPECT_EQ(t.DBHandle(), 0);
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing.db")) << "a failed connect must not create the file";
}

// The two settings are tried on one file: the first connection creates and fills it, the second
// may only read it.
TEST_F(TransactionTest, CreateAndReadOnlyParameters) {
    Transaction t;
    t.Database = (dir_ / "new.db").string();
    // DBParm is a comma-separated list in which a value may stand in quotes.
    t.DBParm = "Create='Yes', BusyTimeout=100";
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText;
    EXPECT_TRUE(fs::exists(dir_ / "new.db"));
    EXPECT_EQ(t.ExecuteImmediate("CREATE TABLE t(x); INSERT INTO t VALUES (1), (2);"), 0);
    // The count comes from the two inserted rows; creating the table adds nothing to it.
    EXPECT_EQ(t.SQLNRows, 2);
    t.Disconnect();

    // The first connection has been closed by now, which it must be, because connecting twice is
    // an error.
    t.DBParm = "ReadOnly=Yes";
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText;
    EXPECT_EQ(t.ExecuteImmediate("INSERT INTO t VALUES (3)"), -1);
    EXPECT_EQ(t.SQLDBCode, 8); // SQLITE_READONLY
}

// Shows that a value is converted to its declared type before it is bound, so that it compares
// correctly with what the column stores.
TEST_F(TransactionTest, ArgumentsOfEachType) {
    struct Case {
        const char* where;
        ArgumentDef def;
        Argument value;
        Names want;
    };
    // A date given for a datetime argument stands for midnight, so 2024-02-01 equals the stored
    // '2024-02-01 00:00:00'. The bound 13:45:08 still admits Ann's 13:45:07. An argument without a
    // value binds null: "dept_id IS :a" then finds employee 4, and "(:a IS NULL OR dept_id = :a)"
    // lets every row through, which also shows that one argument can serve two placeholders.
    const Case cases[] = {
        {"emp_name = :a", {"a", "string"}, "Ann", {"Ann"}},
        {"emp_name = :a", {"a", "string"}, "O'Brien", {"O'Brien"}},
        {"dept_id = :a", {"a", "number"}, 20, {"Cid"}},
        {"dept_id = :a", {"a", "number"}, "20", {"Cid"}}, // converted to the declared type
        {"code = :a", {"a", "number"}, 7, {"Ann"}},       // a whole number matches text '7'
        {"salary > :a",
         {"a", "decimal"},
         Value(1000.25, ValueType::decimal),
         {"Ann", "O'Brien", "Cid"}},
        {"salary = :a", {"a", "number"}, 1000.5, {"Ann"}},
        {"hired >= :a", {"a", "date"}, Value(Date{2020, 1, 15}), {"Ann", "O'Brien"}},
        {"hired >= :a", {"a", "date"}, "2021-01-01", {"O'Brien"}},
        {"updated < :a",
         {"a", "datetime"},
         Value(DateTime{{2024, 1, 31}, {13, 45, 8, 0}}),
         {"Ann", "Cid"}},
        {"updated = :a", {"a", "datetime"}, Value(Date{2024, 2, 1}), {"O'Brien"}},
        {"start_time > :a", {"a", "time"}, Value(Time{8, 0, 0, 0}), {"O'Brien"}},
        {"start_time < :a", {"a", "time"}, "08:00", {"Cid"}},
        {"dept_id IS :a", {"a", "number"}, Argument(), {":dept"}},
        {"(:a IS NULL OR dept_id = :a)",
         {"a", "number"},
         Argument(),
         {"Ann", "O'Brien", "Cid", ":dept"}},
        {"(:a IS NULL OR dept_id = :a)", {"a", "number"}, 10, {"Ann", "O'Brien"}},
        {"emp_name = :A", {"a", "string"}, "Cid", {"Cid"}}, // names compare without case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // The fixed order makes the result comparable as a list; SQL promises no row order without
        // it.
        std::string sql =
            std::string("SELECT emp_name FROM employee WHERE ") + c.where + " ORDER BY emp_id";
        EXPECT_EQ(names(sql, {c.def}, {c.value}), c.want);
    }
}

TEST_F(TransactionTest, ArgumentsNeverBecomeSql) {
    const char* sql = "SELECT emp_name FROM employee WHERE emp_name = :name ORDER BY emp_id";
    // Each text is compared as a whole with emp_name and equals none of the names. Pasted into the
    // statement, the first would return every row and the second would drop the table. The last
    // two look like placeholders and must not be read as such.
    for (const char* evil :
         {"x' OR '1'='1", "'; DROP TABLE employee; --", "Ann' --", "\" OR 1=1 --", ":name", "?1"}) {
        SCOPED_TRACE(evil);
        EXPECT_EQ(names(sql, {{"name", "string"}}, {evil}), Names{});
    }
    // The table still exists with its four rows.
    EXPECT_EQ(names("SELECT count(*) FROM employee", {}, {}), Names{"4"});
    // A value that looks like a placeholder finds the employee with exactly that name, so bound
    // values are not scanned again.
    EXPECT_EQ(names(sql, {{"name", "string"}}, {":dept"}), Names{":dept"});
}

TEST_F(TransactionTest, PlaceholdersInLiteralsAndCommentsAreText) {
    // Only :who is a real placeholder. Since :a, :b and :dept are not declared, treating any of
    // them as one would make Retrieve fail. The line break matters too: it ends the comment,
    // without which WHERE would be part of it.
    const char* sql = "SELECT emp_name /* :a */ FROM employee -- :b\n"
                      "WHERE emp_name = ':dept' OR \"emp_name\" = :who ORDER BY emp_id";
    EXPECT_EQ(names(sql, {{"who", "string"}}, {"Cid"}), (Names{"Cid", ":dept"}));
}

// A list argument takes the place of a single placeholder inside IN, with as many values as the
// caller gives.
TEST_F(TransactionTest, ListArguments) {
    const char* sql = "SELECT emp_name FROM employee WHERE dept_id IN (:depts) ORDER BY emp_id";
    ArgumentDef depts{"depts", "numberlist"};
    EXPECT_EQ(names(sql, {depts}, {Argument::list({Value(10), Value(20)})}),
              (Names{"Ann", "O'Brien", "Cid"}));
    // Elements are converted one by one to the list's element type, so the text "20" matches the
    // number 20.
    EXPECT_EQ(names(sql, {depts}, {Argument::list({Value("20")})}), Names{"Cid"});
    // An empty list is valid and matches no row.
    EXPECT_EQ(names(sql, {depts}, {Argument::list({})}), Names{});
    EXPECT_EQ(names(sql, {depts}, {20}), Names{"Cid"}); // one value for a list
    // A list used twice, and an argument after it, keep their own values.
    const char* twice = "SELECT emp_name FROM employee WHERE dept_id IN (:d) AND emp_id IN (:d)"
                        " AND emp_name <> :n";
    // Departments 10, 3 and 1 leave Ann and O'Brien; employee numbers 10, 3 and 1 then leave only
    // Ann, and her name is not Cid. Values that slipped by one position after the repeated list
    // would upset this.
    EXPECT_EQ(names(twice, {{"d", "numberlist"}, {"n", "string"}},
                    {Argument::list({Value(10), Value(3), Value(1)}), "Cid"}),
              Names{"Ann"});
    const char* strings = "SELECT emp_name FROM employee WHERE emp_name IN (:n) ORDER BY emp_id";
    EXPECT_EQ(
        names(strings, {{"n", "stringlist"}}, {Argument::list({Value("O'Brien"), Value("x')--")})}),
        Names{"O'Brien"});
}

// Takes a PBSELECT all the way to rows. The join keeps department, which is the later table, so
// departments 20 and 30 both survive the condition. In descending order 30 comes first with a null
// employee name, then 20 with Cid.
TEST_F(TransactionTest, PbSelectWithArguments) {
    std::string pbselect =
        R"pb(PBSELECT( VERSION(400) TABLE(NAME="employee" ) TABLE(NAME="department" ) COLUMN(NAME="employee.emp_name") COLUMN(NAME="department.dept_name") JOIN (LEFT="department.dept_id" OP ="=" RIGHT="employee.dept_id" OUTER1 ="department.dept_id" ) WHERE( EXP1 ="department.dept_id" OP =">=" EXP2 =":from_dept" ) ORDER(NAME="department.dept_id" ASC=no ) ORDER(NAME="employee.emp_id" ASC=yes ) ARG(NAME = "from_dept" TYPE = number) ))pb";
    Statement st = Statement::from_retrieve(pbselect); // arguments from ARG(…)
    ASSERT_TRUE(st.ok()) << st.error();
    ResultSet rs;
    ASSERT_EQ(tr_.Retrieve(st, {Argument(20)}, rs), 2) << tr_.SQLErrText;
    // This check is fatal because the lines below index both rows.
    ASSERT_EQ(rs.rows.size(), 2u);
    EXPECT_TRUE(column_value(rs.rows[0][0], "char(20)")->is_null()); // department 30, no one
    EXPECT_EQ(column_value(rs.rows[0][1], "char(20)")->str(), "Empty");
    EXPECT_EQ(column_value(rs.rows[1][0], "char(20)")->str(), "Cid");
    // A lookup tries table and column together first and falls back to the column name alone.
    EXPECT_EQ(rs.column_index("department.dept_name"), 1);
    EXPECT_EQ(rs.column_index("employee.dept_name"), 1); // table does not match: by name
    EXPECT_EQ(rs.column_index("emp_name"), 0);
}

// Follows column details and typed values for a single row, Ann's, so that each expected value can
// be read off the schema.
TEST_F(TransactionTest, ResultColumnsAndTypedValues) {
    Statement st = Statement::from_retrieve(
        "SELECT e.emp_id, e.emp_name AS who, e.hired, e.updated, e.start_time, e.bonus, "
        "e.salary * 2 FROM employee e WHERE e.emp_id = 1");
    ResultSet rs;
    ASSERT_EQ(tr_.Retrieve(st, {}, rs), 1) << tr_.SQLErrText;
    ASSERT_EQ(rs.columns.size(), 7u);
    // The name is the label in the result, here the alias, while table and origin tell which
    // stored column lies behind it. A computed expression has no origin.
    EXPECT_EQ(rs.columns[1].name, "who");
    EXPECT_EQ(rs.columns[1].table, "employee");
    EXPECT_EQ(rs.columns[1].origin, "emp_name");
    EXPECT_EQ(rs.columns[6].origin, "");
    EXPECT_EQ(rs.column_index("employee.emp_id"), 0);
    // Lookups ignore case and quotation marks, accept an alias as well as the stored name, and
    // answer -1 when nothing matches.
    EXPECT_EQ(rs.column_index("EMPLOYEE.EMP_NAME"), 1);
    EXPECT_EQ(rs.column_index("\"employee\".\"hired\""), 2);
    EXPECT_EQ(rs.column_index("who"), 1);
    EXPECT_EQ(rs.column_index("e.start_time"), 4);
    EXPECT_EQ(rs.column_index("compute_0007"), -1);

    const auto& row = rs.rows[0];
    // Raw values take on a type only here, through the declared type passed in. Dates and times
    // are parsed from text, and the bonus, stored as a whole number, comes back as a decimal.
    EXPECT_EQ(*column_value(row[0], "long"), Value(1));
    EXPECT_EQ(*column_value(row[2], "date"), Value(Date{2020, 1, 15}));
    EXPECT_EQ(*column_value(row[3], "datetime"), Value(DateTime{{2024, 1, 31}, {13, 45, 7, 0}}));
    EXPECT_EQ(*column_value(row[4], "time"), Value(Time{8, 0, 0, 0}));
    EXPECT_EQ(*column_value(row[5], "decimal(2)"), Value(100.0, ValueType::decimal));
    EXPECT_EQ(*column_value(row[6], "number"), Value(2001.0));
}

TEST_F(TransactionTest, NoRowsAndStoppedRetrieval) {
    ResultSet rs;
    // The condition is false for every row. That is a success with code 100, and the columns are
    // described even though no row arrived.
    Statement none = Statement::from_retrieve("SELECT emp_id FROM employee WHERE 0");
    EXPECT_EQ(tr_.Retrieve(none, {}, rs), 0);
    EXPECT_EQ(tr_.SQLCode, 100);
    EXPECT_EQ(rs.columns.size(), 1u);

    Statement all = Statement::from_retrieve("SELECT emp_id FROM employee ORDER BY emp_id");
    std::vector<long> seen;
    // The handler receives row numbers starting at 1 and the raw values; a non-zero answer stops
    // the retrieval. Row and employee number are packed together, so row 1 with employee 1 gives
    // 101 and row 2 with employee 2 gives 202.
    long n = tr_.Retrieve(all, {}, rs, [&](long row, const std::vector<DbValue>& values) {
        seen.push_back(row * 100 + values[0].integer);
        return row == 2 ? 1 : 0;
    });
    // The row on which the handler stopped is still counted, and stopping is not an error.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(seen, (std::vector<long>{101, 202}));
    EXPECT_EQ(tr_.SQLNRows, 2);
    EXPECT_EQ(tr_.SQLCode, 0);
}

// One statement text prepared once serves every call: each call binds its own values, a kept
// statement holds no read transaction that would block a write, a schema change in between is
// followed, and a row handler that runs the same text while the first is still stepping gets
// its own rows.
TEST_F(TransactionTest, AStatementIsKeptAndBoundAgain) {
    // The same text is used throughout, so a kept statement would be reused in every step below.
    const char* sql = "SELECT emp_name FROM employee WHERE dept_id = :d ORDER BY emp_id";
    std::vector<ArgumentDef> defs = {{"d", "number"}};
    EXPECT_EQ(names(sql, defs, {Argument(10)}), (Names{"Ann", "O'Brien"}));
    EXPECT_EQ(names(sql, defs, {Argument(20)}), (Names{"Cid"}));
    EXPECT_EQ(names(sql, defs, {Argument(30)}), Names{});
    EXPECT_EQ(tr_.SQLCode, 100);

    // A second connection to the same file does the writing, since a connection's own reads would
    // not block it.
    Transaction writer;
    writer.Database = db_file().string();
    ASSERT_EQ(writer.Connect(), 0) << writer.SQLErrText;
    EXPECT_EQ(writer.ExecuteImmediate("INSERT INTO employee (emp_id, emp_name, dept_id) "
                                      "VALUES (5, 'Eve', 20)"),
              0)
        << writer.SQLErrText;
    EXPECT_EQ(names(sql, defs, {Argument(20)}), (Names{"Cid", "Eve"}));
    // After the rename, emp_name is a different column filled with the default 'x'. The old SQL
    // text stays valid but means something else, so only a statement prepared anew gives the two x
    // values.
    EXPECT_EQ(tr_.ExecuteImmediate("ALTER TABLE employee RENAME COLUMN emp_name TO full_name; "
                                   "ALTER TABLE employee ADD COLUMN emp_name TEXT DEFAULT 'x'"),
              0)
        << tr_.SQLErrText;
    EXPECT_EQ(names(sql, defs, {Argument(20)}), (Names{"x", "x"}));

    Statement st = Statement::from_retrieve(sql, defs);
    ResultSet outer, inner;
    std::vector<std::string> seen;
    // The outer run steps through Ann and O'Brien. For each of them the handler runs the same
    // statement for department 20 and finds Cid and Eve, hence "2" twice. The outer count stays 2,
    // so the inner run has not disturbed it.
    long n = tr_.Retrieve(st, {Argument(10)}, outer, [&](long, const std::vector<DbValue>&) {
        tr_.Retrieve(st, {Argument(20)}, inner);
        seen.push_back(std::to_string(inner.rows.size()));
        return 0;
    });
    EXPECT_EQ(n, 2) << tr_.SQLErrText;
    EXPECT_EQ(seen, (Names{"2", "2"}));
    EXPECT_TRUE(outer.rows.empty()); // the handler took them
    EXPECT_EQ(tr_.Disconnect(), 0) << tr_.SQLErrText;
}

// Goes through the ways a retrieve can be refused, and checks that each leaves the connection
// usable.
TEST_F(TransactionTest, StatementAndArgumentErrors) {
    struct Case {
        std::string sql;
        std::vector<ArgumentDef> defs;
        std::vector<Argument> values;
        long dbcode;
        const char* text_part;
    };
    // One value more than the limit of 20. The matching definitions are also 21, so the number
    // given equals the number declared and only the limit can be the cause.
    const std::vector<Argument> twenty_one(21, Argument(1));
    std::vector<ArgumentDef> many;
    for (int i = 0; i < 21; ++i)
        many.push_back({"a" + std::to_string(i), "number"});
    // Code 1 marks statements that SQLite itself rejects; dbcode_interface marks those refused by
    // the checks around it. SQLite by default reads an unknown name in double quotes as text, so
    // the row with "no_such_column" shows that this leniency is off. The date row needs a real
    // calendar check, as February has no 30th day.
    const Case cases[] = {
        {"SELEC emp_id FROM employee", {}, {}, 1, "near \"SELEC\": syntax error"},
        {"SELECT x FROM nope", {}, {}, 1, "no such table: nope"},
        {"SELECT \"no_such_column\" FROM employee", {}, {}, 1, "no such column: no_such_column"},
        {"SELECT emp_id FROM employee WHERE dept_id = :dept",
         {},
         {},
         dbcode_interface,
         "Retrieval argument :dept is not declared (the report declares none)"},
        {"SELECT emp_id FROM employee WHERE dept_id = :dept",
         {{"d", "number"}},
         {},
         dbcode_interface,
         "Retrieval argument :dept is not declared (declared: d)"},
        {"SELECT emp_id FROM employee WHERE dept_id = ?",
         {},
         {},
         dbcode_interface,
         "parameter marker ? is not supported"},
        {"SELECT emp_id FROM employee WHERE dept_id = @d",
         {},
         {},
         dbcode_interface,
         "parameter marker @d is not supported"},
        {"SELECT emp_id FROM employee WHERE dept_id = :1",
         {},
         {},
         dbcode_interface,
         "parameter marker :1 is not supported"},
        {"SELECT 1; DELETE FROM employee", {}, {}, dbcode_interface, "more than one SQL statement"},
        {"-- nothing", {}, {}, dbcode_interface, "holds no SQL statement"},
        {"   ", {}, {}, dbcode_interface, "no retrieve statement"},
        {"PBSELECT( VERSION(400) )", {}, {}, dbcode_interface, "PBSELECT: no TABLE"},
        {"SELECT :d",
         {{"d", "number"}},
         {"abc"},
         dbcode_interface,
         "Retrieval argument d (number) cannot take the value 'abc'"},
        {"SELECT :d", {{"d", "date"}}, {"2024-02-30"}, dbcode_interface, "cannot take the value"},
        {"SELECT :d",
         {{"d", "number"}},
         {Argument::list({Value(1)})},
         dbcode_interface,
         "takes one value, not a list"},
        {"SELECT :d",
         {{"d", "number"}},
         {1, 2},
         dbcode_interface,
         "given 2 arguments; the report declares 1"},
        {"SELECT :a0", many, twenty_one, dbcode_interface, "at most 20 arguments; 21 were given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Building a statement from faulty text does not fail here; the fault is kept and reported
        // by Retrieve, through the same fields as a database error.
        Statement st = Statement::from_retrieve(c.sql, c.defs);
        ResultSet rs;
        EXPECT_EQ(tr_.Retrieve(st, c.values, rs), -1);
        EXPECT_EQ(tr_.SQLCode, -1);
        EXPECT_EQ(tr_.SQLDBCode, c.dbcode);
        EXPECT_NE(tr_.SQLErrText.find(c.text_part), std::string::npos) << tr_.SQLErrText;
        // The SQL text is filled in even on failure, so an error can be shown with the statement
        // that caused it.
        EXPECT_FALSE(rs.sqlsyntax.empty());
    }
    // Nothing above changed the data, and the transaction still works.
    EXPECT_EQ(names("SELECT count(*) FROM employee", {}, {}), Names{"4"});
    // A successful call clears the code and the text left by the failures above.
    EXPECT_EQ(tr_.SQLCode, 0);
    EXPECT_EQ(tr_.SQLErrText, "");
}

TEST_F(TransactionTest, ErrorsCarryTheSqlSent) {
    Statement st =
        Statement::from_retrieve("SELECT emp_id FROM nope WHERE dept_id = :d", {{"d", "number"}});
    ResultSet rs;
    EXPECT_EQ(tr_.Retrieve(st, {10}, rs), -1);
    // The named placeholder appears as a numbered one, which is the form actually given to SQLite.
    EXPECT_EQ(rs.sqlsyntax, "SELECT emp_id FROM nope WHERE dept_id = ?1");
}

// Covers the largest permitted number of arguments. Names such as a1 and a10 share a beginning, so
// placeholders must be matched by their full name.
TEST_F(TransactionTest, TwentyArguments) {
    std::vector<ArgumentDef> defs;
    std::vector<Argument> values;
    std::string sql = "SELECT ";
    for (int i = 1; i <= 20; ++i) {
        defs.push_back({"a" + std::to_string(i), "number"});
        values.push_back(Argument(i));
        sql += (i > 1 ? " + :a" : ":a") + std::to_string(i);
    }
    // The sum from 1 to 20 is 20 * 21 / 2 = 210, which needs every value in place.
    EXPECT_EQ(names(sql, defs, values), Names{"210"});
    values.pop_back(); // a missing last value binds null
    // The first 19 arguments are declared and given but not used by this SQL, which is allowed.
    EXPECT_EQ(names("SELECT coalesce(:a20, 'none')", defs, values), Names{"none"});
}

// A statement can be built without a connection; only running it needs one.
TEST_F(TransactionTest, RetrieveWithoutConnection) {
    tr_.Disconnect();
    ResultSet rs;
    EXPECT_EQ(tr_.Retrieve(Statement::from_retrieve("SELECT 1"), {}, rs), -1);
    EXPECT_EQ(tr_.SQLCode, -1);
    EXPECT_EQ(tr_.SQLDBCode, dbcode_interface);
    EXPECT_EQ(tr_.SQLErrText, "Transaction not connected");
    EXPECT_EQ(tr_.ExecuteImmediate("SELECT 1"), -1);
}

TEST_F(TransactionTest, DisconnectCommitsAnOpenTransaction) {
    // The transaction is left open on purpose. SQLite rolls back an open transaction when its
    // connection closes, so without a commit in Disconnect all four rows would be back after
    // reconnecting.
    ASSERT_EQ(tr_.ExecuteImmediate("BEGIN; DELETE FROM employee WHERE emp_id = 4;"), 0);
    ASSERT_EQ(tr_.Disconnect(), 0);
    ASSERT_EQ(tr_.Connect(), 0);
    EXPECT_EQ(names("SELECT count(*) FROM employee", {}, {}), Names{"3"});
}

// Needs no fixture, because the files that ensure_database creates or leaves behind are themselves
// the subject.
TEST(EnsureDatabase, BuildsOnceAndAtomically) {
    test::TempDir dir;
    write_file(dir / "a.sql", "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
    std::string error;
    // The folder "sub" does not exist yet, so it has to be created along with the database.
    fs::path db = dir / "sub" / "a.db";
    ASSERT_TRUE(ensure_database(dir / "a.sql", db, error)) << error;
    // An existing database is kept as it is, even when the SQL text changes.
    write_file(dir / "a.sql", "CREATE TABLE t(x); INSERT INTO t VALUES (1), (2);");
    ASSERT_TRUE(ensure_database(dir / "a.sql", db, error)) << error;
    Transaction t;
    t.Database = db.string();
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText;
    Statement st = Statement::from_retrieve("SELECT count(*) FROM t");
    ResultSet rs;
    ASSERT_EQ(t.Retrieve(st, {}, rs), 1);
    // One row means that the first build was kept; a rebuild from the changed script would give
    // two.
    EXPECT_EQ(rs.rows[0][0], DbValue::of_integer(1));

    // A failing script leaves nothing behind, no partial database and no temporary file.
    write_file(dir / "bad.sql", "CREATE TABLE t(x); INSERT INTO nope VALUES (1);");
    // The first statement of this script succeeds before the second fails, so a build written
    // directly to its target would leave a half-filled database there.
    EXPECT_FALSE(ensure_database(dir / "bad.sql", dir / "bad.db", error));
    EXPECT_NE(error.find("no such table: nope"), std::string::npos) << error;
    // A script that ends inside its own transaction is refused, although each of its statements
    // works.
    write_file(dir / "open.sql", "BEGIN; CREATE TABLE t(x);");
    EXPECT_FALSE(ensure_database(dir / "open.sql", dir / "open.db", error));
    EXPECT_NE(error.find("transaction open"), std::string::npos) << error;
    EXPECT_FALSE(ensure_database(dir / "missing.sql", dir / "m.db", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(dir.path()))
        left.push_back(e.path().filename().string());
    // Directory entries come in no particular order, so they are sorted before comparing. The
    // finished a.db lies inside "sub" and is not listed here.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.sql", "bad.sql", "open.sql", "sub"}));
}

} // namespace
} // namespace fenqar::host::sql
