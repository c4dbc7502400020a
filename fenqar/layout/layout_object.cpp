// The layout object: construction, the screen resolution, progress totals and page breaks.
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "host/win32/win32.h"

#include <algorithm>

namespace fenqar {

namespace {

namespace w = fenqar::win32;

// The three screen functions, bound by name once.
struct ScreenEntries {
    decltype(&w::GetDC) getdc = w::system_function<decltype(w::GetDC)>("GetDC");
    decltype(&w::ReleaseDC) releasedc = w::system_function<decltype(w::ReleaseDC)>("ReleaseDC");
    decltype(&w::GetDeviceCaps) getdevicecaps =
        w::system_function<decltype(w::GetDeviceCaps)>("GetDeviceCaps");
};

const ScreenEntries& screen() {
    static const ScreenEntries entries;
    return entries;
}

} // namespace

n_fenqar_layout::n_fenqar_layout() {
    const ScreenEntries& api = screen();
    if (api.getdc == nullptr || api.getdevicecaps == nullptr) {
        ii_logpixelsx = ii_logpixelsy = 96;
        return;
    }
    w::HDC hdc = api.getdc(0);
    ii_logpixelsx = api.getdevicecaps(hdc, logpixelsx);
    ii_logpixelsy = api.getdevicecaps(hdc, logpixelsy);
    if (api.releasedc != nullptr) api.releasedc(0, hdc);
    // The picture sizes and row heights divide by these: a screen that answers none counts as 96.
    if (ii_logpixelsx <= 0) ii_logpixelsx = 96;
    if (ii_logpixelsy <= 0) ii_logpixelsy = 96;
}

n_fenqar_layout::~n_fenqar_layout() = default;

void n_fenqar_layout::of_get_progresstotal(long& al_progress_data,
                                           long& al_progress_pictures) const {
    al_progress_data += il_progress_data;
    al_progress_pictures += il_progress_pictures;
}

void n_fenqar_layout::of_addhpagebreak(long al_row) {
    if (al_row <= 0) return;
    // Rows arrive in sheet order: a row past every recorded one is new without a search, so a
    // report that breaks at every group stays linear.
    if (ids_pagebreak.empty() || al_row > il_lastbreak) {
        ids_pagebreak.push_back(al_row);
        il_lastbreak = al_row;
        return;
    }
    if (std::find(ids_pagebreak.begin(), ids_pagebreak.end(), al_row) != ids_pagebreak.end())
        return;
    ids_pagebreak.push_back(al_row);
}

void n_fenqar_layout::of_write_pagebreak(n_fenqar_helper& anv_winapi, uint32_t al_hsheet) {
    std::stable_sort(ids_pagebreak.begin(), ids_pagebreak.end());
    for (long row : ids_pagebreak)
        anv_winapi.addhpagebreak(al_hsheet, static_cast<int32_t>(row));
}

} // namespace fenqar
