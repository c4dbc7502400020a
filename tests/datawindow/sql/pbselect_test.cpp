/*
 * Checks how PBSELECT text is turned into SQL by comparing whole output strings. A table of input
 * and expected pairs drives the main test: each text is first offered to is_pbselect and then
 * passed to translate_pbselect. The remaining tests cover the argument declarations gathered
 * during translation, the texts that do not count as PBSELECT, the messages for malformed input,
 * and very deep nesting. A translation holds SQL and arguments or an error, so the tests look at
 * ok() before they use the rest.
 */
#include "host/datawindow/sql/pbselect.h"

#include <gtest/gtest.h>

namespace fenqar::host::sql {
namespace {

// One translation: the name only labels a failure, while the SQL is compared character for
// character. Spacing, quoting and keyword case in an expected string are therefore part of what is
// tested.
struct Case {
    const char* name;
    const char* pbselect;
    const char* sql;
};

// Names in TABLE, COLUMN, JOIN, GROUP and ORDER are split at the dots and quoted part by part, so
// main.employee.emp_id becomes three quoted names. Expressions in WHERE, HAVING and COMPUTE are
// copied unquoted. A given LOGIC word is copied in its own case; without one, AND is put between
// two conditions. The outer join direction follows the order of the tables, not the side of the
// condition: with LEFT b.x, RIGHT a.x and OUTER2 a.x, the kept table a comes first in FROM, so the
// result is a LEFT OUTER JOIN.
const Case cases[] = {
    {"one table, all columns", R"pb(PBSELECT( VERSION(400) TABLE(NAME="employee" ) ))pb",
     R"pb(SELECT * FROM "employee")pb"},
    {"columns and order",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="employee" ) COLUMN(NAME="employee.emp_id") COLUMN(NAME="employee.emp_name") ORDER(NAME="employee.emp_name" ASC=yes ) ORDER(NAME="employee.emp_id" ASC=no ) ))pb",
     R"pb(SELECT "employee"."emp_id", "employee"."emp_name" FROM "employee" ORDER BY "employee"."emp_name" ASC, "employee"."emp_id" DESC)pb"},
    {"distinct",
     R"pb(PBSELECT( VERSION(400) DISTINCT=yes TABLE(NAME="employee" ) COLUMN(NAME="employee.dept_id")))pb",
     R"pb(SELECT DISTINCT "employee"."dept_id" FROM "employee")pb"},
    {"where with an argument, logic between conditions",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="employee" ) COLUMN(NAME="employee.emp_id") WHERE( EXP1 ="employee.dept_id" OP ="=" EXP2 =":dept" LOGIC ="or" ) WHERE( EXP1 ="employee.status" OP ="=" EXP2 ="'A'" ) ARG(NAME = "dept" TYPE = number) ))pb",
     R"pb(SELECT "employee"."emp_id" FROM "employee" WHERE employee.dept_id = :dept or employee.status = 'A')pb"},
    {"conditions without logic join with and; parentheses in the expressions stay",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="e" ) WHERE( EXP1 ="( e.a" OP =">" EXP2 ="1" LOGIC="or") WHERE( EXP1 ="e.b" OP ="<" EXP2 ="2 )" ) WHERE( EXP1 ="e.c" OP ="is not" EXP2 ="NULL" ) ))pb",
     R"pb(SELECT * FROM "e" WHERE ( e.a > 1 or e.b < 2 ) AND e.c is not NULL)pb"},
    {"inner join",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="employee" ) TABLE(NAME="department" ) COLUMN(NAME="employee.emp_name") COLUMN(NAME="department.dept_name") JOIN (LEFT="employee.dept_id" OP ="=" RIGHT="department.dept_id" ) ))pb",
     R"pb(SELECT "employee"."emp_name", "department"."dept_name" FROM "employee" INNER JOIN "department" ON "employee"."dept_id" = "department"."dept_id")pb"},
    {"left outer join (OUTER1 names the left table)",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="department" ) TABLE(NAME="employee" ) COLUMN(NAME="department.dept_name") JOIN (LEFT="department.dept_id" OP ="=" RIGHT="employee.dept_id" OUTER1 ="department.dept_id" ) ))pb",
     R"pb(SELECT "department"."dept_name" FROM "department" LEFT OUTER JOIN "employee" ON "department"."dept_id" = "employee"."dept_id")pb"},
    {"right outer join (OUTER2)",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="a" ) TABLE(NAME="b" ) JOIN (LEFT="a.x" OP ="=" RIGHT="b.x" OUTER2 ="b.x" ) ))pb",
     R"pb(SELECT * FROM "a" RIGHT OUTER JOIN "b" ON "a"."x" = "b"."x")pb"},
    {"both sides kept: full outer join",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="a" ) TABLE(NAME="b" ) JOIN (LEFT="a.x" OP ="=" RIGHT="b.x" OUTER1 ="a.x" OUTER2 ="b.x" ) ))pb",
     R"pb(SELECT * FROM "a" FULL OUTER JOIN "b" ON "a"."x" = "b"."x")pb"},
    {"join written from the later table's side keeps the earlier table",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="a" ) TABLE(NAME="b" ) JOIN (LEFT="b.x" OP ="=" RIGHT="a.x" OUTER2 ="a.x" ) ))pb",
     R"pb(SELECT * FROM "a" LEFT OUTER JOIN "b" ON "b"."x" = "a"."x")pb"},
    {"three tables, two conditions to one of them, aliases",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="sales" ALIAS="s" ) TABLE(NAME="employee" ALIAS="e" ) TABLE(NAME="region" ) COLUMN(NAME="s.amount") JOIN (LEFT="s.emp_id" OP ="=" RIGHT="e.emp_id" ) JOIN (LEFT="region.code" OP ="=" RIGHT="s.region" ) JOIN (LEFT="region.code" OP ="=" RIGHT="e.region" ) ))pb",
     R"pb(SELECT "s"."amount" FROM "sales" AS "s" INNER JOIN "employee" AS "e" ON "s"."emp_id" = "e"."emp_id" INNER JOIN "region" ON "region"."code" = "s"."region" AND "region"."code" = "e"."region")pb"},
    {"a table joined to nothing stands with a comma",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="a" ) TABLE(NAME="b" ) TABLE(NAME="c" ) JOIN (LEFT="b.x" OP ="=" RIGHT="c.x" ) ))pb",
     R"pb(SELECT * FROM "a", "b" INNER JOIN "c" ON "b"."x" = "c"."x")pb"},
    {"self join through aliases",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="employee" ALIAS="emp" ) TABLE(NAME="employee" ALIAS="boss" ) COLUMN(NAME="emp.name" ALIAS="worker") COLUMN(NAME="boss.name" ALIAS="manager") JOIN (LEFT="emp.manager_id" OP ="=" RIGHT="boss.emp_id" OUTER1 ="emp.manager_id" ) ))pb",
     R"pb(SELECT "emp"."name" AS "worker", "boss"."name" AS "manager" FROM "employee" AS "emp" LEFT OUTER JOIN "employee" AS "boss" ON "emp"."manager_id" = "boss"."emp_id")pb"},
    {"compute, group, having",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="sales" ) COLUMN(NAME="sales.region") COMPUTE(NAME="sum(sales.amount)" ALIAS="total") GROUP(NAME="sales.region") HAVING ( EXP1 ="sum(sales.amount)" OP =">" EXP2 =":minimum" ) ARG(NAME = "minimum" TYPE = decimal) ))pb",
     R"pb(SELECT "sales"."region", sum(sales.amount) AS "total" FROM "sales" GROUP BY "sales"."region" HAVING sum(sales.amount) > :minimum)pb"},
    {"nested select in a condition",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="employee" ) WHERE( EXP1 ="employee.dept_id" OP ="in" NEST = PBSELECT( VERSION(400) TABLE(NAME="department" ) COLUMN(NAME="department.dept_id") WHERE( EXP1 ="department.region" OP ="=" EXP2 =":region" ) ) ) ARG(NAME = "region" TYPE = string) ))pb", R"pb(SELECT * FROM "employee" WHERE employee.dept_id in (SELECT "department"."dept_id" FROM "department" WHERE department.region = :region))pb"},
    {"list argument in IN, quotes escaped with ~ inside a value",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="employee" ) WHERE( EXP1 ="employee.name" OP ="<>" EXP2 ="'say ~"hi~"'" LOGIC ="and" ) WHERE( EXP1 ="employee.dept_id" OP ="in" EXP2 ="(:depts)" ) ARG(NAME = "depts" TYPE = numberlist) ))pb",
     R"pb(SELECT * FROM "employee" WHERE employee.name <> 'say "hi"' and employee.dept_id in (:depts))pb"},
    {"lower case keywords, blanks and line breaks",
     "pbselect (version(400)\r\n table(name=\"employee\")\r\n column(name=\"employee.order\") "
     "order(name=\"employee.order\" asc=yes))",
     R"pb(SELECT "employee"."order" FROM "employee" ORDER BY "employee"."order" ASC)pb"},
    {"ORDER and ARG after the closing parenthesis, as the painter writes them",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="employee" ) COLUMN(NAME="employee.emp_id")WHERE(    EXP1 ="employee.dept_id"   OP ="="    EXP2 =":al_dept" ) ) ORDER(NAME="employee.emp_id" ASC=yes ) ARG(NAME = "al_dept" TYPE = number) )pb",
     R"pb(SELECT "employee"."emp_id" FROM "employee" WHERE employee.dept_id = :al_dept ORDER BY "employee"."emp_id" ASC)pb"},
    {"a schema-qualified table",
     R"pb(PBSELECT( VERSION(400) TABLE(NAME="main.employee" ) COLUMN(NAME="main.employee.emp_id") ))pb",
     R"pb(SELECT "main"."employee"."emp_id" FROM "main"."employee")pb"},
};

