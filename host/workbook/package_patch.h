// Settings libxlsxwriter cannot write, patched into the package it saved.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fenqar::workbook {

struct PackagePatch {
    struct SheetPatch {
        size_t sheet; // from 1: xl/worksheets/sheetN.xml
        int copies;   // 0: leave
        bool black_and_white;
    };
    // Number cells whose value libxlsxwriter's 16 significant digits do not give back.
    struct NumberPatch {
        size_t sheet;
        std::vector<std::pair<std::string, std::string>> values; // "B7" and its value's text
    };
    std::string default_font; // empty: leave the default font as written
    uint16_t default_font_size = 0;
    std::vector<SheetPatch> sheets;
    std::vector<NumberPatch> numbers;

    bool empty() const { return default_font.empty() && sheets.empty() && numbers.empty(); }
};

// Rewrites the parts the patch touches in the .xlsx package at `path`; false on any failure.
bool apply_patch(const std::string& path, const PackagePatch& patch);

} // namespace fenqar::workbook
