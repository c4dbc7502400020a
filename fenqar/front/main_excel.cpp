// Showing the workbook in the spreadsheet application, and the picture pass through it.
#include "fenqar/front/main_excel.h"

#include "fenqar/front/n_fenqar_main.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "host/ui/runtime.h"

namespace fenqar {

namespace {

using host::automation::OleAny;
using host::automation::OLEObject;

// Excel's own constant for a maximised window; calls by name through automation have to pass the
// number.
constexpr int xl_maximized = -4137;

} // namespace

// The caller owns the connection and ends it with of_showexcel or of_quitexcel, which both
// disconnect.
std::unique_ptr<OLEObject> of_connectexcel() {
    auto excel = std::make_unique<OLEObject>();
    if (excel->ConnectToNewObject("Excel.Application") != host::automation::ole_connected)
        return nullptr;
    return excel;
}

bool of_picturepass(OLEObject& ole_excel, const std::string& as_fullname,
                    const std::vector<n_fenqar_layout*>& layouts, n_fenqar_progress& progress,
                    std::string& why) {
    // The first failing call's text is the reason.
    auto step = [&why](const OleAny& answer) {
        // Later failures often only follow from the first, so they do not overwrite its text.
        if (!answer.ok() && why.empty()) why = answer.error();
        return answer.ok();
    };
    why.clear();
    bool ok = step(ole_excel.get("workbooks").call("open", {OleAny(as_fullname)}));
    if (ok) progress.of_stepit();
    for (n_fenqar_layout* layout : layouts) {
        if (!ok) break;
        // Sheets without queued pictures are not activated, which spares the automation calls.
        if (layout == nullptr || !layout->of_checkwritepictures()) continue;
        const int li_index = layout->ii_sheetindex;
        OLEObject ole_sheet;
        OleAny sheet =
            ole_excel.get("activeworkbook").get("worksheets").call("item", {OleAny(li_index)});
        // The chain stops at its first failure: the sheet has to be attached before it can be
        // activated, and activated before the pictures are pasted.
        ok = step(sheet) && sheet.is_object() && ole_sheet.SetAutomationPointer(sheet) == 0 &&
             step(ole_sheet.call("activate")) &&
             layout->of_writepictures(ole_excel, ole_sheet, progress) == 1;
    }
    if (ok) {
        // Runs on whichever sheet is active by now, the last one pasted into or, without pictures,
        // the one the file opened on.
        ok = step(ole_excel.get("activesheet")
                      .call("cells", {OleAny(1), OleAny(1)})
                      .call("select")) &&
             step(ole_excel.get("activesheet")
                      .call("cells", {OleAny(1), OleAny(1)})
                      .call("activate")) &&
             step(ole_excel.get("activeworkbook").call("save"));
    }
    if (!ok) {
        // Some checks above fail without an automation error, such as a sheet that is no object,
        // and leave no text.
        if (why.empty()) why = "the spreadsheet application refused a picture";
        // The application is gone after this, so on false the caller must not use ole_excel again.
        of_quitexcel(ole_excel);
        return false;
    }
    progress.of_stepit();
    return true;
}

void of_showexcel(OLEObject& ole_excel) {
    ole_excel.get("activewindow").set("windowstate", OleAny(xl_maximized));
    ole_excel.set("visible", OleAny(true));
    // Disconnecting comes last, as the calls before it need the connection.
    ole_excel.DisconnectObject();
}

void of_quitexcel(OLEObject& ole_excel) {
    ole_excel.get("workbooks").call("close");
    ole_excel.call("quit");
    ole_excel.DisconnectObject();
}

// For an export with no application running yet: of_openexcelfile starts one. of_offer_pictures
// serves the case where the picture pass has left one open.
void n_fenqar_main::of_offer_open() {
    if (!ib_openexcelfile) return;
    if (of_askopen()) of_openexcelfile(is_fullname);
}

// Only button 1, Yes, counts as consent.
bool n_fenqar_main::of_askopen() {
    return host::ui::MessageBox(inv_res->tips,
                                n_fenqar_resource::of_format(inv_res->openfileconfirm, is_filename),
                                host::ui::Icon::Question, host::ui::Button::YesNo) == 1;
}

void n_fenqar_main::of_offer_pictures(OLEObject& ole_excel) {
    // A No also clears the option, so both answers are settled by the one test below.
    if (ib_openexcelfile && !of_askopen()) ib_openexcelfile = false;
    if (ib_openexcelfile) {
        // The application still holds the file under its staged name, which the rename into
        // place retired: it shows the file under the name the user gave.
        if (!is_fullname.empty() &&
            ole_excel.get("activeworkbook").get("fullname").text().value_or("") != is_fullname) {
            // A full name that cannot be read counts as different, so the file is then reopened
            // too.
            ole_excel.get("workbooks").call("close");
            ole_excel.get("workbooks").call("open", {OleAny(is_fullname)});
        }
        of_showexcel(ole_excel);
    } else {
        // Nobody would see the hidden application, so it must not be left running.
        of_quitexcel(ole_excel);
    }
}

bool n_fenqar_main::of_openexcelfile(const std::string& as_filename) {
    std::unique_ptr<OLEObject> excel = of_connectexcel();
    if (!excel) {
        host::ui::MessageBox(inv_res->tips, inv_res->runexcelapperror, host::ui::Icon::Information,
                             host::ui::Button::OK);
        return false;
    }
    // The path should be absolute, as the application resolves a relative one against its own
    // directory; of_offer_open passes is_fullname.
    excel->get("workbooks").call("open", {OleAny(as_filename)});
    of_showexcel(*excel);
    return true;
}

} // namespace fenqar
