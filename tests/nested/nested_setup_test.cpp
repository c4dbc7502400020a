// Child and nested report adapters: set-up while the parent is bound, the lookup of a nested
// report's instance in a parent row, and the refresh for later parent rows.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/nested/n_fenqar_datastore.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "tests/nested/nested_fixture.h"

#include <gtest/gtest.h>

namespace fenqar {
namespace {

class NestedSetUp : public test::NestedDatabase {
protected:
    // The parent adapter over a retrieved DataStore of definition `name`.
    n_fenqar_requestor& parent(const std::string& name) {
        source_ = retrieved(name);
        adapter_.of_setwinapi(&api_);
        EXPECT_EQ(adapter_.of_setrequestor(source_.get(), progress_), 1);
        return adapter_;
    }
    // The parent model's report object of that name; nullptr when the model holds none.
    n_fenqar_object* model_object(const std::string& name) {
        for (const auto& band : adapter_.of_getbands())
            for (const auto& o : band->inv_objects)
                if (o->name == name) return o.get();
        return nullptr;
    }
    // A second report object of the parent's band, set up by hand.
    n_fenqar_object& object(const std::string& name, const std::string& band) {
        auto o = std::make_unique<n_fenqar_object>();
        o->name = name;
        o->objtype = "report";
        o->inv_requestor = &adapter_;
        o->inv_band = adapter_.of_getband(band);
        objects_.push_back(std::move(o));
        return *objects_.back();
    }
    bool set_up(n_fenqar_object& o) { return adapter_.of_initialreport(&o, 110, 80, 1110, 240); }
    static std::string names(n_fenqar_requestor& nested) {
        std::string s;
        for (long row = 1; row <= nested.of_rowcount(); ++row)
            s += nested.of_getitemstring(row, "name").value_or("?") + " ";
        return s;
    }

