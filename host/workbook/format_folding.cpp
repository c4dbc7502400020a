/*
 * Reduces a workbook's formats to a given number by keeping the most used ones and mapping each of
 * the others to its closest kept format. Closeness is a sum of penalties, one per differing
 * property, with colours compared by a weighted distance. The result pairs the kept list with a
 * table from model format to written format.
 */
#include "host/workbook/format_folding.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace fenqar::workbook {

namespace {

int channel(Colour c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

} // namespace

// The largest result, black against white, is 9 * 255 * 255 = 585225, well within an int.
uint32_t colour_distance(Colour a, Colour b) {
    int dr = channel(a, 0) - channel(b, 0);
    int dg = channel(a, 8) - channel(b, 8);
    int db = channel(a, 16) - channel(b, 16);
    return static_cast<uint32_t>(3 * dr * dr + 4 * dg * dg + 2 * db * db);
}

namespace {

// A small penalty for a colour that differs, growing with the difference.
uint32_t colour_penalty(Colour a, Colour b) {
    // Runs from 10 for a slight difference to 10 + 585225 / 20000 = 39 for black against white.
    return a == b ? 0 : 10 + colour_distance(a, b) / 20000;
}

} // namespace

uint32_t format_distance(const Format& a, const Format& b) {
    uint32_t d = 0;
    // Outweighs the rest together: without the font size, the other terms reach 1660 at most.
    if (a.number_format != b.number_format) d += 10000;
    // The fill colours count only when both formats have a fill; the text colours below work the
    // same way.
    if (a.has_fill != b.has_fill)
        d += 400;
    else if (a.has_fill)
        d += 4 * colour_penalty(a.fill, b.fill);
    if (a.font_name != b.font_name) d += 150;
    // Sizes 11 and 14 cost 50 + 10 * 3 = 80.
    if (a.font_size != b.font_size)
        d += 50 + 10u * static_cast<uint32_t>(std::abs(a.font_size - b.font_size));
    if (a.bold != b.bold) d += 120;
    if (a.italic != b.italic) d += 120;
    if (a.underline != b.underline) d += 100;
    if (a.strikeout != b.strikeout) d += 100;
    if (a.has_text_colour != b.has_text_colour)
        d += 200;
    else if (a.has_text_colour)
        d += 3 * colour_penalty(a.text_colour, b.text_colour);
    if (a.halign != b.halign) d += 60;
    if (a.valign != b.valign) d += 30;
    if (a.wrap != b.wrap) d += 60;
    for (size_t i = 0; i < 4; ++i) {
        const Border& x = a.borders[i];
        const Border& y = b.borders[i];
        if (x.style != y.style)
            d += (x.style == BorderStyle::none || y.style == BorderStyle::none) ? 80 : 30;
        else if (x.style != BorderStyle::none)
            d += colour_penalty(x.colour, y.colour);
    }
    return d;
}

FoldedFormats fold_formats(const Workbook& book, const std::vector<uint32_t>& uses, size_t limit) {
    const auto& formats = book.formats();
    const size_t n = formats.size();
    FoldedFormats out;
    out.written_as.resize(n);
    for (size_t i = 0; i < n; ++i)
        out.written_as[i] = static_cast<uint32_t>(i);
    auto used = [&](size_t i) { return i == 0 || (i < uses.size() && uses[i] > 0); };
    for (size_t i = 0; i < n; ++i)
        if (used(i)) out.kept.push_back(static_cast<uint32_t>(i));
    // A limit of 0 means no folding. An unused format keeps its own index in written_as without
    // being in kept.
    if (out.kept.size() <= limit || limit == 0) return out;

    // Keep the formats most cells carry; the default format always stays.
    std::vector<uint32_t> order = out.kept;
    // The list is ascending and format 0 counts as used, so skipping the first element pins the
    // default. With uses 0, 5, 5, 9 and a limit of 2, formats 0 and 3 stay and 1 and 2 are folded.
    std::stable_sort(order.begin() + 1, order.end(),
                     [&](uint32_t a, uint32_t b) { return uses[a] > uses[b]; });
    std::vector<uint32_t> excess(order.begin() + static_cast<std::ptrdiff_t>(limit), order.end());
    order.resize(limit);
    // Back to ascending order, which the kept list promises and the tie rule below builds on.
    std::sort(order.begin(), order.end());
    out.kept = std::move(order);

    // Candidates showing numbers the same way come first; the search is bounded so that many
    // formats over the limit cost a bounded amount each.
    constexpr size_t max_candidates = 2048;
    std::unordered_map<uint32_t, std::vector<uint32_t>> by_number_format;
    for (uint32_t k : out.kept)
        by_number_format[formats[k].number_format].push_back(k);
    for (uint32_t i : excess) {
        auto it = by_number_format.find(formats[i].number_format);
        const std::vector<uint32_t>& pool = it != by_number_format.end() ? it->second : out.kept;
        uint32_t best = 0, best_d = UINT32_MAX;
        // Only a strictly smaller distance replaces the best, so on a tie the lowest format index
        // wins.
        for (size_t k = 0; k < pool.size() && k < max_candidates; ++k) {
            uint32_t d = format_distance(formats[i], formats[pool[k]]);
            if (d < best_d) best_d = d, best = pool[k];
        }
        out.written_as[i] = best;
    }
    return out;
}

} // namespace fenqar::workbook
