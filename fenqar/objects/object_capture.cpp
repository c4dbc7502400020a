// The object record's capture of its report properties and its update for each report row.
#include "fenqar/band/n_fenqar_band.h"
#include "fenqar/layout/n_fenqar_layout.h"
#include "fenqar/objects/n_fenqar_object.h"
#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/platform/report_units.h"
#include "fenqar/platform/string_utils.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/base/text.h"

#include <cmath>
#include <cstdlib>

namespace fenqar {

namespace {

bool no_answer(const std::string& s) {
    return s == "!" || s == "?";
}

bool yes_or_one(const std::string& s) {
    return s == "1" || s == "yes";
}

// Letters lowered outside quoted text: file names in literals keep their case.
std::string lower_outside_quotes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote) {
            out += c;
            if (c == '~' && i + 1 < s.size())
                out += s[++i];
            else if (c == quote)
                quote = 0;
        } else {
            if (c == '"' || c == '\'') quote = c;
            out += host::base::lower_ascii(c);
        }
    }
    return out;
}

// Whether a cell of that height holds the letter height at least twice.
bool holds_two_lines(long height, long letter) {
    const double q = std::floor(static_cast<double>(height + 20) / static_cast<double>(letter));
    if (q < -32768 || q > 32767) return false;
    return q > 1;
}

} // namespace

// What the capture steps read the report through, and the value and expression of the property
// read last.
struct n_fenqar_object::Capture {
    n_fenqar_requestor& a;
    n_fenqar_helper& api;
    const std::string& units;
    const std::string& name;
    std::string value, exp;

    std::string describe(const char* suffix) const { return a.of_describe(name + suffix); }
    void read(const char* property) {
        value.clear();
        exp.clear();
        a.of_getproperty(name, property, value, exp);
    }
};

namespace {

// The report row whose value sizes an object of the band: the one row of a one-row report, the
// last under a summary or footer, the first under a header; 0 (none) otherwise.
long sample_row(long rows, const std::string& bandname) {
    if (rows == 1) return 1;
    if (rows > 1 && (bandname == "summary" || bandname == "footer")) return rows;
    if (rows > 1 && (bandname == "header" || bandname.find("header[") != std::string::npos))
        return 1;
    return 0;
}

} // namespace

void n_fenqar_object::of_setrequestor(n_fenqar_requestor* anv_requestor, n_fenqar_band* anv_band,
                                      const std::string& as_type, const std::string& as_name) {
    if (!anv_requestor || !anv_band) return;
    n_fenqar_requestor& a = *anv_requestor;
    inv_requestor = anv_requestor;
    inv_band = anv_band;
    objtype = host::base::lower_ascii(host::base::trim(as_type, host::base::spaces));
    name = host::base::lower_ascii(host::base::trim(as_name, host::base::spaces));
    Capture c{a, *a.of_getwinapi(), a.of_getunits(), name, {}, {}};
    const long rows = a.of_rowcount();
    const long row = sample_row(rows, anv_band->of_getname());

    const std::string slideup = c.describe(".SlideUp");
    isslideup = slideup == "directlyabove" || slideup == "allabove";

    if (objtype == "report") {
        if (!a.of_initialreport(this, x1, y1, x2, y2)) {
            a.of_removereport(this);
            inv_report.reset();
            objtype = "tempobj";
        }
        return;
    }

    of_captureedit(c);
    of_capturefont(c);
    of_captureformat(c);
    of_capturecolors(c);
    of_capturepicture(c, rows);
    if (objtype == "text" && borderstyle == "2") {
        const std::string t = a.of_describe(as_name + ".Text");
        if (t.empty() || no_answer(t)) isborderonly = true;
    }
    if (!ispicture && !isborderonly) of_measuretext(c, row);
    of_settlewrap();

    if (objtype == "column") {
        colid = static_cast<int>(whole_number(c.describe(".ID")));
        const std::string shown = a.of_describe("#" + std::to_string(colid) + ".Name");
        if (host::base::lower_ascii(host::base::trim(shown, host::base::spaces)) != name)
            isclonecolumn = true;
    }
}

