/*
 * Reduces the workbook's formats to the palette, font, number format and XF tables of the file,
 * then writes them. The constructor does all the choosing: it folds the formats, builds the
 * palette, and then makes one cell XF per kept format, adding fonts and number formats as they are
 * first needed. Records refer to each other by position, so write must emit every table in the
 * order it was built. Sheets ask xf() for the number that stands for a model format, and the
 * tables do not change after construction.
 */
#include "host/workbook/xls_styles.h"

#include "host/workbook/format_folding.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>

namespace fenqar::workbook::xls {

namespace {

// The format's default palette (indexes 8..63), 0x00BBGGRR.
constexpr std::array<Colour, palette_size> default_palette = {
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,
    0x000080, 0x008000, 0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080,
    0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC, 0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC,
    0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080, 0x808000, 0xFF0000,
    0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF,
    0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696,
    0x663300, 0x669933, 0x003300, 0x003333, 0x003399, 0x663399, 0x993333, 0x333333,
};

constexpr uint16_t automatic_font_colour = 0x7FFF;
// 64 and 65 follow directly on the palette's 8..63, so they cannot be mistaken for one of its
// slots.
constexpr uint16_t system_foreground = 0x40;
constexpr uint16_t system_background = 0x41;

} // namespace

// Packs the font into 64 bits, with the four style flags in the top bits. Name ids from 2^28 up
// overlap the flags, which can cost a collision but no wrong match, since the map still compares
// whole fonts.
size_t Styles::FontHash::operator()(const Font& f) const noexcept {
    uint64_t h = (uint64_t{f.name} << 32) | (uint64_t{f.size} << 16) | f.colour;
    h ^= (uint64_t{f.bold} | uint64_t{f.italic} << 1 | uint64_t{f.underline} << 2 |
          uint64_t{f.strikeout} << 3)
         << 60;
    return static_cast<size_t>(h * 0x9e3779b97f4a7c15ULL ^ (h >> 31));
}

Styles::Styles(const Workbook& book, const std::vector<uint32_t>& uses) : book_(book) {
    const auto& formats = book.formats();
    const size_t n = formats.size();

    // At most 4050 - 16 = 4034 formats may keep an XF of their own. `kept` lists them, and
    // `written_as` names for each format the one that stands for it.
    FoldedFormats folded = fold_formats(book, uses, max_cell_xfs);
    const std::vector<uint32_t>& chosen = folded.kept;

    // Must come before any font is made, because a font's key holds a palette index.
    build_palette(chosen, uses);

    Font base{0, book.default_font_size(), automatic_font_colour, false, false, false, false};
    // The first four fonts are alike, and the map knows them as font 0. A format with the default
    // font therefore shares it and adds no record.
    fonts_.assign(4, base);
    font_ids_.emplace(base, 0);

    xf_of_format_.assign(n, default_xf());
    cell_xfs_.reserve(chosen.size());
    for (uint32_t i : chosen) {
        const Format& f = formats[i];
        // The number is taken before the push, so the first kept format becomes XF 16, the one
        // default_xf() answers, and the next 17.
        xf_of_format_[i] = static_cast<uint16_t>(style_xf_count + cell_xfs_.size());
        cell_xfs_.push_back({i, font_index(f), number_format_index(f.number_format)});
    }
    // Runs after the loop above, when every kept format has its number. If 0 and 2 are kept and 1
    // is written as 0, formats 0 and 1 both get XF 16 and format 2 gets 17.
    for (size_t i = 0; i < n; ++i)
        if (folded.written_as[i] != i) xf_of_format_[i] = xf_of_format_[folded.written_as[i]];
}

// Ranks the colours by the cells that show them and gives the 56 heaviest a palette slot. The rest
// are mapped to the nearest colour in the finished palette.
void Styles::build_palette(const std::vector<uint32_t>& chosen, const std::vector<uint32_t>& uses) {
    std::unordered_map<Colour, uint64_t> weight;
    std::vector<Colour> order; // first use
    auto add = [&](Colour c, uint64_t w) {
        auto [it, fresh] = weight.try_emplace(c, 0);
        if (fresh) order.push_back(c);
        it->second += w;
    };
    for (uint32_t i : chosen) {
        const Format& f = book_.format(i);
        // A kept format without counted cells weighs 1, so its colours still take part. Each
        // border side adds separately: ten cells with one colour on all four sides add 40.
        uint64_t w = i < uses.size() && uses[i] ? uses[i] : 1;
        if (f.has_text_colour) add(f.text_colour, w);
        if (f.has_fill) add(f.fill, w);
        for (const Border& b : f.borders)
            if (b.style != BorderStyle::none) add(b.colour, w);
    }
    std::vector<Colour> ranked = order;
    // Stable, so that colours of equal weight stay in order of first use and the palette comes out
    // the same every time.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [&](Colour a, Colour b) { return weight[a] > weight[b]; });
    const size_t slots = std::min(ranked.size(), palette_size);

    palette_ = default_palette;
    std::array<bool, palette_size> claimed{};
    std::vector<Colour> homeless;
    // A colour of the default palette keeps its slot; the others take the slots left over.
    for (size_t k = 0; k < slots; ++k) {
        Colour c = ranked[k];
        size_t s = 0;
        while (s < palette_size && (claimed[s] || default_palette[s] != c))
            ++s;
        if (s < palette_size) {
            claimed[s] = true;
            colour_index_[c] = static_cast<uint16_t>(first_palette_index + s);
        } else {
            // Set aside until all matches are claimed; placed at once, it could take a default
            // slot that a lighter colour still needs.
            homeless.push_back(c);
        }
    }
    size_t s = 0;
    for (Colour c : homeless) {
        // Needs no bound: matched and placed colours together are at most 56, so a free slot is
        // left for each one placed here.
        while (claimed[s])
            ++s;
        claimed[s] = true;
        palette_[s] = c;
        colour_index_[c] = static_cast<uint16_t>(first_palette_index + s);
    }
    for (size_t k = slots; k < ranked.size(); ++k) {
        Colour c = ranked[k];
        if (colour_index_.count(c)) continue;
        // The right side is evaluated first, so colour_index does not yet find an entry for c and
        // searches the palette. The answer is then kept for later calls.
        colour_index_[c] = colour_index(c);
    }
}

// Looks the colour up, or else takes the palette entry at the smallest distance, the first one on
// a tie. Slot 0 answers as 8.
uint16_t Styles::colour_index(Colour c) const {
    if (auto it = colour_index_.find(c); it != colour_index_.end()) return it->second;
    size_t best = 0;
    uint32_t best_d = UINT32_MAX;
    for (size_t s = 0; s < palette_size; ++s) {
        uint32_t d = colour_distance(c, palette_[s]);
        if (d < best_d) best_d = d, best = s;
    }
    return static_cast<uint16_t>(first_palette_index + best);
}

uint16_t Styles::font_index(const Format& f) {
    // The colour enters as its palette index, so two text colours that share a slot also share a
    // font.
    Font key{f.font_name,
             f.font_size,
             f.has_text_colour ? colour_index(f.text_colour) : automatic_font_colour,
             f.bold,
             f.italic,
             f.underline,
             f.strikeout};
    // The format has no font 4: the index after 3 is 5.
    auto file_index = [](size_t pos) { return static_cast<uint16_t>(pos < 4 ? pos : pos + 1); };
    if (auto it = font_ids_.find(key); it != font_ids_.end()) return it->second;
    if (fonts_.size() < max_font_records) {
        uint16_t id = file_index(fonts_.size());
        fonts_.push_back(key);
        font_ids_.emplace(key, id);
        return id;
    }
    // Beyond the format's font limit: the nearest font written.
    auto distance = [&](const Font& a) {
        // Weighs the differences: a font two points off scores 50 + 20 = 70 and loses to one that
        // differs in colour alone, at 60. The first of equal scores wins.
        uint32_t d = 0;
        if (a.name != key.name) d += 150;
        if (a.size != key.size) d += 50 + 10u * static_cast<uint32_t>(std::abs(a.size - key.size));
        if (a.bold != key.bold) d += 120;
        if (a.italic != key.italic) d += 120;
        if (a.underline != key.underline) d += 100;
        if (a.strikeout != key.strikeout) d += 100;
        if (a.colour != key.colour) d += 60;
        return d;
    };
    size_t best = 0;
    uint32_t best_d = UINT32_MAX;
    for (size_t p = 0; p < fonts_.size(); ++p) {
        uint32_t d = distance(fonts_[p]);
        if (d < best_d) best_d = d, best = p;
    }
    return file_index(best);
}

// Indexes are handed out from 164 in order of first request, which is the order write counts in.
// The second custom format gets 165; General needs no record.
uint16_t Styles::number_format_index(uint32_t id) {
    if (id == 0) return 0; // General
    if (auto it = number_format_ids_.find(id); it != number_format_ids_.end()) return it->second;
    // Every other format goes out as text of its own, so that readers show it as written.
    auto index = static_cast<uint16_t>(first_custom_number_format + number_formats_.size());
    number_formats_.push_back(id);
    number_format_ids_.emplace(id, index);
    return index;
}

void Styles::write(Biff& b) const {
    std::u16string scratch;
    for (const Font& f : fonts_) {
        // The name's length varies, so begin and end frame the record, where those of fixed size
        // state their length at once.
        size_t start = b.begin(record::font);
        // Points to twips: 11 becomes 220.
        b.u16(static_cast<uint16_t>(f.size * 20));
        // The low bits repeat weight and underline for older readers.
        b.u16(static_cast<uint16_t>((f.bold ? 0x01 : 0) | (f.italic ? 0x02 : 0) |
                                    (f.underline ? 0x04 : 0) | (f.strikeout ? 0x08 : 0)));
        b.u16(f.colour);
        b.u16(f.bold ? 700 : 400);
        b.u16(0); // no super- or subscript
        b.u8(f.underline ? 1 : 0);
        b.u8(0); // family: not known
        b.u8(1); // character set: the system's default
        b.u8(0);
        put_short_string(b, book_.font_names.at(f.name), 31, scratch);
        b.end(start);
    }
    for (size_t k = 0; k < number_formats_.size(); ++k) {
        size_t start = b.begin(0x041E);
        b.u16(static_cast<uint16_t>(first_custom_number_format + k));
        put_string(b, book_.number_formats.at(number_formats_[k]), 255, scratch);
        b.end(start);
    }

    // Two 7-bit colour indexes share the field, foreground low and background above it: 64 + 65 *
    // 128 = 0x20C0.
    const uint16_t no_fill = static_cast<uint16_t>(system_foreground | system_background << 7);
    // These 16 must precede the cell XFs, whose numbers start at style_xf_count.
    for (size_t k = 0; k < style_xf_count; ++k) {
        b.header(0x00E0, 20);
        b.u16(0);      // font
        b.u16(0);      // number format
        b.u16(0xFFF5); // locked, style XF, no parent
        b.u8(0x20);    // general, bottom
        b.u8(0);
        b.u8(0);
        b.u8(k == 0 ? 0x00 : 0xF4); // the outline styles take only font and format from Normal
        b.u32(0);
        b.u32(0);
        b.u16(no_fill);
    }
    for (const CellXf& x : cell_xfs_) {
        const Format& f = book_.format(x.model);
        b.header(0x00E0, 20);
        b.u16(x.font);
        b.u16(x.number_format);
        b.u16(0x0001); // locked, cell XF, parent style Normal
        // Horizontal alignment fills bits 0 to 2, wrapping is bit 3, and vertical alignment starts
        // at bit 4. Values 2 and 1 with wrapping give 2 + 8 + 16 = 26.
        b.u8(static_cast<uint8_t>(static_cast<unsigned>(f.halign) | (f.wrap ? 0x08u : 0u) |
                                  static_cast<unsigned>(f.valign) << 4));
        b.u8(0);
        b.u8(0);
        b.u8(0xFC); // every attribute group is this XF's own
        uint32_t style[4], icv[4];
        for (size_t s = 0; s < 4; ++s) {
            const Border& br = f.borders[s];
            style[s] = static_cast<uint32_t>(br.style);
            // A side without a line still needs a colour index, and gets the system one in place
            // of a palette search for a colour that build_palette never counted.
            icv[s] = br.style == BorderStyle::none ? system_foreground : colour_index(br.colour);
        }
        // Four line styles of 4 bits come first, then 7-bit colours from bits 16 and 23. The
        // highest index used, 64, fits in 7 bits.
        b.u32(style[side_left] | style[side_right] << 4 | style[side_top] << 8 |
              style[side_bottom] << 12 | icv[side_left] << 16 | icv[side_right] << 23);
        // Top and bottom colours use bits 0 and 7 onwards. The 1 at bit 26 selects the solid
        // pattern, which paints with the foreground, so the fill colour goes there below.
        b.u32(icv[side_top] | icv[side_bottom] << 7 | uint32_t{system_foreground} << 14 |
              (f.has_fill ? 1u << 26 : 0u));
        b.u16(f.has_fill ? static_cast<uint16_t>(colour_index(f.fill) | system_background << 7)
                         : no_fill);
    }

    b.header(0x0293, 4); // STYLE: the built-in Normal style on XF 0
    b.u16(0x8000);
    b.u8(0);
    b.u8(0xFF);

    b.header(0x0092, 2 + 4 * palette_size);
    b.u16(static_cast<uint16_t>(palette_size));
    // A Colour holds red in its lowest byte, so writing from the low end gives red, green, blue:
    // 0x0000FF goes out as FF 00 00 and a zero.
    for (Colour c : palette_) {
        b.u8(static_cast<uint8_t>(c));
        b.u8(static_cast<uint8_t>(c >> 8));
        b.u8(static_cast<uint8_t>(c >> 16));
        b.u8(0);
    }
}

} // namespace fenqar::workbook::xls
