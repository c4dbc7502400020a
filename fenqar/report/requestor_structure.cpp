// Report structure: the report's description, its bands and extents, the object and line model
// and the column and row registration passes.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/front/n_fenqar_progress.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_line.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/platform/report_units.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/base/text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>

namespace fenqar {

namespace {

// The declaration that opens at `p` (an object or group of the report's syntax), up to its
// matching closing parenthesis; quoted text is passed over. The rest of the text when it does
// not close.
std::string_view declaration_at(std::string_view s, size_t p) {
    const size_t close = closing_paren(s, p);
    return close == std::string_view::npos ? s.substr(p) : s.substr(p, close + 1 - p);
}

// The value of `key` (such as "name=") in a declaration, up to the blank that ends it; empty
// when the key or the blank is missing.
std::string attribute_value(std::string_view decl, std::string_view key) {
    const size_t a = decl.find(key);
    if (a == std::string_view::npos) return {};
    const size_t from = a + key.size();
    const size_t b = decl.find(' ', from);
    if (b == std::string_view::npos) return {};
    return std::string(host::base::trim(decl.substr(from, b - from), host::base::spaces));
}

std::string record_name(std::string_view name) {
    return host::base::lower_ascii(host::base::trim(name, host::base::spaces));
}

bool is_layer(const std::string& band) {
    return band == "foreground" || band == "background";
}

size_t count_of(std::string_view s, std::string_view what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string_view::npos; p = s.find(what, p + 1))
        ++n;
    return n;
}

} // namespace

// --- report description -------------------------------------------------------------------

void n_fenqar_requestor::of_getdwinfo() {
    is_processing = of_describe("DataWindow.Processing");
    is_units = of_describe("DataWindow.Units");
    // A colour given by an expression answers its value in front of a TAB.
    il_bkcolor = of_getwinapi()->of_getcolor(
        static_cast<int32_t>(whole_number_before_tab(of_describe("DataWindow.Color"))));
    if (is_processing == "4") of_modify("DataWindow.Crosstab.StaticMode=Yes");

    const std::string bands = of_describe("datawindow.bands");
    ii_grouplevels += static_cast<int>(count_of(bands, "header."));
    ii_headercount += static_cast<int>(count_of(bands, "header["));
    if (ii_grouplevels <= 0) return;

    // Each level's flag comes from its own group declaration, so an object written after the
    // groups cannot start pages.
    const std::string syntax = of_describe("datawindow.syntax");
    const size_t p = syntax.find("group(level=1 ");
    if (p != std::string::npos) {
        const std::string_view t = std::string_view(syntax).substr(p);
        size_t start = 0;
        for (int level = 1;; ++level) {
            const std::string_view decl = declaration_at(t, start);
            ib_groupnewpage.push_back(decl.find("newpage=yes") != std::string_view::npos);
            const size_t next = t.find("group(level=" + std::to_string(level + 1));
            if (next == std::string_view::npos) break;
            start = next;
        }
    }
    of_groupcalc();
}

void n_fenqar_requestor::of_getrowindetail() {
    const long v = whole_number(of_describe("datawindow.Rows_Per_Detail"));
    if (v <= 1) {
        ii_rows_per_detail = 1;
        return;
    }
    // The report's own limit; every registered expression keeps a value per row of the line.
    ii_rows_per_detail = static_cast<int>(std::min<long>(v, INT16_MAX));
    const std::string syntax = of_describe("datawindow.syntax");
    const std::string_view s = syntax;
    // "column(" opens object declarations only: table columns are written "column=(".
    for (size_t p = s.find("column("); p != std::string_view::npos;) {
        const std::string_view decl = declaration_at(s, p);
        const size_t next = s.find("column(", p + std::max<size_t>(decl.size(), 1));
        p = next;
        const std::string rid = attribute_value(decl, "row_in_detail=");
        if (rid.empty()) continue;
        const long row = whole_number(rid);
        if (row <= 1) continue;
        // A blank in front keeps dbname= and dddw.name= out.
        const std::string name = attribute_value(decl, " name=");
        if (name.empty()) continue;
        const std::string band = of_describe(name + ".Band");
        if (!of_containtband(band)) continue;
        const std::string key = record_name(name);
        for (const auto& o : of_getband(band)->inv_objects) {
            if (o->name == key) {
                o->rowindetail = static_cast<int>(std::min<long>(row, INT_MAX));
                break;
            }
        }
    }
}

