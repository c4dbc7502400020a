// A picture file queued for the spreadsheet application: its cell, offsets and size in points.
#pragma once

#include <string>

namespace fenqar {

struct ustr_picture {
    long row = 0; // the sheet's row of the first cell, from 1
    int col = 0;  // the sheet's column of the first cell, from 1
    std::string filename;
    long offsetx = 0;
    long offsety = 0;
    long width = 0;
    long height = 0;
};

} // namespace fenqar
