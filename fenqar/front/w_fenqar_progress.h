// The modal progress window of an export: picture, working text, bar, remaining time, Cancel.
#pragma once

#include "host/ui/window.h"

namespace fenqar {

class n_fenqar_progress;

class w_fenqar_progress : public host::ui::Window {
public:
    w_fenqar_progress();

    // The progress object received as the opening parameter; not owned.
    n_fenqar_progress* inv_progress = nullptr;

    // In the window's control list order.
    host::ui::Picture p_1{*this, "p_1"};
    host::ui::CommandButton cb_cancel{*this, "cb_cancel"};
    host::ui::StaticText st_remain{*this, "st_remain"};
    host::ui::StaticText st_1{*this, "st_1"};
    host::ui::HProgressBar hpb_1{*this, "hpb_1"};

private:
    void ue_open();
    void cb_cancel_clicked();
};

} // namespace fenqar