void n_fenqar_requestor::of_getsparse() {
    if (!inv_progress || !inv_progress->ib_processsparse) return;
    const std::string list = of_describe("datawindow.sparse");
    if (list.empty()) return;
    if (!of_containtband("detail")) return;
    n_fenqar_band* band = of_getband("detail");
    std::vector<std::string> names;
    of_parsetoarray(list, std::string("\t"), names);
    n_fenqar_object* prior = nullptr;
    for (const std::string& n : names) {
        const std::string key = record_name(n);
        for (const auto& o : band->inv_objects) {
            if (o->name != key) continue;
            o->issparse = true;
            if (prior) o->inv_priorsparseobject = prior;
            prior = o.get();
            break;
        }
    }
}

// --- bands and extents --------------------------------------------------------------------

n_fenqar_band* n_fenqar_requestor::of_getband(const std::string& as_name) {
    for (const auto& b : inv_bands)
        if (b->of_getname() == as_name) return b.get();
    inv_bands.push_back(std::make_unique<n_fenqar_band>());
    n_fenqar_band* band = inv_bands.back().get();
    band->of_setrequestor(this, as_name);
    return band;
}

bool n_fenqar_requestor::of_containtband(const std::string& as_name) const {
    for (const auto& b : inv_bands)
        if (b->of_getname() == as_name) return true;
    return false;
}

std::string n_fenqar_requestor::of_getnextband(const std::string& as_name) const {
    if (as_name == "header") {
        for (int level = 1; level <= ii_grouplevels; ++level) {
            std::string name = "header." + std::to_string(level);
            if (of_containtband(name)) return name;
        }
        return "detail";
    }
    if (as_name == "detail") {
        for (int level = ii_grouplevels; level >= 1; --level) {
            std::string name = "trailer." + std::to_string(level);
            if (of_containtband(name)) return name;
        }
        return "summary";
    }
    if (as_name == "summary") return "footer";
    return {};
}

long n_fenqar_requestor::of_getbandheight(const std::string& as_band) {
    // A height given by an expression answers its value in front of a TAB.
    const long v = whole_number_before_tab(of_describe("DataWindow." + as_band + ".Height"));
    if (is_units == "1") return pixels_to_units(v, false);
    if (is_units == "2")
        return pixels_to_units(
            static_cast<long>(std::trunc(
                static_cast<double>(of_getwinapi()->of_inchtopixels(static_cast<double>(v))) /
                1000.0)),
            false);
    if (is_units == "3")
        return pixels_to_units(
            static_cast<long>(std::trunc(
                static_cast<double>(of_getwinapi()->of_cmtopixels(static_cast<double>(v))) /
                1000.0)),
            false);
    return v;
}

long n_fenqar_requestor::of_getcontrolwidth() const {
    if (ipo_type == kind_datawindow) {
        const host::DataWindow* dw = idw_requestor.get();
        return dw ? dw->width() : 0;
    }
    return ib_child ? il_x2 - il_x : 0;
}

long n_fenqar_requestor::of_getcontrolheight() const {
    if (ipo_type == kind_datawindow) {
        const host::DataWindow* dw = idw_requestor.get();
        return dw ? dw->height() : 0;
    }
    return ib_child ? il_y2 - il_y : 0;
}

// --- model --------------------------------------------------------------------------------

namespace {

// What the object walk knows of the object whose lines are made.
struct ShapeSource {
    std::string band, type, name, visibleexp;
    long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string e1, e2, e3, e4;
};

} // namespace

