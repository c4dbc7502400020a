// The main object of the exporter: the export entry with its checks and options, the export
// run, the offer to show the workbook in the spreadsheet application and the composite split.
// Its sources are split by concern:
//   main_entry.cpp   the of_mirvolt forms, the sheet-name and file checks, the option setters
//   main_run.cpp     the export run and its clean-up
//   main_excel.cpp   the picture pass and the offers to open the workbook
//   main_split.cpp   a composite report exported as one sheet per nested report
#pragma once

#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/front/n_fenqar_resource.h"
#include "host/datawindow/powerobject.h"
#include "host/ui/object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fenqar::host {
class DataWindow;
}
namespace fenqar::host::automation {
class OLEObject;
}

namespace fenqar {

// The rule by which the workbook library accepts a sheet name on its own: 1 to 31 UTF-16
// units of valid UTF-8, none of []:*?/\ or a control character, no apostrophe at either end.
bool sheet_name_acceptable(std::string_view name);
// The form in which the library compares sheet names for duplicates (letter case folded).
std::u32string sheet_name_key(std::string_view name);

class n_fenqar_main : public host::ui::NonVisualObject {
public:
    n_fenqar_main();
    ~n_fenqar_main() override;

    // Result codes: 1 exported, 0 cancelled, -1 refused or failed (also during a run).
    int of_mirvolt(host::PowerObject* apo, const std::string& as_filename);
    int of_mirvolt(const std::vector<host::PowerObject*>& apos, const std::string& as_filename);
    int of_mirvolt(host::PowerObject* apo, const std::string& as_filename,
                   const std::string& as_sheetname);
    int of_mirvolt(const std::vector<host::PowerObject*>& apos,
                   const std::vector<std::string>& as_sheetnames, const std::string& as_filename);

    // Accepted and without effect: the progress window always opens.
    void of_setshowprogress(bool ab_show);
    void of_setopenexcelfile(bool ab_open);
    // Always false; nothing calls it.
    bool of_checkexcelapplicaiton();
    // True when the file may be written; asks before an existing file is replaced and warns
    // when it cannot be written. Never changes the file.
    bool of_checkfilename(const std::string& as_filename);
    bool of_checksheetname(const std::string& as_name);
    // A composite report in a DataWindow control, one sheet per free-form, tabular or grid
    // nested report in layout order.
    int of_report2excel(host::DataWindow* adw, const std::string& as_filename);
    long of_parsetoarray(const std::string& as_source, const std::string& as_delimiter,
                         std::vector<std::string>& as_array);
    void of_setlanguage(const std::string& as_language, const std::string& as_deffontname);
    // Starts the spreadsheet application on the file and shows it; false when it cannot start.
    bool of_openexcelfile(const std::string& as_filename);
    void of_setshowzerovalues(bool ab_show);
    void of_setwritebkcolor(bool ab_flag);
    void of_setfreezetitles(bool ab_flag);
    void of_setshowgridlines(bool ab_show);
    void of_setprocesssparse(bool ab_flag);
    // 0 changes nothing.
    void of_setfontsize(uint16_t ai_fontsize);
    // Receives ue_savesheet(sheet handle, report position, platform services) by reference
    // after each sheet; not owned.
    void of_seteventobject(host::ui::HostObject* apo_event);
    void of_settype2007(bool ab_flag);

    // The export run, posted by the progress window.
    void ue_process_export();
    // The offer after the picture pass: shows the application with the workbook, or closes
    // and quits it (No also clears the option).
    void of_offer_pictures(host::automation::OLEObject& ole_excel);

    // Read back by the host application and the tests.
    const std::string& of_getfilename() const { return is_filename; }
    bool of_getopenexcelfile() const { return ib_openexcelfile; }
    const std::vector<host::PowerObject*>& of_getreports() const { return ipos; }
    const std::vector<std::string>& of_getsheetnames() const { return is_sheetnames; }
    const n_fenqar_resource& of_getresource() const { return *inv_res; }
    bool of_isrunning() const { return inv_progress != nullptr; }
    // Why the last export failed or its file was refused ("" when it did not fail or no reason
    // is known): the detail the file-write message leaves out.
    const std::string& of_getfault() const { return is_fault; }

private:
    // The steps of ue_process_export, in its order, over the run's workspace.
    struct Run;
    bool of_startrun(Run& run, n_fenqar_progress& progress);
    long of_writesheets(Run& run, n_fenqar_progress& progress);
    bool of_savebook(Run& run, std::string& why);
    bool of_placepictures(Run& run, n_fenqar_progress& progress, bool& pictures, std::string& why);
    void of_endrun(Run& run, n_fenqar_progress& progress);
    void of_failrun(Run& run, n_fenqar_progress& progress, const std::string& why);
    // The offer after a finished export without pictures.
    void of_offer_open();
    // The question whether to open the file: true for Yes.
    bool of_askopen();
    // Warns that the file cannot be written.
    void of_filewriteerror(const std::string& as_filename);

    std::string is_filename;
    std::string is_fullname; // the absolute form, for the spreadsheet application
    std::string is_fault;
    bool ib_openexcelfile = false;
    bool ib_showzerovalues = true;
    bool ib_writebkcolor = true;
    bool ib_freezetitles = true;
    bool ib_showgridlines = false;
    bool ib_processsparse = true;
    std::vector<host::PowerObject*> ipos;
    std::vector<std::string> is_sheetnames;
    std::string is_language;
    std::string is_deffontname;
    uint16_t ii_deffontsize = 0;
    std::unique_ptr<n_fenqar_progress> inv_progress;
    std::unique_ptr<n_fenqar_resource> inv_res;
    host::ui::HostObject* ipo_event = nullptr;
    uint64_t ipo_event_id = 0;
    bool ib_excel2007 = true;
};

} // namespace fenqar
