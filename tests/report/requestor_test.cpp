// The report adapter on real host reports built from small definitions.
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"
#include "tests/support/support.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fenqar {
namespace {

using host::DataStore;
using host::DataWindow;
using host::DataWindowChild;
using host::Date;
using host::DateTime;
using host::Time;

// A definition with one column of each type and three rows, the middle one all null.
std::string typed_report(const std::string& processing = "0", const std::string& extra = "") {
    return "release 9;\n"
           "datawindow(units=0 color=16777215 processing=" +
           processing +
           " )\n"
           "header(height=72 )\n"
           "detail(height=84 )\n"
           "summary(height=80 )\n"
           "table(column=(type=long name=id dbname=\"id\" )\n"
           " column=(type=char(20) name=name dbname=\"name\" )\n"
           " column=(type=date name=born dbname=\"born\" )\n"
           " column=(type=time name=at dbname=\"at\" )\n"
           " column=(type=datetime name=stamp dbname=\"stamp\" ) )\n"
           "column(band=detail id=1 x=\"9\" y=\"4\" height=\"76\" width=\"200\" name=id )\n"
           "column(band=detail id=2 x=\"220\" y=\"4\" height=\"76\" width=\"400\" name=name "
           "color=\"0~tif(id > 1, 255, 0)\" )\n" +
           extra +
           "data( 1,\"Ann\",\"2001-02-03\",\"04:05:06\",\"2001-02-03 04:05:06\", "
           "null,null,null,null,null, 3,\"Cy\",\"1999-12-31\",\"23:59:59\","
           "\"1999-12-31 23:59:59\", )\n";
}

template <class Report>
std::unique_ptr<Report> make(const std::string& syntax) {
    auto r = std::make_unique<Report>();
    std::string error;
    EXPECT_EQ(r->create(syntax, &error), 1) << error;
    return r;
}

// The same report as each of the three kinds.
struct ThreeKinds {
    explicit ThreeKinds(const std::string& syntax)
        : ds(make<DataStore>(syntax)), dw(make<DataWindow>(syntax)),
          child(make<DataWindowChild>(syntax)) {}
    std::vector<host::ReportObject*> all() const { return {ds.get(), dw.get(), child.get()}; }
    std::unique_ptr<DataStore> ds;
    std::unique_ptr<DataWindow> dw;
    std::unique_ptr<DataWindowChild> child;
};

// An adapter bound as a top report, with its own platform services and progress object.
struct Bound {
    explicit Bound(host::PowerObject* report) {
        adapter.of_setwinapi(&api);
        result = adapter.of_setrequestor(report, progress);
    }
    n_fenqar_helper api;
    n_fenqar_requestor adapter;
    std::unique_ptr<n_fenqar_progress> progress;
    int result = 0;
};

// An object of the host that is no report.
class NotAReport : public host::PowerObject {
public:
    int type_of() const override { return 5; }
};

TEST(Requestor, BindsEachKindAndRefusesOthers) {
    ThreeKinds kinds(typed_report());
    for (host::ReportObject* report : kinds.all()) {
        Bound b(report);
        EXPECT_EQ(b.result, 1);
        EXPECT_NE(b.progress, nullptr); // made for the caller
        ASSERT_NE(b.adapter.of_getlayout(), nullptr);
        EXPECT_EQ(b.adapter.of_rowcount(), 3);
        EXPECT_EQ(b.adapter.of_getlayout()->of_rowcount(), 3);
        EXPECT_EQ(b.adapter.of_isdatawindowchild(), report == kinds.child.get());
        EXPECT_EQ(b.adapter.of_getwinapi(), &b.api);
    }

    NotAReport other;
    n_fenqar_requestor a;
    std::unique_ptr<n_fenqar_progress> progress;
    EXPECT_EQ(a.of_setrequestor(&other, progress), -1);
    EXPECT_EQ(progress, nullptr); // nothing made for a refused object
    EXPECT_EQ(a.of_getlayout(), nullptr);
    EXPECT_EQ(a.of_setrequestor(nullptr, progress), -1);
}

TEST(Requestor, ProcessingCodes) {
    struct Case {
        const char* code;
        int result;
    } cases[] = {{"0", 1},  {"1", 1},  {"3", 1},   {"4", 1},   {"5", 1},
                 {"2", -1}, {"6", -1}, {"10", -1}, {"6.0", -1}};
    for (const Case& c : cases) {
        auto ds = make<DataStore>(typed_report(c.code));
        Bound b(ds.get());
        EXPECT_EQ(b.result, c.result) << c.code;
        EXPECT_EQ(b.adapter.of_getlayout() != nullptr, c.result == 1) << c.code;
        EXPECT_NE(b.progress, nullptr) << "the caller keeps the progress object made for it";
        if (c.result == -1) {
            EXPECT_EQ(b.adapter.of_describe("DataWindow.Processing"), "") << "left unbound";
        }
    }
}

TEST(Requestor, UnboundAdapterAnswersTheEmptyValues) {
    n_fenqar_requestor a;
    EXPECT_EQ(a.of_describe("DataWindow.Processing"), "");
    EXPECT_EQ(a.of_modify("DataWindow.Color=0"), "!");
    EXPECT_EQ(a.of_findgroupchange(1, 1), 0);
    EXPECT_EQ(a.of_clipboard("gr_1"), -1);
    DataWindowChild* child = nullptr;
    EXPECT_EQ(a.of_getchild("x", child), -1);
    EXPECT_EQ(child, nullptr);
    a.of_setrow(1);
    a.of_groupcalc();
    EXPECT_EQ(a.of_getitemnumber(1, "id"), 0.0);
    EXPECT_EQ(a.of_getitemstring(1, 2), "");
    EXPECT_FALSE(a.of_iscancel());
    EXPECT_FALSE(a.of_iswritepictures());
    EXPECT_FALSE(a.of_iswritebkcolor());
    // A platform-services object is made once and kept.
    n_fenqar_helper* api = a.of_getwinapi();
    EXPECT_NE(api, nullptr);
    EXPECT_EQ(a.of_getwinapi(), api);
}

TEST(Requestor, DescribeLosesOneEnclosingPairOfEqualQuotes) {
    std::string objects =
        "text(band=header text=\"'abc'\" x=\"1\" y=\"1\" height=\"10\" width=\"10\" name=t1 )\n"
        "text(band=header text=\"~\"abc~\"\" x=\"1\" y=\"1\" height=\"10\" width=\"10\" name=t2 )\n"
        "text(band=header text=\"'abc~\"\" x=\"1\" y=\"1\" height=\"10\" width=\"10\" name=t3 )\n"
        "text(band=header text=\"'\" x=\"1\" y=\"1\" height=\"10\" width=\"10\" name=t4 )\n"
        "text(band=header text=\"''\" x=\"1\" y=\"1\" height=\"10\" width=\"10\" name=t5 )\n"
        "text(band=header text=\"'a' 'b'\" x=\"1\" y=\"1\" height=\"10\" width=\"10\" name=t6 )\n";
    auto ds = make<DataStore>(typed_report("0", objects));
    Bound b(ds.get());
    ASSERT_EQ(b.result, 1);
    n_fenqar_requestor& a = b.adapter;
    EXPECT_EQ(a.of_describe("t1.Text"), "abc");
    EXPECT_EQ(a.of_describe("t2", "Text"), "abc");
    EXPECT_EQ(a.of_describe("t3.Text"), "'abc\"");
    EXPECT_EQ(a.of_describe("t4.Text"), "");
    EXPECT_EQ(a.of_describe("t5.Text"), "");
    EXPECT_EQ(a.of_describe("t6.Text"), "a' 'b");
    EXPECT_EQ(a.of_describe("nothing.Text"), "!");
}

TEST(Requestor, ItemsByNameAndNumberOnEachKind) {
    ThreeKinds kinds(typed_report());
    for (host::ReportObject* report : kinds.all()) {
        Bound b(report);
        ASSERT_EQ(b.result, 1);
        n_fenqar_requestor& a = b.adapter;

        EXPECT_EQ(a.of_getitemnumber(1, "id"), 1.0);
        EXPECT_EQ(a.of_getitemnumber(1, 1), 1.0);
        EXPECT_EQ(a.of_getitemstring(3, "name"), "Cy");
        EXPECT_EQ(a.of_getitemstring(3, 2), "Cy");
        EXPECT_EQ(a.of_getitemdate(1, "born"), (Date{2001, 2, 3}));
        EXPECT_EQ(a.of_getitemdate(1, 3), (Date{2001, 2, 3}));
        EXPECT_EQ(a.of_getitemtime(1, "at"), (Time{4, 5, 6, 0}));
        EXPECT_EQ(a.of_getitemtime(1, 4), (Time{4, 5, 6, 0}));
        EXPECT_EQ(a.of_getitemdatetime(3, "stamp"), (DateTime{{1999, 12, 31}, {23, 59, 59, 0}}));
        EXPECT_EQ(a.of_getitemdatetime(3, 5), (DateTime{{1999, 12, 31}, {23, 59, 59, 0}}));

        // A null cell is null from every getter, the string getter included.
        EXPECT_EQ(a.of_getitemnumber(2, "id"), std::nullopt);
        EXPECT_EQ(a.of_getitemstring(2, "name"), std::nullopt);
        EXPECT_EQ(a.of_getitemstring(2, 2), std::nullopt);
        EXPECT_EQ(a.of_getitemdate(2, 3), std::nullopt);
        EXPECT_EQ(a.of_getitemtime(2, "at"), std::nullopt);
        EXPECT_EQ(a.of_getitemdatetime(2, 5), std::nullopt);

        // Rows outside those counted at binding give the empty values, not null.
        report->insert_row(0);
        report->set_item(4, 1, host::Value(9));
        for (long row : {0L, -1L, 4L}) {
            EXPECT_EQ(a.of_getitemnumber(row, "id"), 0.0) << row;
            EXPECT_EQ(a.of_getitemnumber(row, 1), 0.0) << row;
            EXPECT_EQ(a.of_getitemstring(row, "name"), "") << row;
            EXPECT_EQ(a.of_getitemdate(row, "born"), (Date{1900, 1, 1})) << row;
            EXPECT_EQ(a.of_getitemtime(row, 4), (Time{0, 0, 0, 0})) << row;
            EXPECT_EQ(a.of_getitemdatetime(row, "stamp"), (DateTime{{1900, 1, 1}, {}})) << row;
        }
    }
}

TEST(Requestor, PropertySplitting) {
    std::string objects =
        "text(band=detail text=\"x\" color=\" 255 \" x=\"1\" y=\"1\" height=\"10\" width=\"10\" "
        "name=plain )\n"
        "text(band=detail text=\"x\" color=\"0~t255\" x=\"1\" y=\"1\" height=\"10\" width=\"10\" "
        "name=constant )\n";
    auto ds = make<DataStore>(typed_report("0", objects));
    Bound b(ds.get());
    ASSERT_EQ(b.result, 1);
    n_fenqar_requestor& a = b.adapter;

    std::string value, exp = "stale";
    a.of_getproperty("plain.Color", value, exp);
    EXPECT_EQ(value, "255");
    EXPECT_EQ(exp, "");
    a.of_getproperty("name.Color", value, exp);
    EXPECT_EQ(value, "0");
    EXPECT_EQ(exp, "if(id > 1, 255, 0)");
    a.of_getproperty("constant.Color", value, exp);
    EXPECT_EQ(value, "255"); // a constant expression is a plain value
    EXPECT_EQ(exp, "");
    a.of_getproperty("missing.Color", value, exp);
    EXPECT_EQ(value, "");
    EXPECT_EQ(exp, "");
}

TEST(Requestor, ExpressionKeys) {
    struct Case {
        const char* text;
        const char* key;
    } cases[] = {
        // One key for both spellings, so one record and one evaluation.
        {"If( Status = 'A' ,  RGB(255,0,0) ,  0 )", "if( status = \"A\" , rgb(255,0,0) , 0 )"},
        {"if( status = \"A\" , rgb(255,0,0) , 0 )", "if( status = \"A\" , rgb(255,0,0) , 0 )"},
        // Quotes at both ends are a literal's own: a one-literal expression is that text.
        {"  'x'  ", "\"x\""},
        {"'Total'", "\"Total\""},
        {"\"If(a=~\"x~\", 1, 0)\"", "\"If(a=~\"x~\", 1, 0)\""},
        // Quotes at both ends that belong to two literals enclose nothing.
        {"'(' + String(id) + ')'", "\"(\" + string(id) + \")\""},
        // What a literal holds never changes: quotes, tildes, blanks, letter case.
        {"Name = 'O~'Brien  Jr'", "name = \"O~'Brien  Jr\""},
        {"X = 'say \"Hi\"'", "x = \"say ~\"Hi~\"\""},
        {"X = \"a  ~\"B~\"\"", "x = \"a  ~\"B~\"\""},
        {"   ", ""},
        {"'", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(expression_key(c.text), c.key) << c.text;

    EXPECT_EQ(evaluate_request("a = 'x~ty'", 3), "Evaluate('a = ~'x~~ty~'', 3)");
}

// Eight rows of one number column, with objects in the bands the cache tells apart.
std::string banded_report() {
    std::string objects;
    const char* bands[] = {"header", "header.1", "detail", "trailer.1", "summary", "footer"};
    for (const char* band : bands) {
        std::string name = std::string("o_") + band;
        for (char& c : name)
            if (c == '.') c = '_';
        objects += "text(band=" + std::string(band) +
                   " text=\"x\" x=\"1\" y=\"1\" height=\"10\" width=\"10\" "
                   "color=\"0~tid * 10\" visible=\"1~tif(id > 2, 1, 0)\" name=" +
                   name + " )\n";
    }
    std::string data = "data(";
    for (int i = 1; i <= 8; ++i)
        data += " " + std::to_string(i) + ",";
    data += " )\n";
    return "release 9;\n"
           "datawindow(units=0 processing=0 )\n"
           "header(height=72 )\n"
           "summary(height=80 )\n"
           "footer(height=60 )\n"
           "detail(height=84 )\n"
           "table(column=(type=long name=id dbname=\"id\" ) )\n"
           "group(level=1 header.height=76 trailer.height=76 by=(\"id\" ) )\n" +
           objects + data;
}

TEST(Requestor, FixedRowEvaluationAndRegistrationByBand) {
    auto ds = make<DataStore>(banded_report());
    Bound b(ds.get());
    ASSERT_EQ(b.result, 1);
    n_fenqar_requestor& a = b.adapter;
    struct Case {
        const char* object;
        const char* value; // after the call
        bool registered;
    } cases[] = {
        {"o_header", "10", false}, // the page header: once, at the first row
        {"o_header_1", "0", true}, // a group header: per row, like a trailer
        {"o_detail", "0", true},    {"o_trailer_1", "0", true},
        {"o_summary", "80", false}, // at the last row
        {"o_footer", "80", false},
    };
    for (const Case& c : cases) {
        std::string value, exp;
        a.of_getproperty(c.object, "Color", value, exp);
        EXPECT_EQ(value, c.value) << c.object;
        EXPECT_EQ(!exp.empty(), c.registered) << c.object;
        if (c.registered) {
            EXPECT_EQ(exp, "id * 10");
        }
    }
    EXPECT_EQ(a.of_getexpressions().size(), 1u); // one record for every object sharing it

    // Visibility is never registered: the caller evaluates it per row itself.
    std::string value, exp;
    a.of_getproperty("o_detail", "Visible", value, exp);
    EXPECT_EQ(exp, "if(id > 2, 1, 0)");
    EXPECT_EQ(a.of_getexpressions().size(), 1u);
    EXPECT_EQ(a.of_evaluate(3, exp), "1");
    EXPECT_EQ(a.of_evaluate(1, exp), "0");
    EXPECT_EQ(a.of_evaluate(1, "no such function("), "");
}

TEST(Requestor, WithoutRowsNothingIsEvaluatedAndAllButVisibilityRegisters) {
    std::string syntax = banded_report();
    syntax = syntax.substr(0, syntax.find("data("));
    auto ds = make<DataStore>(syntax);
    Bound b(ds.get());
    ASSERT_EQ(b.result, 1);
    ASSERT_EQ(b.adapter.of_rowcount(), 0);
    std::string value, exp;
    b.adapter.of_getproperty("o_header", "Color", value, exp);
    EXPECT_EQ(value, "0");
    EXPECT_EQ(exp, "id * 10");
    b.adapter.of_getproperty("o_summary", "Visible", value, exp);
    EXPECT_EQ(exp, "if(id > 2, 1, 0)");
    EXPECT_EQ(b.adapter.of_getexpressions().size(), 1u);
}

TEST(Requestor, NestedReportsMarkAdapterAndLayout) {
    auto ds = make<DataStore>(
        typed_report("0", "report(band=detail dataobject=\"d_x\" x=\"1\" y=\"1\" height=\"10\" "
                          "width=\"10\" name=r_1 )\n"));
    Bound b(ds.get());
    ASSERT_EQ(b.result, 1);
    EXPECT_TRUE(b.adapter.of_isnested());
    EXPECT_TRUE(b.adapter.of_getlayout()->of_isnested());

    auto plain = make<DataStore>(typed_report());
    Bound p(plain.get());
    EXPECT_FALSE(p.adapter.of_isnested());
    EXPECT_FALSE(p.adapter.of_getlayout()->of_isnested());

    // A child adapter is marked; the layout it shares is not.
    n_fenqar_layout shared;
    n_fenqar_progress progress;
    n_fenqar_requestor child;
    child.of_setchild(0, 0, 0, 0);
    child.of_setwinapi(&b.api);
    EXPECT_EQ(child.of_setrequestor(ds.get(), &progress, &shared), 1);
    EXPECT_TRUE(child.of_isnested());
    EXPECT_FALSE(shared.of_isnested());
    EXPECT_EQ(shared.of_rowcount(), 0); // nor does it take the child's row count
}

// Literals at either end of an expression keep their quotes, through Describe, the split, the
// key and the runtime's answer: in the header (evaluated once) and in the detail (per row).
TEST(Requestor, LiteralsAtEitherEndOfAnExpressionKeepTheirQuotes) {
    auto text = [](const char* band, const char* name, const char* property) {
        return "text(band=" + std::string(band) + " " + property +
               " x=\"1\" y=\"1\" height=\"10\" width=\"10\" name=" + name + " )\n";
    };
    const std::string syntax =
        "release 9;\n"
        "datawindow(units=0 processing=0 )\n"
        "header(height=72 )\n"
        "detail(height=84 )\n"
        "table(column=(type=long name=id dbname=\"id\" )\n"
        " column=(type=char(10) name=name dbname=\"name\" )\n"
        " column=(type=long name=total dbname=\"total\" ) )\n" +
        text("header", "page_no", "text=\"x~t~\"Page ~\" + page()\"") +
        text("header", "title", "text=\"x~t'Sales report'\"") +
        text("header", "face", "text=\"x\" font.face=\"Arial~t'Tahoma'\"") +
        text("detail", "number", "text=\"x~t~\"No. ~\" + string(id)\"") +
        text("detail", "quoted", "text=\"x~t~\"'~\" + string(id) + ~\"'~\"\"") +
        text("detail", "literal", "text=\"Total~t'Total'\"") +
        text("detail", "opens", "text=\"x~t'<' + name\"") +
        text("detail", "closes", "text=\"x~tname + '>'\"") +
        text("detail", "wrapped", "text=\"x~t~\"[~\" + name + ~\"]~\"\"") +
        "data( 1,\"Ann\",500, 2,\"Bob\",700, )\n";
    auto ds = make<DataStore>(syntax);
    Bound b(ds.get());
    ASSERT_EQ(b.result, 1);
    n_fenqar_requestor& a = b.adapter;

    struct Fixed {
        const char* object;
        const char* property;
        const char* value;
    } fixed[] = {
        {"page_no", "Text", "Page 1"},
        {"title", "Text", "Sales report"},
        {"face", "Font.Face", "Tahoma"},
    };
    for (const Fixed& c : fixed) {
        std::string value, exp;
        a.of_getproperty(c.object, c.property, value, exp);
        EXPECT_EQ(value, c.value) << c.object;
        EXPECT_EQ(exp, "") << c.object;
    }

    struct PerRow {
        const char* object;
        const char* row1;
        const char* row2;
    } per_row[] = {
        {"number", "No. 1", "No. 2"}, {"quoted", "'1'", "'2'"},   {"literal", "Total", "Total"},
        {"opens", "<Ann", "<Bob"},    {"closes", "Ann>", "Bob>"}, {"wrapped", "[Ann]", "[Bob]"},
    };
    std::vector<std::string> keys;
    for (const PerRow& c : per_row) {
        std::string value, exp;
        a.of_getproperty(c.object, "Text", value, exp);
        EXPECT_FALSE(exp.empty()) << c.object;
        keys.push_back(exp);
    }
    for (long row : {1L, 2L}) {
        a.of_updateexpvalues(row);
        for (size_t i = 0; i < keys.size(); ++i)
            EXPECT_EQ(a.of_getexpvalue(keys[i], 1), row == 1 ? per_row[i].row1 : per_row[i].row2)
                << per_row[i].object << " row " << row;
    }
    // The runtime's answers are taken as they come, quotes at both ends included.
    EXPECT_EQ(a.of_evaluate(1, "\"'\" + name + \"'\""), "'Ann'");
    EXPECT_EQ(a.of_evaluate(2, "'\"' + name + '\"'"), "\"Bob\"");
    EXPECT_EQ(a.of_evaluate(2, "'total'"), "total");
    EXPECT_EQ(a.of_evaluate(2, "total"), "700");
}

TEST(Requestor, ExpressionValuesAcrossDetailLines) {
    auto ds = make<DataStore>(banded_report());
    Bound b(ds.get());
    ASSERT_EQ(b.result, 1);
    n_fenqar_requestor& a = b.adapter;
    a.of_setrowsperdetail(3);

    std::string first = "ID * 10", second = "  id  *  10 ", literal = "'A  b' + string(id)";
    a.of_addexpression(first);
    a.of_addexpression(second);
    a.of_addexpression(literal);
    EXPECT_EQ(first, "id * 10");
    EXPECT_EQ(second, "id * 10");
    EXPECT_EQ(a.of_getexpressions().size(), 2u);

    a.of_updateexpvalues(1);
    EXPECT_EQ(a.of_getexpvalue(first, 1), "10");
    EXPECT_EQ(a.of_getexpvalue(first, 3), "30");
    EXPECT_EQ(a.of_getexpvalue(literal, 2), "A  b2"); // the literal keeps its blanks
    a.of_updateexpvalues(4);
    EXPECT_EQ(a.of_getexpvalue(first, 1), "40");
    a.of_updateexpvalues(7);
    EXPECT_EQ(a.of_getexpvalue(first, 1), "70");
    EXPECT_EQ(a.of_getexpvalue(first, 2), "80");
    // Past the last row there is no value, not the one of the detail line before.
    EXPECT_EQ(a.of_getexpvalue(first, 3), "");
    EXPECT_EQ(a.of_getexpvalue(first, 4), "");
    EXPECT_EQ(a.of_getexpvalue("ID * 10", 1), ""); // keys compare exactly
    EXPECT_EQ(a.of_getexpvalue("never registered", 1), "");

    // A quote inside a literal stays a quote all the way to the value.
    std::string quoted = "\"O'Brien \" + string(id)";
    a.of_addexpression(quoted);
    a.of_updateexpvalues(1);
    EXPECT_EQ(a.of_getexpvalue(quoted, 1), "O'Brien 1");
    std::string apostrophes = "'say \"hi\" ~'now~'' + string(id)";
    a.of_addexpression(apostrophes);
    a.of_updateexpvalues(4);
    EXPECT_EQ(a.of_getexpvalue(apostrophes, 1), "say \"hi\" 'now'4");
    EXPECT_EQ(a.of_evaluate(2, "'it~'s ' + string(id)"), "it's 2");
    EXPECT_EQ(a.of_evaluate(3, "'(' + string(id) + ')'"), "(3)");
    std::string enclosed = "'(' + string(id) + ')'";
    a.of_addexpression(enclosed);
    a.of_updateexpvalues(7);
    EXPECT_EQ(a.of_getexpvalue(enclosed, 2), "(8)");
}

// What the nested-report refresh does after refilling a report: the cache evaluates the same
// row again, and rows past the new count have no value.
TEST(Requestor, RefreshEntriesOfTheNestedReports) {
    auto ds = make<DataStore>(banded_report());
    Bound b(ds.get());
    ASSERT_EQ(b.result, 1);
    n_fenqar_requestor& a = b.adapter;
    a.of_setrowsperdetail(2);
    std::string key = "id * 10";
    a.of_addexpression(key);
    a.of_updateexpvalues(1);
    ASSERT_EQ(a.of_getexpvalue(key, 1), "10");

    ASSERT_EQ(ds->set_item(1, "id", host::Value(5)), 1);
    a.of_updateexpvalues(1);
    EXPECT_EQ(a.of_getexpvalue(key, 1), "10"); // the same row: nothing is evaluated
    a.of_resetexpvalues();
    a.of_setrowcount(1);
    a.of_updateexpvalues(1);
    EXPECT_EQ(a.of_getexpvalue(key, 1), "50");
    EXPECT_EQ(a.of_getexpvalue(key, 2), ""); // row 2 is past the count now
    EXPECT_EQ(a.of_rowcount(), 1);
}

TEST(Requestor, BindingTwiceStartsFromNothing) {
    auto ds = make<DataStore>(banded_report());
    Bound b(ds.get());
    ASSERT_EQ(b.result, 1);
    std::string exp = "id + 1";
    b.adapter.of_addexpression(exp);
    ASSERT_EQ(b.adapter.of_getexpressions().size(), 1u);
    ASSERT_EQ(b.adapter.of_setrequestor(ds.get(), b.progress), 1);
    EXPECT_TRUE(b.adapter.of_getexpressions().empty());
    EXPECT_NE(b.adapter.of_getlayout(), nullptr);
}

TEST(Requestor, ItemText) {
    auto ds = make<DataStore>(typed_report());
    Bound b(ds.get());
    ASSERT_EQ(b.result, 1);
    n_fenqar_requestor& a = b.adapter;
    EXPECT_EQ(a.of_gettext(1, "id", "long", "0.00"), "1.00");
    EXPECT_EQ(a.of_gettext(1, "id", "long", "[General]"), "1");
    EXPECT_EQ(a.of_gettext(1, "id", "long", "@@"), "1");
    EXPECT_EQ(a.of_gettext(2, "id", "long", "0.00"), "");            // null number
    EXPECT_EQ(a.of_gettext(2, "name", "char", "@@@"), std::nullopt); // null text stays null
    EXPECT_EQ(a.of_gettext(1, "name", "char", "!@@"), "Ann");        // texts take no format
    EXPECT_EQ(a.of_gettext(1, "born", "date", "yyyy-mm-dd"), "2001-02-03");
    EXPECT_EQ(a.of_gettext(9, "id", "long", "0.00"), "0.00"); // outside: the formatted 0
    EXPECT_EQ(a.of_gettext(9, "born", "date", "yyyy-mm-dd"), "1900-01-01");
}

TEST(Requestor, DisplayValuesOfCodeTables) {
    std::ifstream in(std::string(FENQAR_TEST_SOURCE_DIR) +
                     "/tests/datawindow/fixtures/d_codes.srd");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto ds = make<DataStore>(text);
    Bound b(ds.get());
    ASSERT_EQ(b.result, 1);
    n_fenqar_requestor& a = b.adapter;
    struct Case {
        long row;
        int colid;
        const char* name;
        const char* display;
    } cases[] = {
        {1, 2, "status", "Open"}, // drop-down list
        {2, 2, "status", "On / hold"},
        {1, 3, "gender", "Male"}, // radio buttons
        {2, 3, "gender", "Female"},
        {1, 7, "pct", "Half"}, // edit mask with a code table
        {2, 7, "pct", "Full"},
        {1, 4, "active", "Active"}, // a check box with a code table: on, off
        {2, 4, "active", ""},
        {1, 5, "flag", "Flagged"}, // a check box without one: its text when on, none when off
        {2, 5, "flag", ""},
        {3, 5, "flag", "7"},           // neither on nor off: the stored value
        {1, 0, "status", "Open"},      // by name when the object has no column number
        {1, 0, "code_shown", "Alpha"}, // edit with a code table of its own
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.of_getdisplayvalue(c.row, c.colid, c.name, false, std::string("ddlb"), "char"),
                  c.display)
            << c.name << " " << c.row;
    }
    // A drop-down DataWindow column that is no further copy asks the report's own lookup.
    EXPECT_EQ(a.of_getdisplayvalue(1, 9, "state", false, std::string("dddw"), "char"), "CA");
}

// A drop-down column's display value: the child row whose data value equals the stored value,
// compared as values, so that quotes, tildes and expression text find their own row only.
TEST(Requestor, DisplayValuesOfDropDownColumns) {
    test::TempDir dir;
    std::ofstream(dir / "d_pick_code.srd")
        << "release 9;\n"
           "datawindow(units=0 processing=1 )\n"
           "detail(height=76 )\n"
           "table(column=(type=char(20) name=code dbname=\"code\" )\n"
           " column=(type=char(40) name=label dbname=\"label\" ) )\n"
           "data( \"O'Brien\",\"quote\", \"a~~b\",\"tilde\", \"x' or 'y\",\"expression\", "
           "\"x\",\"plain x\", )\n";
    std::ofstream(dir / "d_pick_day.srd")
        << "release 9;\n"
           "datawindow(units=0 processing=1 )\n"
           "detail(height=76 )\n"
           "table(column=(type=datetime name=day dbname=\"day\" )\n"
           " column=(type=char(40) name=label dbname=\"label\" ) )\n"
           "data( \"2024-01-02 00:00:00\",\"second\", \"2024-01-03 00:00:00\",\"third\", "
           "\"2024-01-04 08:00:00\",\"fourth\", )\n";
    host::DefinitionLibrary::instance().add_folder(dir.path());
    auto ds = make<DataStore>(
        "release 9;\n"
        "datawindow(units=0 processing=0 )\n"
        "detail(height=76 )\n"
        "table(column=(type=char(20) name=code dbname=\"code\" )\n"
        " column=(type=date name=day dbname=\"day\" ) )\n"
        "column(band=detail id=1 x=\"1\" y=\"1\" height=\"10\" width=\"10\" name=code_shown "
        "dddw.name=d_pick_code dddw.datacolumn=code dddw.displaycolumn=label )\n"
        "column(band=detail id=2 x=\"20\" y=\"1\" height=\"10\" width=\"10\" name=day_shown "
        "dddw.name=d_pick_day dddw.datacolumn=day dddw.displaycolumn=label )\n"
        "data( \"O'Brien\",\"2024-01-03\", \"a~~b\",null, \"x' or 'y\",\"1999-01-01\", "
        "\"zz\",\"2024-01-02\", \"\",null, )\n");
    Bound b(ds.get());
    ASSERT_EQ(b.result, 1);
    n_fenqar_requestor& a = b.adapter;
    const std::string dddw = "dddw";
    struct Case {
        long row;
        const char* name;
        const char* type;
        std::optional<std::string> display;
    } cases[] = {
        {1, "code_shown", "char", "quote"},
        {2, "code_shown", "char", "tilde"},
        {3, "code_shown", "char", "expression"},
        {4, "code_shown", "char", "zz"}, // not in the list: the stored value
        {5, "code_shown", "char", ""},   // empty: no search
        {1, "day_shown", "date", "third"},
        {4, "day_shown", "date", "second"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(a.of_getdisplayvalue(c.row, 0, c.name, true, dddw, c.type), c.display)
            << c.name << " " << c.row;
    }
    // A null stored date has no text and no search.
    EXPECT_EQ(a.of_getdisplayvalue(2, 0, "day_shown", true, dddw, "date"), std::nullopt);
}

} // namespace
} // namespace fenqar
