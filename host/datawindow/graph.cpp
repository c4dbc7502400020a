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
            v.expression = text.substr(open + 1, for_at - open - 1);
            return v;
        }
    }
    v.function = "";
    v.expression = text;
    return v;
}

struct Accumulator {
    double sum = 0, min = 0, max = 0;
    long count = 0;
    double last = 0;
    void add(std::optional<double> v) {
        if (!v) return;
        if (count == 0) min = max = *v;
        sum += *v;
        min = std::min(min, *v);
        max = std::max(max, *v);
        last = *v;
        ++count;
    }
    double result(const std::string& fn) const {
        if (fn == "count") return static_cast<double>(count);
        if (count == 0) return 0;
        if (fn == "avg") return sum / static_cast<double>(count);
        if (fn == "max") return max;
        if (fn == "min") return min;
        if (fn.empty()) return last;
        return sum;
    }
};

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
        level = std::atoi(band.c_str() + band.find('.') + 1);
    }
    if (level <= 0 || level > r.group_levels()) return {1, n};
    long first = 1;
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

Font font_of(const Declaration& g, std::string_view prefix, const Font& base) {
    Font f = base;
    auto key = [&](const char* k) { return std::string(prefix) + k; };
    if (std::string face = text_of(g.find(key("font.face"))); !face.empty()) f.face = face;
    long h = number_of(g, key("font.height"), 0);
    if (h < 0) f.pixels = static_cast<double>(-h) * 96.0 / 72.0;
    if (h > 0) f.pixels = static_cast<double>(h);
    long weight = number_of(g, key("font.weight"), 0);
    if (weight > 0) f.bold = weight >= 600;
    if (g.find(key("font.italic"))) f.italic = number_of(g, key("font.italic"), 0) != 0;
    return f;
}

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
    cairo_move_to(cr, left, y + (fe.ascent - fe.descent) / 2);
    cairo_show_text(cr, t.c_str());
}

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
    if (std::fabs(v - std::round(v)) < 1e-9)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

} // namespace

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
            std::string name = ser_name;
            if (values.size() > 1 || series.empty())
                name = series.empty() ? values[vi].label : ser_name + " " + values[vi].label;
            size_t si = index_of(d.series, name);
            auto ev = r.evaluate(values[vi].expression, row);
            cells[{si, ci}].add(ev.ok() ? number_value(ev.value) : std::nullopt);
        }
    }
    d.values.assign(d.series.size(), std::vector<double>(d.categories.size(), 0.0));
    for (const auto& [key, acc] : cells) {
        size_t si = key.first;
        const std::string& name = d.series[si];
        // The series' aggregate: the value expression it came from.
        std::string fn = "sum";
        for (const auto& v : values)
            if (name == v.label || name.ends_with(" " + v.label)) fn = v.function;
        if (values.size() == 1) fn = values[0].function;
        d.values[si][key.second] = acc.result(fn);
    }
    return d;
}

