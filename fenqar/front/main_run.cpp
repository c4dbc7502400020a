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

void n_fenqar_main::ue_process_export() {
    // Only the progress window of a checked request starts a run.
    if (!inv_progress) return;
    n_fenqar_progress& progress = *inv_progress;
    host::ui::SetPointer(host::ui::Pointer::HourGlass);
    const size_t li_sheets = ipos.size();
    auto lnv_api = std::make_unique<n_fenqar_helper>();
    std::vector<std::unique_ptr<n_fenqar_requestor>> lnv_requestor;
    std::unique_ptr<host::automation::OLEObject> ole_excel;
    uint32_t li_hworkbook = 0;

    // Every road ends here: nothing of the run outlives it, the window closes, the arrow is back.
    auto clean_up = [&] {
        if (li_hworkbook != 0) {
            lnv_api->destroyworkbook(li_hworkbook);
            li_hworkbook = 0;
        }
        lnv_requestor.clear();
        lnv_api->of_unload();
        lnv_api.reset();
        ole_excel.reset();
        progress.of_close_progress();
        host::ui::SetPointer(host::ui::Pointer::Arrow);
    };
    // The workbook is written to a staged file beside the target, pictures are placed in it,
    // and only the finished file is renamed over the target: a failed or stopped export leaves
    // the old file as it was.
    host::base::StagedFile staged;
    // A failure is no cancel: the user hears why, and the caller gets -1.
    auto fail = [&](const std::string& why) {
        staged.discard();
        is_fault = why;
        of_filewriteerror(is_filename);
        progress.ii_result = -1;
        clean_up();
    };

    is_fault.clear();
    if (!lnv_api->of_load()) {
        fail("the workbook library cannot be loaded");
        return;
    }
    if (!is_deffontname.empty()) lnv_api->setdeffontname(is_deffontname);
    if (ii_deffontsize != 0) lnv_api->setdeffontsize(ii_deffontsize);
    li_hworkbook = ib_excel2007 ? lnv_api->addworkbookooxml() : lnv_api->addworkbook();

    long li_progress_data = 0;
    long li_progress_picture = 0;
    for (size_t i = 0; i < li_sheets; ++i) {
        auto& adapter = lnv_requestor.emplace_back(std::make_unique<n_fenqar_requestor>());
        adapter->of_setwinapi(lnv_api.get());
        host::PowerObject* report = host::is_valid(ipos[i]) ? ipos[i] : nullptr;
        if (adapter->of_setrequestor(report, inv_progress) == 1)
            adapter->of_getlayout()->of_get_progresstotal(li_progress_data, li_progress_picture);
    }
    progress.of_stepit();

    long li_step = 2;
    if (li_progress_picture > 0) {
        ole_excel = of_connectexcel();
        if (ole_excel) {
            progress.of_stepit();
            progress.ib_writepictures = true;
        }
        li_step += 4;
    } else {
        li_step += 1;
    }
    progress.of_intial_progress(li_progress_data + 3 * li_progress_picture,
                                static_cast<int>(li_step));

    long li_index = 0;
    for (size_t i = 0; i < li_sheets; ++i) {
        if (progress.ib_cancel) break;
        n_fenqar_layout* layout = lnv_requestor[i]->of_getlayout();
        if (layout == nullptr) continue;
        uint32_t li_hsheet = lnv_api->addworksheet(li_hworkbook, is_sheetnames[i]);
        lnv_api->setshowzerovalues(li_hsheet, ib_showzerovalues);
        lnv_api->setshowgridlines(li_hsheet, ib_showgridlines);
        lnv_requestor[i]->of_output(li_hsheet, 0);
        if (host::is_alive(ipo_event, ipo_event_id)) {
            long position = static_cast<long>(i + 1);
            host::ui::TriggerEvent(ipo_event, "ue_savesheet",
                                   {host::ui::EventArg::ref(li_hsheet),
                                    host::ui::EventArg::ref(position),
                                    host::ui::EventArg::ref(*lnv_api)});
        }
        ++li_index;
        layout->ii_sheetindex = static_cast<int>(li_index);
    }

    if (progress.ib_cancel) {
        progress.of_close_progress();
        clean_up();
        return;
    }

    // Reports of which none gave a sheet are no export: saving would replace the file with an
    // empty workbook. A request of no reports asked for just that, and gets it.
    if (li_sheets > 0 && li_index == 0) {
        progress.ii_result = -1;
        clean_up();
        return;
    }

    progress.of_disablecancel();
    std::string why;
    if (!staged.create(is_filename, why)) {
        lnv_api->destroyworkbook(li_hworkbook);
        li_hworkbook = 0;
        fail(why);
        return;
    }
    const int16_t saved = lnv_api->saveworkbook(li_hworkbook, staged.path());
    if (saved == 0) why = lnv_api->getsavefault();
    lnv_api->destroyworkbook(li_hworkbook);
    li_hworkbook = 0;
    if (saved == 0) {
        fail(why);
        return;
    }

    progress.ib_writepictures = false;
    for (const auto& adapter : lnv_requestor) {
        n_fenqar_layout* layout = adapter->of_getlayout();
        if (layout != nullptr && layout->of_checkwritepictures()) {
            progress.ib_writepictures = true;
            break;
        }
    }
    const bool pictures = progress.ib_writepictures && ole_excel;
    if (pictures) {
        std::vector<n_fenqar_layout*> layouts;
        for (const auto& adapter : lnv_requestor)
            layouts.push_back(adapter->of_getlayout());
        std::error_code ec;
        const std::string staged_full = std::filesystem::absolute(staged.path(), ec).string();
        if (!of_picturepass(*ole_excel, staged_full, layouts, progress, why)) {
            fail("the pictures cannot be placed: " + why);
            return;
        }
    }
    if (!staged.commit(why)) {
        if (pictures) of_quitexcel(*ole_excel);
        fail(why);
        return;
    }
    if (pictures)
        of_offer_pictures(*ole_excel);
    else
        of_offer_open();
    progress.ii_result = 1;
    clean_up();
}

} // namespace fenqar
