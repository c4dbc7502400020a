// The progress window: its design, the hand-over of its bar, the start of the run and Cancel.
#include "fenqar/front/w_fenqar_progress.h"

#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/front/n_fenqar_resource.h"
#include "host/ui/runtime.h"

namespace fenqar {

namespace {

// Colours pack red in the low byte, then green, then blue: 16711680 is 255 * 65536, so full blue
// with no red or green.
constexpr long blue = 16711680;

void design_text(host::ui::Control& c, int x, int y, int width, int height) {
    c.X = x;
    c.Y = y;
    c.Width = width;
    c.Height = height;
    c.FaceName = "宋体";
    // A negative text size counts in points, so -9 is 9 points.
    c.TextSize = -9;
    c.Weight = 400;
}

} // namespace

// The picture, fonts and most texts set here are design values that ue_open replaces from the
// resource object; st_remain has no text yet.
w_fenqar_progress::w_fenqar_progress() : host::ui::Window("w_fenqar_progress") {
    Width = 1819;
    Height = 496;
    BackColor = host::ui::button_face_colour;

    p_1.X = 96;
    p_1.Y = 64;
    p_1.Width = 87;
    p_1.Height = 96;
    p_1.OriginalSize = true;
    p_1.PictureName = "\\fenqar_file.bmp";

    design_text(st_1, 229, 96, 1394, 64);
    st_1.Text = "正在生成Excel文件,请稍侯.....";

    hpb_1.X = 41;
    hpb_1.Y = 200;
    hpb_1.Width = 1737;
    hpb_1.Height = 64;
    hpb_1.SetRange(0, 100);
    hpb_1.SetStep(1);

    design_text(st_remain, 59, 288, 1234, 68);
    st_remain.TextColor = blue;

    design_text(cb_cancel, 1490, 284, 270, 92);
    cb_cancel.Text = "取消";
    cb_cancel.Cancel = true; // Esc, Ctrl-C and a close request press it

    define_event("open", [this](host::ui::EventArgs&) {
        ue_open();
        return 0L;
    });
    define_event("close", [this](host::ui::EventArgs&) {
        // Cleared only while the progress object still refers to this window. The bar is a member
        // of the window, so iu_hpb would dangle once the window is gone.
        if (host::ui::IsValid(inv_progress) && inv_progress->iw_progress == this) {
            inv_progress->iw_progress = nullptr;
            inv_progress->iu_hpb = nullptr;
        }
        return 0L;
    });
    cb_cancel.define_event("clicked", [this](host::ui::EventArgs&) {
        cb_cancel_clicked();
        return 0L;
    });
}

void w_fenqar_progress::ue_open() {
    // The cast gives null both for a missing parameter and for an object of another type; either
    // closes the window before inv_progress is set.
    auto* progress = dynamic_cast<n_fenqar_progress*>(host::ui::Message.PowerObjectParm);
    if (progress == nullptr || progress->inv_res == nullptr) {
        host::ui::Close(*this);
        return;
    }
    SetPosition(0);
    inv_progress = progress;
    const n_fenqar_resource& res = *progress->inv_res;
    p_1.PictureName = res.picfilename;
    st_1.FaceName = res.fontname;
    st_1.Text = res.workinprocessing;
    st_remain.FaceName = res.fontname;
    cb_cancel.FaceName = res.fontname;
    cb_cancel.Text = res.cancel;
    progress->iu_hpb = &hpb_1;
    // Posted, not called, so the open event returns before the export starts; by then iu_hpb is
    // already set.
    host::ui::PostEvent(progress->inv_requestor, "ue_Process_Export");
}

void w_fenqar_progress::cb_cancel_clicked() {
    if (!host::ui::IsValid(inv_progress) || inv_progress->inv_res == nullptr) return;
    const n_fenqar_resource& res = *inv_progress->inv_res;
    // The last argument makes the second button, No, the default, and 2 is also its answer:
    // pressing Enter at once keeps the export going.
    const int answer = host::ui::MessageBox(res.tips, res.cancelquestion, host::ui::Icon::Question,
                                            host::ui::Button::YesNo, 2);
    if (answer == 2) return;
    cb_cancel.Enabled = false;
    // Cancelling only raises a flag and hides the window; it stays open, so the bar behind iu_hpb
    // remains valid.
    inv_progress->ib_cancel = true;
    Hide();
}

} // namespace fenqar