    std::unique_ptr<host::DataStore> source_;
    n_fenqar_helper api_;
    n_fenqar_requestor adapter_;
    std::unique_ptr<n_fenqar_progress> progress_;
    std::vector<std::unique_ptr<n_fenqar_object>> objects_;
};

TEST_F(NestedSetUp, InstanceAndDefinitionRoutesGiveTheSameRows) {
    for (auto [definition, name] : {std::pair{"d_dept_dw1", "dw_1"}, {"d_dept_free", "dw_emp"}}) {
        SCOPED_TRACE(definition);
        n_fenqar_requestor& p = parent(definition);
        // Binding the parent set up its report objects.
        n_fenqar_object* o = model_object(name);
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->inv_report);
        EXPECT_EQ(o->objtype, "report");
        n_fenqar_requestor& nested = *o->inv_report;
        EXPECT_TRUE(nested.of_ischild());
        EXPECT_EQ(nested.of_getreport_x1(), o->x1);
        EXPECT_EQ(nested.of_getreport_x2(), o->x2);
        EXPECT_EQ(names(nested), "Ann Cy "); // department 1, the set-up row
        EXPECT_EQ(nested.of_getdwoparent().valid(), std::string(name) == "dw_1");
        ASSERT_EQ(p.of_getnestreports().size(), 2u); // with the summary's
        EXPECT_EQ(p.of_getnestreports()[0], o);
        EXPECT_TRUE(p.of_getchildreports().empty());

        // Each later parent row refills it, from the instance or by retrieval.
        p.of_updatereport(2, name, &nested);
        EXPECT_EQ(names(nested), "Bob Dee Eve ");
        EXPECT_TRUE(nested.of_isdetail_begin());
        p.of_updatereport(3, name, &nested);
        EXPECT_EQ(nested.of_rowcount(), 0);
        p.of_updatereport(1, name, &nested);
        EXPECT_EQ(names(nested), "Ann Cy ");

        // Set up again by hand, the object keeps and rebinds its adapter.
        n_fenqar_requestor* kept = o->inv_report.get();
        ASSERT_TRUE(set_up(*o));
        EXPECT_EQ(o->inv_report.get(), kept);
        EXPECT_EQ(o->inv_report->of_getreport_x1(), 110);
        EXPECT_EQ(names(nested), "Ann Cy ");
    }
}

TEST_F(NestedSetUp, OnlyTheInstanceRouteFillsWithoutAConnection) {
    for (auto [definition, name, rows] :
         {std::tuple{"d_dept_dw1", "dw_1", 2L}, {"d_dept_free", "dw_emp", 0L}}) {
        SCOPED_TRACE(definition);
        n_fenqar_requestor& p = parent(definition);
        host::SQLCA().Disconnect();
        n_fenqar_object& o = object(name, "detail");
        ASSERT_TRUE(set_up(o));
        EXPECT_EQ(o.inv_report->of_rowcount(), rows);
        p.of_updatereport(2, name, o.inv_report.get());
        EXPECT_EQ(o.inv_report->of_rowcount(), rows == 0 ? 0 : 3);
        ASSERT_EQ(host::SQLCA().Connect(), 0);
    }
    EXPECT_TRUE(front().boxes().empty());
}

TEST_F(NestedSetUp, SummaryReportsUseTheLastRowAndKeepTheirRows) {
    n_fenqar_requestor& p = parent("d_dept_free");
    n_fenqar_object& o = object("dw_summary", "summary");
    ASSERT_TRUE(set_up(o));
    EXPECT_EQ(names(*o.inv_report), "Bob Dee Eve "); // argument "2", evaluated on row 3
    p.of_updatereport(2, "dw_summary", o.inv_report.get());
    EXPECT_EQ(o.inv_report->of_rowcount(), 3);
    EXPECT_FALSE(o.inv_report->of_isdetail_begin());
}

TEST_F(NestedSetUp, ParentWithoutRows) {
    n_fenqar_requestor& p = parent("d_dept_free");
    source_->reset();
    ASSERT_EQ(p.of_setrequestor(source_.get(), progress_), 1);
    n_fenqar_object& detail = object("dw_emp", "detail");
    n_fenqar_object& summary = object("dw_summary", "summary");
    detail.inv_report = std::make_unique<n_fenqar_requestor>();
    EXPECT_FALSE(set_up(detail));
    EXPECT_FALSE(detail.inv_report); // the adapter it held is released
    EXPECT_FALSE(set_up(summary));
    EXPECT_TRUE(p.of_getnestreports().empty());
}

TEST_F(NestedSetUp, ChildReportsOfAComposite) {
    write("d_comp", R"srd(release 9;
datawindow(units=0 processing=5 )
detail(height=800 )
table(column=(type=char(10) name=a dbname="a" ) )
report(band=detail dataobject="d_all_emp" x="9" y="8" height="320" width="1000" name=dw_all )
report(band=detail dataobject="d_dept_free" x="9" y="400" height="320" width="1000" name=dw_depts )
)srd");
    n_fenqar_requestor& p = parent("d_comp");
    ASSERT_EQ(p.of_rowcount(), 1);
    ASSERT_NE(model_object("dw_all"), nullptr);
    n_fenqar_object& all = *model_object("dw_all");
    ASSERT_TRUE(all.inv_report);
    EXPECT_TRUE(all.inv_report->of_isdatawindowchild());
    EXPECT_EQ(all.inv_report->of_rowcount(), 5);
    // A report holding reports of its own is a child as well, with the composite's rows.
    ASSERT_NE(model_object("dw_depts"), nullptr);
    n_fenqar_object& depts = *model_object("dw_depts");
    ASSERT_TRUE(depts.inv_report);
    EXPECT_TRUE(depts.inv_report->of_isdatawindowchild());
    EXPECT_EQ(depts.inv_report->of_rowcount(), 3);
    EXPECT_EQ(p.of_getchildreports().size(), 2u);
    EXPECT_TRUE(p.of_getnestreports().empty());
    // Its own nested reports were set up on its adapter, from its rows.
    const auto& inner = depts.inv_report->of_getnestreports();
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(names(*inner[0]->inv_report), "Ann Cy ");
    // A child report is never refilled.
    p.of_updatereport(2, "dw_depts", depts.inv_report.get());
    EXPECT_EQ(depts.inv_report->of_rowcount(), 3);
    // A child report is never refilled.
    p.of_updatereport(2, "dw_all", all.inv_report.get());
    EXPECT_EQ(all.inv_report->of_rowcount(), 5);
}

TEST_F(NestedSetUp, RefusedProcessingAndDefinitions) {
    write("d_proc2",
          "release 9;\ndatawindow(units=0 processing=2 )\ndetail(height=72 )\n"
          "table(column=(type=long name=x dbname=\"x\" ) retrieve=\"SELECT 1 AS x\" )\n");
    write("d_proc6",
          "release 9;\ndatawindow(units=0 processing=6 )\ndetail(height=72 )\n"
          "table(column=(type=long name=x dbname=\"x\" ) retrieve=\"SELECT 1 AS x\" )\n");
    for (auto [dataobject, accepted] : {std::pair{"d_proc2", false},
                                        {"d_proc6", false},
                                        {"d_nothing", false},
                                        {"d_all_emp", true}}) {
        write("d_holder", std::string(R"srd(release 9;
datawindow(units=0 processing=0 )
detail(height=240 )
table(column=(type=long name=dept_id dbname="dept_id" ) retrieve="SELECT dept_id FROM dept" )
report(band=detail dataobject=")srd") +
                              dataobject +
                              R"srd(" x="9" y="80" height="160" width="1000" name=dw_x )
)srd");
        parent("d_holder");
        n_fenqar_object* o = model_object("dw_x");
        ASSERT_NE(o, nullptr) << dataobject;
        EXPECT_EQ(static_cast<bool>(o->inv_report), accepted) << dataobject;
        EXPECT_EQ(o->objtype, accepted ? "report" : "tempobj") << dataobject;
        EXPECT_EQ(adapter_.of_getnestreports().size(), accepted ? 1u : 0u) << dataobject;
    }
}

TEST_F(NestedSetUp, OneRowNestedReportsShowEachParentRowsComputedText) {
    write("d_one_dept", R"srd(release 9;
datawindow(units=0 processing=0 )
detail(height=72 )
table(column=(type=char(40) name=dept_name dbname="dept_name" )
 retrieve="SELECT dept_name FROM dept WHERE dept_id = :al_dept" arguments=(("al_dept", number)) )
text(band=detail text="x~t'Dept ' + dept_name" x="9" y="4" height="60" width="600" name=t_dept )
)srd");
    write("d_depts_one", R"srd(release 9;
datawindow(units=0 processing=0 )
detail(height=80 )
table(column=(type=long name=dept_id dbname="dept_id" ) retrieve="SELECT dept_id FROM dept ORDER BY dept_id" )
report(band=detail dataobject="d_one_dept" x="9" y="4" height="72" width="600" nest_arguments=(("dept_id")) name=dw_one )
)srd");
    n_fenqar_requestor& p = parent("d_depts_one");
    ASSERT_TRUE(api_.of_load());
    const uint32_t wb = api_.addworkbookooxml();
    const uint32_t sheet = api_.addworksheet(wb, "One");
    EXPECT_EQ(p.of_output(sheet, 0), 3);
    const auto path = test::written_path("one_row_nested.xlsx");
    ASSERT_EQ(api_.saveworkbook(wb, path.string()), 1);
    api_.destroyworkbook(wb);
    const auto cells = test::read_workbook(path)["sheets"][0]["cells"];
    EXPECT_EQ(cells["A1"]["value"], "Dept Sales");
    EXPECT_EQ(cells["A2"]["value"], "Dept R&D");
    EXPECT_EQ(cells["A3"]["value"], "Dept Empty");
}

TEST_F(NestedSetUp, LookupByControlName) {
    n_fenqar_requestor& p = parent("d_dept_dw1");
    host::DwObject dwo;
    EXPECT_EQ(p.of_getchild(2, "DW_1", dwo), 1);
    EXPECT_EQ(dwo.row_count(), 3);
    for (long row : {0L, 4L, -1L}) {
        host::DwObject none;
        EXPECT_EQ(p.of_getchild(row, "dw_1", none), 0) << row;
    }
    // A held handle is replaced by the answer, also by an empty one.
    host::DwObject held = dwo;
    EXPECT_EQ(p.of_getchild(9, "dw_1", held), 0);
    EXPECT_FALSE(held.valid());
    // A name off the list is never looked up: the handle stays as passed.
    held = dwo;
    EXPECT_EQ(p.of_getchild(1, "dw_summary", held), 1);
    EXPECT_EQ(held.row_count(), 3);

    // A nested adapter looks in its own instance first.
    n_fenqar_object& o = object("dw_1", "detail");
    ASSERT_TRUE(set_up(o));
    host::DwObject inner;
    EXPECT_EQ(o.inv_report->of_getchild(1, "dw_1", inner), 0); // the instance nests nothing
    // A DataWindowChild without an instance has no source.
    host::DataWindowChild* child = nullptr;
    ASSERT_EQ(source_->get_child("dw_1", child), -1);
}

} // namespace
} // namespace fenqar
