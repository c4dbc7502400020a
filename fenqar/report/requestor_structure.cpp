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

// Which way a line runs on the sheet.
enum class Run { across, down };
// A line of the object's own, or a copy of a neighbouring band's line on the shared edge.
enum class Copy { own, clone };

// What the object walk knows of the object whose lines are made: the object and its position.
struct ShapeSource {
    std::string type, name, visibleexp;
    long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string e1, e2, e3, e4;

    // The edges of the object's box; the expressions stay the object's.
    ShapeSource top() const { return with(x1, y1, x2, y1); }
    ShapeSource bottom() const { return with(x1, y2, x2, y2); }
    ShapeSource left() const { return with(x1, y1, x1, y2); }
    ShapeSource right() const { return with(x2, y1, x2, y2); }
    ShapeSource with(long ax1, long ay1, long ax2, long ay2) const {
        ShapeSource s = *this;
        s.x1 = ax1, s.y1 = ay1, s.x2 = ax2, s.y2 = ay2;
        return s;
    }
};

// One line record registered with its band (which may merge it into a line it holds).
void add_line(n_fenqar_requestor& a, n_fenqar_band* band, const ShapeSource& s, Run run,
              Copy copy = Copy::own) {
    const bool ishline = run == Run::across;
    auto line = std::make_unique<n_fenqar_line>();
    line->isclone = copy == Copy::clone;
    line->visibleexp = s.visibleexp;
    line->of_setposition(s.x1, s.y1, s.x2, s.y2, s.e1, s.e2, s.e3, s.e4);
    line->of_setrequestor(&a, s.type, s.name, ishline);
    if (ishline)
        band->of_addhline(std::move(line));
    else
        band->of_addvline(std::move(line));
}

// Whether the object is left out as hidden; the value and expression of its Visible property
// are handed back.
bool hidden(n_fenqar_requestor& a, const std::string& name, std::string& value, std::string& exp) {
    value.clear();
    exp.clear();
    a.of_getproperty(name, "Visible", value, exp);
    return (value == "0" && exp.empty()) || host::base::trim(exp, host::base::spaces) == "0";
}

} // namespace

// Working values of one walk over the report's objects: the report's kind, what it reads once,
// and the object at hand.
struct ustr_objectwalk {
    bool grid = false;
    bool crosstab = false;
    n_fenqar_helper* api = nullptr;
    std::vector<std::string> objects;
    std::vector<std::string> crosstab_columns; // trimmed
    long last_x2 = 0;       // a grid's right edge: the furthest right of its visible detail objects
    long bandheight = 0;    // the height of the object's band; a graph's is fixed
    std::string value, exp; // scratch for property reads

    // The object at hand.
    ShapeSource s;
    std::string band;        // the band that shows it (a layer shows in the header)
    bool foreground = false; // on a layer above the bands
    bool autoheight = false; // its band grows with its contents
    bool skipborder = false; // tagged to draw no border lines
};

int n_fenqar_requestor::of_getobjects() {
    ustr_objectwalk w;
    of_objectsbegin(w);
    for (const std::string& name : w.objects) {
        w.s = ShapeSource{};
        w.s.name = name;
        w.s.type = of_describe(name, "Type");
        w.band = of_describe(name, "Band");
        if (w.band == "?" || w.band == "!") continue;
        if (hidden(*this, name, w.value, w.exp)) continue;
        w.s.visibleexp = w.exp;
        if (w.grid && !of_objectheader(w)) continue;
        if (!of_objectband(w)) continue;
        if (!of_objectkind(w)) continue;
        if (w.s.type == "line" || w.s.type == "rectangle" || w.s.type == "roundrectangle") {
            of_objectshape(w);
            continue;
        }
        if (w.s.type == "ole" || w.s.type == "ellipse" || w.s.type == "oval" ||
            w.s.type == "tableblob" || w.s.type == "button" || w.s.type == "groupbox")
            continue;
        of_objectrecord(w);
    }
    of_objectsend(w);
    return 1;
}

// The report's kind, its objects, a crosstab's columns and a grid's right edge.
void n_fenqar_requestor::of_objectsbegin(ustr_objectwalk& w) {
    w.grid = grid_or_crosstab(is_processing);
    w.crosstab = is_processing == "4";
    w.api = of_getwinapi();
    of_parsetoarray(of_describe("DataWindow.Objects"), std::string("\t"), w.objects);
    if (w.crosstab) {
        of_parsetoarray(of_describe("DataWindow.Crosstab.Columns"), std::string(","),
                        w.crosstab_columns);
        for (std::string& c : w.crosstab_columns)
            c = host::base::trim(c, host::base::spaces);
        is_header_beginband = "header[2]";
    } else if (is_processing == "3") {
        w.bandheight = 30000;
    }
    if (!w.grid) return;
    for (const std::string& name : w.objects) {
        if (of_describe(name, "Band") != "detail") continue;
        if (hidden(*this, name, w.value, w.exp)) continue;
        const long right = whole_number_before_tab(of_describe(name + ".x")) +
                           whole_number_before_tab(of_describe(name + ".Width"));
        w.last_x2 = std::max(w.last_x2, right);
    }
    w.last_x2 = to_pbunits(w.last_x2, is_units, true, *w.api);
    if (ib_child && w.crosstab) il_x2 = il_x + w.last_x2;
}

