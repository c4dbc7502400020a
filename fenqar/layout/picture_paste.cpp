// Pasting the queued pictures and graphs into the saved workbook through the spreadsheet
// application: pictures from their files, graphs through the clipboard, each at its cell with
// its offsets and size in points.
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/front/w_fenqar_progress.h"
#include "fenqar/layout/n_fenqar_datawindow.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/automation/ole.h"
#include "host/ui/runtime.h"

#include <cmath>
#include <memory>

namespace fenqar {

namespace {

using host::automation::OleAny;
using host::automation::OLEObject;
using host::ui::ConvertType;

// The selection's shapes, read anew for every setting as the application hands them out.
OleAny shape_range(const OLEObject& ole_excel) {
    return ole_excel.get("application").get("selection").get("shaperange");
}

// Moves and sizes the selected shape over cell (row, col); false when any request failed.
bool place_selection(const OLEObject& ole_excel, const OLEObject& ole_sheet, long row, long col,
                     long offsetx, long offsety, long width, long height) {
    if (!shape_range(ole_excel).set("lockaspectratio", false).ok()) return false;
    std::optional<double> left = ole_sheet.call("cells", {row, col}).get("left").number();
    if (!left || !shape_range(ole_excel).set("left", *left + static_cast<double>(offsetx)).ok())
        return false;
    std::optional<double> top = ole_sheet.call("cells", {row, col}).get("top").number();
    if (!top || !shape_range(ole_excel).set("top", *top + static_cast<double>(offsety)).ok())
        return false;
    return shape_range(ole_excel).set("width", width).ok() &&
           shape_range(ole_excel).set("height", height).ok();
}

// A size in points back in PowerBuilder units along one axis.
long points_to_units(long points, int resolution, ConvertType axis) {
    const double pixels = static_cast<double>(points) * resolution / 72.0;
    return host::ui::PixelsToUnits(static_cast<int>(std::lround(pixels)), axis);
}

} // namespace

// A graph report renders on a control of the report's size opened on the progress window; a
// copy of any other report renders its own graph; a top report's graph comes from the report.
// 1 when the graph's image is on the clipboard.
int n_fenqar_layout::copy_graph(ustr_graph& graph, n_fenqar_progress& anv_progress) {
    if (graph.ds == nullptr)
        return graph.requestor != nullptr ? graph.requestor->of_clipboard(graph.name) : -1;
    if (graph.ds->describe("DataWindow.Processing") != "3") {
        int copied = graph.ds->clipboard(graph.name);
        graph.ds.reset();
        return copied;
    }
    long width = graph.requestor != nullptr ? graph.requestor->of_getcontrolwidth() : 0;
    long height = graph.requestor != nullptr ? graph.requestor->of_getcontrolheight() : 0;
    // Without an area of its own the graph keeps the size it was queued with.
    if (width <= 0)
        width = points_to_units(graph.width, ii_logpixelsx, ConvertType::XPixelsToUnits);
    if (height <= 0)
        height = points_to_units(graph.height, ii_logpixelsy, ConvertType::YPixelsToUnits);
    if (width <= 0 || height <= 0) return 0;

    int copied = -1;
    w_fenqar_progress* window = anv_progress.iw_progress;
    if (window != nullptr) {
        auto* control =
            window->OpenUserObject(std::make_unique<n_fenqar_datawindow>(), window->Width - 40, 0);
        if (control != nullptr) {
            control->resize(static_cast<int>(width), static_cast<int>(height));
            control->create(graph.ds->describe("DataWindow.Syntax"));
            control->reset(); // the rows are the copy's, not a data section's
            control->import_string(graph.ds->describe("DataWindow.Data"));
            control->set_redraw(true);
            copied = control->clipboard(graph.name);
            window->CloseUserObject(control);
        }
    }
    graph.ds.reset();
    return copied;
}

int n_fenqar_layout::of_writepictures(OLEObject& ole_excel, OLEObject& ole_sheet,
                                      n_fenqar_progress& anv_progress) {
    if (istr_pictures.empty() && istr_graphs.empty()) return 1;
    if (!host::ui::IsValid(&ole_excel) || !host::ui::IsValid(&ole_sheet) ||
        !host::ui::IsValid(&anv_progress) || !ole_excel.connected() || !ole_sheet.connected())
        return -1;
    // The placement acts on the application's selection and pastes into its active sheet.
    ole_sheet.call("activate");

    // An item the application refuses (a file that is no image) is left out; the rest go on.
    for (const ustr_picture& p : istr_pictures) {
        if (!ole_sheet.call("cells", {p.row, p.col}).call("select").ok()) continue;
        OleAny picture = ole_sheet.get("pictures").call("insert", {p.filename});
        if (!picture.call("select").ok()) continue;
        if (!place_selection(ole_excel, ole_sheet, p.row, p.col, p.offsetx, p.offsety, p.width,
                             p.height))
            continue;
        anv_progress.of_progress(3);
    }

    for (ustr_graph& g : istr_graphs) {
        if (copy_graph(g, anv_progress) != 1) continue;
        if (!ole_sheet.call("cells", {g.row, g.col}).call("select").ok()) continue;
        if (!ole_excel.get("application").get("activesheet").call("paste").ok()) continue;
        if (!place_selection(ole_excel, ole_sheet, g.row, g.col, g.offsetx, g.offsety, g.width,
                             g.height))
            continue;
        anv_progress.of_progress(3);
    }

    ole_sheet.call("cells", {ii_freeze_rows + 1, 1}).call("select");
    ole_sheet.call("cells", {1, 1}).call("select");
    return 1;
}

} // namespace fenqar