// One line record registered with its band (which may merge it into a line it holds).
static void add_line(n_fenqar_requestor& a, n_fenqar_band* band, long x1, long y1, long x2, long y2,
                     const std::string& e1, const std::string& e2, const std::string& e3,
                     const std::string& e4, const std::string& type, const std::string& name,
                     bool ishline, const std::string& visibleexp, bool clone) {
    auto line = std::make_unique<n_fenqar_line>();
    line->isclone = clone;
    line->visibleexp = visibleexp;
    line->of_setposition(x1, y1, x2, y2, e1, e2, e3, e4);
    line->of_setrequestor(&a, type, name, ishline);
    if (ishline)
        band->of_addhline(std::move(line));
    else
        band->of_addvline(std::move(line));
}

// Whether the object is left out as hidden; the value and expression of its Visible property
// are handed back.
static bool hidden(n_fenqar_requestor& a, const std::string& name, std::string& value,
                   std::string& exp) {
    value.clear();
    exp.clear();
    a.of_getproperty(name, "Visible", value, exp);
    return (value == "0" && exp.empty()) || host::base::trim(exp, host::base::spaces) == "0";
}

int n_fenqar_requestor::of_getobjects() {
    const bool grid = grid_or_crosstab(is_processing);
    const bool crosstab = is_processing == "4";
    n_fenqar_helper& api = *of_getwinapi();

    std::vector<std::string> objects;
    of_parsetoarray(of_describe("DataWindow.Objects"), std::string("\t"), objects);

    std::vector<std::string> crosstab_columns;
    long bandheight = 0;
    if (crosstab) {
        of_parsetoarray(of_describe("DataWindow.Crosstab.Columns"), std::string(","),
                        crosstab_columns);
        for (std::string& c : crosstab_columns)
            c = host::base::trim(c, host::base::spaces);
        is_header_beginband = "header[2]";
    } else if (is_processing == "3") {
        bandheight = 30000;
    }

    std::string value, exp;
    long last_x2 = 0;
    if (grid) {
        for (const std::string& name : objects) {
            if (of_describe(name, "Band") != "detail") continue;
            if (hidden(*this, name, value, exp)) continue;
            const long right = whole_number_before_tab(of_describe(name + ".x")) +
                               whole_number_before_tab(of_describe(name + ".Width"));
            last_x2 = std::max(last_x2, right);
        }
        last_x2 = to_pbunits(last_x2, is_units, true, api);
        if (ib_child && crosstab) il_x2 = il_x + last_x2;
    }

    for (const std::string& name : objects) {
        std::string type = of_describe(name, "Type");
        std::string band = of_describe(name, "Band");
        if (band == "?" || band == "!") continue;
        if (hidden(*this, name, value, exp)) continue;
        const std::string visibleexp = exp;
        long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::string e1, e2, e3, e4;

        if (grid) {
            const std::string border = of_describe(name, "Border");
            // A rule under the column headings, across the report, ends the title rows.
            if (border == "4" && is_layer(band)) {
                of_getobjectposition(band, type, name, x1, y1, x2, y2, e1, e2, e3, e4);
                if (x1 < 100 && last_x2 < x2 + 100 && 0 < y2 && y2 < il_header_beginy)
                    il_header_beginy = y2;
            }
            if (is_layer(band) && type == "text" && of_describe(name + ".Text").empty()) continue;
            if (name == "sys_lastcol" && band == "detail") continue;
            if (is_processing == "1" && band == "header" &&
                (type == "text" || type == "column" || type == "compute")) {
                const long y = to_pbunits(whole_number_before_tab(of_describe(name + ".Y")),
                                          is_units, false, api);
                if (y < il_header_beginy) il_header_beginy = y;
            }
            if (crosstab && band.find("header") != std::string::npos) {
                for (const std::string& c : crosstab_columns) {
                    if (name != c + "_t") continue;
                    const long y = to_pbunits(whole_number_before_tab(of_describe(name + ".Y")),
                                              is_units, false, api);
                    if (y < il_header_beginy) {
                        il_header_beginy = y;
                        is_header_beginband = band;
                    }
                    break;
                }
            }
        }

        bool foreground = false;
        if (is_layer(band)) {
            band = crosstab ? "header[1]" : "header";
            foreground = true;
        }

        bool bandautoheight = false;
        if (is_processing != "3") {
            if (!foreground)
                bandautoheight = of_describe("DataWindow." + band + ".Height.AutoSize") == "yes";
            bandheight = of_getbandheight(band);
            if (bandheight == 0 && !bandautoheight) {
                // A zero-height band shows nothing, but in a grid its columns still divide
                // the sheet.
                if (is_processing == "1" || (crosstab && band == "detail")) {
                    const long x = of_getobject_x1(name);
                    if (!of_ischild())
                        inv_layout->of_registcolumn(x);
                    else
                        inv_layout->of_registobject(x, true);
                }
                continue;
            }
        }

        if (type == "compute") {
            const std::string coltype = of_describe(name + ".ColType");
            if (coltype.empty() || coltype == "!" || coltype == "?") continue;
        }

        const std::string tag = host::base::lower_ascii(of_describe(name + ".tag"));
        if (tag == fenqar_bandcolor) {
            n_fenqar_band* b = of_getband(band);
            value.clear();
            exp.clear();
            of_getproperty(name,
                           type == "rectangle" || type == "roundrectangle" ? "Brush.Color"
                                                                           : "BackGround.Color",
                           value, exp);
            b->of_setbkcolor(whole_number(value), exp);
            continue;
        }
        const bool skipborder = tag.find(fenqar_skipborder) != std::string::npos;

        if (type == "line" || type == "rectangle" || type == "roundrectangle") {
            if (grid || skipborder) continue;
            of_getobjectposition(band, type, name, x1, y1, x2, y2, e1, e2, e3, e4);
            if (y1 > bandheight && !bandautoheight) continue;
            if (y2 > bandheight && !bandautoheight) y2 = bandheight;
            n_fenqar_band* b = of_getband(band);
            x1 += il_x;
            x2 += il_x;
            if (ib_child) {
                if (il_x2 < x1) continue;
                if (x2 > il_x2) x2 = il_x2;
            }
            const long w = x2 - x1, h = y2 - y1;
            if (type == "line") {
                if (w >= 100 && h <= 5)
                    add_line(*this, b, x1, y1, x2, y2, e1, e2, e3, e4, type, name, true, visibleexp,
                             false);
                else if (h >= 50 && w <= 5)
                    add_line(*this, b, x1, y1, x2, y2, e1, e2, e3, e4, type, name, false,
                             visibleexp, false);
            } else if (w >= 100 && h >= 50) {
                add_line(*this, b, x1, y1, x2, y1, e1, e2, e3, e4, type, name, true, visibleexp,
                         false);
                add_line(*this, b, x1, y2, x2, y2, e1, e2, e3, e4, type, name, true, visibleexp,
                         false);
                add_line(*this, b, x1, y1, x1, y2, e1, e2, e3, e4, type, name, false, visibleexp,
                         false);
                add_line(*this, b, x2, y1, x2, y2, e1, e2, e3, e4, type, name, false, visibleexp,
                         false);
            } else if (w >= 100 && h < 30) {
                add_line(*this, b, x1, y1, x2, y1, e1, e2, e3, e2, type, name, true, visibleexp,
                         false);
            } else if (w < 30 && h >= 50) {
                add_line(*this, b, x1, y1, x1, y2, e1, e2, e1, e4, type, name, false, visibleexp,
                         false);
            }
            continue;
        }
        if (type == "ole" || type == "ellipse" || type == "oval" || type == "tableblob" ||
            type == "button" || type == "groupbox")
            continue;

        of_getobjectposition(band, type, name, x1, y1, x2, y2, e1, e2, e3, e4);
        if (x2 - x1 <= 10) continue;
        if (y2 - y1 <= 10 && of_describe(name, "Height.AutoSize") != "yes") continue;
        if (y1 >= bandheight && !bandautoheight) continue;
        if (y2 > bandheight && !bandautoheight) y2 = bandheight;
        if (grid && !foreground && (x1 > last_x2 || x2 - x1 <= 30)) continue;

        const std::string border = of_describe(name + ".Border");
        x1 += il_x;
        x2 += il_x;
        if (ib_child) {
            if (x1 + 20 >= il_x2) continue;
            if (x2 > il_x2) x2 = il_x2;
        }
        const bool boxed = border == "2" || border == "4";
        if (boxed && !grid && !skipborder &&
            (type == "text" || type == "column" || type == "compute") && x2 - x1 >= 100 &&
            y2 - y1 >= 50) {
            n_fenqar_band* b = of_getband(band);
            if (border == "2") {
                add_line(*this, b, x1, y1, x1, y2, e1, e2, e3, e4, type, name, false, visibleexp,
                         false);
                add_line(*this, b, x2, y1, x2, y2, e1, e2, e3, e4, type, name, false, visibleexp,
                         false);
                add_line(*this, b, x1, y1, x2, y1, e1, e2, e3, e4, type, name, true, visibleexp,
                         false);
            }
            add_line(*this, b, x1, y2, x2, y2, e1, e2, e3, e4, type, name, true, visibleexp, false);
        }
        if (type == "text" && boxed && of_describe(name + ".Text").empty()) continue;

        n_fenqar_band* b = of_getband(band);
        if (b->of_existsobject(record_name(name))) continue;
        auto object = std::make_unique<n_fenqar_object>();
        object->isforeground = foreground;
        object->visibleexp = visibleexp;
        object->skipborder = skipborder;
        object->of_setposition(x1, y1, x2, y2, e1, e2, e3, e4);
        object->of_setrequestor(this, b, type, name);
        if (ib_child && object->of_gettextrect_x1() + 30 > il_x2) {
            // The record goes with its nested adapter; no list may keep it.
            of_removereport(object.get());
            continue;
        }
        // A column that grows with its text takes the height of each row's own text, measured
        // at the width its cells have on the sheet: its band's rows are rebuilt for every row.
        const bool grows = object->autoheight && (type == "column" || type == "compute");
        b->of_addobject(std::move(object));
        if (!grid && (!e2.empty() || !e4.empty() || grows)) b->of_setdynamicrowinfo(true);
    }

    if (il_header_beginy == 60000) il_header_beginy = 0;

    if (is_processing == "0" && of_containtband("header") && of_containtband("detail") &&
        of_getband("detail")->of_getvlinescount() < 3)
        of_getband("header")->of_adjustposition(of_getband("detail"));

    if (!grid) clone_lines();

    of_getrowindetail();
    of_getsparse();
    return 1;
}

