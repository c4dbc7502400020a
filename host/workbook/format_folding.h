// Keeping a workbook within the formats a file can hold: the formats most cells carry are
// written, and every other one is written as the nearest of those.
#pragma once

#include "host/workbook/model.h"

#include <cstdint>
#include <vector>

namespace fenqar::workbook {

struct FoldedFormats {
    std::vector<uint32_t> kept;       // model formats written, ascending; 0 always among them
    std::vector<uint32_t> written_as; // per model format, the kept format it is written as
};

// `uses[i]`: how many written cells carry model format i. At most `limit` formats are kept.
FoldedFormats fold_formats(const Workbook& book, const std::vector<uint32_t>& uses, size_t limit);

// Perceptually weighted squared distance of two colours: green counts most, blue least.
uint32_t colour_distance(Colour a, Colour b);

// How far a substitute format is from the one it stands for. Differences the reader notices
// most weigh most: a number shown another way, then fill and font, then alignment and borders.
uint32_t format_distance(const Format& a, const Format& b);

} // namespace fenqar::workbook
