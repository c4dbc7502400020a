// A report that a host application hands over whole, whose nested reports nest themselves,
// directly or through others: the export ends, with those reports left out and the others in.
#include "fenqar/front/n_fenqar_main.h"
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"
#include "host/ui/scripted_front.h"
#include "tests/support/support.h"

#include <fstream>
#include <gtest/gtest.h>

namespace fenqar {
namespace {

// One row showing `value`, then one report object per nested definition.
std::string report(const std::string& value, const std::vector<std::string>& nested) {
    // The detail band grows with the list so that each nested report lies inside it: three reports
    // give a height of 400, and the last one runs from y 300 to 390.
    std::string text = "release 9;\ndatawindow(units=0 processing=0 )\ndetail(height=" +
                       std::to_string(100 + 100 * nested.size()) +
                       " )\ntable(column=(type=char(10) name=c1 dbname=\"c1\" ) )\n"
                       "column(band=detail id=1 x=\"0\" y=\"0\" height=\"64\" width=\"400\" "
                       "name=c1 )\n";
    // The first report starts at y 100, below the column that ends at 64; a step of 100 for a
    // height of 90 keeps neighbours from overlapping.
    for (size_t i = 0; i < nested.size(); ++i)
        text += "report(band=detail dataobject=\"" + nested[i] + "\" x=\"0\" y=\"" +
                std::to_string(100 + 100 * i) + "\" height=\"90\" width=\"400\" name=dw_n" +
                std::to_string(i + 1) + " )\n";
    return text + "data(\"" + value + "\", )\n";
}

TEST(NestedCycle, ReportsThatNestThemselvesAreLeftOutAndTheExportEnds) {
    test::TempDir dir;
    // Each definition shows its own file name as its value, so the text in the sheet tells which
    // reports were written. d_leaf nests nothing and must survive beside the cycles.
    for (const auto& [name, nested] :
         std::vector<std::pair<std::string, std::vector<std::string>>>{{"d_self", {"d_self"}},
                                                                       {"d_mut_a", {"d_mut_b"}},
                                                                       {"d_mut_b", {"d_mut_a"}},
                                                                       {"d_leaf", {}}})
        std::ofstream(dir / (name + ".srd")) << report(name, nested);
    // The library is shared through instance(), so its folders are saved here and set back after
    // the export.
    auto& library = host::DefinitionLibrary::instance();
    const auto saved = library.folders();
    library.set_folders({dir.path()});
    auto previous = host::ui::install_front(std::make_unique<host::ui::ScriptedFront>());

    host::DataStore top;
    ASSERT_EQ(top.create(report("top", {"d_self", "d_mut_a", "d_leaf"})), 1);
    const auto file = test::written_path("cycle.xlsx");
    {
        // The inner scope destroys the exporter while the scripted front and the temporary folder
        // are still in place.
        n_fenqar_main main;
        EXPECT_EQ(main.of_mirvolt(&top, file.string()), 1);
    }
    host::ui::install_front(std::move(previous));
    library.set_folders(saved);

    const nlohmann::json cells = test::read_workbook(file)["sheets"][0]["cells"];
    std::vector<std::string> values;
    // Cells without text are skipped, as they cannot convert to a string.
    for (const auto& c : cells)
        if (c["value"].is_string()) values.push_back(c["value"]);
    // Sorting makes the comparison independent of cell order.
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, (std::vector<std::string>{"d_leaf", "top"}));
}

} // namespace
} // namespace fenqar
