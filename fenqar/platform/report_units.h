// Lengths in a report's own units ("0" PowerBuilder units, "1" pixels, "2" thousandths of an
// inch, "3" thousandths of a centimetre) as the PowerBuilder units every record holds.
#pragma once

#include <string>

namespace fenqar {

class n_fenqar_helper;

// Screen pixels as PowerBuilder units, across or down.
long pixels_to_units(long pixels, bool horizontal);
long units_to_pixels(long units, bool horizontal);

// A position or size: units "2" and "3" go through the whole screen pixels of value / 1000;
// unknown units leave the value as it is.
long to_pbunits(long value, const std::string& units, bool horizontal, const n_fenqar_helper& api);

} // namespace fenqar