TEST(PbSelect, Translations) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(is_pbselect(c.pbselect));
        PbSelectTranslation t = translate_pbselect(c.pbselect);
        // A failed translation ends the whole loop, because there is no SQL to compare; a mere
        // difference in the SQL is recorded and the next case still runs.
        ASSERT_TRUE(t.ok()) << t.error;
        EXPECT_EQ(t.sql, c.sql);
    }
}

// ARG clauses leave no trace in the SQL text itself. They are handed back separately, as name and
// type pairs, for whoever binds the values.
TEST(PbSelect, ArgumentsAreCollected) {
    PbSelectTranslation t = translate_pbselect(
        R"pb(PBSELECT( VERSION(400) TABLE(NAME="e" ) ARG(NAME = "dept" TYPE = number) ARG(NAME = "names" TYPE = stringlist) ARG(NAME = "since" TYPE = date) ))pb");
    ASSERT_TRUE(t.ok()) << t.error;
    // Comparing whole vectors also fixes the order: the definitions must come back in the order of
    // the ARG clauses, since values are later matched to them by position.
    std::vector<ArgumentDef> want{{"dept", "number"}, {"names", "stringlist"}, {"since", "date"}};
    EXPECT_EQ(t.arguments, want);
}

// Recognition depends on the opening keyword, not on the word occurring somewhere. The keyword
// must end before the parenthesis, so PBSELECTX is refused, while blanks before and after it are
// accepted.
TEST(PbSelect, PlainSqlIsNotPbSelect) {
    EXPECT_FALSE(is_pbselect("SELECT * FROM pbselect"));
    EXPECT_FALSE(is_pbselect("PBSELECTX( )"));
    EXPECT_TRUE(is_pbselect("  PBSELECT ( VERSION(400) )"));
}