bool render_graph(const ReportObject& r, const Declaration& g, int width, int height, int scale,
                  automation::ClipboardImage& out) {
    if (width <= 0 || height <= 0 || scale <= 0 || width > 8192 || height > 8192) return false;
    auto data = graph_data(r, g);
    if (!data) return false;
    const GraphData& d = *data;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, width * scale, height * scale);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    const double W = width, H = height;

    long back = colour_of(g, "backcolor", 0xFFFFFF);
    long fore = colour_of(g, "color", 0);
    set_colour(cr, back);
    cairo_paint(cr);

    Font base = font_of(g, "", Font{});
    Font title_font = font_of(g, "title.dispattr.", base);
    Font cat_font = font_of(g, "category.dispattr.", base);
    Font val_font = font_of(g, "values.dispattr.", base);
    cairo_set_line_width(cr, 1);

    double top = 4, bottom = H - 4, left = 4, right = W - 4;
    std::string title = text_of(g.find("title"));
    if (!title.empty()) {
        use_font(cr, title_font);
        set_colour(cr, fore);
        draw_text(cr, title, W / 2, top + title_font.pixels * 0.6, 1);
        top += title_font.pixels * 1.4;
    }

    const bool pie = d.type == 13 || d.type == 17;
    const bool bar = d.type >= 2 && d.type <= 6; // horizontal bars
    const bool stacked = d.type == 5 || d.type == 6 || d.type == 10 || d.type == 11;
    const bool line = d.type == 12 || d.type == 16;
    const bool area = d.type == 1 || d.type == 15;
    const bool scatter = d.type == 14;
    auto series_colour = [&](size_t i) { return palette[i % std::size(palette)]; };

    // Legend: 1 left, 2 right, 3 top, 4 bottom; none for 0 or without a value.
    long legend = number_of(g, "legend", 0);
    std::vector<std::string> keys = pie ? d.categories : d.series;
    if (legend >= 1 && legend <= 4 && !keys.empty()) {
        use_font(cr, base);
        double box = base.pixels * 0.8, gap = base.pixels * 0.4, lh = base.pixels * 1.3;
        double widest = 0;
        for (const auto& k : keys)
            widest = std::max(widest, text_width(cr, k));
        double lw = box + gap + widest + 2 * gap;
        auto entry = [&](size_t i, double x, double y) {
            set_colour(cr, series_colour(i));
            cairo_rectangle(cr, x, y - box / 2, box, box);
            cairo_fill(cr);
            set_colour(cr, fore);
            draw_text(cr, keys[i], x + box + gap, y, 0);
        };
        if (legend == 1 || legend == 2) {
            double x = legend == 1 ? left + gap : right - lw + gap;
            double y = (top + bottom) / 2 - lh * static_cast<double>(keys.size()) / 2 + lh / 2;
            for (size_t i = 0; i < keys.size(); ++i)
                entry(i, x, y + lh * static_cast<double>(i));
            (legend == 1 ? left : right) += legend == 1 ? lw : -lw;
        } else {
            double total = 0;
            for (const auto& k : keys)
                total += box + gap + text_width(cr, k) + 2 * gap;
            double x = std::max(left, W / 2 - total / 2);
            double y = legend == 3 ? top + lh / 2 : bottom - lh / 2;
            for (size_t i = 0; i < keys.size(); ++i) {
                entry(i, x, y);
                x += box + gap + text_width(cr, keys[i]) + 2 * gap;
            }
            (legend == 3 ? top : bottom) += legend == 3 ? lh : -lh;
        }
    }

    if (pie) {
        // One pie per series, side by side, named below when there are several.
        const size_t pies = d.values.size();
        const double each = (right - left) / static_cast<double>(std::max<size_t>(1, pies));
        const double name_room = pies > 1 ? base.pixels * 1.4 : 0;
        use_font(cr, base);
        for (size_t p = 0; p < pies; ++p) {
            const std::vector<double>& vals = d.values[p];
            double total = 0;
            for (double v : vals)
                total += std::max(0.0, v);
            double cx = left + each * (static_cast<double>(p) + 0.5);
            double cy = (top + bottom - name_room) / 2;
            double radius = std::max(1.0, std::min(each, bottom - top - name_room) / 2 - 4);
            double angle = -std::numbers::pi / 2;
            for (size_t i = 0; i < vals.size() && total > 0; ++i) {
                double sweep = std::max(0.0, vals[i]) / total * 2 * std::numbers::pi;
                cairo_move_to(cr, cx, cy);
                cairo_arc(cr, cx, cy, radius, angle, angle + sweep);
                cairo_close_path(cr);
                set_colour(cr, series_colour(i));
                cairo_fill_preserve(cr);
                set_colour(cr, colour_of(g, "shadecolor", 0x7F7F7F));
                cairo_stroke(cr);
                angle += sweep;
            }
            if (pies > 1) {
                set_colour(cr, fore);
                draw_text(cr, d.series[p], cx, bottom - name_room / 2, 1);
            }
        }
    } else {
        // The value range: from 0 (or below) to the largest value or stack.
        double lo = 0, hi = 0;
        for (size_t c = 0; c < d.categories.size(); ++c) {
            double pos = 0, neg = 0;
            for (size_t s = 0; s < d.series.size(); ++s) {
                double v = d.values[s][c];
                if (stacked) {
                    (v >= 0 ? pos : neg) += v;
                } else {
                    hi = std::max(hi, v);
                    lo = std::min(lo, v);
                }
            }
            if (stacked) {
                hi = std::max(hi, pos);
                lo = std::min(lo, neg);
            }
        }
        if (hi <= lo) hi = lo + 1;
        double step = nice_step(hi - lo);
        hi = std::ceil(hi / step) * step;
        lo = std::floor(lo / step) * step;

        std::string cat_label = text_of(g.find("category.label"));
        std::string val_label = text_of(g.find("values.label"));
        use_font(cr, val_font);
        double value_text = 0;
        for (double v = lo; v <= hi + step / 2; v += step)
            value_text = std::max(value_text, text_width(cr, number_text(v)));
        double label_room = cat_font.pixels * 1.4;
        // Plot rectangle inside the axes' labels.
        double pl = left + (bar ? 0 : value_text + 6), pr = right - 6;
        double pt = top + val_font.pixels / 2, pb = bottom - label_room;
        if (!val_label.empty() && !bar) pl += val_font.pixels * 1.4;
        if (!cat_label.empty()) pb -= cat_font.pixels * 1.4;
        if (bar) {
            use_font(cr, cat_font);
            double widest = 0;
            for (const auto& c : d.categories)
                widest = std::max(widest, text_width(cr, c));
            pl = left + widest + 6 + (cat_label.empty() ? 0 : cat_font.pixels * 1.4);
            pb = bottom - val_font.pixels * 1.4 - (val_label.empty() ? 0 : val_font.pixels * 1.4);
        }
        if (pr - pl < 4 || pb - pt < 4) {
            pl = left;
            pr = right;
            pt = top;
            pb = bottom;
        }
        // Value axis: from lo to hi along the plot's height (or width for bars).
        auto vpos = [&](double v) {
            double f = (v - lo) / (hi - lo);
            return bar ? pl + f * (pr - pl) : pb - f * (pb - pt);
        };
        set_colour(cr, colour_of(g, "shadecolor", 0xBFBFBF));
        use_font(cr, val_font);
        for (double v = lo; v <= hi + step / 2; v += step) {
            double p = vpos(v);
            if (bar) {
                cairo_move_to(cr, p, pt);
                cairo_line_to(cr, p, pb);
            } else {
                cairo_move_to(cr, pl, p);
                cairo_line_to(cr, pr, p);
            }
        }
        cairo_stroke(cr);
        set_colour(cr, fore);
        for (double v = lo; v <= hi + step / 2; v += step) {
            double p = vpos(v);
            if (bar)
                draw_text(cr, number_text(v), p, pb + val_font.pixels * 0.7, 1);
            else
                draw_text(cr, number_text(v), pl - 3, p, 2);
        }
        cairo_move_to(cr, pl, pt);
        cairo_line_to(cr, pl, pb);
        cairo_line_to(cr, pr, pb);
        cairo_stroke(cr);

        size_t nc = std::max<size_t>(1, d.categories.size());
        double slot = ((bar ? pb - pt : pr - pl)) / static_cast<double>(nc);
        long spacing = std::clamp(number_of(g, "spacing", 100), 0L, 500L);
        double group = slot / (1.0 + static_cast<double>(spacing) / 100.0);
        size_t ns = std::max<size_t>(1, d.series.size());
        double overlap =
            std::clamp(static_cast<double>(number_of(g, "overlappercent", 0)), 0.0, 100.0) / 100.0;
        double each =
            stacked ? group
                    : group / (static_cast<double>(ns) - overlap * (static_cast<double>(ns) - 1));
        auto cat_centre = [&](size_t c) {
            double along = (static_cast<double>(c) + 0.5) * slot;
            return bar ? pt + along : pl + along;
        };
        use_font(cr, cat_font);
        set_colour(cr, fore);
        for (size_t c = 0; c < d.categories.size(); ++c) {
            if (bar)
                draw_text(cr, d.categories[c], pl - 3, cat_centre(c), 2);
            else
                draw_text(cr, d.categories[c], cat_centre(c), pb + cat_font.pixels * 0.7, 1);
        }
        // The axis labels: below the horizontal axis, turned beside the vertical one.
        auto below = [&](const std::string& t, const Font& f) {
            if (t.empty()) return;
            use_font(cr, f);
            draw_text(cr, t, (pl + pr) / 2, bottom - f.pixels * 0.7, 1);
        };
        auto beside = [&](const std::string& t, const Font& f) {
            if (t.empty()) return;
            use_font(cr, f);
            cairo_save(cr);
            cairo_translate(cr, left + f.pixels * 0.7, (pt + pb) / 2);
            cairo_rotate(cr, -std::numbers::pi / 2);
            draw_text(cr, t, 0, 0, 1);
            cairo_restore(cr);
        };
        below(bar ? val_label : cat_label, bar ? val_font : cat_font);
        beside(bar ? cat_label : val_label, bar ? cat_font : val_font);

        std::vector<double> pos_stack(d.categories.size(), 0), neg_stack(d.categories.size(), 0);
        for (size_t s = 0; s < d.series.size(); ++s) {
            long colour = series_colour(s);
            if (line || area || scatter) {
                set_colour(cr, colour);
                cairo_set_line_width(cr, 2);
                for (size_t c = 0; c < d.categories.size(); ++c) {
                    double x = cat_centre(c), y = vpos(d.values[s][c]);
                    if (scatter) {
                        cairo_rectangle(cr, x - 3, y - 3, 6, 6);
                        cairo_fill(cr);
                    } else if (c == 0) {
                        cairo_move_to(cr, x, y);
                    } else {
                        cairo_line_to(cr, x, y);
                    }
                }
                if (area && !d.categories.empty()) {
                    cairo_line_to(cr, cat_centre(d.categories.size() - 1), vpos(0));
                    cairo_line_to(cr, cat_centre(0), vpos(0));
                    cairo_close_path(cr);
                    cairo_fill(cr);
                } else if (line) {
                    cairo_stroke(cr);
                }
                cairo_set_line_width(cr, 1);
                continue;
            }
            for (size_t c = 0; c < d.categories.size(); ++c) {
                double v = d.values[s][c];
                double from = 0, to = v;
                if (stacked) {
                    double& st = v >= 0 ? pos_stack[c] : neg_stack[c];
                    from = st;
                    to = st + v;
                    st = to;
                }
                double a = vpos(from), b = vpos(to);
                double start = cat_centre(c) - group / 2 +
                               (stacked ? 0 : static_cast<double>(s) * each * (1 - overlap));
                if (bar)
                    cairo_rectangle(cr, std::min(a, b), start, std::fabs(b - a), each);
                else
                    cairo_rectangle(cr, start, std::min(a, b), each, std::fabs(b - a));
                set_colour(cr, colour);
                cairo_fill(cr);
            }
        }
    }
    long border = number_of(g, "border", 0);
    if (border != 0) {
        set_colour(cr, fore);
        cairo_rectangle(cr, 0.5, 0.5, W - 1, H - 1);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    std::string png;
    cairo_status_t st = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* bytes, unsigned int n) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), n);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    if (st != CAIRO_STATUS_SUCCESS) return false;
    out.png = std::move(png);
    out.width = width * scale;
    out.height = height * scale;
    out.dpi = 96 * scale;
    return true;
}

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
