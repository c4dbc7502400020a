// The progress object of one export: the options the lower layers read, the cancel flag, the
// result code, and the bar and remaining-time text of the progress window it opens.
#pragma once

#include "host/ui/object.h"
#include "host/ui/window.h"

#include <chrono>
#include <memory>

namespace fenqar {

class n_fenqar_resource;
class w_fenqar_progress;

class n_fenqar_progress : public host::ui::NonVisualObject {
public:
    using datetime = std::chrono::system_clock::time_point;

    n_fenqar_progress();
    // Closes a window that is still open.
    ~n_fenqar_progress() override;

    // Read and written directly by the main object, the window, the run and the report layers.
    bool ib_cancel = false;
    bool ib_writepictures = false;
    bool ib_writebkcolor = true;
    bool ib_freezetitles = true;
    bool ib_processsparse = true;
    int ii_result = 0;

    // One closing step of the bar; nothing before initialisation or when the bar is full.
    void of_stepit();
    // Fills the bar, yields and closes the window.
    void of_close_progress();
    // Initialises the bar from the total of work units and the closing reserve in bar points.
    void of_intial_progress(long ai_progresstal, int ai_remain);
    // Moves the bar for work units done since the last report, then yields.
    void of_progress(long al_value);
    // Signed whole seconds from start to end, across any number of days.
    static long of_secondsafter(datetime adtm_start, datetime adtm_end);
    // Updates the remaining-time text when an estimate is due.
    void of_calcremaintimes();
    // Opens the progress window as a modal window; returns once it has been closed.
    void of_open_progress();
    void of_disablecancel();
    // The object the window posts the run to (not owned) and the message texts (not owned).
    void of_setrequestor(host::ui::HostObject* anv_requestor, n_fenqar_resource* anv_resource);

    // The progress window while it is open (its close clears it, and the bar with it); the
    // picture pass opens its temporary controls on it.
    w_fenqar_progress* iw_progress = nullptr;
    // The window's bar, stored by its open event.
    host::ui::HProgressBar* iu_hpb = nullptr;
    host::ui::HostObject* inv_requestor = nullptr;
    n_fenqar_resource* inv_res = nullptr;

    // The counters, the clock and the mode; public for the tests of the bar's arithmetic.
    long il_progress_max = 0;
    long il_progress_total = 0;
    long il_progress = 0;
    long li_step_count = 0;
    long il_priorstep = 0;
    int ii_beginposition = 0;
    datetime idt_start{};
    datetime idt_last{};
    bool ib_calcremaintimes = false;

private:
    std::unique_ptr<w_fenqar_progress> iw_window; // the last window opened, open or not
};

} // namespace fenqar
