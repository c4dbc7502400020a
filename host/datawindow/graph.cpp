// Graph objects of a report rendered with cairo, and the report's Clipboard that puts one on
// the host's clipboard.
#include "host/datawindow/graph.h"

#include "host/automation/clipboard.h"
#include "host/datawindow/report.h"
#include "host/datawindow/report_internal.h"
#include "host/datawindow/scan.h"
#include "host/ui/runtime.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <map>
#include <numbers>

namespace fenqar::host {

namespace {

using detail::text_of;

// Series colours where the definition names none (0x00BBGGRR).
constexpr long palette[] = {0xBD814F, 0x4D50C0, 0x59BB9B, 0xA26480, 0xC6AC4B,
                            0x4696F7, 0x7F7F7F, 0x2F5597, 0x00C0FF, 0x70AD47};

struct Rgb {
    double r, g, b;
};

// Red sits in the low byte: 0xBD814F gives red 0x4F (79 / 255, about 0.31), green 0x81 and blue
// 0xBD.
Rgb rgb_of(long colour) {
    return {static_cast<double>(colour & 0xFF) / 255.0,
            static_cast<double>((colour >> 8) & 0xFF) / 255.0,
            static_cast<double>((colour >> 16) & 0xFF) / 255.0};
}

// A colour property; `fallback` for none, for the runtime's transparent and system codes.
long colour_of(const Declaration& g, std::string_view key, long fallback) {
    std::string t = text_of(g.find(key));
    if (t.empty()) return fallback;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (end == t.c_str() || v < 0 || v > 0xFFFFFF) return fallback;
    return v;
}

// Unlike colour_of it lets any parsed number through, negative ones included, so callers check or
// clamp the range they need.
long number_of(const Declaration& g, std::string_view key, long fallback) {
    std::string t = text_of(g.find(key));
    if (t.empty()) return fallback;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    return end == t.c_str() ? fallback : v;
}

void set_colour(cairo_t* cr, long colour) {
    Rgb c = rgb_of(colour);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// `sum(units for graph)`: the aggregate and the expression it takes over each row.
struct ValueExpression {
    std::string function = "sum"; // sum, count, avg, max, min; "" takes the row's value
    std::string expression;
    std::string label;
};

// Splits one entry of the values property. For "sum(units for graph)" the bracket is at 3 and "
// for graph" at 9, so the function is "sum" and the expression is the five characters from 4,
// "units". Text of another shape, or with an unlisted function, is kept whole with an empty
// function.
ValueExpression value_expression(const std::string& text) {
    ValueExpression v;
    v.label = text;
    std::string l = lower(text);
    size_t open = l.find('(');
    size_t for_at = l.rfind(" for graph");
    if (open != std::string::npos && for_at != std::string::npos && for_at > open && !l.empty() &&
        l.back() == ')') {
        std::string fn = l.substr(0, open);
        while (!fn.empty() && fn.back() == ' ')
            fn.pop_back();
        if (fn == "sum" || fn == "count" || fn == "avg" || fn == "max" || fn == "min") {
            v.function = fn;
            // Positions found in the lower-cased copy are applied to the original, which keeps the
            // expression's own case; this relies on lower leaving byte positions unchanged.
            v.expression = text.substr(open + 1, for_at - open - 1);
            return v;
        }
    }
    v.function = "";
    v.expression = text;
    return v;
}

// Collects one cell, that is one series in one category, over the rows that fall into it. The
// aggregates run side by side and result picks one, because graph_data looks up the function only
// after the rows are read.
struct Accumulator {
    double sum = 0, min = 0, max = 0;
    long count = 0;
    double last = 0;
    void add(std::optional<double> v) {
        if (!v) return;
        // The first value seeds both bounds; starting from 0 would give a wrong minimum for
        // all-positive data and a wrong maximum for all-negative data.
        if (count == 0) min = max = *v;
        sum += *v;
        min = std::min(min, *v);
        max = std::max(max, *v);
        last = *v;
        ++count;
    }
    double result(const std::string& fn) const {
        if (fn == "count") return static_cast<double>(count);
        // A cell with no usable value counts as 0, which also keeps avg from dividing by zero.
        if (count == 0) return 0;
        if (fn == "avg") return sum / static_cast<double>(count);
        if (fn == "max") return max;
        if (fn == "min") return min;
        if (fn.empty()) return last;
        return sum;
    }
};

// Turns a result into a number the graph can plot. A string counts if it starts with a number, so
// "12 pcs" gives 12; nulls, dates and times give nullopt, which the accumulator skips.
std::optional<double> number_value(const Value& v) {
    if (v.is_null()) return std::nullopt;
    if (v.is_numeric()) return v.num();
    if (v.type() == ValueType::boolean) return v.boolean() ? 1.0 : 0.0;
    if (v.type() == ValueType::string) {
        char* end = nullptr;
        double d = std::strtod(v.str().c_str(), &end);
        if (end != v.str().c_str()) return d;
    }
    return std::nullopt;
}

// The rows a graph covers: every row outside the detail and group bands, the group's rows in
// a group band, the current row (the first when none is set) in the detail band.
std::pair<long, long> covered_rows(const ReportObject& r, const Declaration& g) {
    long n = r.row_count();
    if (n == 0) return {1, 0};
    std::string band = lower(text_of(g.find("band")));
    long current = std::clamp(r.get_row() > 0 ? r.get_row() : 1L, 1L, n);
    if (band == "detail") return {current, current};
    int level = 0;
    if (band.starts_with("header.") || band.starts_with("trailer.")) {
        // Reads the number after the dot, so "header.2" gives 2; text without a number gives 0 and
        // the graph covers all rows.
        level = std::atoi(band.c_str() + band.find('.') + 1);
    }
    if (level <= 0 || level > r.group_levels()) return {1, n};
    long first = 1;
    // Walks the group changes up to the current row and keeps the last one. With changes at rows 4
    // and 8 of 10 and row 5 current, first ends at 4, next is 8 and the range is 4 to 7.
    for (long at = r.find_group_change(1, level); at > 0 && at <= current;
         at = at >= n ? 0 : r.find_group_change(at + 1, level))
        first = at;
    long next = current < n ? r.find_group_change(current + 1, level) : 0;
    return {first, next > 0 ? next - 1 : n};
}

struct Font {
    std::string face = "Arial";
    double pixels = 16; // at 96 dpi
    bool bold = false, italic = false;
};

// Reads the font properties under a prefix on top of base, so whatever the definition leaves out
// is inherited. canvas_of uses this to derive the title and axis fonts from the graph's own font.
Font font_of(const Declaration& g, std::string_view prefix, const Font& base) {
    Font f = base;
    auto key = [&](const char* k) { return std::string(prefix) + k; };
    if (std::string face = text_of(g.find(key("font.face"))); !face.empty()) f.face = face;
    long h = number_of(g, key("font.height"), 0);
    // A negative height is in points: -12 becomes 12 * 96 / 72 = 16 pixels. A positive height is
    // taken as pixels.
    if (h < 0) f.pixels = static_cast<double>(-h) * 96.0 / 72.0;
    if (h > 0) f.pixels = static_cast<double>(h);
    long weight = number_of(g, key("font.weight"), 0);
    if (weight > 0) f.bold = weight >= 600;
    // Presence is tested first, so an explicit 0 can switch off an italic base while a missing key
    // keeps it.
    if (g.find(key("font.italic"))) f.italic = number_of(g, key("font.italic"), 0) != 0;
    return f;
}

// The font stays selected in the cairo context, so this must run before text_width or draw_text
// measures or draws with it.
void use_font(cairo_t* cr, const Font& f) {
    cairo_select_font_face(cr, f.face.c_str(),
                           f.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, f.pixels);
}

double text_width(cairo_t* cr, const std::string& t) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, t.c_str(), &e);
    return e.x_advance;
}

// Draws `t` with its left edge at x, or centred on x, or its right edge at x; y is the
// middle of the text.
void draw_text(cairo_t* cr, const std::string& t, double x, double y, int align) {
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    double w = text_width(cr, t);
    double left = align == 0 ? x : align == 1 ? x - w / 2 : x - w;
    // cairo places text by its baseline. With ascent 15 and descent 5 the baseline goes 5 below y,
    // so the text spans y - 10 to y + 10.
    cairo_move_to(cr, left, y + (fe.ascent - fe.descent) / 2);
    cairo_show_text(cr, t.c_str());
}

// Rounds a fifth of the span up to 1, 2, 5 or 10 times a power of ten, so the span holds at most
// about five steps. A span of 23 gives 4.6 and a step of 5; 0.8 gives 0.16 and a step of 0.2.
double nice_step(double span) {
    if (span <= 0) return 1;
    double raw = span / 5;
    double mag = std::pow(10, std::floor(std::log10(raw)));
    double f = raw / mag;
    double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return nice * mag;
}

std::string number_text(double v) {
    char buf[32];
    // Axis values come from repeated addition, so a number this close to a whole one is printed as
    // whole; %g hides the same drift in fractions by keeping six significant digits.
    if (std::fabs(v - std::round(v)) < 1e-9)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// Series colours in order, again from the first when there are more series than colours.
long series_colour(size_t i) {
    return palette[i % std::size(palette)];
}

// Working values of one rendering: the canvas, the definition's colours and fonts, and the room
// left for the plot as the title and the legend take theirs (in pixels).
struct Canvas {
    // g and d are references and cr is borrowed: all three must outlive the Canvas, and
    // render_graph destroys cr itself.
    const Declaration& g;
    const GraphData& d;
    cairo_t* cr;
    double W = 0, H = 0;
    long fore = 0; // text and lines
    Font base{}, title_font{}, cat_font{}, val_font{};
    // The free room, starting 4 pixels inside the edges. draw_title and draw_legend shrink it, so
    // they have to run before the plot or the pies are placed.
    double top = 4, bottom = 0, left = 4, right = 0;
    bool pie = false, bar = false, stacked = false, line = false, area = false, scatter = false;
};

Canvas canvas_of(const Declaration& g, const GraphData& d, cairo_t* cr, int width, int height) {
    Canvas w{g, d, cr};
    w.W = width;
    w.H = height;
    w.fore = colour_of(g, "color", 0);
    w.base = font_of(g, "", Font{});
    w.title_font = font_of(g, "title.dispattr.", w.base);
    w.cat_font = font_of(g, "category.dispattr.", w.base);
    w.val_font = font_of(g, "values.dispattr.", w.base);
    w.bottom = w.H - 4;
    w.right = w.W - 4;
    // A type matched by none of these flags, such as the default 7, is drawn as vertical bars side
    // by side. Types 5 and 6 are both bar and stacked.
    w.pie = d.type == 13 || d.type == 17;
    w.bar = d.type >= 2 && d.type <= 6; // horizontal bars
    w.stacked = d.type == 5 || d.type == 6 || d.type == 10 || d.type == 11;
    w.line = d.type == 12 || d.type == 16;
    w.area = d.type == 1 || d.type == 15;
    w.scatter = d.type == 14;
    return w;
}

void paint_background(const Canvas& w) {
    set_colour(w.cr, colour_of(w.g, "backcolor", 0xFFFFFF));
    cairo_paint(w.cr);
    cairo_set_line_width(w.cr, 1);
}

void draw_title(Canvas& w) {
    std::string title = text_of(w.g.find("title"));
    if (title.empty()) return;
    use_font(w.cr, w.title_font);
    set_colour(w.cr, w.fore);
    // Centred on the full width, not on the room between left and right. With a 16 pixel font the
    // middle is at 4 + 9.6 = 13.6 and top moves to 26.4.
    draw_text(w.cr, title, w.W / 2, w.top + w.title_font.pixels * 0.6, 1);
    w.top += w.title_font.pixels * 1.4;
}

// Legend: 1 left, 2 right, 3 top, 4 bottom; none for 0 or without a value. Pies name their
// categories, the others their series.
void draw_legend(Canvas& w) {
    const long legend = number_of(w.g, "legend", 0);
    const std::vector<std::string>& keys = w.pie ? w.d.categories : w.d.series;
    if (legend < 1 || legend > 4 || keys.empty()) return;
    cairo_t* cr = w.cr;
    use_font(cr, w.base);
    double box = w.base.pixels * 0.8, gap = w.base.pixels * 0.4, lh = w.base.pixels * 1.3;
    double widest = 0;
    for (const auto& k : keys)
        widest = std::max(widest, text_width(cr, k));
    // Room for one column: box, gap, widest name and a gap's margin on each side. With a 16 pixel
    // font and a widest name of 50 that is 12.8 + 6.4 + 50 + 12.8 = 82.
    double lw = box + gap + widest + 2 * gap;
    auto entry = [&](size_t i, double x, double y) {
        // The colour follows the key's index, as in draw_pies and draw_series; the legend matches
        // only while all three index the same way.
        set_colour(cr, series_colour(i));
        cairo_rectangle(cr, x, y - box / 2, box, box);
        cairo_fill(cr);
        set_colour(cr, w.fore);
        draw_text(cr, keys[i], x + box + gap, y, 0);
    };
    if (legend == 1 || legend == 2) {
        double x = legend == 1 ? w.left + gap : w.right - lw + gap;
        double y = (w.top + w.bottom) / 2 - lh * static_cast<double>(keys.size()) / 2 + lh / 2;
        for (size_t i = 0; i < keys.size(); ++i)
            entry(i, x, y + lh * static_cast<double>(i));
        (legend == 1 ? w.left : w.right) += legend == 1 ? lw : -lw;
    } else {
        double total = 0;
        for (const auto& k : keys)
            total += box + gap + text_width(cr, k) + 2 * gap;
        double x = std::max(w.left, w.W / 2 - total / 2);
        double y = legend == 3 ? w.top + lh / 2 : w.bottom - lh / 2;
        for (size_t i = 0; i < keys.size(); ++i) {
            entry(i, x, y);
            x += box + gap + text_width(cr, keys[i]) + 2 * gap;
        }
        (legend == 3 ? w.top : w.bottom) += legend == 3 ? lh : -lh;
    }
}

// One pie per series, side by side, named below when there are several.
void draw_pies(const Canvas& w) {
    cairo_t* cr = w.cr;
    const GraphData& d = w.d;
    const size_t pies = d.values.size();
    const double each = (w.right - w.left) / static_cast<double>(std::max<size_t>(1, pies));
    const double name_room = pies > 1 ? w.base.pixels * 1.4 : 0;
    use_font(cr, w.base);
    for (size_t p = 0; p < pies; ++p) {
        const std::vector<double>& vals = d.values[p];
        double total = 0;
        for (double v : vals)
            total += std::max(0.0, v);
        double cx = w.left + each * (static_cast<double>(p) + 0.5);
        double cy = (w.top + w.bottom - name_room) / 2;
        double radius = std::max(1.0, std::min(each, w.bottom - w.top - name_room) / 2 - 4);
        // Starts at twelve o'clock; cairo's y axis points down, so growing angles run clockwise.
        // Values 3 and 1 sweep 270 and 90 degrees.
        double angle = -std::numbers::pi / 2;
        // The test on total prevents a division by zero and leaves a pie without positive values
        // undrawn.
        for (size_t i = 0; i < vals.size() && total > 0; ++i) {
            double sweep = std::max(0.0, vals[i]) / total * 2 * std::numbers::pi;
            cairo_move_to(cr, cx, cy);
            cairo_arc(cr, cx, cy, radius, angle, angle + sweep);
            cairo_close_path(cr);
            set_colour(cr, series_colour(i));
            cairo_fill_preserve(cr);
            set_colour(cr, colour_of(w.g, "shadecolor", 0x7F7F7F));
            cairo_stroke(cr);
            angle += sweep;
        }
        if (pies > 1) {
            set_colour(cr, w.fore);
            draw_text(cr, d.series[p], cx, w.bottom - name_room / 2, 1);
        }
    }
}

// A graph with axes: its value axis, the plot's box inside the axes' labels, and the room of
// each category and of each bar in it.
struct Plot {
    bool bar = false;           // values run across, categories down
    double lo = 0, hi = 0;      // the value axis, whole steps from 0 or below
    double step = 1;            // between the value axis' lines
    double pl = 0, pr = 0;      // the plot's left and right
    double pt = 0, pb = 0;      // its top and bottom
    double slot = 0, group = 0; // a category's room, and its bars' room in it
    double each = 0;            // one bar's width
    double overlap = 0;         // of one bar over the next, a fraction of a bar
    std::string cat_label, val_label;

    // Where value v stands: up the plot's height, or across its width for bars.
    double vpos(double v) const {
        // value_range puts hi above lo, so the divisor is not zero. On an axis from 0 to 25 with
        // pt 0 and pb 200, the value 10 gives 0.4 and stands at 120.
        double f = (v - lo) / (hi - lo);
        return bar ? pl + f * (pr - pl) : pb - f * (pb - pt);
    }
    double cat_centre(size_t c) const {
        double along = (static_cast<double>(c) + 0.5) * slot;
        return bar ? pt + along : pl + along;
    }
};

// The value range: from 0 (or below) to the largest value or stack, in whole steps.
void value_range(const Canvas& w, Plot& p) {
    const GraphData& d = w.d;
    double lo = 0, hi = 0;
    for (size_t c = 0; c < d.categories.size(); ++c) {
        double pos = 0, neg = 0;
        for (size_t s = 0; s < d.series.size(); ++s) {
            double v = d.values[s][c];
            if (w.stacked) {
                (v >= 0 ? pos : neg) += v;
            } else {
                hi = std::max(hi, v);
                lo = std::min(lo, v);
            }
        }
        if (w.stacked) {
            hi = std::max(hi, pos);
            lo = std::min(lo, neg);
        }
    }
    // Both bounds start at 0 and only move apart, so this happens when every value is 0 or there
    // are none; the axis then runs from 0 to 1.
    if (hi <= lo) hi = lo + 1;
    p.step = nice_step(hi - lo);
    // Rounds outwards to whole steps: values from -4 to 23 span 27, which gives step 10 and an
    // axis from -10 to 30.
    p.hi = std::ceil(hi / p.step) * p.step;
    p.lo = std::floor(lo / p.step) * p.step;
}

// The plot's box: inside the value axis' numbers and the category names, and the axis labels
// where the definition has them; the whole room when they would leave too little.
void place_plot(const Canvas& w, Plot& p) {
    cairo_t* cr = w.cr;
    const GraphData& d = w.d;
    p.cat_label = text_of(w.g.find("category.label"));
    p.val_label = text_of(w.g.find("values.label"));
    const Font &cat_font = w.cat_font, &val_font = w.val_font;
    use_font(cr, val_font);
    double value_text = 0;
    // Half a step of slack keeps the last number when repeated addition overshoots hi slightly.
    // draw_value_axis steps the same way, so the numbers measured here are the ones drawn there.
    for (double v = p.lo; v <= p.hi + p.step / 2; v += p.step)
        value_text = std::max(value_text, text_width(cr, number_text(v)));
    double label_room = cat_font.pixels * 1.4;
    p.pl = w.left + (w.bar ? 0 : value_text + 6);
    p.pr = w.right - 6;
    p.pt = w.top + val_font.pixels / 2;
    p.pb = w.bottom - label_room;
    if (!p.val_label.empty() && !w.bar) p.pl += val_font.pixels * 1.4;
    if (!p.cat_label.empty()) p.pb -= cat_font.pixels * 1.4;
    // Horizontal bars swap the axes: names go to the left and numbers below, so both edges are
    // computed afresh with the fonts exchanged.
    if (w.bar) {
        use_font(cr, cat_font);
        double widest = 0;
        for (const auto& c : d.categories)
            widest = std::max(widest, text_width(cr, c));
        p.pl = w.left + widest + 6 + (p.cat_label.empty() ? 0 : cat_font.pixels * 1.4);
        p.pb = w.bottom - val_font.pixels * 1.4 - (p.val_label.empty() ? 0 : val_font.pixels * 1.4);
    }
    if (p.pr - p.pl < 4 || p.pb - p.pt < 4) {
        p.pl = w.left;
        p.pr = w.right;
        p.pt = w.top;
        p.pb = w.bottom;
    }
}

// Each category's slot along its axis, the room its bars take with the spacing between
// categories, and one bar's width as several series share that room.
void size_bars(const Canvas& w, Plot& p) {
    const GraphData& d = w.d;
    size_t nc = std::max<size_t>(1, d.categories.size());
    p.slot = ((w.bar ? p.pb - p.pt : p.pr - p.pl)) / static_cast<double>(nc);
    long spacing = std::clamp(number_of(w.g, "spacing", 100), 0L, 500L);
    // Spacing is a percentage of the bars' room: a slot of 60 with spacing 100 leaves 30 for the
    // bars and 30 empty.
    p.group = p.slot / (1.0 + static_cast<double>(spacing) / 100.0);
    size_t ns = std::max<size_t>(1, d.series.size());
    p.overlap =
        std::clamp(static_cast<double>(number_of(w.g, "overlappercent", 0)), 0.0, 100.0) / 100.0;
    // Solved so that the bars exactly fill the group. For three series in 30 pixels, no overlap
    // gives 10 each; an overlap of 0.5 gives 30 / (3 - 1) = 15, with bars starting at 0, 7.5 and
    // 15.
    p.each = w.stacked
                 ? p.group
                 : p.group / (static_cast<double>(ns) - p.overlap * (static_cast<double>(ns) - 1));
}

Plot plot_of(const Canvas& w) {
    Plot p;
    p.bar = w.bar;
    // The order matters: place_plot measures the numbers of the range found here, and size_bars
    // divides the box that place_plot sets.
    value_range(w, p);
    place_plot(w, p);
    size_bars(w, p);
    return p;
}

// The value axis' lines across the plot and their numbers, then the two axes.
void draw_value_axis(const Canvas& w, const Plot& p) {
    cairo_t* cr = w.cr;
    set_colour(cr, colour_of(w.g, "shadecolor", 0xBFBFBF));
    use_font(cr, w.val_font);
    for (double v = p.lo; v <= p.hi + p.step / 2; v += p.step) {
        double at = p.vpos(v);
        if (p.bar) {
            cairo_move_to(cr, at, p.pt);
            cairo_line_to(cr, at, p.pb);
        } else {
            cairo_move_to(cr, p.pl, at);
            cairo_line_to(cr, p.pr, at);
        }
    }
    cairo_stroke(cr);
    set_colour(cr, w.fore);
    for (double v = p.lo; v <= p.hi + p.step / 2; v += p.step) {
        double at = p.vpos(v);
        if (p.bar)
            draw_text(cr, number_text(v), at, p.pb + w.val_font.pixels * 0.7, 1);
        else
            draw_text(cr, number_text(v), p.pl - 3, at, 2);
    }
    cairo_move_to(cr, p.pl, p.pt);
    cairo_line_to(cr, p.pl, p.pb);
    cairo_line_to(cr, p.pr, p.pb);
    cairo_stroke(cr);
}

// The categories' names along their axis, and the axis labels: below the horizontal axis,
// turned beside the vertical one.
void draw_categories(const Canvas& w, const Plot& p) {
    cairo_t* cr = w.cr;
    const GraphData& d = w.d;
    use_font(cr, w.cat_font);
    set_colour(cr, w.fore);
    for (size_t c = 0; c < d.categories.size(); ++c) {
        if (p.bar)
            draw_text(cr, d.categories[c], p.pl - 3, p.cat_centre(c), 2);
        else
            draw_text(cr, d.categories[c], p.cat_centre(c), p.pb + w.cat_font.pixels * 0.7, 1);
    }
    auto below = [&](const std::string& t, const Font& f) {
        if (t.empty()) return;
        use_font(cr, f);
        draw_text(cr, t, (p.pl + p.pr) / 2, w.bottom - f.pixels * 0.7, 1);
    };
    auto beside = [&](const std::string& t, const Font& f) {
        if (t.empty()) return;
        use_font(cr, f);
        // The rotation is confined to this label; left in place it would turn everything drawn
        // later. Moving before rotating puts the origin at the label's middle, so the text is
        // drawn at 0, 0 and reads upwards.
        cairo_save(cr);
        cairo_translate(cr, w.left + f.pixels * 0.7, (p.pt + p.pb) / 2);
        cairo_rotate(cr, -std::numbers::pi / 2);
        draw_text(cr, t, 0, 0, 1);
        cairo_restore(cr);
    };
    below(p.bar ? p.val_label : p.cat_label, p.bar ? w.val_font : w.cat_font);
    beside(p.bar ? p.cat_label : p.val_label, p.bar ? w.cat_font : w.val_font);
}

// Each series as a line, an area or points through its categories, or as bars side by side
// (overlapping as the definition says) or stacked.
void draw_series(const Canvas& w, const Plot& p) {
    cairo_t* cr = w.cr;
    const GraphData& d = w.d;
    std::vector<double> pos_stack(d.categories.size(), 0), neg_stack(d.categories.size(), 0);
    for (size_t s = 0; s < d.series.size(); ++s) {
        long colour = series_colour(s);
        if (w.line || w.area || w.scatter) {
            set_colour(cr, colour);
            cairo_set_line_width(cr, 2);
            for (size_t c = 0; c < d.categories.size(); ++c) {
                double x = p.cat_centre(c), y = p.vpos(d.values[s][c]);
                if (w.scatter) {
                    cairo_rectangle(cr, x - 3, y - 3, 6, 6);
                    cairo_fill(cr);
                } else if (c == 0) {
                    cairo_move_to(cr, x, y);
                } else {
                    cairo_line_to(cr, x, y);
                }
            }
            if (w.area && !d.categories.empty()) {
                // Closes the outline along the zero line, which lies within the axis since its
                // range includes 0.
                cairo_line_to(cr, p.cat_centre(d.categories.size() - 1), p.vpos(0));
                cairo_line_to(cr, p.cat_centre(0), p.vpos(0));
                cairo_close_path(cr);
                cairo_fill(cr);
            } else if (w.line) {
                cairo_stroke(cr);
            }
            cairo_set_line_width(cr, 1);
            continue;
        }
        for (size_t c = 0; c < d.categories.size(); ++c) {
            double v = d.values[s][c];
            double from = 0, to = v;
            if (w.stacked) {
                // Positive and negative values stack apart. With 3, 5 and -2 in a category the
                // bars run 0 to 3, 3 to 8 and 0 to -2.
                double& st = v >= 0 ? pos_stack[c] : neg_stack[c];
                from = st;
                to = st + v;
                st = to;
            }
            // Larger values have a smaller y in vertical graphs, hence min and fabs below: cairo
            // gets the lower coordinate and a positive size either way.
            double a = p.vpos(from), b = p.vpos(to);
            // Side by side, each series starts one bar's width less the overlap after the one
            // before; stacked bars share one start.
            double start = p.cat_centre(c) - p.group / 2 +
                           (w.stacked ? 0 : static_cast<double>(s) * p.each * (1 - p.overlap));
            if (p.bar)
                cairo_rectangle(cr, std::min(a, b), start, std::fabs(b - a), p.each);
            else
                cairo_rectangle(cr, start, std::min(a, b), p.each, std::fabs(b - a));
            set_colour(cr, colour);
            cairo_fill(cr);
        }
    }
}

void draw_border(const Canvas& w) {
    if (number_of(w.g, "border", 0) == 0) return;
    set_colour(w.cr, w.fore);
    // Half a pixel in, the line of width 1 covers exactly the outermost pixels instead of losing
    // half its width at the edge.
    cairo_rectangle(w.cr, 0.5, 0.5, w.W - 1, w.H - 1);
    cairo_stroke(w.cr);
}

bool write_png(cairo_surface_t* surface, std::string& png) {
    return cairo_surface_write_to_png_stream(
               surface,
               [](void* closure, const unsigned char* bytes, unsigned int n) {
                   // cairo hands over the PNG in pieces, and closure is the string passed as &png.
                   // On failure the string may hold part of the image, so render_graph drops it.
                   static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes),
                                                              n);
                   return CAIRO_STATUS_SUCCESS;
               },
               &png) == CAIRO_STATUS_SUCCESS;
}

} // namespace