void n_fenqar_requestor::clone_lines() {
    const int rowspace = inv_layout ? inv_layout->ii_rowspace : 20;
    for (size_t i = 0; i < inv_bands.size(); ++i) {
        n_fenqar_band* b = inv_bands[i].get();
        if (b->inv_hlines.empty()) continue;
        const std::string next = of_getnextband(b->of_getname());
        if (!of_containtband(next)) continue;
        const long h = b->of_getbandheight();
        n_fenqar_band* n = of_getband(next);
        // Lines on a band's bottom edge also draw the next band's top, and the other way.
        for (size_t k = 0; k < b->inv_hlines.size(); ++k) {
            const n_fenqar_line& l = *b->inv_hlines[k];
            if (!l.isclone && h < l.y1 + rowspace) {
                add_line(*this, n, l.x1, 0, l.x2, 0, l.x1_exp, "", l.x2_exp, "", l.objtype, l.name,
                         true, "", true);
            }
        }
        for (size_t k = 0; k < n->inv_hlines.size(); ++k) {
            const n_fenqar_line& l = *n->inv_hlines[k];
            if (!l.isclone && l.y1 - rowspace <= 0) {
                add_line(*this, b, l.x1, h, l.x2, h, l.x1_exp, "", l.x2_exp, "", l.objtype, l.name,
                         true, "", true);
            }
        }
    }
}

