// The export run: binding, the sheets, the save, the picture pass and the clean-up on every road.
#include "fenqar/front/main_excel.h"
#include "fenqar/front/n_fenqar_main.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/base/file.h"
#include "host/ui/runtime.h"

#include <filesystem>

namespace fenqar {

// What one run holds until its clean-up: the workbook library and the workbook, the reports'
// adapters, the spreadsheet application for the picture pass, and the staged file. The workbook
// is written to the staged file beside the target, pictures are placed in it, and only the
// finished file is renamed over the target: a failed or stopped export leaves the old file as it
// was.
struct n_fenqar_main::Run {
    std::unique_ptr<n_fenqar_helper> api = std::make_unique<n_fenqar_helper>();
    std::vector<std::unique_ptr<n_fenqar_requestor>> requestors;
    std::unique_ptr<host::automation::OLEObject> excel;
    uint32_t workbook = 0;
    host::base::StagedFile staged;
};

void n_fenqar_main::ue_process_export() {
    // Only the progress window of a checked request starts a run.
    if (!inv_progress) return;
    n_fenqar_progress& progress = *inv_progress;
    host::ui::SetPointer(host::ui::Pointer::HourGlass);
    Run run;
    auto clean_up = [&] { of_endrun(run, progress); };
    auto fail = [&](const std::string& why) { of_failrun(run, progress, why); };

    is_fault.clear();
    if (!of_startrun(run, progress)) {
        fail("the workbook library cannot be loaded");
        return;
    }
    const long sheets = of_writesheets(run, progress);
    if (progress.ib_cancel) {
        progress.of_close_progress();
        clean_up();
        return;
    }
    // Reports of which none gave a sheet are no export: saving would replace the file with an
    // empty workbook. A request of no reports asked for just that, and gets it.
    if (!run.requestors.empty() && sheets == 0) {
        progress.ii_result = -1;
        clean_up();
        return;
    }

    progress.of_disablecancel();
    std::string why;
    if (!of_savebook(run, why)) {
        fail(why);
        return;
    }
    bool pictures = false;
    if (!of_placepictures(run, progress, pictures, why)) {
        fail("the pictures cannot be placed: " + why);
        return;
    }
    if (!run.staged.commit(why)) {
        if (pictures) of_quitexcel(*run.excel);
        fail(why);
        return;
    }
    if (pictures)
        of_offer_pictures(*run.excel);
    else
        of_offer_open();
    progress.ii_result = 1;
    clean_up();
}

// Every road ends here: nothing of the run outlives it, the window closes, the arrow is back.
void n_fenqar_main::of_endrun(Run& run, n_fenqar_progress& progress) {
    if (run.workbook != 0) {
        run.api->destroyworkbook(run.workbook);
        run.workbook = 0;
    }
    run.requestors.clear();
    run.api->of_unload();
    run.api.reset();
    run.excel.reset();
    progress.of_close_progress();
    host::ui::SetPointer(host::ui::Pointer::Arrow);
}

// A failure is no cancel: the user hears why, and the caller gets -1.
void n_fenqar_main::of_failrun(Run& run, n_fenqar_progress& progress, const std::string& why) {
    run.staged.discard();
    is_fault = why;
    of_filewriteerror(is_filename);
    progress.ii_result = -1;
    of_endrun(run, progress);
}

// Loads the workbook library, opens the workbook, binds each report to its adapter and, when
// any has pictures, connects the spreadsheet application; false when the library cannot load.
bool n_fenqar_main::of_startrun(Run& run, n_fenqar_progress& progress) {
    if (!run.api->of_load()) return false;
    if (!is_deffontname.empty()) run.api->setdeffontname(is_deffontname);
    if (ii_deffontsize != 0) run.api->setdeffontsize(ii_deffontsize);
    run.workbook = ib_excel2007 ? run.api->addworkbookooxml() : run.api->addworkbook();

    long li_progress_data = 0;
    long li_progress_picture = 0;
    for (size_t i = 0; i < ipos.size(); ++i) {
        auto& adapter = run.requestors.emplace_back(std::make_unique<n_fenqar_requestor>());
        adapter->of_setwinapi(run.api.get());
        host::PowerObject* report = host::is_valid(ipos[i]) ? ipos[i] : nullptr;
        if (adapter->of_setrequestor(report, inv_progress) == 1)
            adapter->of_getlayout()->of_get_progresstotal(li_progress_data, li_progress_picture);
    }
    progress.of_stepit();

    long li_step = 2;
    if (li_progress_picture > 0) {
        run.excel = of_connectexcel();
        if (run.excel) {
            progress.of_stepit();
            progress.ib_writepictures = true;
        }
        li_step += 4;
    } else {
        li_step += 1;
    }
    progress.of_intial_progress(li_progress_data + 3 * li_progress_picture,
                                static_cast<int>(li_step));
    return true;
}

// One sheet for each report with a layout, until the user cancels; answers how many were made.
long n_fenqar_main::of_writesheets(Run& run, n_fenqar_progress& progress) {
    long li_index = 0;
    for (size_t i = 0; i < run.requestors.size(); ++i) {
        if (progress.ib_cancel) break;
        n_fenqar_layout* layout = run.requestors[i]->of_getlayout();
        if (layout == nullptr) continue;
        uint32_t li_hsheet = run.api->addworksheet(run.workbook, is_sheetnames[i]);
        run.api->setshowzerovalues(li_hsheet, ib_showzerovalues);
        run.api->setshowgridlines(li_hsheet, ib_showgridlines);
        run.requestors[i]->of_output(li_hsheet, 0);
        if (host::is_alive(ipo_event, ipo_event_id)) {
            long position = static_cast<long>(i + 1);
            host::ui::TriggerEvent(ipo_event, "ue_savesheet",
                                   {host::ui::EventArg::ref(li_hsheet),
                                    host::ui::EventArg::ref(position),
                                    host::ui::EventArg::ref(*run.api)});
        }
        ++li_index;
        layout->ii_sheetindex = static_cast<int>(li_index);
    }
    return li_index;
}

// Saves the workbook into the staged file and lets it go, saved or not.
bool n_fenqar_main::of_savebook(Run& run, std::string& why) {
    if (!run.staged.create(is_filename, why)) {
        run.api->destroyworkbook(run.workbook);
        run.workbook = 0;
        return false;
    }
    const int16_t saved = run.api->saveworkbook(run.workbook, run.staged.path());
    if (saved == 0) why = run.api->getsavefault();
    run.api->destroyworkbook(run.workbook);
    run.workbook = 0;
    return saved != 0;
}

// The picture pass over the saved file, when a layout has pictures and the application is
// connected; `pictures` says whether it ran.
bool n_fenqar_main::of_placepictures(Run& run, n_fenqar_progress& progress, bool& pictures,
                                     std::string& why) {
    progress.ib_writepictures = false;
    for (const auto& adapter : run.requestors) {
        n_fenqar_layout* layout = adapter->of_getlayout();
        if (layout != nullptr && layout->of_checkwritepictures()) {
            progress.ib_writepictures = true;
            break;
        }
    }
    pictures = progress.ib_writepictures && run.excel;
    if (!pictures) return true;
    std::vector<n_fenqar_layout*> layouts;
    for (const auto& adapter : run.requestors)
        layouts.push_back(adapter->of_getlayout());
    std::error_code ec;
    const std::string staged_full = std::filesystem::absolute(run.staged.path(), ec).string();
    return of_picturepass(*run.excel, staged_full, layouts, progress, why);
}

} // namespace fenqar
