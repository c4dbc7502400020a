// The export run: binding, the sheets, the save, the picture pass and the clean-up on every road.
#include "fenqar/front/main_excel.h"
#include "fenqar/front/n_fenqar_main.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/ui/runtime.h"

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
    // A failure is no cancel: the user hears why, and the caller gets -1.
    auto fail = [&] {
        of_filewriteerror(is_filename);
        progress.ii_result = -1;
        clean_up();
    };

    if (!lnv_api->of_load()) {
        fail();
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
    const int16_t saved = lnv_api->saveworkbook(li_hworkbook, is_filename);
    lnv_api->destroyworkbook(li_hworkbook);
    li_hworkbook = 0;
    if (saved == 0) {
        fail();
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
    if (!progress.ib_writepictures || !ole_excel) {
        of_offer_open();
    } else {
        std::vector<n_fenqar_layout*> layouts;
        for (const auto& adapter : lnv_requestor)
            layouts.push_back(adapter->of_getlayout());
        // A failing automation call ends the pass: the file stays as the library wrote it.
        if (of_picturepass(*ole_excel, is_fullname, layouts, progress))
            of_offer_pictures(*ole_excel);
    }
    progress.ii_result = 1;
    clean_up();
}

} // namespace fenqar