// --- column and row registration ----------------------------------------------------------

// The adapters of the child and nested reports, in the order the passes visit them.
template <class F>
static void for_each_subreport(const std::vector<n_fenqar_object*>& childs,
                               const std::vector<n_fenqar_object*>& nests, F f) {
    for (const n_fenqar_object* o : childs)
        if (o && o->inv_report) f(*o->inv_report);
    for (const n_fenqar_object* o : nests)
        if (o && o->inv_report) f(*o->inv_report);
}

void n_fenqar_requestor::of_registcolumninfo() {
    if (ib_child || !inv_layout) return;
    of_registcolumninfo_1();
    n_fenqar_layout& layout = *inv_layout;
    // A form painted from x = 0 has its left edge there too.
    if (layout.il_first_x1 < layout.il_last_x2 && layout.il_first_x1 >= 0)
        layout.of_registobject(layout.il_first_x1, true);
    if (layout.il_last_x2 > 0) layout.of_registobject(layout.il_last_x2, false);
    of_registcolumninfo_2();
    of_registcolumninfo_3();
    layout.of_registcolumninfo();
    of_separatecolumns();
}

void n_fenqar_requestor::of_separatecolumns() {
    for (const auto& b : inv_bands)
        b->of_separatecolumns();
    for_each_subreport(inv_childreports, inv_nestreports,
                       [](n_fenqar_requestor& r) { r.of_separatecolumns(); });
}

