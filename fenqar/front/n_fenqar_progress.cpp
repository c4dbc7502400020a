// The progress object: the window's opening and closing, the bar's arithmetic and the
// remaining-time estimate.
#include "fenqar/front/n_fenqar_progress.h"

#include "fenqar/front/n_fenqar_resource.h"
#include "fenqar/front/w_fenqar_progress.h"
#include "host/ui/runtime.h"

#include <cmath>
#include <string>

namespace fenqar {

namespace {

// Halves round up, as the estimate's rounding does.
long round_half_up(double v) {
    return static_cast<long>(std::floor(v + 0.5));
}

} // namespace

n_fenqar_progress::n_fenqar_progress() = default;

n_fenqar_progress::~n_fenqar_progress() {
    if (iw_progress != nullptr) host::ui::Close(*iw_progress);
}

void n_fenqar_progress::of_setrequestor(host::ui::HostObject* anv_requestor,
                                        n_fenqar_resource* anv_resource) {
    inv_requestor = anv_requestor;
    inv_res = anv_resource;
}

void n_fenqar_progress::of_open_progress() {
    if (inv_requestor == nullptr || iw_progress != nullptr) return;
    iw_window = std::make_unique<w_fenqar_progress>();
    iw_progress = iw_window.get();
    host::ui::OpenWithParm(*iw_window, this);
    // The window's close has cleared iw_progress; should the loop end otherwise, nothing stays
    // pointing at a window that is no longer open.
    iw_progress = nullptr;
    iu_hpb = nullptr;
}

void n_fenqar_progress::of_intial_progress(long ai_progresstal, int ai_remain) {
    il_progress_total = ai_progresstal;
    il_progress = 0;
    if (iu_hpb == nullptr) return;
    il_progress_max = 100 - ai_remain - iu_hpb->Position();
    if (il_progress_max <= 0) return;
    if (il_progress_total > 100) {
        li_step_count = static_cast<long>(std::ceil(static_cast<double>(il_progress_total) /
                                                    static_cast<double>(il_progress_max)));
    } else {
        iu_hpb->MaxPosition(static_cast<int>(il_progress_total + 1));
        li_step_count = 1;
    }
    ib_calcremaintimes = true;
    idt_start = host::ui::Now();
    idt_last = idt_start;
    ii_beginposition = iu_hpb->Position();
}

void n_fenqar_progress::of_progress(long al_value) {
    if (al_value <= 0 || iu_hpb == nullptr) return;
    if (li_step_count > 1) {
        il_progress += al_value;
        if (il_progress >= il_progress_total) {
            iu_hpb->Position(static_cast<int>(iu_hpb->Position() + il_progress_max - il_priorstep));
            // The bar has reached the end of the data share once; later reports keep it there.
            il_priorstep = il_progress_max;
        } else {
            const long li_step = il_progress / li_step_count;
            if (il_priorstep < li_step) {
                of_calcremaintimes();
                iu_hpb->Position(static_cast<int>(iu_hpb->Position() + li_step - il_priorstep));
                il_priorstep = li_step;
            }
        }
    } else {
        iu_hpb->Position(static_cast<int>(iu_hpb->Position() + al_value));
    }
    host::ui::Yield();
}

void n_fenqar_progress::of_stepit() {
    if (inv_requestor == nullptr || iu_hpb == nullptr) return;
    if (ib_calcremaintimes && iu_hpb->Position() < iu_hpb->MaxPosition()) {
        of_calcremaintimes();
        iu_hpb->StepIt();
    }
}

long n_fenqar_progress::of_secondsafter(datetime adtm_start, datetime adtm_end) {
    using namespace std::chrono;
    // Whole seconds of each moment: the difference of the days and of the times of day.
    const auto s = floor<seconds>(adtm_start);
    const auto e = floor<seconds>(adtm_end);
    const auto sd = floor<days>(s);
    const auto ed = floor<days>(e);
    const long day_diff = static_cast<long>((ed - sd).count());
    const long time_diff = static_cast<long>((e - ed).count() - (s - sd).count());
    return day_diff * 86400 + time_diff;
}

void n_fenqar_progress::of_calcremaintimes() {
    if (iu_hpb == nullptr || inv_res == nullptr || iw_progress == nullptr) return;
    const datetime ldt_now = host::ui::Now();
    const long li_progress = iu_hpb->Position() - ii_beginposition;
    if (of_secondsafter(idt_last, ldt_now) <= 5) return;
    idt_last = ldt_now;
    const long ll_cur_s = of_secondsafter(idt_start, ldt_now);
    if (ll_cur_s <= 5 || li_progress <= 0) return;
    // The estimate treats the bar as 100 points, whatever its maximum.
    long ll_total_rem_s =
        round_half_up(static_cast<double>(ll_cur_s * 100) / static_cast<double>(li_progress) -
                      static_cast<double>(ll_cur_s));
    ll_total_rem_s = round_half_up(static_cast<double>(ll_total_rem_s) / 5.0) * 5;
    const long ll_rem_s = ll_total_rem_s % 60;
    const long total_minutes = ll_total_rem_s / 60;
    const long ll_rem_m = total_minutes % 60;
    const long ll_rem_h = total_minutes / 60;
    if (ll_rem_h == 0 && ll_rem_m == 0 && ll_rem_s == 0) return;

    const n_fenqar_resource& r = *inv_res;
    std::string text;
    if (ll_rem_h == 1)
        text += std::to_string(ll_rem_h) + " " + r.hour + " ";
    else if (ll_rem_h > 1)
        text += std::to_string(ll_rem_h) + " " + r.hours + " ";
    if (ll_rem_m == 1)
        text += std::to_string(ll_rem_m) + " " + r.minute + " ";
    else if (ll_rem_m > 1 || ll_rem_h > 0)
        text += std::to_string(ll_rem_m) + " " + r.minutes + " ";
    text += std::to_string(ll_rem_s) + " " + (ll_rem_s == 1 ? r.second : r.seconds);
    iw_progress->st_remain.Text = r.remaintimes + " " + text;
}

void n_fenqar_progress::of_disablecancel() {
    if (iw_progress == nullptr) return;
    iw_progress->cb_cancel.Enabled = false;
    // The window says that the save has begun, and no longer offers to cancel it.
    if (inv_res != nullptr) {
        iw_progress->st_1.Text = inv_res->saving;
        iw_progress->st_remain.Text.clear();
    }
    host::ui::Yield();
}

void n_fenqar_progress::of_close_progress() {
    if (iw_progress == nullptr) return;
    if (iu_hpb != nullptr) iu_hpb->Position(iu_hpb->MaxPosition());
    host::ui::Yield();
    // The yield may have served a close of its own.
    if (iw_progress != nullptr) host::ui::Close(*iw_progress);
}

} // namespace fenqar