// The data type and edit style of a column or computed field, and whether it shows a display
// value in place of its data.
void n_fenqar_object::of_captureedit(Capture& c) {
    if (objtype == "column" || objtype == "compute") {
        of_setcoltype(c.describe(".ColType"));
        editstyle = c.describe(".Edit.Style");
        if (editstyle == "ddlb" || editstyle == "dddw" || editstyle == "radiobuttons") {
            isgetdisplayvalue = true;
        } else {
            const bool codetable = c.describe(".Edit.CodeTable") == "yes";
            const bool maskcodetable = c.describe(".EditMask.CodeTable") == "yes";
            isgetdisplayvalue = codetable || maskcodetable;
        }
    }
    if (isgetdisplayvalue) priorrowvalue = host::Value(std::string());
}

// The size in report units and the font, each with the expression that changes it by row.
void n_fenqar_object::of_capturefont(Capture& c) {
    c.read("Width");
    width = whole_number(c.value);
    c.read("Height");
    height = whole_number(c.value);
    autoheight = c.a.of_describe(name, "Height.AutoSize") == "yes";
    width = to_pbunits(width, c.units, true, c.api);
    height = to_pbunits(height, c.units, false, c.api);

    c.read("Font.Face");
    fontname = c.value;
    fontnameexp = c.exp;
    c.read("Font.Height");
    const long fh = whole_number(c.value);
    fontsize = fh < 1 ? static_cast<int>(std::labs(fh)) : c.api.of_getfontsize(fh, c.units);
    fontsizeexp = c.exp;
    c.read("Font.Weight");
    fontbold = whole_number(c.value) >= 700;
    fontboldexp = c.exp;
    c.read("Font.Italic");
    fontitalic = yes_or_one(c.value);
    fontitalicexp = c.exp;
    c.read("Font.Underline");
    fontunderline = yes_or_one(c.value);
    fontunderlineexp = c.exp;
    c.read("Font.Strikethrough");
    fontstrikeout = yes_or_one(c.value);
    fontstrikeoutexp = c.exp;
}

// The check box, and the cell format: text for characters (and whether the text itself comes
// formatted), the edit mask, or the display format in the workbook's notation.
void n_fenqar_object::of_captureformat(Capture& c) {
    if (editstyle == "checkbox") {
        ischeckbox = true;
        checkbox_text = c.describe(".CheckBox.Text");
        checkbox_on = c.describe(".CheckBox.On");
        checkbox_off = c.describe(".CheckBox.Off");
        checkbox_lefttext = c.describe(".CheckBox.LeftText") == "yes";
    }

    if (coltype == "char") {
        format = "@";
        if (objtype == "column" && !isgetdisplayvalue && !ischeckbox) {
            ispassword = editstyle == "edit" && c.describe(".Edit.Password") == "yes";
            std::string shown = editstyle == "editmask" ? c.describe(".EditMask.Mask") : "";
            if (no_answer(shown) || shown.empty()) {
                c.read("Format");
                shown = c.exp.empty() ? c.value : c.exp;
            }
            isformattedtext = !no_answer(shown) && !shown.empty() &&
                              host::base::lower_ascii(shown).find("general") == std::string::npos;
        }
    } else if (editstyle == "editmask") {
        format = c.describe(".EditMask.Mask");
        if (no_answer(format)) format.clear();
    } else {
        c.read("Format");
        if (!c.value.empty() || !c.exp.empty()) {
            c.a.of_dataformat(c.value, c.exp, coltype);
            format = c.value;
            formatexp = c.exp;
        }
    }
}

