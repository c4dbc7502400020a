// Conversion of report lengths into PowerBuilder units.
#include "fenqar/platform/report_units.h"

#include "fenqar/platform/n_fenqar_helper.h"
#include "host/ui/runtime.h"

#include <algorithm>
#include <climits>

namespace fenqar {

namespace {

int to_int(long v) {
    // Clamping comes before the cast, so a long too wide for int ends at the nearest limit instead
    // of wrapping: 3000000000 becomes 268435455. Both conversions below pass their argument
    // through here.
    return static_cast<int>(std::clamp<long>(v, INT_MIN / 8, INT_MAX / 8));
}

} // namespace

long pixels_to_units(long pixels, bool horizontal) {
    using host::ui::ConvertType;
    return host::ui::PixelsToUnits(to_int(pixels), horizontal ? ConvertType::XPixelsToUnits
                                                              : ConvertType::YPixelsToUnits);
}

long units_to_pixels(long units, bool horizontal) {
    using host::ui::ConvertType;
    return host::ui::UnitsToPixels(to_int(units), horizontal ? ConvertType::XUnitsToPixels
                                                             : ConvertType::YUnitsToPixels);
}

long to_pbunits(long value, const std::string& units, bool horizontal, const n_fenqar_helper& api) {
    if (units == "1") return pixels_to_units(value, horizontal);
    // Dividing as double keeps the fraction for the helper: 1500 thousandths goes in as 1.5
    // inches, where integer division would give 1. The pixels it returns are then converted along
    // the axis that `horizontal` picks.
    if (units == "2")
        return pixels_to_units(api.of_inchtopixels(static_cast<double>(value) / 1000.0),
                               horizontal);
    if (units == "3")
        return pixels_to_units(api.of_cmtopixels(static_cast<double>(value) / 1000.0), horizontal);
    // Units "0" also end here, being PowerBuilder units already.
    return value;
}

} // namespace fenqar
