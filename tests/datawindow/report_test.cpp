// The report objects: kinds, Describe and Modify, the data buffer and the library.
#include "host/datawindow/convert.h"
#include "host/datawindow/library.h"
#include "host/ui/window.h"
#include "tests/datawindow/fixture.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fenqar::host {
namespace {

using testing::fixture_text;
using testing::fixtures;
using testing::load;

// Fixture names without their extension, as load expects them. The round trip test runs over this
// list, so a new fixture has to be entered here to be covered by it.
const char* const kAllFixtures[] = {"d_tabular", "d_grid",   "d_freeform", "d_group",
                                    "d_nup",     "d_label",  "d_crosstab", "d_composite",
                                    "d_nested",  "d_graph",  "d_utf8_bom", "d_utf16",
                                    "d_hex",     "d_cp1252", "d_painter"};

// Covers the two ways to ask whether an object still exists: is_valid on a plain pointer and
// ObjectRef. Both must turn false as soon as the object is destroyed.
TEST(DatawindowReport, KindsAndValidity) {
    auto dw = std::make_unique<DataWindow>();
    DataStore ds;
    DataWindowChild child;
    EXPECT_EQ(dw->type_of(), 18);
    EXPECT_EQ(ds.type_of(), 17);
    EXPECT_EQ(child.type_of(), 19);
    PowerObject* p = dw.get();
    ObjectRef<DataWindow> ref(dw.get());
    EXPECT_TRUE(is_valid(p));
    EXPECT_TRUE(ref.valid());
    dw.reset();
    // From here on p dangles, so it may be compared or passed to is_valid but not read through.
    // is_valid therefore has to answer without relying on the object's memory.
    EXPECT_FALSE(is_valid(p));
    EXPECT_FALSE(ref.valid());
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_FALSE(is_valid(nullptr));
    // A new object at the same address is not the one the reference knew.
    auto again = std::make_unique<DataWindow>();
    // The allocator is free to reuse the address or not, so the check runs only when it did. An
    // address alone is then not enough for the old reference to become valid again.
    if (again.get() == p) {
        EXPECT_FALSE(ref.valid());
    }
}

// Each call signals failure in its own way: describe answers "!", the row functions answer -1, and
// modify answers an error text, where an empty string would mean success.
TEST(DatawindowReport, AReportWithoutDefinitionAnswersNothing) {
    DataStore ds;
    EXPECT_EQ(ds.describe("DataWindow.Processing"), "!");
    EXPECT_EQ(ds.insert_row(0), -1);
    EXPECT_EQ(ds.import_string("1\n"), -1);
    EXPECT_NE(ds.modify("DataWindow.Color=0"), "");
}

// One request to a fixture and the exact text expected back. An answer of "!" means that the
// object or property does not exist there, while "?" means that the property is known but has no
// value. An answer with an expression holds the plain value, a tab and the quoted expression.
struct DescribeCase {
    const char* fixture;
    const char* request;
    const char* answer;
};

// What the exporter reads, fixture by fixture.
const DescribeCase kDescribe[] = {
    // report properties
    {"d_tabular", "DataWindow.Processing", "0"},
    {"d_tabular", "datawindow.units", "0"},
    {"d_tabular", "DataWindow.Color", "16777215"},
    {"d_tabular", "datawindow.bands", "header\tdetail\tsummary\tfooter"},
    {"d_tabular", "DataWindow.Objects", "emp_name_t\temp_name\temp_id\tc_total\tl_1\tobj_6"},
    {"d_tabular", "DataWindow.Nested", "no"},
    {"d_tabular", "DataWindow.Rows_Per_Detail", "1"},
    {"d_tabular", "DataWindow.Sparse", ""},
    {"d_tabular", "DataWindow.Zoom", "100"},
    {"d_tabular", "DataWindow.Print.Margin.Left", "110"},
    {"d_tabular", "DataWindow.Print.Margin.Right", "110"},
    {"d_tabular", "DataWindow.Print.Margin.Bottom", "96"},
    {"d_tabular", "DataWindow.Print.Paper.Size", "9"},
    {"d_tabular", "DataWindow.Print.Scale", "0"},
    {"d_tabular", "DataWindow.Print.Color", "1"},
    {"d_tabular", "DataWindow.Table.Arguments", "dept\tnumber"},
    {"d_tabular", "DataWindow.Table.Select",
     "SELECT emp_id, emp_name FROM employee WHERE dept_id = :dept"},
    {"d_tabular", "DataWindow.Table.Sort", "emp_id A"},
    {"d_tabular", "DataWindow.Data", "1\tAnn\n2\tBob"},
    {"d_tabular", "DataWindow.Column.Count", "2"},
    {"d_tabular", "DataWindow.NoUserPrompt", "no"},
    {"d_tabular", "DataWindow.NoSuchThing", "!"},
    // bands
    {"d_tabular", "DataWindow.Header.Height", "72"},
    {"d_tabular", "DataWindow.Footer.Height", "0"},
    {"d_tabular", "DataWindow.Detail.Color",
     "536870912\t\"if(mod(getrow(),2)=0, rgb(240,240,240), 536870912)\""},
    {"d_tabular", "DataWindow.detail.Height.AutoSize", "no"},
    {"d_tabular", "DataWindow.Trailer.1.Height", "!"},
    // objects
    {"d_tabular", "emp_name_t.Type", "text"},
    {"d_tabular", "emp_name_t.Band", "header"},
    {"d_tabular", "emp_name_t.Text", "Name"},
    {"d_tabular", "EMP_NAME_T.font.weight", "700"},
    {"d_tabular", "emp_name_t.Font.Italic", "0"},
    {"d_tabular", "emp_name_t.Format", "!"},
    {"d_tabular", "emp_name_t.Tag", "?"},
    {"d_tabular", "emp_name_t.SlideUp", "no"},
    {"d_tabular", "emp_name.Color", "0\t\"if(emp_id>100,255,0)\""},
    {"d_tabular", "emp_name.ColType", "char(20)"},
    {"d_tabular", "emp_name.ID", "2"},
    {"d_tabular", "emp_name.Edit.Style", "edit"},
    {"d_tabular", "emp_name.Values", "Yes\tY/No\tN/"},
    {"d_tabular", "emp_name.dbName", "employee.emp_name"},
    {"d_tabular", "emp_name.Visible", "1"},
    {"d_tabular", "emp_name.Height.AutoSize", "no"},
    {"d_tabular", "emp_id.ColType", "long"},
    {"d_tabular", "emp_id.Format", "#,##0"},
    {"d_tabular", "#1.Name", "emp_id"},
    {"d_tabular", "#2.X", "240"},
    {"d_tabular", "#3.Name", "!"},
    {"d_tabular", "c_total.Type", "compute"},
    {"d_tabular", "c_total.Expression", "sum(emp_id for all)"},
    {"d_tabular", "c_total.ColType", "number"}, // typed by its expression
    {"d_tabular", "c_total.Color", "0"},
    {"d_tabular", "l_1.Type", "line"},
    {"d_tabular", "l_1.X2", "900"},
    {"d_tabular", "l_1.pen.Width", "5"},
    {"d_tabular", "l_1.X", "!"},
    {"d_tabular", "obj_6.Type", "rectangle"},
    {"d_tabular", "obj_6.Brush.Hatch", "7"},
    {"d_tabular", "obj_6.Pen.Style", "0"},
    {"d_tabular", "obj_6.Font.Face", "!"},
    {"d_tabular", "nosuch.X", "!"},
    {"d_tabular", "emp_name.NoSuchProperty", "!"},
    {"d_tabular", "Evaluate('1 + 1', 1)", "2"},
    // grid: units in pixels, autosize detail, edit masks, tokens without blanks
    {"d_grid", "DataWindow.Processing", "1"},
    {"d_grid", "DataWindow.Units", "1"},
    {"d_grid", "DataWindow.Print.Copies", "2"},
    {"d_grid", "DataWindow.Print.Orientation", "1"},
    {"d_grid", "DataWindow.Print.Margin.Top", "24"},
    {"d_grid", "DataWindow.Detail.Height.AutoSize", "yes"},
    {"d_grid", "code_t.Border", "0"},
    {"d_grid", "code_t.Font.Face", "Tahoma"},
    {"d_grid", "price.Edit.Style", "editmask"},
    {"d_grid", "price.EditMask.Mask", "###,##0.00"},
    {"d_grid", "price.ColType", "decimal(2)"},
    {"d_grid", "updated.ColType", "datetime"},
    {"d_grid", "DataWindow.Data",
     "A1\t12.5\t2024-03-01 10:30:00\nB2\t\t2024-03-02 00:00:00\n\t0.25\t"},
    // free form: edit styles, check box, drop-down, shapes and pictures
    {"d_freeform", "datawindow.bands", "header\tdetail\tsummary\tfooter"},
    {"d_freeform", "DataWindow.Header.Height", "0"},
    {"d_freeform", "DataWindow.Print.Orientation", "2"},
    {"d_freeform", "fname.SlideUp", "allabove"},
    {"d_freeform", "fname.Tag", "fenqar_skipborder"},
    {"d_freeform", "fname.Height.AutoSize", "yes"},
    {"d_freeform", "fname.Font.Italic", "1"},
    {"d_freeform", "fname.Font.Underline", "1"},
    {"d_freeform", "fname.Font.Strikethrough", "0"},
    {"d_freeform", "fname.Border", "5"},
    {"d_freeform", "active.Edit.Style", "checkbox"},
    {"d_freeform", "active.CheckBox.Text", "Active"},
    {"d_freeform", "active.CheckBox.On", "Y"},
    {"d_freeform", "active.CheckBox.Off", "N"},
    {"d_freeform", "active.CheckBox.LeftText", "yes"},
    {"d_freeform", "state.Edit.Style", "dddw"},
    {"d_freeform", "state.DDDW.Name", "d_states"},
    {"d_freeform", "state.DDDW.DataColumn", "state_id"},
    {"d_freeform", "state.DDDW.DisplayColumn", "state_name"},
    {"d_freeform", "state.CheckBox.Text", "?"},
    {"d_freeform", "since.Edit.Style", "editmask"},
    {"d_freeform", "since.EditMask.Mask", "mm/dd/yyyy"},
    {"d_freeform", "since.EditMask.CodeTable", "no"},
    {"d_freeform", "gender.Edit.Style", "radiobuttons"},
    {"d_freeform", "fname_1.ID", "2"},
    {"d_freeform", "fname_1.Edit.CodeTable", "yes"},
    {"d_freeform", "#2.Name", "fname"},
    {"d_freeform", "rr_1.Type", "roundrectangle"},
    {"d_freeform", "rr_1.Brush.Color", "15780518"},
    {"d_freeform", "obj_9.Type", "ellipse"},
    {"d_freeform", "p_logo.FileName", "images\\logo.bmp"},
    {"d_freeform", "p_logo.Type", "bitmap"},
    {"d_freeform", "b_ok.Type", "button"},
    {"d_freeform", "ole_1.Type", "ole"},
    {"d_freeform", "ole_1.Border", "2"},
    // groups
    {"d_group", "datawindow.bands",
     "header\theader.1\theader.2\tdetail\ttrailer.2\ttrailer.1\tsummary\tfooter"},
    {"d_group", "DataWindow.Header.1.Height", "76"},
    {"d_group", "DataWindow.Header.2.Color", "12632256"},
    {"d_group", "DataWindow.Trailer.2.Height", "80"},
    {"d_group", "DataWindow.Trailer.2.Height.AutoSize", "yes"},
    {"d_group", "DataWindow.Trailer.1.Height.AutoSize", "no"},
    {"d_group", "DataWindow.Header.3.Height", "!"},
    {"d_group", "region.Band", "header.1"},
    {"d_group", "c_dept.Band", "trailer.2"},
    {"d_group", "page_1.Expression", "'Page ' + page() + ' of ' + pageCount()"},
    {"d_group", "DataWindow.Data", "10\tAnn\t1000\t1\n10\tBob\t1500.5\t1\n20\tCid\t900\t2"},
    // n-up
    {"d_nup", "DataWindow.Rows_Per_Detail", "3"},
    {"d_nup", "code_2.row_in_detail", "3"},
    {"d_nup", "code_1.ID", "1"},
    {"d_nup", "DataWindow.Data", "a\nb\nc\nd"},
    // label: units of thousandths of an inch, label settings
    {"d_label", "DataWindow.Processing", "2"},
    {"d_label", "DataWindow.Units", "2"},
    {"d_label", "DataWindow.Label.Name", "Avery 5160"},
    {"d_label", "DataWindow.Label.Columns", "3"},
    {"d_label", "DataWindow.Print.Margin.Left", "188"},
    {"d_label", "DataWindow.Print.Margin.Right", "250"},
    // crosstab
    {"d_crosstab", "DataWindow.Processing", "4"},
    {"d_crosstab", "datawindow.bands", "header[1]\theader[2]\tdetail\tsummary\tfooter"},
    {"d_crosstab", "DataWindow.header[2].Height", "72"},
    {"d_crosstab", "DataWindow.Header[1].Height", "0"},
    {"d_crosstab", "DataWindow.Crosstab.Columns", "quarter"},
    {"d_crosstab", "DataWindow.Crosstab.Values", "sum(amount for crosstab)"},
    {"d_crosstab", "DataWindow.Crosstab.StaticMode", "no"},
    {"d_crosstab", "DataWindow.Sparse", "region"},
    {"d_crosstab", "quarter_t.Band", "header[2]"},
    {"d_crosstab", "DataWindow.Objects", "quarter_t\tregion_t\tregion\tamount\tgrand_sum_amount"},
    // composite and nested reports
    {"d_composite", "DataWindow.Processing", "5"},
    {"d_composite", "DataWindow.Nested", "yes"},
    {"d_composite", "dw_1.Type", "report"},
    {"d_composite", "dw_1.DataObject", "d_tabular"},
    {"d_composite", "dw_1.Nest_Arguments", "((\" 10 \"))"},
    {"d_composite", "dw_2.Nest_Arguments", "?"},
    {"d_composite", "dw_1.Height.AutoSize", "yes"},
    {"d_composite", "DataWindow.Print.Margin.Bottom", "97"},
    {"d_nested", "DataWindow.Nested", "yes"},
    {"d_nested", "dw_emp.DataObject", "d_tabular"},
    {"d_nested", "dw_emp.Nest_Arguments", "((\"dept_id\"),(\"~\"a,b~\"\"))"},
    {"d_nested", "dw_emp.SlideUp", "directlyabove"},
    {"d_nested", "dw_emp.Border", "2"},
    // graph
    {"d_graph", "DataWindow.Processing", "3"},
    {"d_graph", "gr_1.Type", "graph"},
    {"d_graph", "gr_1.Band", "background"},
    {"d_graph", "gr_1.Width", "1500"},
    {"d_graph", "gr_1.range", "0"},
    {"d_graph", "gr_1.Title", "Units"},
    {"d_graph", "DataWindow.Data", "Apple\t10\nPear\t\nPlum\t7"},
};

// Runs the table above, loading each fixture once and keeping it for the later rows of the table.
// That works because describing a report does not change it.
TEST(DatawindowReport, DescribeAnswersWhatTheExporterReads) {
    std::map<std::string, std::unique_ptr<DataStore>> loaded;
    for (const auto& c : kDescribe) {
        // A reference to the map's own slot, which is an empty pointer the first time a fixture
        // comes up. Filling it below therefore stores the report for the next request.
        auto& ds = loaded[c.fixture];
        if (!ds) {
            ds = std::make_unique<DataStore>();
            // A failed ASSERT inside load leaves load alone and not this test, so the loop carries
            // on and the comparisons of that fixture fail as well.
            load(*ds, c.fixture);
        }
        EXPECT_EQ(ds->describe(c.request), c.answer) << c.fixture << ": " << c.request;
    }
}

// Blanks and tabs separate requests, and the answers come back joined by line breaks, one per
// request. The blanks within Evaluate's parentheses do not split it, so five requests give five
// answers. Two of them are "!": the unknown object, and "a b", which is no expression.
TEST(DatawindowReport, DescribeTakesSeveralRequests) {
    DataStore ds;
    load(ds, "d_tabular");
    EXPECT_EQ(ds.describe("  emp_name.X emp_name.Y\tnosuch.x  Evaluate( 'a b', 1 ) emp_id.tag "),
              "240\n4\n!\n!\n?");
}

// Answers an empty string for a declaration without a name property, so callers need no null
// check.
std::string text_of_name(const Declaration* d) {
    const SyntaxValue* n = d->find("name");
    return n ? n->text : "";
}

// Requests whose answers must survive Syntax -> Create.
std::vector<std::string> round_trip_requests(const ReportObject& r) {
    // Starts with properties of the whole report. Syntax and Data are among them, so a difference
    // in the written text shows up even where no single property below is asked for.
    std::vector<std::string> req = {"DataWindow.Processing",
                                    "DataWindow.Units",
                                    "DataWindow.Color",
                                    "DataWindow.Bands",
                                    "DataWindow.Objects",
                                    "DataWindow.Syntax",
                                    "DataWindow.Data",
                                    "DataWindow.Nested",
                                    "DataWindow.Rows_Per_Detail",
                                    "DataWindow.Sparse",
                                    "DataWindow.Table.Arguments",
                                    "DataWindow.Crosstab.Columns",
                                    "DataWindow.Print.Margin.Left",
                                    "DataWindow.Print.Paper.Size",
                                    "DataWindow.Print.Orientation",
                                    "DataWindow.Label.Name"};
    std::string bands = r.describe("DataWindow.Bands");
    std::size_t i = 0;
    // Splits the tab-separated list of bands. When no tab is left, t becomes the length of the
    // text and i ends up one past it, which stops the loop after the last band. For
    // "header\tdetail", of length 13, i runs 0, 7, 14.
    while (i <= bands.size()) {
        std::size_t t = std::min(bands.find('\t', i), bands.size());
        std::string b = bands.substr(i, t - i);
        for (const char* p : {".Height", ".Color", ".Height.AutoSize"})
            req.push_back("DataWindow." + b + p);
        i = t + 1;
    }
    // Each object is asked for all of these, whatever its type. A property that it lacks answers
    // "!", and that answer has to survive the round trip too.
    static const char* const kProps[] = {"Type",
                                         "Band",
                                         "X",
                                         "Y",
                                         "Width",
                                         "Height",
                                         "X1",
                                         "Y1",
                                         "X2",
                                         "Y2",
                                         "Text",
                                         "Border",
                                         "Alignment",
                                         "Visible",
                                         "Font.Face",
                                         "Font.Height",
                                         "Font.Weight",
                                         "Font.Italic",
                                         "Color",
                                         "Background.Mode",
                                         "Background.Color",
                                         "Brush.Color",
                                         "Brush.Hatch",
                                         "Pen.Style",
                                         "Pen.Width",
                                         "Pen.Color",
                                         "Format",
                                         "Edit.Style",
                                         "Edit.CodeTable",
                                         "EditMask.Mask",
                                         "DDDW.Name",
                                         "CheckBox.On",
                                         "Tag",
                                         "SlideUp",
                                         "Height.AutoSize",
                                         "ID",
                                         "ColType",
                                         "FileName",
                                         "DataObject",
                                         "Nest_Arguments",
                                         "Expression",
                                         "Values"};
    for (const Declaration* d : r.objects())
        for (const char* p : kProps)
            req.push_back(text_of_name(d) + "." + p);
    return req;
}

// Writes each fixture out as text, creates a second report from that text and compares the two by
// their answers. This catches a property that can be read but is lost or altered when written.
TEST(DatawindowReport, SyntaxRoundTripsThroughCreate) {
    for (const char* name : kAllFixtures) {
        DataStore first;
        load(first, name);
        std::string syntax = first.describe("DataWindow.Syntax");
        // Syntax leaves the rows out, so the data section is fetched separately and appended;
        // without it the second report would have no rows.
        std::string data = first.describe("DataWindow.Syntax.Data");
        DataStore second;
        std::string error;
        ASSERT_EQ(second.create(syntax + "\n" + data, &error), 1) << name << ": " << error;
        // The requests are built from the first report, so an object or band missing from the
        // second shows up as a differing answer instead of being skipped.
        for (const std::string& r : round_trip_requests(first))
            EXPECT_EQ(second.describe(r), first.describe(r)) << name << ": " << r;
        EXPECT_EQ(second.row_count(), first.row_count()) << name;
    }
}

TEST(DatawindowReport, MalformedCreateKeepsTheReportAndTellsWhere) {
    DataStore ds;
    load(ds, "d_tabular");
    std::string error;
    EXPECT_EQ(ds.create("release 9;\ndatawindow(units=0\n", &error), -1);
    EXPECT_EQ(error, "line 2, column 11: '(' is never closed");
    EXPECT_EQ(ds.describe("DataWindow.Objects"),
              "emp_name_t\temp_name\temp_id\tc_total\tl_1\tobj_6");
    EXPECT_EQ(ds.row_count(), 2);
}

// An expression-valued property answers its value, a tab and the expression in one added pair
// of double quotes, whatever the expression begins or ends with.
TEST(DatawindowReport, ExpressionAnswersAddOnePairOfQuotes) {
    // The modify text is the value as written in a Modify request, where ~t is a tab and ~" a
    // quote. In the first case the expression is "Page " + page(), which already begins with a
    // quote; the answer still gets a pair around the whole. A reader can thus remove exactly one
    // pair and have the expression back.
    struct Case {
        const char* modify;
        const char* answer;
    } cases[] = {
        {"\"x~t~\"Page ~\" + page()\"", "x\t\"\"Page \" + page()\""},
        {"\"x~t~\"No~\"\"", "x\t\"\"No\"\""},
        {"\"x~t'Sales'\"", "x\t\"'Sales'\""},
        {"\"x~tname + ~\">~\"\"", "x\t\"name + \">\"\""},
        {"\"x~tid\"", "x\t\"id\""},
    };
    for (const Case& c : cases) {
        // A new report for each case, so a value left by the case before cannot pass for this one.
        DataStore ds;
        load(ds, "d_tabular");
        ASSERT_EQ(ds.modify(std::string("emp_name_t.Text=") + c.modify), "") << c.modify;
        EXPECT_EQ(ds.describe("emp_name_t.Text"), c.answer) << c.modify;
    }
}

// Follows changes through both ways out, the answers of describe and the written syntax. The steps
// build on each other: the syntax text is kept for a later comparison, and the renamed object is
// the one created just before.
TEST(DatawindowReport, ModifyChangesWhatDescribeAndSyntaxAnswer) {
    DataStore ds;
    load(ds, "d_tabular");
    // Several assignments in one request are carried out from left to right, and an empty answer
    // means that all of them worked.
    EXPECT_EQ(ds.modify("emp_name.X=300 emp_name_t.Text='Full name' DataWindow.Color=255 "
                        "emp_name.Color=\"0~tif(emp_id>1,255,0)\" DataWindow.Detail.Height=90 "
                        "DataWindow.Footer.Height=20 DataWindow.Table.Select=\"SELECT 1\""),
              "");
    EXPECT_EQ(ds.describe("emp_name.X"), "300");
    EXPECT_EQ(ds.describe("emp_name_t.Text"), "Full name");
    EXPECT_EQ(ds.describe("DataWindow.Color"), "255");
    // The ~t of the request has become a real tab here, with the expression in quotes. The syntax
    // below has it as ~t again, since it must be readable by create.
    EXPECT_EQ(ds.describe("emp_name.Color"), "0\t\"if(emp_id>1,255,0)\"");
    EXPECT_EQ(ds.describe("DataWindow.Detail.Height"), "90");
    EXPECT_EQ(ds.describe("DataWindow.Table.Select"), "SELECT 1");
    // Kept to compare with after the runtime switches are set; the text must be exactly the same
    // then.
    std::string syntax = ds.describe("DataWindow.Syntax");
    EXPECT_NE(syntax.find("x=\"300\""), std::string::npos);
    EXPECT_NE(syntax.find("text=\"Full name\""), std::string::npos);
    EXPECT_NE(syntax.find("footer(height=20 "), std::string::npos);
    EXPECT_NE(syntax.find("color=\"0~tif(emp_id>1,255,0)\""), std::string::npos);

    // Runtime switches are answered but are no part of the definition.
    EXPECT_EQ(ds.modify("DataWindow.NoUserPrompt=yes DataWindow.Crosstab.StaticMode=Yes"), "");
    EXPECT_EQ(ds.describe("DataWindow.NoUserPrompt DataWindow.Crosstab.StaticMode"), "yes\nyes");
    EXPECT_EQ(ds.describe("DataWindow.Syntax"), syntax);

    // New and removed objects.
    EXPECT_EQ(ds.modify("create text(band=header text=\"New\" x=\"5\" y=\"5\" height=\"10\" "
                        "width=\"50\" name=t_new ) destroy l_1 create line(band=header )"),
              "");
    // The destroyed line is gone, and the new objects follow at the end in the order of their
    // creation. The line created without a name answers to obj_7.
    EXPECT_EQ(ds.describe("DataWindow.Objects"),
              "emp_name_t\temp_name\temp_id\tc_total\tobj_6\tt_new\tobj_7");
    EXPECT_EQ(ds.describe("t_new.Text l_1.Type"), "New\n!");
    // A renamed object answers to its new name only, in any letter case, also in expressions.
    EXPECT_EQ(ds.modify("t_new.Name=T_Renamed"), "");
    EXPECT_EQ(ds.describe("t_renamed.Text T_RENAMED.Type t_new.Type"), "New\ntext\n!");
    EXPECT_EQ(ds.modify("c_total.Name=c_sum"), "");
    EXPECT_EQ(ds.describe("c_sum.Type c_total.Type"), "compute\n!");
    // Multiplying by 0 makes the result independent of the rows, so this tests just that the new
    // name is found in an expression. The old name must give "!" in the same place.
    EXPECT_EQ(ds.describe("Evaluate('c_sum * 0', 1)"), "0");
    EXPECT_EQ(ds.describe("Evaluate('c_total', 1)"), "!");

    // Group bands take their properties from the group declaration.
    DataStore g;
    load(g, "d_group");
    // The number in a band's name is the group level, so this changes the trailer of group 1 and
    // the header of group 2.
    EXPECT_EQ(g.modify("DataWindow.Trailer.1.Height=99 DataWindow.Header.2.Color=0"), "");
    EXPECT_EQ(g.describe("DataWindow.Trailer.1.Height DataWindow.Header.2.Color"), "99\n0");
    EXPECT_NE(g.describe("DataWindow.Syntax").find("group(level=1 "), std::string::npos);
}

// The column tells where the fault lies in the request. In the second case emp_name.X=1 takes 12
// characters, and emp_name.Y runs from column 14 to 23, so the missing '=' is reported at 24. Text
// that is never closed is reported at its opening quote, here column 12.
TEST(DatawindowReport, ModifyErrors) {
    DataStore ds;
    load(ds, "d_tabular");
    struct Case {
        const char* request;
        const char* error;
    } cases[] = {
        {"nosuch.X=1", "Line 1 Column 1: unknown object 'nosuch'"},
        {"emp_name.X=1 emp_name.Y", "Line 1 Column 24: incorrect syntax, '=' expected"},
        {"emp_name.X=\"1", "Line 1 Column 12: incorrect syntax, text is never closed"},
        {"emp_name.Type=text", "Line 1 Column 1: the property 'type' cannot be changed"},
        {"emp_name.Name=emp_id", "Line 1 Column 15: the name 'emp_id' is already used"},
        {"DataWindow.Syntax=x", "Line 1 Column 1: the property 'syntax' cannot be changed"},
        {"destroy nosuch", "Line 1 Column 9: unknown object 'nosuch'"},
        {"create text(band=header", "Line 1 Column 8: incorrect syntax, '(' is never closed"},
    };
    // The cases share one report on purpose: what an earlier request changed is still there for
    // the check after the loop.
    for (const auto& c : cases)
        EXPECT_EQ(ds.modify(c.request), c.error) << c.request;
    // The second case set X before it failed, and nothing is rolled back. A caller that gets an
    // error text must expect the assignments to the left of the fault to have taken effect.
    EXPECT_EQ(ds.describe("emp_name.X"), "1"); // made before the fault
}

// Walks one report through reading, writing, inserting and deleting. Rows and columns count from
// 1, and each step relies on the row numbers left by the steps before, so a line added in between
// can shift the expected values further down.
TEST(DatawindowReport, RowsAndItems) {
    DataStore ds;
    load(ds, "d_grid");
    ASSERT_EQ(ds.row_count(), 3);
    EXPECT_EQ(ds.get_row(), 1);
    EXPECT_EQ(ds.get_item_string(1, "code").value_or("?"), "A1");
    EXPECT_EQ(ds.get_item_string(1, "CODE").value_or("?"), "A1");
    EXPECT_EQ(ds.get_item_decimal(1, "price").value_or(-1), 12.5);
    // Columns can be given by name or by number; 2 is the price column.
    EXPECT_EQ(ds.get_item_number(1, 2).value_or(-1), 12.5);
    // The getters convert where the value allows it: a number reads as text, and a datetime gives
    // its date, its time or its full text.
    EXPECT_EQ(ds.get_item_string(1, "price").value_or("?"), "12.5");
    EXPECT_EQ(ds.get_item_datetime(1, "updated"), (DateTime{{2024, 3, 1}, {10, 30, 0, 0}}));
    EXPECT_EQ(ds.get_item_date(1, "updated"), (Date{2024, 3, 1}));
    EXPECT_EQ(ds.get_item_time(1, 3), (Time{10, 30, 0, 0}));
    EXPECT_EQ(ds.get_item_string(1, 3).value_or("?"), "2024-03-01 10:30:00");
    // nulls and items that do not exist are absent
    EXPECT_FALSE(ds.get_item_decimal(2, "price"));
    EXPECT_FALSE(ds.get_item_string(3, "code"));
    EXPECT_FALSE(ds.get_item_string(4, "code"));
    EXPECT_FALSE(ds.get_item_string(0, 1));
    EXPECT_FALSE(ds.get_item_string(1, "nosuch"));
    EXPECT_FALSE(ds.get_item_number(1, "code")); // "A1" is no number
    // A null item still knows the type of its column, whereas a row that does not exist gives a
    // plain empty Value.
    EXPECT_TRUE(ds.data(2, 2).is_null());
    EXPECT_EQ(ds.data(2, 2).type(), ValueType::decimal);
    EXPECT_EQ(ds.data(1, 1), Value("A1"));
    EXPECT_EQ(ds.data(9, 1), Value());

    EXPECT_EQ(ds.set_item(3, "code", Value("C3")), 1);
    EXPECT_EQ(ds.set_item(3, "price", Value("7.75")), 1); // text converts to the column type
    // Text that does not convert is refused and the item keeps its value, which is why 7.75 is
    // still read below.
    EXPECT_EQ(ds.set_item(3, "price", Value("x")), -1);
    // A date put into a datetime column gets midnight as its time.
    EXPECT_EQ(ds.set_item(3, "updated", Value(Date{2020, 1, 2})), 1);
    EXPECT_EQ(ds.set_item(4, "code", Value("x")), -1);
    EXPECT_EQ(ds.get_item_number(3, "price").value_or(-1), 7.75);
    EXPECT_EQ(ds.get_item_string(3, "updated").value_or("?"), "2020-01-02 00:00:00");
    EXPECT_EQ(ds.set_item(3, "price", Value::null(ValueType::number)), 1);
    EXPECT_FALSE(ds.get_item_number(3, "price"));

    // Row 0 appends and answers the new row's number. Any other number inserts before that row, so
    // after the next call A1 has moved from row 1 to row 2. With five rows, 7 is out of range.
    EXPECT_EQ(ds.insert_row(0), 4);
    EXPECT_EQ(ds.insert_row(1), 1);
    EXPECT_EQ(ds.insert_row(7), -1);
    EXPECT_EQ(ds.row_count(), 5);
    EXPECT_EQ(ds.get_item_string(2, "code").value_or("?"), "A1");
    EXPECT_EQ(ds.set_row(5), 1);
    EXPECT_EQ(ds.set_row(6), -1);
    EXPECT_EQ(ds.get_row(), 5);
    // Row 0 means the current row here, not the end as it does for insert_row. Row 5 goes, then
    // row 1, which leaves three rows, and the current row must still be one that exists: the last,
    // 3.
    EXPECT_EQ(ds.delete_row(0), 1); // the current row
    EXPECT_EQ(ds.delete_row(1), 1);
    EXPECT_EQ(ds.delete_row(9), -1);
    EXPECT_EQ(ds.row_count(), 3);
    EXPECT_EQ(ds.get_row(), 3);
    EXPECT_EQ(ds.reset(), 1);
    EXPECT_EQ(ds.row_count(), 0);
    // Without rows there is no current row, which is answered as 0.
    EXPECT_EQ(ds.get_row(), 0);
    EXPECT_EQ(ds.describe("DataWindow.Data"), "");

    // A new row takes the columns' initial values.
    DataStore ff;
    load(ff, "d_freeform");
    ASSERT_EQ(ff.insert_row(0), 1);
    EXPECT_EQ(ff.get_item_string(1, "active").value_or("?"), "Y");
    // A column without an initial value starts as null, not as 0.
    EXPECT_FALSE(ff.get_item_number(1, "id"));
}

// Fields are separated by tabs, and lines may end in \r\n or \n. An empty field gives null, and so
// does one missing at the end of a line, as the datetime of the third row shows. Dates are
// accepted with hyphens or slashes.
TEST(DatawindowReport, ImportStringConvertsToTheColumnTypes) {
    DataStore ds;
    load(ds, "d_grid");
    // Removes the fixture's own rows, so row numbers and counts below refer to the imported text
    // alone.
    ds.reset();
    EXPECT_EQ(ds.import_string("X\t1.5\t2024-01-02 03:04:05\r\nY\t\t2024/01/03\n\t-2\n"), 3);
    EXPECT_EQ(ds.get_item_decimal(1, "price").value_or(0), 1.5);
    EXPECT_EQ(ds.get_item_datetime(2, "updated"), (DateTime{{2024, 1, 3}, {}}));
    EXPECT_FALSE(ds.get_item_number(2, "price"));
    EXPECT_FALSE(ds.get_item_string(3, "code"));
    EXPECT_FALSE(ds.get_item_datetime(3, "updated"));
    // The codes tell two failures apart: -4 for a value that does not fit its column, such as a
    // month 13, and -1 for text that holds no row at all, such as bare line breaks.
    EXPECT_EQ(ds.import_string("Z\tnot a number\n"), -4);
    EXPECT_EQ(ds.import_string("Z\t1\t2024-13-01\n"), -4);
    EXPECT_EQ(ds.row_count(), 3); // a faulty import imports nothing
    EXPECT_EQ(ds.import_string(""), -1);
    EXPECT_EQ(ds.import_string("\n\n"), -1);
}

// Takes values that are easily damaged on the way through text and compares them item by item
// after reading them back, first through import_string and then through the data section of the
// syntax.
TEST(DatawindowReport, DataTextReadsBackExactly) {
    DataStore ds;
    load(ds, "d_tabular");
    ds.reset();
    ds.insert_row(0);
    ds.set_item(1, "emp_id", Value(0.1));
    // Tab, quote and line break have a meaning of their own in the data text, so the value
    // survives only if it is written in a form that import_string does not split.
    ds.set_item(1, "emp_name", Value("tab\there \"quoted\"\r\nnew line"));
    ds.insert_row(0);
    ds.set_item(2, "emp_id", Value(-1e22));
    // An empty string here and the nulls of row 3 go through the same trip, since both are easily
    // mistaken for an empty field.
    ds.set_item(2, "emp_name", Value(""));
    ds.insert_row(0); // nulls
    std::string data = ds.describe("DataWindow.Data");
    DataStore copy;
    // Creating from the syntax alone gives the columns but no rows, so the three rows compared
    // below come from the import.
    ASSERT_EQ(copy.create(ds.describe("DataWindow.Syntax")), 1);
    ASSERT_EQ(copy.import_string(data), 3);
    for (long r = 1; r <= 3; ++r)
        for (int c = 1; c <= 2; ++c)
            EXPECT_EQ(copy.data(r, c), ds.data(r, c)) << r << "," << c;
    EXPECT_EQ(copy.get_item_string(1, "emp_name").value_or("?"),
              "tab\there \"quoted\"\r\nnew line");
    // The data section of the syntax brings the same rows.
    DataStore again;
    ASSERT_EQ(
        again.create(ds.describe("DataWindow.Syntax") + ds.describe("DataWindow.Syntax.Data")), 1);
    EXPECT_EQ(again.describe("DataWindow.Data"), data);
}

TEST(DatawindowReport, DataObjectLoadsFromTheLibrary) {
    auto& lib = DefinitionLibrary::instance();
    // The library is one object shared by all tests, so its folders are put back at the end. The
    // checks in between are EXPECT and not ASSERT, because a failed ASSERT would leave the test
    // before that happens.
    auto saved = lib.folders();
    fenqar::test::TempDir dir;
    { std::ofstream(dir / "D_Other.SRD") << "release 9;\ndatawindow(processing=1 )\n"; }
    // The stream above is a temporary in a statement of its own, so the file is written and closed
    // before the library looks for it.
    lib.set_folders({dir.path(), fixtures()});
    DataWindow dw;
    EXPECT_EQ(dw.set_data_object("d_tabular"), 1);
    EXPECT_EQ(dw.data_object(), "d_tabular");
    EXPECT_EQ(dw.row_count(), 2);
    EXPECT_EQ(dw.describe("DataWindow.Processing"), "0");
    DataStore ds;
    EXPECT_EQ(ds.set_data_object("d_other"), 1); // names ignore case
    EXPECT_EQ(ds.describe("DataWindow.Processing"), "1");
    // Unlike a failed create, which keeps the old report, a name that is not found leaves the
    // object without a definition; the "!" below shows it.
    EXPECT_EQ(ds.set_data_object("d_missing"), -1);
    EXPECT_EQ(ds.describe("DataWindow.Processing"), "!");
    // As a path from the fixtures folder this would lead to an existing file. It is refused all
    // the same, so a data object's name cannot reach outside the library's folders.
    EXPECT_EQ(ds.set_data_object("../fixtures/d_tabular"), -1); // not a name
    EXPECT_EQ(dw.resize(2000, 1500), 1);
    EXPECT_EQ(dw.width(), 2000);
    EXPECT_EQ(dw.height(), 1500);
    lib.set_folders(saved);
}

TEST(DatawindowReport, ReportsAreHostObjectsLikeEveryOther) {
    ui::Window w("w_test");
    ui::StaticText st(w, "st_1");
    ui::NonVisualObject nvo;
    auto ds = std::make_unique<DataStore>();
    // Held by their common base, so the same calls work on a window, a control, a plain object and
    // a report.
    const ui::HostObject* objects[] = {&w, &st, &nvo, ds.get()};
    for (const ui::HostObject* o : objects)
        EXPECT_TRUE(is_valid(o));
    EXPECT_EQ(w.type_of(), static_cast<int>(ui::ObjectKind::window));
    EXPECT_EQ(st.type_of(), static_cast<int>(ui::ObjectKind::statictext));
    EXPECT_EQ(nvo.type_of(), static_cast<int>(ui::ObjectKind::nonvisualobject));
    // The numbers 17 to 19 belong to DataStore, DataWindow and DataWindowChild. The last entry is
    // left out because it is a DataStore itself.
    for (const ui::HostObject* o : {objects[0], objects[1], objects[2]})
        EXPECT_TRUE(o->type_of() < 17 || o->type_of() > 19);
    // A report carries events by name, as the database events will need.
    long seen = 0;
    // The event is defined in lower case and triggered in mixed case, so names must compare
    // without regard to case. The handler's return value arrives in result, apart from
    // TriggerEvent's own answer, which is also 1 here.
    ds->define_event("retrievestart", [&](ui::EventArgs&) { return ++seen; });
    long result = 0;
    EXPECT_EQ(ui::TriggerEvent(ds.get(), "RetrieveStart", {}, &result), 1);
    EXPECT_EQ(result, 1);
    // Both are taken before the report is destroyed. Afterwards the plain pointer may be handed to
    // is_valid but not read through.
    const ui::HostObject* gone = ds.get();
    ObjectRef<ui::HostObject> ref(ds.get());
    ds.reset();
    EXPECT_FALSE(is_valid(gone));
    EXPECT_FALSE(ref.valid());
}

// Pins down the text forms that the data buffer depends on. Whole numbers have no decimal point,
// and 1e20 is written out in full. A time's fraction has six digits, so 4500 becomes .004500.
TEST(DatawindowReport, ConversionsOfText) {
    EXPECT_EQ(to_text(Value(12.0)), "12");
    EXPECT_EQ(to_text(Value(0.1)), "0.1");
    EXPECT_EQ(to_text(Value(-2.5e-7)), "-2.5e-07");
    EXPECT_EQ(to_text(Value(1e20)), "100000000000000000000");
    EXPECT_EQ(to_text(Value(Time{1, 2, 3, 4500})), "01:02:03.004500");
    // The type names of the definitions map to fewer value types; a length such as (20) and the
    // letter case make no difference.
    EXPECT_EQ(value_type_of("char(20)"), ValueType::string);
    EXPECT_EQ(value_type_of("ULONG"), ValueType::number);
    EXPECT_EQ(value_type_of("decimal(2)"), ValueType::decimal);
    EXPECT_EQ(value_type_of("timestamp"), ValueType::datetime);
    // The parsers answer nothing instead of correcting a value: 2023 is no leap year, hour 24 does
    // not exist, and 1e999 is too large for a double. Blanks around a number and a leading plus
    // sign are accepted.
    EXPECT_FALSE(parse_date("2023-02-29"));
    EXPECT_TRUE(parse_date("2024-02-29"));
    EXPECT_FALSE(parse_time("24:00:00"));
    EXPECT_FALSE(parse_number("1e999"));
    EXPECT_EQ(parse_number(" +3 "), 3);
}

} // namespace
} // namespace fenqar::host
