// A composite report exported as one sheet per nested report, in the composite's layout order.
#include "fenqar/front/n_fenqar_main.h"
#include "fenqar/platform/string_utils.h"
#include "host/base/text.h"
#include "host/datawindow/report.h"
#include "host/datawindow/value.h"
#include "host/ui/runtime.h"

namespace fenqar {

namespace {

// The ordering table: one row per nested report, sorted by band, then top to bottom, then
// left to right.
constexpr const char* ordering_syntax =
    " release 6 ; "
    " datawindow(units=0 processing=1  ) "
    "  header(height=0 ) "
    "   detail(height=0 )  "
    "  summary(height=0 )  "
    " table(  "
    " column=(type=Char(100)  updatewhereclause=no name=name dbname='name' initial='' ) "
    " column=(type=long     updatewhereclause=no name=BandSeq dbname='BandSeq' initial='0' ) "
    " column=(type=long  updatewhereclause=no name=x dbname='X' initial='0' ) "
    " column=(type=long  updatewhereclause=no name=Y dbname='Y' initial='0' ) "
    " sort='BandSeq A, Y A ,X A' ) ";

// Counts the places where a match starts. The search resumes one character after each hit, so
// overlapping matches count too: "aa" is found twice in "aaa".
long count_of(std::string_view text, std::string_view what) {
    long n = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Turns a band name into its sort key, with g as the number of groups. With g = 2, header gives 1,
// header.1 gives 2, header.2 gives 3, detail 4, summary 7 and footer 8, which leaves 5 and 6 for
// the two trailer bands. A name that matches nothing gives 0 and so sorts ahead of the header.
long band_sequence(const std::string& band, long g) {
    if (band == "header") return 1;
    if (band == "detail") return g + 2;
    if (band == "summary") return 2 * g + 3;
    if (band == "footer") return 2 * g + 4;
    // The plain "header" has already returned above. The 7 skips "header." so that only the group
    // number is read.
    if (size_t at = band.find("header."); at != std::string::npos)
        return whole_number(std::string_view(band).substr(at + 7)) + 1;
    if (size_t at = band.find("trailer."); at != std::string::npos)
        return g + whole_number(std::string_view(band).substr(at + 8)) + 2;
    return 0;
}

} // namespace

// The qualified call is needed because this member hides the free function of the same name. A
// result without a value becomes 0, so a caller that loops over the count does nothing.
long n_fenqar_main::of_parsetoarray(const std::string& as_source, const std::string& as_delimiter,
                                    std::vector<std::string>& as_array) {
    return fenqar::of_parsetoarray(as_source, as_delimiter, as_array).value_or(0);
}

// The refusals come first, so nothing is built or exported for a bad argument, and only the
// unwritable file shows a message. Once the nested reports are ordered, the result is whatever
// of_mirvolt returns.
int n_fenqar_main::of_report2excel(host::DataWindow* adw, const std::string& as_filename) {
    if (of_isrunning()) return -1;
    if (!host::is_valid(adw) || adw->type_of() != static_cast<int>(host::ReportKind::datawindow))
        return -1;
    if (adw->describe("DataWindow.Processing") != "5") return -1;
    if (host::base::trim(as_filename, host::base::spaces).empty()) return -1;
    // The same test as the export's own check: it never creates or empties the file.
    if (!host::ui::FileWritable(as_filename)) {
        of_filewriteerror(as_filename);
        return -1;
    }
    // The dot matters: it counts header.1, header.2 and so on, one for each group, and leaves out
    // the page header.
    const long g = count_of(adw->describe("datawindow.bands"), "header.");

    host::DataStore order;
    order.create(ordering_syntax);
    std::vector<std::string> names;
    const long n = of_parsetoarray(adw->describe("DataWindow.Objects"), "\t", names);
    for (long i = 0; i < n; ++i) {
        const std::string& name = names[static_cast<size_t>(i)];
        if (adw->describe(name + ".Type") != "report") continue;
        const std::string band = adw->describe(name + ".Band");
        // These are the answers of describe for a property with no value or an invalid one; such a
        // report has no place in the order.
        if (band == "?" || band == "!") continue;
        // Row 0 asks for a new row at the end, so before the sort the rows stand in object-list
        // order.
        const long row = order.insert_row(0);
        order.set_item(row, "BandSeq", host::Value(static_cast<double>(band_sequence(band, g))));
        order.set_item(row, "Name", host::Value(name));
        order.set_item(row, "X",
                       host::Value(static_cast<double>(whole_number(adw->describe(name + ".X")))));
        order.set_item(row, "Y",
                       host::Value(static_cast<double>(whole_number(adw->describe(name + ".Y")))));
    }
    // A stable sort: reports at one position keep the object list's order.
    order.sort();

    std::vector<host::PowerObject*> reports;
    // Rows count from 1, unlike the names vector above.
    for (long row = 1; row <= order.row_count(); ++row) {
        host::DataWindowChild* child = nullptr;
        const std::string name = order.get_item_string(row, "Name").value_or("");
        if (adw->get_child(name, child) != 1 || child == nullptr) continue;
        const std::string processing = child->describe("DataWindow.Processing");
        // Nested reports of other styles are dropped here without a message; the rest keep their
        // sorted order.
        if (processing == "0" || processing == "1") reports.push_back(child);
    }
    // With nothing to export, the call ends before of_mirvolt starts a run.
    if (reports.empty()) return -1;
    return of_mirvolt(reports, as_filename);
}

} // namespace fenqar
