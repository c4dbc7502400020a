// The library of definitions: a report that nests itself, directly or through others, is found
// with the way it comes back and is never loaded, so no report is set up without end.
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"
#include "tests/support/support.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fenqar::host {
namespace {

using Chain = std::vector<std::string>;

// A one-row report whose detail band holds one report object per name.
std::string nesting(const Chain& names) {
    std::string text = "release 9;\ndatawindow(units=0 processing=0 )\ndetail(height=300 )\n"
                       "table(column=(type=char(10) name=c1 dbname=\"c1\" ) )\n";
    for (size_t i = 0; i < names.size(); ++i)
        text += "report(band=detail dataobject=\"" + names[i] + "\" x=\"0\" y=\"" +
                std::to_string(10 + 100 * i) + "\" height=\"90\" width=\"1000\" name=dw_" +
                std::to_string(i + 1) + " )\n";
    return text + "data(\"a\", )\n";
}

class DatawindowLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = DefinitionLibrary::instance().folders();
        DefinitionLibrary::instance().set_folders({dir_.path()});
    }
    void TearDown() override { DefinitionLibrary::instance().set_folders(saved_); }
    void write(const std::string& name, const Chain& nested) {
        std::ofstream(dir_ / (name + ".srd")) << nesting(nested);
    }

    test::TempDir dir_;
    std::vector<std::filesystem::path> saved_;
};

TEST_F(DatawindowLibrary, AReportThatNestsItselfIsFoundAndNotLoaded) {
    write("d_self", {"d_self"});
    write("d_a", {"d_b"});
    write("D_B", {"D_A.srd"}); // names ignore case and may carry the extension
    write("d_top", {"d_leaf", "d_a"});
    write("d_leaf", {});
    // Two ways to one report are no cycle.
    write("d_diamond", {"d_leaf", "d_left", "d_missing"});
    write("d_left", {"d_leaf"});
    const struct {
        const char* name;
        Chain chain;
    } cases[] = {
        {"d_self", {"d_self", "d_self"}},
        {"d_a", {"d_a", "d_b", "D_A.srd"}},
        {"d_b", {"d_b", "D_A.srd", "d_b"}},
        {"d_top", {"d_top", "d_a", "d_b", "D_A.srd"}},
        {"d_leaf", {}},
        {"d_diamond", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefinitionLibrary::instance().nesting_cycle(c.name), c.chain) << c.name;
        DataStore ds;
        EXPECT_EQ(ds.set_data_object(c.name), c.chain.empty() ? 1 : -1) << c.name;
    }

    // A definition that changes is read again: now the leaf leads back to the diamond.
    write("d_leaf", {"d_diamond"});
    EXPECT_EQ(DefinitionLibrary::instance().nesting_cycle("d_diamond"),
              (Chain{"d_diamond", "d_leaf", "d_diamond"}));

    // A report given as text, as a host application creates one, gets no instance of a
    // report that nests itself, and its retrieval comes to an end.
    write("d_plain", {});
    DataStore ds;
    ASSERT_EQ(ds.create(nesting({"d_self", "d_plain"})), 1);
    EXPECT_EQ(DefinitionLibrary::instance().nesting_cycle(ds.definition(), "text", {}),
              (Chain{"text", "d_self", "d_self"}));
    EXPECT_FALSE(ds.nested_object("dw_1", 1).valid());
    EXPECT_TRUE(ds.nested_object("dw_2", 1).valid());
}

} // namespace
} // namespace fenqar::host