// Reads the rows into a grid of values[series][category]. Series and categories are numbered in
// the order in which rows first name them; each row's values go to a cell's accumulator, and once
// the rows are done each cell is reduced to one number. A value expression that fails counts as
// null.
std::optional<GraphData> graph_data(const ReportObject& r, const Declaration& g) {
    GraphData d;
    d.type = static_cast<int>(number_of(g, "graphtype", 7));
    std::string category = text_of(g.find("category"));
    std::string series = text_of(g.find("series"));
    std::vector<ValueExpression> values;
    // `values=`: expressions separated by commas; only spaces are trimmed, each is its label.
    for (const std::string& e : detail::split_outside(text_of(g.find("values")), ",", base::spaces))
        values.push_back(value_expression(e));
    auto [first, last] = covered_rows(r, g);
    std::map<std::pair<size_t, size_t>, Accumulator> cells;
    auto index_of = [](std::vector<std::string>& names, const std::string& n) {
        auto it = std::find(names.begin(), names.end(), n);
        if (it != names.end()) return static_cast<size_t>(it - names.begin());
        names.push_back(n);
        return names.size() - 1;
    };
    for (long row = first; row <= last; ++row) {
        std::string cat = category.empty() ? "" : r.evaluate_text(category, row);
        size_t ci = index_of(d.categories, cat);
        std::string ser_name = series.empty() ? "" : r.evaluate_text(series, row);
        for (size_t vi = 0; vi < values.size(); ++vi) {
            // A single value expression with a series uses the series text alone; several append
            // the label, as in "North sum(units for graph)"; without a series the label is the
            // name.
            std::string name = ser_name;
            if (values.size() > 1 || series.empty())
                name = series.empty() ? values[vi].label : ser_name + " " + values[vi].label;
            size_t si = index_of(d.series, name);
            auto ev = r.evaluate(values[vi].expression, row);
            cells[{si, ci}].add(ev.ok() ? number_value(ev.value) : std::nullopt);
        }
    }
    // Pairs that no row produced stay 0, so each series has a value for each category and the
    // drawing code can index without checks.
    d.values.assign(d.series.size(), std::vector<double>(d.categories.size(), 0.0));
    for (const auto& [key, acc] : cells) {
        size_t si = key.first;
        const std::string& name = d.series[si];
        // The series' aggregate: the value expression it came from.
        std::string fn = "sum";
        for (const auto& v : values)
            if (name == v.label || name.ends_with(" " + v.label)) fn = v.function;
        // With a single value expression the names may lack its label, so the loop above can miss;
        // its function applies to every series.
        if (values.size() == 1) fn = values[0].function;
        d.values[si][key.second] = acc.result(fn);
    }
    return d;
}

