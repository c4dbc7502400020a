// Sheet output: the report's page setup carried over to its sheet.
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/platform/report_units.h"
#include "fenqar/report/n_fenqar_requestor.h"

#include <algorithm>

namespace fenqar {

namespace {

// A print code as the library's 16-bit entry takes it: out-of-range values are clamped, and
// the library then keeps its default for them.
int16_t code(long v) {
    // Clamping before the cast keeps 40000 from wrapping to -25536; it becomes 32767.
    return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX));
}

} // namespace

// of_output gets here only for a top report, so a child report's page setup never reaches the
// sheet.
void n_fenqar_requestor::of_write_printsetting(uint32_t al_hsheet) {
    n_fenqar_helper& api = *of_getwinapi();
    // Gives a margin in inches whatever the report's units; the direction matters only for
    // PowerBuilder units, whose pixel size differs across and down.
    auto margin = [&](const char* side, bool horizontal) {
        const double v = static_cast<double>(
            whole_number(of_describe(std::string("DataWindow.Print.Margin.") + side)));
        if (is_units == "0")
            return api.of_pixelstoinch(units_to_pixels(static_cast<long>(v), horizontal));
        if (is_units == "1") return api.of_pixelstoinch(static_cast<long>(v));
        // Thousandths of an inch: 1500 becomes 1.5.
        if (is_units == "2") return v / 1000.0;
        // Thousandths of a centimetre: 2540 becomes 2.54 cm, which is 1 inch.
        if (is_units == "3") return api.of_cmtoinch(v / 1000.0);
        return v;
    };
    const double left = margin("Left", true);
    const double right = margin("Right", true);
    const double top = margin("Top", false);
    const double bottom = margin("Bottom", false);

    const int16_t papersize = code(whole_number(of_describe("DataWindow.Print.Paper.Size")));
    const int16_t copies = code(whole_number(of_describe("DataWindow.Print.Copies")));
    long scale = whole_number(of_describe("DataWindow.Print.Scale"));
    // A print scale of 0 counts as not set, and the report's zoom is used instead.
    if (scale == 0) scale = whole_number(of_describe("DataWindow.Zoom"));
    // Brings the scale into the 10 to 400 percent Excel accepts: 5 becomes 10 and 500 becomes 400.
    // Zero or a negative value passes through unchanged.
    if (scale >= 1 && scale <= 9)
        scale = 10;
    else if (scale > 400)
        scale = 400;
    const int16_t orientation = code(whole_number(of_describe("DataWindow.Print.Orientation")));
    // Any answer other than "1" gives 0.
    const int16_t printcolors = of_describe("DataWindow.Print.Color") == "1" ? 1 : 0;

    api.setmargin(al_hsheet, left, right, top, bottom);
    api.setpapersize(al_hsheet, papersize);
    api.setprintscale(al_hsheet, code(scale));
    api.setprintcopies(al_hsheet, copies);
    api.setorientation(al_hsheet, orientation);
    api.setprintcolor(al_hsheet, printcolors);
}

} // namespace fenqar