// Alignment, border, and the text and background colours; a background the workbook does not
// write, or a transparent one, is none.
void n_fenqar_object::of_capturecolors(Capture& c) {
    alignment = c.a.of_describe(name, "Alignment");
    halignment = alignment == "1"   ? n_fenqar_helper::halign_right
                 : alignment == "2" ? n_fenqar_helper::halign_center
                                    : n_fenqar_helper::halign_left;
    borderstyle = c.a.of_describe(name, "Border");

    c.read("Color");
    color = c.api.of_getcolor(static_cast<int32_t>(whole_number(c.value)));
    colorexp = c.exp;

    if (!c.a.of_iswritebkcolor() || c.a.of_describe(name, "BackGround.Mode") == "1") {
        bkcolor = n_fenqar_helper::color_transparent;
    } else {
        c.read("BackGround.Color");
        bkcolor = (c.value.empty() || !is_number(c.value))
                      ? n_fenqar_helper::color_transparent
                      : c.api.of_getcolor(static_cast<int32_t>(whole_number(c.value)));
        bkcolorexp = c.exp;
    }
}

// Whether the object is a picture (a bitmap, a column of file names, a computed bitmap()) or a
// graph, counted in the layout's progress; a graph-style report's graph takes the control's
// rectangle.
void n_fenqar_object::of_capturepicture(Capture& c, long rows) {
    n_fenqar_requestor& a = c.a;
    if (objtype == "bitmap") {
        ispicture = true;
        picturename = c.describe(".FileName");
    } else if (objtype == "column") {
        ispicture = c.describe(".BitMapName") == "yes";
    } else if (objtype == "compute" && coltype == "char") {
        const std::string e = c.describe(".Expression");
        if (e.size() >= 6 && host::base::lower_ascii(e.substr(0, 6)) == "bitmap") {
            pictureexp = lower_outside_quotes(
                host::base::trim(std::string_view(e).substr(6), host::base::spaces));
            ispicture =
                pictureexp.size() >= 2 && pictureexp.front() == '(' && pictureexp.back() == ')';
        }
    } else if (objtype == "graph") {
        isgraph = true;
        // A graph-style report is its graph; without a control (a DataStore) the graph
        // keeps its own rectangle.
        if (!a.of_ischild() && a.of_getprocessing() == "3" && a.of_getcontrolwidth() >= 1 &&
            a.of_getcontrolheight() >= 1) {
            x1 = 0;
            y1 = 0;
            x2 = a.of_getcontrolwidth();
            y2 = a.of_getcontrolheight();
            width = x2;
            height = y2;
        }
    }
    n_fenqar_layout* layout = a.of_getlayout();
    if (layout && (ispicture || isgraph)) {
        layout->of_increaseprogress_picture(ispicture && inv_band->of_getname() == "detail" ? rows
                                                                                            : 1);
        layout->of_sethaspictures(true);
    }
}

// The measured text of a text object or of the value at report row `row` (0: none), which an
// auto-sized object's bottom and the band's height follow.
void n_fenqar_object::of_measuretext(Capture& c, long row) {
    n_fenqar_requestor& a = c.a;
    const bool grid = grid_or_crosstab(a.of_getprocessing());
    auto measure = [&](const std::string& s) {
        c.api.of_calctextrect(s, fontname, static_cast<int16_t>(fontsize), fontbold, width,
                              height + 20, alignment, autoheight, textwidth, textheight,
                              spacecharwidth, spacecharheight, wraptext);
    };
    const bool measured_anyway = inv_band->of_getname() != "detail" || isforeground;
    if (objtype == "text") {
        c.read("Text");
        text = c.value;
        textexp = c.exp;
        if ((!text.empty() && textexp.empty() && fontnameexp.empty() && fontsizeexp.empty() &&
             fontboldexp.empty() && !grid) ||
            measured_anyway)
            measure(text);
        if (text.empty()) {
            nocontaint = true;
        } else if (autoheight) {
            y2 = y1 + textheight;
            inv_band->of_updatebandheight(y2);
        }
    } else if (objtype == "column" || objtype == "compute") {
        std::string sample;
        if (row > 0) {
            sample = a.of_gettext(row, name, coltype, format).value_or(std::string());
            if (!sample.empty())
                sample += "   ";
            else
                nocontaint = true;
        }
        if (sample.empty()) sample = " ";
        if (!grid || measured_anyway) measure(sample);
        if (row == 0) textwidth = 0;
        if (autoheight) {
            if (row != 0) {
                y2 = y1 + textheight;
                inv_band->of_updatebandheight(y2);
            } else {
                textheight = 0;
            }
        }
        if (coltype == "char" && spacecharheight > 0)
            wraptext = holds_two_lines(height, spacecharheight);
    }
}