// Each text has one defect, and the message must name it, so that a report with a faulty select
// can be corrected from the error alone.
TEST(PbSelect, FaultsAreClearErrors) {
    struct Bad {
        const char* text;
        const char* message_part;
    };
    // Clauses may follow the closing parenthesis, so a stray word there is read as a clause name
    // and the complaint is about the "(" it lacks. One surplus ")" at the end is tolerated, as the
    // painter's form in the translation table shows; the row with two of them fails with "name
    // expected". In the last row the fault lies in the nested select and still reaches the outer
    // result.
    const Bad bad[] = {
        {R"pb(PBSELECT( VERSION(400) ))pb", "no TABLE"},
        {R"pb(PBSELECT( VERSION(400) TABLE(NAME="a" ) )pb", "missing \")\""},
        {R"pb(PBSELECT( VERSION(400) TABLE(NAME="a ) ))pb", "unterminated"},
        {R"pb(PBSELECT( TABLE(NAME="a" ) UNION(NAME="b") ))pb", "UNION(…) is not supported"},
        {R"pb(PBSELECT( TABLE(NAME="a" ) JOIN(LEFT="a.x" OP="=" RIGHT="z.x") ))pb",
         "z.x, not a selected table"},
        {R"pb(PBSELECT( TABLE(NAME="a" ) WHERE(EXP1="a.x" OP="=") ))pb", "WHERE without EXP2"},
        {R"pb(PBSELECT( TABLE(NAME="a" ) ) trailing)pb", "\"(\" expected after trailing"},
        {R"pb(PBSELECT( TABLE(NAME="a" ) ) ORDER(NAME="a.x")))pb", "name expected"},
        {R"pb(PBSELECT( TABLE(NAME="a" ) WHERE(EXP1="a.x" OP="in" NEST=PBSELECT( VERSION(400) )) ))pb",
         "no TABLE"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        PbSelectTranslation t = translate_pbselect(b.text);
        EXPECT_FALSE(t.ok());
        EXPECT_NE(t.error.find(b.message_part), std::string::npos) << t.error;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test: the marker has to open the message, not just occur in it.
        EXPECT_EQ(t.error.rfind("PBSELECT: ", 0), 0u) << t.error;
    }
}

// Nested selects invite recursion, so the input must end in an ordinary error before the stack
// runs out.
TEST(PbSelect, DeepNestingFailsWithoutCrash) {
    std::string text;
    // Each pass leaves two parentheses open, that of PBSELECT and that of WHERE, which makes 400
    // after 200 passes. None is ever closed.
    for (int i = 0; i < 200; ++i)
        text += "PBSELECT( TABLE(NAME=\"a\") WHERE(EXP1=\"a.x\" OP=\"in\" NEST=";
    PbSelectTranslation t = translate_pbselect(text);
    // Only failure is asserted, not the message, because the text is both deeply nested and
    // incomplete.
    EXPECT_FALSE(t.ok());
}

} // namespace
} // namespace fenqar::host::sql
