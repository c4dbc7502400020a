// The queues of pictures and graphs, in points, as the spreadsheet application places them.
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/ui/runtime.h"

namespace fenqar {

namespace {

using host::ui::ConvertType;

// Internal units to points on one axis: the screen's pixels over its resolution, cut toward 0.
long to_points(long units, ConvertType axis, int resolution) {
    const int pixels = host::ui::UnitsToPixels(static_cast<int>(units), axis);
    return static_cast<long>(static_cast<double>(pixels) / resolution * 72.0);
}

// The report as it stands now, definition and rows taken from the report itself: a data text
// that begins and ends with a quoted value must reach the copy whole. Kept when building or
// filling fails, as the paste copes with a copy that renders nothing.
std::unique_ptr<host::DataStore> private_copy(const host::ReportObject* report) {
    auto copy = std::make_unique<host::DataStore>();
    if (report == nullptr) return copy;
    copy->create(report->describe("DataWindow.Syntax"));
    copy->reset(); // the rows of a data section in the definition are not the report's now
    copy->import_string(report->data_text());
    return copy;
}

} // namespace

void n_fenqar_layout::of_addpicture(long ai_row, int ai_col, const std::string& as_filename,
                                    long ai_offsetx, long ai_offsety, long ai_width,
                                    long ai_height) {
    ustr_picture p;
    p.row = ai_row;
    p.col = ai_col;
    p.filename = as_filename;
    p.offsetx = to_points(ai_offsetx, ConvertType::XUnitsToPixels, ii_logpixelsx);
    p.offsety = to_points(ai_offsety, ConvertType::YUnitsToPixels, ii_logpixelsy);
    p.width = to_points(ai_width, ConvertType::XUnitsToPixels, ii_logpixelsx);
    p.height = to_points(ai_height, ConvertType::YUnitsToPixels, ii_logpixelsy);
    istr_pictures.push_back(std::move(p));
}

void n_fenqar_layout::of_addgraph(long ai_row, long ai_col, n_fenqar_requestor* anv_requestor,
                                  const std::string& as_name, long ai_offsetx, long ai_offsety,
                                  long ai_width, long ai_height) {
    ustr_graph g;
    g.requestor = anv_requestor;
    g.row = ai_row;
    g.col = ai_col;
    g.name = as_name;
    g.offsetx = to_points(ai_offsetx, ConvertType::XUnitsToPixels, ii_logpixelsx);
    g.offsety = to_points(ai_offsety, ConvertType::YUnitsToPixels, ii_logpixelsy);
    long width = ai_width, height = ai_height;
    if (anv_requestor != nullptr && anv_requestor->of_getprocessing() == "3") {
        // A graph report is all graph: it takes the area that shows the report.
        if (long w = anv_requestor->of_getcontrolwidth(); w >= 1) width = w;
        if (long h = anv_requestor->of_getcontrolheight(); h >= 1) height = h;
    }
    g.width = to_points(width, ConvertType::XUnitsToPixels, ii_logpixelsx);
    g.height = to_points(height, ConvertType::YUnitsToPixels, ii_logpixelsy);
    if (anv_requestor != nullptr &&
        (anv_requestor->of_ischild() || anv_requestor->of_isdatawindowchild()))
        g.ds = private_copy(anv_requestor->of_getreport());
    istr_graphs.push_back(std::move(g));
}

} // namespace fenqar