// Only text wraps, and auto-sized text always does; wrapped text takes no number format.
void n_fenqar_object::of_settlewrap() {
    if (coltype != "char" && objtype != "text" && !isgetdisplayvalue)
        wraptext = false;
    else if (autoheight)
        wraptext = true;
    if (wraptext && (coltype == "char" || objtype == "text")) {
        format.clear();
        formatexp.clear();
    }
}

// An auto-sized column or computed field takes the height of its text at report row `row`,
// measured across the columns it spans; true when the height changed.
bool n_fenqar_object::of_fittext(long row) {
    n_fenqar_requestor& a = *inv_requestor;
    n_fenqar_layout* layout = a.of_getlayout();
    const std::string s = a.of_gettext(row, name, coltype, format).value_or("");
    if (!s.empty()) {
        const long span =
            layout ? layout->of_getcolumn_x2(endcol) - layout->of_getcolumn_x1(startcol) : width;
        a.of_getwinapi()->of_calctextrect(s, fontname, static_cast<int16_t>(fontsize), fontbold,
                                          span, height, alignment, autoheight, textwidth,
                                          textheight, spacecharwidth, spacecharheight, wraptext);
        // Its cell wraps the text the row grew for, whatever the row before held.
        wraptext = true;
    } else {
        textheight = 0;
        wraptext = false;
    }
    textwidth = 0;
    if (textheight == height) return false;
    height = textheight;
    return true;
}

bool n_fenqar_object::of_updateposition(long al_row) {
    if (!inv_requestor || al_row < 1) return false;
    n_fenqar_requestor& a = *inv_requestor;
    n_fenqar_helper& api = *a.of_getwinapi();
    n_fenqar_layout* layout = a.of_getlayout();
    const std::string& units = a.of_getunits();
    bool changed = false;

    // A later row of a multi-row detail line shows the value of its own report row.
    const long row = al_row + rowindetail - 1;
    if (row <= a.of_rowcount()) {
        auto evaluate = [&](const std::string& e, bool horizontal, long& v) {
            const std::string s = a.of_evaluate(row, e);
            if (!is_number(s)) return false;
            v = to_pbunits(whole_number(s), units, horizontal, api);
            return true;
        };
        long v = 0;
        // x1 and x2 stay in the parent's coordinates, as the captured frame is.
        if (!x_exp.empty() && !inv_leftline && evaluate(x_exp, true, v)) {
            v += a.of_getreport_x1();
            if (v != x1) {
                x1 = v;
                if (layout) startcol = layout->of_getstartcolumn(x1);
            }
        }
        if (!y_exp.empty() && evaluate(y_exp, false, v) && v != y1) {
            changed = true;
            y1 = v;
        }
        if (!width_exp.empty() && evaluate(width_exp, true, v) && v != width) {
            width = v;
            x2 = x1 + width;
            if (layout) endcol = layout->of_getendcolumn(x2);
        }
        if (autoheight) {
            if ((objtype == "column" || objtype == "compute") && of_fittext(row)) changed = true;
        } else if (!height_exp.empty() && evaluate(height_exp, false, v) && v != height) {
            height = v;
            changed = true;
        }
    }

    x2 = x1 + width;
    y2 = y1 + height;
    positionchanged =
        x1 != original_x1 || x2 != original_x2 || y1 != original_y1 || y2 != original_y2;
    if (positionchanged) changed = true;

    if (!visibleexp.empty() && row <= a.of_rowcount())
        visible = a.of_evaluate(row, visibleexp) != "0";
    return changed;
}

} // namespace fenqar