void n_fenqar_requestor::of_registcolumninfo_1() {
    for (const auto& b : inv_bands)
        b->of_getobjectborderinfo();
    // A group-summary report shows nothing in its detail band: its columns are those of the
    // bands it shows.
    n_fenqar_band* detail = of_containtband("detail") ? of_getband("detail") : nullptr;
    const bool grid = grid_or_crosstab(is_processing);
    if (detail && (grid || !detail->inv_objects.empty() || !detail->inv_vlines.empty()))
        detail->of_registcolumninfo_1();
    else if (!grid)
        for (const auto& b : inv_bands)
            b->of_registcolumninfo_1(true);
    for_each_subreport(inv_childreports, inv_nestreports,
                       [](n_fenqar_requestor& r) { r.of_registcolumninfo_1(); });
}

void n_fenqar_requestor::of_registcolumninfo_2() {
    for (const auto& b : inv_bands)
        b->of_registcolumninfo_2();
    for_each_subreport(inv_childreports, inv_nestreports,
                       [](n_fenqar_requestor& r) { r.of_registcolumninfo_2(); });
}

void n_fenqar_requestor::of_registcolumninfo_3() {
    for (const auto& b : inv_bands)
        b->of_registcolumninfo_3();
    for_each_subreport(inv_childreports, inv_nestreports,
                       [](n_fenqar_requestor& r) { r.of_registcolumninfo_3(); });
}

void n_fenqar_requestor::of_getcolrowinfo() {
    if (ii_rows_per_detail < 1) ii_rows_per_detail = 1;
    for (const auto& b : inv_bands)
        b->of_getcolrowinfo();
    const bool counted =
        !inv_layout || !inv_layout->of_isnested() || inv_layout->of_rowcount() == 1 || !ib_child;
    for (const auto& b : inv_bands) {
        b->of_setcellborder();
        b->of_keepvaluesapart(); // after the placeholders that box grid cells
        b->of_calcpictureoffset();
        if (!counted || !inv_layout) continue;
        const std::string& name = b->of_getname();
        if (name == "detail")
            inv_layout->of_increaseprogress_data((il_rowcount + ii_rows_per_detail - 1) /
                                                 ii_rows_per_detail);
        else if (name.find('.') == std::string::npos)
            inv_layout->of_increaseprogress_data(1);
    }
}

void n_fenqar_requestor::of_updatecolumninfo() {
    for (const auto& b : inv_bands)
        b->of_updatecolumninfo();
    if (inv_layout) inv_layout->of_updatecolumninfo();
}

void n_fenqar_requestor::of_removereport(n_fenqar_object* anv_object) {
    std::erase(inv_childreports, anv_object);
    std::erase(inv_nestreports, anv_object);
}

} // namespace fenqar
