// The system declares the platform as its callers see it; these checks tie each copy to the
// host's own declaration, so a mismatch fails the build instead of calling through a wrong cast.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/platform/workbook_entries.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/datawindow/powerobject.h"
#include "host/win32/win32.h"
#include "host/workbook/fenqar_workbook.h"

#include <type_traits>

namespace {

// Every entry the helper binds by name has the type fenqar.so exports under that name, which
// is the listed one and noexcept (the helper's pointers drop that, as a conversion may).
#define FENQAR_CHECK_ENTRY(name, result, ...)                                                      \
    static_assert(std::is_same_v<decltype(&::name), result (*)(__VA_ARGS__) noexcept>,             \
                  "workbook entry " #name " is declared apart from fenqar_workbook.h");
// Each listed entry becomes a static_assert of its own, comparing the listed result and parameter
// types with the function declared in fenqar_workbook.h. noexcept is part of a function's type, so
// an export without it fails here just as a changed parameter would. An entry added to the list is
// checked without further work.
FENQAR_WORKBOOK_ENTRIES(FENQAR_CHECK_ENTRY)
#undef FENQAR_CHECK_ENTRY

using helper = fenqar::n_fenqar_helper;
namespace w = fenqar::win32;

// The two sides may have different types, so both are widened to long long before they are
// compared. The explicit cast also takes a scoped enum, which would not convert by itself. Signs
// still count: an int of -1 and an unsigned 0xFFFFFFFF compare as different.
constexpr bool same(auto a, auto b) {
    return static_cast<long long>(a) == static_cast<long long>(b);
}

// No list drives these constants the way the entry list drives the functions, so a flag added to
// the helper is tied to the host only once a line for it is added here.
static_assert(same(helper::dt_top, w::DT_TOP) && same(helper::dt_left, w::DT_LEFT) &&
              same(helper::dt_center, w::DT_CENTER) && same(helper::dt_right, w::DT_RIGHT) &&
              same(helper::dt_vcenter, w::DT_VCENTER) && same(helper::dt_bottom, w::DT_BOTTOM) &&
              same(helper::dt_wordbreak, w::DT_WORDBREAK) &&
              same(helper::dt_singleline, w::DT_SINGLELINE) &&
              same(helper::dt_expandtabs, w::DT_EXPANDTABS) &&
              same(helper::dt_tabstop, w::DT_TABSTOP) && same(helper::dt_noclip, w::DT_NOCLIP) &&
              same(helper::dt_externalleading, w::DT_EXTERNALLEADING) &&
              same(helper::dt_calcrect, w::DT_CALCRECT) &&
              same(helper::dt_noprefix, w::DT_NOPREFIX) &&
              same(helper::dt_internal, w::DT_INTERNAL) &&
              same(helper::dt_nofullwidthcharbreak, w::DT_NOFULLWIDTHCHARBREAK));
static_assert(same(helper::ansi_charset, w::ANSI_CHARSET) &&
              same(helper::default_charset, w::DEFAULT_CHARSET) &&
              same(helper::gb2312_charset, w::GB2312_CHARSET) &&
              same(helper::chinesebig5_charset, w::CHINESEBIG5_CHARSET));
// The helper and the layout each hold a copy of these two indexes; tying both to the host's values
// also keeps the copies equal to each other.
static_assert(same(helper::logpixelsx, w::LOGPIXELSX) && same(helper::logpixelsy, w::LOGPIXELSY) &&
              same(fenqar::n_fenqar_layout::logpixelsx, w::LOGPIXELSX) &&
              same(fenqar::n_fenqar_layout::logpixelsy, w::LOGPIXELSY));

// From here on the counterpart is the workbook library's header.
static_assert(same(helper::halign_general, FQ_HALIGN_GENERAL) &&
              same(helper::halign_left, FQ_HALIGN_LEFT) &&
              same(helper::halign_center, FQ_HALIGN_CENTER) &&
              same(helper::halign_right, FQ_HALIGN_RIGHT));
static_assert(same(helper::valign_top, FQ_VALIGN_TOP) &&
              same(helper::valign_center, FQ_VALIGN_CENTER) &&
              same(helper::valign_bottom, FQ_VALIGN_BOTTOM));
static_assert(same(helper::border_left, FQ_BORDER_LEFT) &&
              same(helper::border_right, FQ_BORDER_RIGHT) &&
              same(helper::border_top, FQ_BORDER_TOP) &&
              same(helper::border_bottom, FQ_BORDER_BOTTOM));
// Only the values are tied. The names may differ, as borderstyle_medinm and FQ_BORDERSTYLE_MEDIUM
// do.
static_assert(same(helper::borderstyle_none, FQ_BORDERSTYLE_NONE) &&
              same(helper::borderstyle_thin, FQ_BORDERSTYLE_THIN) &&
              same(helper::borderstyle_medinm, FQ_BORDERSTYLE_MEDIUM) &&
              same(helper::borderstyle_dashed, FQ_BORDERSTYLE_DASHED) &&
              same(helper::borderstyle_dotted, FQ_BORDERSTYLE_DOTTED) &&
              same(helper::borderstyle_thick, FQ_BORDERSTYLE_THICK) &&
              same(helper::borderstyle_double, FQ_BORDERSTYLE_DOUBLE) &&
              same(helper::borderstyle_hair, FQ_BORDERSTYLE_HAIR));
// Neither side is the host's here: the helper and the band each declare this colour, and the two
// must stay one value.
static_assert(same(helper::color_transparent, fenqar::n_fenqar_band::color_transparent));

using requestor = fenqar::n_fenqar_requestor;
using kind = fenqar::host::ReportKind;
// The requestor's numbers follow the host enum, so reordering its enumerators without changing the
// requestor stops the build.
static_assert(same(requestor::kind_datastore, kind::datastore) &&
              same(requestor::kind_datawindow, kind::datawindow) &&
              same(requestor::kind_datawindowchild, kind::datawindowchild));

} // namespace
