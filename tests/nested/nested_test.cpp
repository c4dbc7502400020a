// Nested reports: the control names of the lookup, the nest-argument lists, retrieval
// arguments evaluated on a parent row, the nested report's DataStore, the set-up of child and
// nested report adapters and their refresh for later parent rows, on SQLite data.
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/nested/n_fenqar_datastore.h"
#include "fenqar/nested/nested_text.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "tests/nested/nested_fixture.h"

#include <gtest/gtest.h>

namespace fenqar {
namespace {

using host::Date;
using host::DateTime;
using host::Time;
using host::Value;
using host::ValueType;

// The lookup gives back the list's own lower-case spelling, not the name passed in: "DW_7" yields
// "dw_7". Numbers run from 1 to 30 without leading zeros, which is why 0, 31 and 01 are refused,
// and spaces are not trimmed.
TEST(NestedText, ControlNamesIgnoreCaseAndNothingElse) {
    struct Case {
        const char* name;
        const char* entry; // nullptr: not on the list
    } cases[] = {
        {"dw_1", "dw_1"},           {"DW_7", "dw_7"},       {"dw_30", "dw_30"},
        {"Dw_Master", "dw_master"}, {"dw_main", "dw_main"}, {"D_MAIN", "d_main"},
        {"dw_0", nullptr},          {"dw_31", nullptr},     {"dw_01", nullptr},
        {" dw_1", nullptr},         {"dw_1 ", nullptr},     {"dw_", nullptr},
        {"dw_mast", nullptr},       {"main", nullptr},      {"", nullptr},
        {"dw_emp", nullptr},
    };
    for (const Case& c : cases) {
        const char* found = nested_report_entry(c.name);
        if (c.entry) {
            // Must be fatal, because the text comparison that follows needs a pointer to an entry.
            ASSERT_NE(found, nullptr) << c.name;
            EXPECT_STREQ(found, c.entry) << c.name;
        } else {
            EXPECT_EQ(found, nullptr) << c.name;
        }
    }
}

// Covers two steps: the list is first cut at commas outside parentheses and literals, then each
// piece loses its wrapping and tilde escapes. An empty piece between two commas is kept, while one
// after the last comma is dropped: "a,,b," gives a, an empty text and b.
TEST(NestedText, ArgumentListsSplitOutsideParenthesesAndLiterals) {
    struct Case {
        const char* list;
        std::vector<std::string> expressions; // as evaluated
    } cases[] = {
        {R"x((("dept_id")))x", {"dept_id"}},
        {R"x(  (("a"),("b"))  )x", {"a", "b"}},
        {R"x((("if(a > 1, a, 0)"),("~"x,y~"")))x", {"if(a > 1, a, 0)", "\"x,y\""}},
        {R"x(("a"),("b"))x", {"a", "b"}}, // the leading "(" is the first expression's own
        {R"x(a, b)x", {"a", "b"}},
        {R"x((('it''s, or not')))x", {"'it''s, or not'"}},
        {R"x((("~~x")))x", {"~x"}},
        {R"x((("a" + "b")))x", {"\"a\" + \"b\""}}, // two literals: the quotes stay
        {R"x(((" 2024 ")))x", {" 2024 "}},
        {"", {}},
        {"   ", {}},
        {"()", {}},
        {"a,,b,", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // The pieces stay in list order, since arguments are later matched to their definitions by
        // position.
        for (const std::string& piece : nest_argument_expressions(c.list))
            got.push_back(nest_argument_expression(piece));
        EXPECT_EQ(got, c.expressions) << c.list;
    }
}

// One parent row with a value of every type.
const char kTypedParent[] = R"srd(release 9;
datawindow(units=0 processing=0 )
detail(height=80 )
table(column=(type=long name=id dbname="id" )
 column=(type=char(20) name=name dbname="name" )
 column=(type=date name=born dbname="born" )
 column=(type=time name=at dbname="at" )
 column=(type=datetime name=stamp dbname="stamp" ) )
data( 7,"O'Hara","2020-01-15","13:05:09","2020-01-15 13:05:09", )
)srd";

// Binds an adapter to a DataStore created straight from syntax. The rows come from the data
// section of that syntax, so these tests need neither the library nor a database.
struct Parent {
    explicit Parent(const std::string& syntax) {
        std::string error;
        // A constructor cannot use the fatal ASSERT macros, which return from the function, so
        // failures are recorded and construction goes on.
        EXPECT_EQ(ds.create(syntax, &error), 1) << error;
        adapter.of_setwinapi(&api);
        EXPECT_EQ(adapter.of_setrequestor(&ds, progress), 1);
    }
    // ds and api are declared before the adapter, which receives pointers to both. Members are
    // destroyed in reverse order, so the two outlive it.
    host::DataStore ds;
    n_fenqar_helper api;
    n_fenqar_requestor adapter;
    std::unique_ptr<n_fenqar_progress> progress;
};

TEST(NestedArguments, ValuesConvertToTheDeclaredTypes) {
    Parent p(kTypedParent);
    std::vector<Value> values;
    std::vector<std::string> types;
    // Each definition line holds a name, a tab and a type, and is paired by position with an
    // expression of the list. The result is the number of arguments, here 6.
    ASSERT_EQ(p.adapter.of_getarguments(
                  1, "a\tnumber\nb\tstring\nc\tdate\nd\ttime\ne\tdatetime\nf\tdecimal\n",
                  R"x((("id"),("name"),("born"),("at"),("stamp"),("id / 2")))x", values, types),
              6);
    ASSERT_EQ(values.size(), 6u);
    EXPECT_EQ(values[0], Value(7.0));
    EXPECT_EQ(values[1], Value("O'Hara"));
    EXPECT_EQ(values[2], Value(Date{2020, 1, 15}));
    EXPECT_EQ(values[3], Value(Time{13, 5, 9}));
    EXPECT_EQ(values[4], Value(DateTime{{2020, 1, 15}, {13, 5, 9}}));
    // The id is 7, so id / 2 gives 3.5; the value carries the decimal type, not the plain number
    // type.
    EXPECT_EQ(values[5], Value(3.5, ValueType::decimal));
    EXPECT_EQ(types, (std::vector<std::string>{"number", "string", "date", "time", "datetime",
                                               "decimal"}));

    // Texts that denote no value of the type convert as number() and date() do.
    values.clear();
    types.clear();
    ASSERT_EQ(p.adapter.of_getarguments(1, "a\tnumber\nb\tdate\nc\ttime\nd\tstring",
                                        R"x((("nosuchcolumn"),("name"),("'x'"),("'it~'s'")))x",
                                        values, types),
              4);
    // An unknown column gives 0 for a number. The name O'Hara read as a date gives 1 January 1900,
    // and the text x read as a time gives midnight, the default Time.
    EXPECT_EQ(values[0], Value(0.0));
    EXPECT_EQ(values[1], Value(Date{1900, 1, 1}));
    EXPECT_EQ(values[2], Value(Time{}));
    EXPECT_EQ(values[3], Value("it's"));
}

// Both expressions contain a comma that must not split them: a list cut there would give more
// pieces than the two definitions, and the counts would no longer match.
TEST(NestedArguments, CommasAndQuotesStayInsideTheirExpression) {
    Parent p(kTypedParent);
    std::vector<Value> values;
    std::vector<std::string> types;
    ASSERT_EQ(p.adapter.of_getarguments(1, "a\tnumber\nb\tstring",
                                        R"x((("if(id > 1, id * 2, 0)"),("~"x,y~"")))x", values,
                                        types),
              2);
    // With id 7 the condition is true, so the result is 7 * 2 = 14.
    EXPECT_EQ(values[0], Value(14.0));
    EXPECT_EQ(values[1], Value("x,y"));
}

TEST(NestedArguments, CountsAndTypeNames) {
    Parent p(kTypedParent);
    struct Case {
        const char* definitions;
        const char* list;
        // The number of arguments, or 0 when there are no usable definitions or their count
        // differs from the number of expressions. The type names match this count in each case,
        // but there can be fewer values.
        int result;
        size_t values, types;
    } cases[] = {
        {"?", R"x((("id")))x", 0, 0, 0},
        {"!", R"x((("id")))x", 0, 0, 0},
        {"", R"x((("id")))x", 0, 0, 0},
        {"a\tnumber\nb\tnumber", R"x((("id")))x", 0, 0, 0},
        {"a\tnumber\nb\tnumber", R"x((("id"),("id"),("id")))x", 0, 0, 0},
        {"a\tnumber", "", 0, 0, 0},
        {"a\tnumber", R"x((("id")))x", 1, 1, 1},
        {"a\tnumber\n", R"x((("id")))x", 1, 1, 1}, // the empty last line is no definition
        {"a\tnumber\nb\tnumberlist", "((id),(id))", 2, 1, 2}, // no value for a list type
        {"a\tNumber\nb\tnumber", "((id),(id))", 2, 2, 2},     // only position 2 gets one
        {"a\tnumber\r\nb\tnumber", "((id),(id))", 2, 2, 2},   // "number\r" is none of the six
        {"number", "id", 1, 1, 1},                            // no tab: the whole line is the type
    };
    // The vectors are new for each case, so the sizes are those of a single call.
    for (const Case& c : cases) {
        std::vector<Value> values;
        std::vector<std::string> types;
        EXPECT_EQ(p.adapter.of_getarguments(1, c.definitions, c.list, values, types), c.result)
            << c.definitions;
        EXPECT_EQ(values.size(), c.values) << c.definitions;
        EXPECT_EQ(types.size(), c.types) << c.definitions;
    }
    std::vector<Value> values;
    std::vector<std::string> types;
    p.adapter.of_getarguments(1, "a\tNumber\nb\tnumber", "((id),(id))", values, types);
    // An unrecognised type leaves its position without a value. "Number" with a capital is such a
    // type, but position 2 does get a value, so position 1 is held by a null to keep values and
    // definitions aligned. When the unrecognised type comes last, as with numberlist above, the
    // vector simply ends earlier.
    EXPECT_TRUE(values[0].is_null());
    EXPECT_EQ(values[1], Value(7.0));
    // The type name is passed on exactly as written, even when no value could be made for it.
    EXPECT_EQ(types[0], "Number");
}

// --- the nested report's DataStore ------------------------------------------------------

class NestedStore : public test::NestedDatabase {};

TEST_F(NestedStore, DefinitionsByName) {
    n_fenqar_datastore ds;
    EXPECT_TRUE(ds.of_setdataobject("d_emp_of_dept"));
    // A successful load also turns the prompt for missing arguments off. For the refused names
    // below, describe answers "!" because no definition has been loaded.
    EXPECT_EQ(ds.describe("DataWindow.NoUserPrompt"), "yes");
    for (const char* name : {"!", "", "0", "../d_emp_of_dept", "d_nothing"}) {
        n_fenqar_datastore other;
        EXPECT_FALSE(other.of_setdataobject(name)) << name;
        EXPECT_EQ(other.describe("DataWindow.NoUserPrompt"), "!") << name;
    }
}

TEST_F(NestedStore, RetrievesWithUpToTwentyValues) {
    std::string args, sum;
    for (int i = 1; i <= 20; ++i) {
        // Builds twenty declared arguments and a SELECT that adds all of them up, so that a value
        // lost or passed twice would change the total.
        args += std::string(i > 1 ? "," : "") + "(\"a" + std::to_string(i) + "\", number)";
        sum += std::string(i > 1 ? " + " : "") + ":a" + std::to_string(i);
    }
    write("d_sum20", "release 9;\ndatawindow(units=0 processing=0 )\ndetail(height=72 )\n"
                     "table(column=(type=long name=total dbname=\"total\" )\n retrieve=\"SELECT " +
                         sum + " AS total\"\n arguments=(" + args + ") )\n");
    // Gives the numbers 1 to n, in order, as arguments.
    auto values = [](size_t n) {
        std::vector<Value> v;
        for (size_t i = 1; i <= n; ++i)
            v.emplace_back(static_cast<double>(i));
        return v;
    };
    n_fenqar_datastore ds;
    ASSERT_TRUE(ds.of_setdataobject("d_sum20"));
    // Retrieval has to be switched on first; a new store does not read from the database.
    ds.of_setretrievedata(true);
    ds.of_retrieve(values(20), {"number"}); // the type names change nothing
    ASSERT_EQ(ds.row_count(), 1);
    // 1 + 2 + ... + 20 = 20 * 21 / 2 = 210.
    EXPECT_EQ(ds.get_item_number(1, "total"), 210);

    // Clears the row of the first retrieval, so that the zero count below shows that the call with
    // 21 values brought in nothing.
    ds.reset();
    ds.of_retrieve(values(21), {});
    EXPECT_EQ(ds.row_count(), 0);

    // Without values the report is retrieved without arguments.
    n_fenqar_datastore all;
    ASSERT_TRUE(all.of_setdataobject("d_all_emp"));
    all.of_setretrievedata(true);
    // The definition declares no arguments, and all five employees of the fixture come back.
    all.of_retrieve({}, {});
    EXPECT_EQ(all.row_count(), 5);
    EXPECT_TRUE(front().boxes().empty());
}

TEST_F(NestedStore, SwitchAndConnectionCheck) {
    // Reading forbidden: the rows held stay, and no transaction is taken.
    n_fenqar_datastore held;
    ASSERT_TRUE(held.of_setdataobject("d_emp_of_dept"));
    // An empty row serves as a marker: if of_retrieve read anything or cleared the store, the
    // count would no longer be 1.
    held.insert_row(0);
    held.of_retrieve({Value(1.0)}, {"number"});
    EXPECT_EQ(held.row_count(), 1);
    EXPECT_EQ(held.trans_object(), nullptr);

    n_fenqar_datastore ds;
    ASSERT_TRUE(ds.of_setdataobject("d_emp_of_dept"));
    ds.of_setretrievedata(true);
    ds.of_retrieve({Value(2.0)}, {"number"});
    // Department 2 has Bob, Dee and Eve. The test never sets a transaction on the store, so
    // of_retrieve has taken the default one itself.
    EXPECT_EQ(ds.row_count(), 3);
    EXPECT_EQ(ds.trans_object(), &host::SQLCA());

    // Without a connection the switch goes off for good.
    host::SQLCA().Disconnect();
    n_fenqar_datastore off;
    ASSERT_TRUE(off.of_setdataobject("d_emp_of_dept"));
    off.of_setretrievedata(true);
    off.of_retrieve({Value(2.0)}, {"number"});
    // of_retrieve finds no connection and turns the switch off itself, without reading and without
    // a message box.
    EXPECT_FALSE(off.of_isretrievedata());
    EXPECT_EQ(off.row_count(), 0);
    ASSERT_EQ(host::SQLCA().Connect(), 0);
    // The connection is back, but the switch is still off, so this call reads nothing and takes no
    // transaction either.
    off.of_retrieve({Value(2.0)}, {"number"});
    EXPECT_EQ(off.row_count(), 0);
    EXPECT_EQ(off.trans_object(), nullptr);
    EXPECT_TRUE(front().boxes().empty());
}

TEST_F(NestedStore, DatabaseErrorsShowNoBox) {
    write("d_broken", "release 9;\ndatawindow(units=0 processing=0 )\ndetail(height=72 )\n"
                      "table(column=(type=long name=x dbname=\"x\" )\n"
                      " retrieve=\"SELECT x FROM nowhere\" )\n");
    n_fenqar_datastore ds;
    ASSERT_TRUE(ds.of_setdataobject("d_broken"));
    ds.of_setretrievedata(true);
    // The table in the SELECT does not exist, so the statement fails in the database; the store
    // stays empty and the error reaches no message box.
    ds.of_retrieve({}, {});
    EXPECT_EQ(ds.row_count(), 0);
    EXPECT_TRUE(front().boxes().empty());
    // The plain DataStore shows the runtime's box.
    host::DataStore plain;
    plain.set_data_object("d_broken");
    plain.set_trans_object(&host::SQLCA());
    plain.retrieve();
    // The same definition on a plain DataStore is the counter-check: it shows that the front does
    // record such errors, and the count of exactly one confirms that the nested store added none.
    EXPECT_EQ(front().boxes().size(), 1u);
}

} // namespace
} // namespace fenqar