// A grid's title rows end at the first column heading (or the rule under them); answers
// whether the object is shown at all.
bool n_fenqar_requestor::of_objectheader(ustr_objectwalk& w) {
    const std::string& name = w.s.name;
    const std::string& type = w.s.type;
    const std::string& band = w.band;
    n_fenqar_helper& api = *w.api;
    // A rule under the column headings, across the report, ends the title rows.
    if (of_describe(name, "Border") == "4" && is_layer(band)) {
        ShapeSource p;
        of_getobjectposition(band, type, name, p.x1, p.y1, p.x2, p.y2, p.e1, p.e2, p.e3, p.e4);
        if (p.x1 < 100 && w.last_x2 < p.x2 + 100 && 0 < p.y2 && p.y2 < il_header_beginy)
            il_header_beginy = p.y2;
    }
    if (is_layer(band) && type == "text" && of_describe(name + ".Text").empty()) return false;
    if (name == "sys_lastcol" && band == "detail") return false;
    if (is_processing == "1" && band == "header" &&
        (type == "text" || type == "column" || type == "compute")) {
        const long y =
            to_pbunits(whole_number_before_tab(of_describe(name + ".Y")), is_units, false, api);
        if (y < il_header_beginy) il_header_beginy = y;
    }
    if (w.crosstab && band.find("header") != std::string::npos) {
        for (const std::string& c : w.crosstab_columns) {
            if (name != c + "_t") continue;
            const long y =
                to_pbunits(whole_number_before_tab(of_describe(name + ".Y")), is_units, false, api);
            if (y < il_header_beginy) {
                il_header_beginy = y;
                is_header_beginband = band;
            }
            break;
        }
    }
    return true;
}

// The band that shows the object and its height; answers false for a band of no height, whose
// grid columns still divide the sheet.
bool n_fenqar_requestor::of_objectband(ustr_objectwalk& w) {
    w.foreground = false;
    if (is_layer(w.band)) {
        w.band = w.crosstab ? "header[1]" : "header";
        w.foreground = true;
    }
    w.autoheight = false;
    if (is_processing == "3") return true;
    if (!w.foreground)
        w.autoheight = of_describe("DataWindow." + w.band + ".Height.AutoSize") == "yes";
    w.bandheight = of_getbandheight(w.band);
    if (w.bandheight != 0 || w.autoheight) return true;
    if (is_processing == "1" || (w.crosstab && w.band == "detail")) {
        const long x = of_getobject_x1(w.s.name);
        if (!of_ischild())
            inv_layout->of_registcolumn(x);
        else
            inv_layout->of_registobject(x, true);
    }
    return false;
}

// Computed fields without a value type and band-colour markers make no record; a marker colours
// its band.
bool n_fenqar_requestor::of_objectkind(ustr_objectwalk& w) {
    const std::string& name = w.s.name;
    const std::string& type = w.s.type;
    if (type == "compute") {
        const std::string coltype = of_describe(name + ".ColType");
        if (coltype.empty() || coltype == "!" || coltype == "?") return false;
    }
    const std::string tag = host::base::lower_ascii(of_describe(name + ".tag"));
    if (tag == fenqar_bandcolor) {
        n_fenqar_band* b = of_getband(w.band);
        w.value.clear();
        w.exp.clear();
        of_getproperty(name,
                       type == "rectangle" || type == "roundrectangle" ? "Brush.Color"
                                                                       : "BackGround.Color",
                       w.value, w.exp);
        b->of_setbkcolor(whole_number(w.value), w.exp);
        return false;
    }
    w.skipborder = tag.find(fenqar_skipborder) != std::string::npos;
    return true;
}

// A line, rectangle or round rectangle becomes the lines it draws on the cell edges.
void n_fenqar_requestor::of_objectshape(ustr_objectwalk& w) {
    if (w.grid || w.skipborder) return;
    ShapeSource& s = w.s;
    of_getobjectposition(w.band, s.type, s.name, s.x1, s.y1, s.x2, s.y2, s.e1, s.e2, s.e3, s.e4);
    if (s.y1 > w.bandheight && !w.autoheight) return;
    if (s.y2 > w.bandheight && !w.autoheight) s.y2 = w.bandheight;
    n_fenqar_band* b = of_getband(w.band);
    s.x1 += il_x;
    s.x2 += il_x;
    if (ib_child) {
        if (il_x2 < s.x1) return;
        if (s.x2 > il_x2) s.x2 = il_x2;
    }
    const long width = s.x2 - s.x1, height = s.y2 - s.y1;
    if (s.type == "line") {
        if (width >= 100 && height <= 5)
            add_line(*this, b, s, Run::across);
        else if (height >= 50 && width <= 5)
            add_line(*this, b, s, Run::down);
    } else if (width >= 100 && height >= 50) {
        add_line(*this, b, s.top(), Run::across);
        add_line(*this, b, s.bottom(), Run::across);
        add_line(*this, b, s.left(), Run::down);
        add_line(*this, b, s.right(), Run::down);
    } else if (width >= 100 && height < 30) {
        // A flat box is one rule: its bottom follows its top.
        ShapeSource rule = s.top();
        rule.e4 = rule.e2;
        add_line(*this, b, rule, Run::across);
    } else if (width < 30 && height >= 50) {
        // A narrow box is one rule: its right follows its left.
        ShapeSource rule = s.left();
        rule.e3 = rule.e1;
        add_line(*this, b, rule, Run::down);
    }
}

