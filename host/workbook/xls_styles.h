// The .xls style tables: colour palette, FONT, FORMAT and XF records, derived from the formats
// the workbook's cells use.
#pragma once

#include "host/workbook/model.h"
#include "host/workbook/xls_biff.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace fenqar::workbook::xls {

// Format limits of BIFF8 as the spreadsheet application of its time reads them.
constexpr size_t max_xf_records = 4050;
constexpr size_t style_xf_count = 16;
constexpr size_t max_cell_xfs = max_xf_records - style_xf_count;
constexpr size_t max_font_records = 510;
constexpr size_t palette_size = 56;
constexpr uint16_t first_palette_index = 8;
constexpr uint16_t first_custom_number_format = 164;

class Styles {
public:
    // `uses[i]`: how many written cells carry model format i (format 0 is always written).
    Styles(const Workbook& book, const std::vector<uint32_t>& uses);

    // The XF index a cell of model format `model_xf` is written with.
    uint16_t xf(uint32_t model_xf) const { return xf_of_format_[model_xf]; }
    uint16_t default_xf() const { return static_cast<uint16_t>(style_xf_count); }

    // FONT, FORMAT, XF, STYLE and PALETTE records, in that order.
    void write(Biff& b) const;

    const std::array<Colour, palette_size>& palette() const { return palette_; }

private:
    struct Font {
        uint32_t name;
        uint16_t size;
        uint16_t colour; // palette index, 0x7FFF automatic
        bool bold, italic, underline, strikeout;
        bool operator==(const Font&) const = default;
    };
    struct FontHash {
        size_t operator()(const Font& f) const noexcept;
    };

    void build_palette(const std::vector<uint32_t>& chosen, const std::vector<uint32_t>& uses);
    uint16_t colour_index(Colour c) const;
    uint16_t font_index(const Format& f);
    uint16_t number_format_index(uint32_t id);

    const Workbook& book_;
    std::array<Colour, palette_size> palette_{};
    std::unordered_map<Colour, uint16_t> colour_index_;
    std::vector<Font> fonts_; // file order, the four default fonts first
    std::unordered_map<Font, uint16_t, FontHash> font_ids_;
    std::vector<uint32_t> number_formats_; // model ids of the custom formats, from index 164
    std::unordered_map<uint32_t, uint16_t> number_format_ids_;
    struct CellXf {
        uint32_t model;
        uint16_t font;
        uint16_t number_format;
    };
    std::vector<CellXf> cell_xfs_;       // file order, from XF 16
    std::vector<uint16_t> xf_of_format_; // model format index -> XF index
};

} // namespace fenqar::workbook::xls