// Draws the graph at width by height and encodes it as PNG at scale times that size. out is
// written only on success; each false return leaves it untouched.
bool render_graph(const ReportObject& r, const Declaration& g, int width, int height, int scale,
                  automation::ClipboardImage& out) {
    if (width <= 0 || height <= 0 || scale <= 0 || width > 8192 || height > 8192) return false;
    auto data = graph_data(r, g);
    if (!data) return false;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width * scale, height * scale);
    // cairo reports failure through a status, not a null pointer, and a failed surface may still
    // be passed to destroy.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    // The drawing code works in unscaled pixels throughout: 400 by 300 at scale 2 fills an 800 by
    // 600 image.
    cairo_scale(cr, scale, scale);
    Canvas w = canvas_of(g, *data, cr, width, height);
    paint_background(w);
    draw_title(w);
    draw_legend(w);
    if (w.pie) {
        draw_pies(w);
    } else {
        const Plot p = plot_of(w);
        draw_value_axis(w, p);
        draw_categories(w, p);
        draw_series(w, p);
    }
    draw_border(w);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    std::string png;
    const bool written = write_png(surface, png);
    cairo_surface_destroy(surface);
    if (!written) return false;
    out.png = std::move(png);
    out.width = width * scale;
    out.height = height * scale;
    // The resolution grows with the pixels, so the image keeps its natural size: 800 pixels at 192
    // dpi are as wide as 400 at 96.
    out.dpi = 96 * scale;
    return true;
}