// A text, column or computed field becomes an object record, with the lines of its border.
void n_fenqar_requestor::of_objectrecord(ustr_objectwalk& w) {
    ShapeSource& s = w.s;
    const std::string& type = s.type;
    of_getobjectposition(w.band, type, s.name, s.x1, s.y1, s.x2, s.y2, s.e1, s.e2, s.e3, s.e4);
    if (s.x2 - s.x1 <= 10) return;
    if (s.y2 - s.y1 <= 10 && of_describe(s.name, "Height.AutoSize") != "yes") return;
    if (s.y1 >= w.bandheight && !w.autoheight) return;
    if (s.y2 > w.bandheight && !w.autoheight) s.y2 = w.bandheight;
    if (w.grid && !w.foreground && (s.x1 > w.last_x2 || s.x2 - s.x1 <= 30)) return;

    const std::string border = of_describe(s.name + ".Border");
    s.x1 += il_x;
    s.x2 += il_x;
    if (ib_child) {
        if (s.x1 + 20 >= il_x2) return;
        if (s.x2 > il_x2) s.x2 = il_x2;
    }
    const bool boxed = border == "2" || border == "4";
    if (boxed && !w.grid && !w.skipborder &&
        (type == "text" || type == "column" || type == "compute") && s.x2 - s.x1 >= 100 &&
        s.y2 - s.y1 >= 50) {
        n_fenqar_band* b = of_getband(w.band);
        if (border == "2") {
            add_line(*this, b, s.left(), Run::down);
            add_line(*this, b, s.right(), Run::down);
            add_line(*this, b, s.top(), Run::across);
        }
        add_line(*this, b, s.bottom(), Run::across);
    }
    if (type == "text" && boxed && of_describe(s.name + ".Text").empty()) return;

    n_fenqar_band* b = of_getband(w.band);
    if (b->of_existsobject(record_name(s.name))) return;
    auto object = std::make_unique<n_fenqar_object>();
    object->isforeground = w.foreground;
    object->visibleexp = s.visibleexp;
    object->skipborder = w.skipborder;
    object->of_setposition(s.x1, s.y1, s.x2, s.y2, s.e1, s.e2, s.e3, s.e4);
    object->of_setrequestor(this, b, type, s.name);
    if (ib_child && object->of_gettextrect_x1() + 30 > il_x2) {
        // The record goes with its nested adapter; no list may keep it.
        of_removereport(object.get());
        return;
    }
    // A column that grows with its text takes the height of each row's own text, measured
    // at the width its cells have on the sheet: its band's rows are rebuilt for every row.
    const bool grows = object->autoheight && (type == "column" || type == "compute");
    b->of_addobject(std::move(object));
    if (!w.grid && (!s.e2.empty() || !s.e4.empty() || grows)) b->of_setdynamicrowinfo(true);
}

// What the walk leaves to the whole report: the title rows' end, the header's fit to the
// detail's columns, the lines on band edges, the rows per detail line and the sparse columns.
void n_fenqar_requestor::of_objectsend(const ustr_objectwalk& w) {
    if (il_header_beginy == 60000) il_header_beginy = 0;

    if (is_processing == "0" && of_containtband("header") && of_containtband("detail") &&
        of_getband("detail")->of_getvlinescount() < 3)
        of_getband("header")->of_adjustposition(of_getband("detail"));

    if (!w.grid) clone_lines();

    of_getrowindetail();
    of_getsparse();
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
        // The copy keeps the line's horizontal expressions; its vertical place is the edge.
        const auto copy_at = [](const n_fenqar_line& l, long y) {
            ShapeSource s;
            s.type = l.objtype;
            s.name = l.name;
            s.x1 = l.x1, s.y1 = y, s.x2 = l.x2, s.y2 = y;
            s.e1 = l.x1_exp, s.e3 = l.x2_exp;
            return s;
        };
        // Lines on a band's bottom edge also draw the next band's top, and the other way.
        for (size_t k = 0; k < b->inv_hlines.size(); ++k) {
            const n_fenqar_line& l = *b->inv_hlines[k];
            if (!l.isclone && h < l.y1 + rowspace)
                add_line(*this, n, copy_at(l, 0), Run::across, Copy::clone);
        }
        for (size_t k = 0; k < n->inv_hlines.size(); ++k) {
            const n_fenqar_line& l = *n->inv_hlines[k];
            if (!l.isclone && l.y1 - rowspace <= 0)
                add_line(*this, b, copy_at(l, h), Run::across, Copy::clone);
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
