// RowHeight(): the detail band's height for a row, grown where auto-sized objects need more
// room for their text, measured with the host's fonts.
#include "host/datawindow/convert.h"
#include "host/datawindow/report.h"
#include "host/datawindow/report_internal.h"
#include "host/ui/runtime.h"
#include "host/win32/win32.h"

#include <algorithm>
#include <cmath>

namespace fenqar::host {

using detail::text_of;

namespace {

bool yes(const SyntaxValue* v) {
    return v != nullptr && (iequals(v->text, "yes") || v->text == "1" || iequals(v->text, "true"));
}

// The number before a tab (a property given by expression keeps its default there).
long number_of(const SyntaxValue* v, long fallback = 0) {
    std::string t = text_of(v);
    if (std::size_t tab = t.find('\t'); tab != std::string::npos) t.resize(tab);
    auto n = parse_number(t);
    return n ? static_cast<long>(std::lround(*n)) : fallback;
}

int screen_dpi_y() {
    win32::HDC dc = win32::GetDC(0);
    int dpi = win32::GetDeviceCaps(dc, win32::LOGPIXELSY);
    win32::ReleaseDC(0, dc);
    return dpi > 0 ? dpi : 96;
}

// Report units to pixels and back, down the page.
long to_pixels(long v, const std::string& units) {
    const double dpi = screen_dpi_y();
    if (units == "1") return v;
    if (units == "2") return std::lround(static_cast<double>(v) * dpi / 1000.0);
    if (units == "3") return std::lround(static_cast<double>(v) * dpi / 2540.0);
    return ui::UnitsToPixels(static_cast<int>(v), ui::ConvertType::YUnitsToPixels);
}

long from_pixels(long px, const std::string& units) {
    const double dpi = screen_dpi_y();
    if (units == "1") return px;
    if (units == "2") return std::lround(static_cast<double>(px) * 1000.0 / dpi);
    if (units == "3") return std::lround(static_cast<double>(px) * 2540.0 / dpi);
    return ui::PixelsToUnits(static_cast<int>(px), ui::ConvertType::YPixelsToUnits);
}

long to_pixels_x(long v, const std::string& units) {
    const double dpi = screen_dpi_y();
    if (units == "1") return v;
    if (units == "2") return std::lround(static_cast<double>(v) * dpi / 1000.0);
    if (units == "3") return std::lround(static_cast<double>(v) * dpi / 2540.0);
    return ui::UnitsToPixels(static_cast<int>(v), ui::ConvertType::XUnitsToPixels);
}

// Height in pixels that `text` takes in the object's font, broken into lines of its width.
long text_height_pixels(const Declaration& d, const std::string& text, long width_px,
                        const std::string& units) {
    if (text.empty()) return 0;
    std::string face = text_of(d.find("font.face"));
    if (face.empty()) face = "Arial";
    long fh = number_of(d.find("font.height"), -10);
    // Negative heights are points, positive ones report units.
    int32_t pixels = fh < 0 ? win32::MulDiv(static_cast<int32_t>(-fh), screen_dpi_y(), 72)
                            : static_cast<int32_t>(to_pixels(fh, units));
    if (pixels <= 0) pixels = 1;
    const int32_t weight = static_cast<int32_t>(number_of(d.find("font.weight"), 400));
    const win32::DWORD italic = number_of(d.find("font.italic")) != 0 ? 1u : 0u;
    const win32::DWORD charset = static_cast<win32::DWORD>(number_of(d.find("font.charset")));
    win32::HFONT font = win32::CreateFontW(-pixels, 0, 0, 0, weight, italic, 0, 0, charset, 0, 0, 0,
                                           0, face.c_str());
    if (font == 0) return 0;
    win32::HDC dc = win32::GetDC(0);
    win32::HGDIOBJ old = win32::SelectObject(dc, font);
    win32::RECT rect{0, 0, static_cast<int32_t>(std::max(width_px, 1L)), 0};
    int32_t h = win32::DrawTextW(dc, text.c_str(), -1, &rect,
                                 win32::DT_CALCRECT | win32::DT_WORDBREAK | win32::DT_NOPREFIX |
                                     win32::DT_EXPANDTABS);
    win32::SelectObject(dc, old);
    win32::DeleteObject(font);
    win32::ReleaseDC(0, dc);
    return h;
}

// A numeric property as it stands at `row`: the expression after the tab where it has one and
// it gives a number (or a boolean, as 1 or 0), otherwise the default before the tab.
long number_at(const ReportObject& report, const SyntaxValue* v, long row, long fallback) {
    long n = number_of(v, fallback);
    if (v == nullptr || row < 1 || row > report.row_count()) return n;
    const std::size_t tab = v->text.find('\t');
    if (tab == std::string::npos) return n;
    std::string e = v->text.substr(tab + 1);
    if (e.size() >= 2 && e.front() == '"' && e.back() == '"') e = e.substr(1, e.size() - 2);
    expr::Evaluation ev = report.evaluate(e, row);
    if (!ev.ok() || ev.value.is_null()) return n;
    if (ev.value.is_numeric()) return std::lround(ev.value.num());
    if (ev.value.type() == ValueType::boolean) return ev.value.boolean() ? 1 : 0;
    return n;
}

} // namespace

long ReportObject::row_height(long row) const {
    const Declaration* detail = declaration("detail");
    if (detail == nullptr) return 0;
    const long height = number_at(*this, detail->find("height"), row, 0);
    if (row < 1 || row > row_count()) return height;
    const Declaration* dw = declaration("datawindow");
    const std::string units = dw ? text_of(dw->find("units")) : "0";
    long needed = height;
    for (const Declaration* d : objects()) {
        if (!iequals(text_of(d->find("band")), "detail") || !yes(d->find("height.autosize")))
            continue;
        // A hidden object takes no room on the printed row.
        if (number_at(*this, d->find("visible"), row, 1) == 0) continue;
        const std::string kind = d->kind();
        std::string text;
        if (kind == "column" || kind == "compute") {
            text = get_item_text(row, text_of(d->find("name")));
        } else if (kind == "text") {
            text = text_of(d->find("text"));
            if (std::size_t tab = text.find('\t'); tab != std::string::npos) text.resize(tab);
        } else {
            continue;
        }
        const long h = number_of(d->find("height"));
        const long w = number_of(d->find("width"));
        const long px = text_height_pixels(*d, text, to_pixels_x(w, units), units);
        const long measured = from_pixels(px, units);
        // The object grows; the room below it stays as it was drawn.
        needed = std::max(needed, height + std::max(0L, measured - h));
    }
    return needed;
}

} // namespace fenqar::host