// Converts width and height from the units that the datawindow declaration names. Without such a
// declaration, or with a code not listed, the runtime's own unit conversion applies, which is told
// the direction.
std::pair<int, int> graph_pixel_size(const ReportObject& r, const Declaration& g) {
    auto units = [&](std::string_view key, bool across) {
        long v = number_of(g, key, 0);
        const Declaration* dw = nullptr;
        for (const auto& d : r.definition().declarations)
            if (d.kind() == "datawindow") dw = &d;
        long unit = dw != nullptr ? number_of(*dw, "units", 0) : 0;
        double px;
        switch (unit) {
        case 1: // pixels
            px = static_cast<double>(v);
            break;
        case 2: // 1/1000 inch
            px = static_cast<double>(v) * 96.0 / 1000.0;
            break;
        case 3: // 1/1000 cm
            // 2540 thousandths of a centimetre make an inch, so 1000 gives about 37.8, rounded to
            // 38.
            px = static_cast<double>(v) * 96.0 / 2540.0;
            break;
        default:
            return ui::UnitsToPixels(static_cast<int>(v), across ? ui::ConvertType::XUnitsToPixels
                                                                 : ui::ConvertType::YUnitsToPixels);
        }
        return static_cast<int>(std::lround(px));
    };
    return {units("width", true), units("height", false)};
}

// Returns 1 after handing the image to the clipboard, and -1 when the name is not that of a graph
// or rendering fails; the clipboard is not touched then.
int ReportObject::clipboard(std::string_view name) const {
    const Declaration* g = find_object(name);
    if (g == nullptr || g->kind() != "graph") return -1;
    auto [w, h] = graph_pixel_size(*this, *g);
    // A graph that fills a graph-style report shown in a control takes the control's size.
    if (const auto* dw = dynamic_cast<const DataWindow*>(this);
        dw != nullptr && processing() == "3" && dw->width() > 0 && dw->height() > 0) {
        w = ui::UnitsToPixels(dw->width(), ui::ConvertType::XUnitsToPixels);
        h = ui::UnitsToPixels(dw->height(), ui::ConvertType::YUnitsToPixels);
    }
    automation::ClipboardImage image;
    // The paste sets the shape's size: twice the pixels only make it sharper.
    if (!render_graph(*this, *g, std::max(w, 1), std::max(h, 1), 2, image)) return -1;
    automation::SetClipboardImage(std::move(image));
    return 1;
}

} // namespace fenqar::host
