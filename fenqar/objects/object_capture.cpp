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

void n_fenqar_object::of_setrequestor(n_fenqar_requestor* anv_requestor, n_fenqar_band* anv_band,
                                      const std::string& as_type, const std::string& as_name) {
    if (!anv_requestor || !anv_band) return;
    n_fenqar_requestor& a = *anv_requestor;
    inv_requestor = anv_requestor;
    inv_band = anv_band;
    n_fenqar_layout* layout = a.of_getlayout();
    n_fenqar_helper& api = *a.of_getwinapi();
    objtype = host::base::lower_ascii(host::base::trim(as_type, host::base::spaces));
    name = host::base::lower_ascii(host::base::trim(as_name, host::base::spaces));
    const std::string& units = a.of_getunits();
    const std::string& processing = a.of_getprocessing();
    const bool grid = grid_or_crosstab(processing);

    const std::string& bandname = anv_band->of_getname();
    const long n = a.of_rowcount();
    long row = 0;
    if (n == 1)
        row = 1;
    else if (n > 1 && (bandname == "summary" || bandname == "footer"))
        row = n;
    else if (n > 1 && (bandname == "header" || bandname.find("header[") != std::string::npos))
        row = 1;

    auto describe = [&](const char* suffix) { return a.of_describe(name + suffix); };
    std::string value, exp;
    auto read = [&](const char* property) {
        value.clear();
        exp.clear();
        a.of_getproperty(name, property, value, exp);
    };

    const std::string slideup = describe(".SlideUp");
    isslideup = slideup == "directlyabove" || slideup == "allabove";

    if (objtype == "report") {
        if (!a.of_initialreport(this, x1, y1, x2, y2)) {
            a.of_removereport(this);
            inv_report.reset();
            objtype = "tempobj";
        }
        return;
    }

    if (objtype == "column" || objtype == "compute") {
        of_setcoltype(describe(".ColType"));
        editstyle = describe(".Edit.Style");
        if (editstyle == "ddlb" || editstyle == "dddw" || editstyle == "radiobuttons") {
            isgetdisplayvalue = true;
        } else {
            const bool codetable = describe(".Edit.CodeTable") == "yes";
            const bool maskcodetable = describe(".EditMask.CodeTable") == "yes";
            isgetdisplayvalue = codetable || maskcodetable;
        }
    }
    if (isgetdisplayvalue) priorrowvalue = host::Value(std::string());

    read("Width");
    width = whole_number(value);
    read("Height");
    height = whole_number(value);
    autoheight = a.of_describe(name, "Height.AutoSize") == "yes";
    width = to_pbunits(width, units, true, api);
    height = to_pbunits(height, units, false, api);

    read("Font.Face");
    fontname = value;
    fontnameexp = exp;
    read("Font.Height");
    const long fh = whole_number(value);
    fontsize = fh < 1 ? static_cast<int>(std::labs(fh)) : api.of_getfontsize(fh, units);
    fontsizeexp = exp;
    read("Font.Weight");
    fontbold = whole_number(value) >= 700;
    fontboldexp = exp;
    read("Font.Italic");
    fontitalic = yes_or_one(value);
    fontitalicexp = exp;
    read("Font.Underline");
    fontunderline = yes_or_one(value);
    fontunderlineexp = exp;
    read("Font.Strikethrough");
    fontstrikeout = yes_or_one(value);
    fontstrikeoutexp = exp;

    if (editstyle == "checkbox") {
        ischeckbox = true;
        checkbox_text = describe(".CheckBox.Text");
        checkbox_on = describe(".CheckBox.On");
        checkbox_off = describe(".CheckBox.Off");
        checkbox_lefttext = describe(".CheckBox.LeftText") == "yes";
    }

    if (coltype == "char") {
        format = "@";
        if (objtype == "column" && !isgetdisplayvalue && !ischeckbox) {
            ispassword = editstyle == "edit" && describe(".Edit.Password") == "yes";
            std::string shown = editstyle == "editmask" ? describe(".EditMask.Mask") : "";
            if (no_answer(shown) || shown.empty()) {
                read("Format");
                shown = exp.empty() ? value : exp;
            }
            isformattedtext = !no_answer(shown) && !shown.empty() &&
                              host::base::lower_ascii(shown).find("general") == std::string::npos;
        }
    } else if (editstyle == "editmask") {
        format = describe(".EditMask.Mask");
        if (no_answer(format)) format.clear();
    } else {
        read("Format");
        if (!value.empty() || !exp.empty()) {
            a.of_dataformat(value, exp, coltype);
            format = value;
            formatexp = exp;
        }
    }

    alignment = a.of_describe(name, "Alignment");
    halignment = alignment == "1"   ? n_fenqar_helper::halign_right
                 : alignment == "2" ? n_fenqar_helper::halign_center
                                    : n_fenqar_helper::halign_left;
    borderstyle = a.of_describe(name, "Border");

    read("Color");
    color = api.of_getcolor(static_cast<int32_t>(whole_number(value)));
    colorexp = exp;

    if (!a.of_iswritebkcolor() || a.of_describe(name, "BackGround.Mode") == "1") {
        bkcolor = n_fenqar_helper::color_transparent;
    } else {
        read("BackGround.Color");
        bkcolor = (value.empty() || !is_number(value))
                      ? n_fenqar_helper::color_transparent
                      : api.of_getcolor(static_cast<int32_t>(whole_number(value)));
        bkcolorexp = exp;
    }

    if (objtype == "bitmap") {
        ispicture = true;
        picturename = describe(".FileName");
    } else if (objtype == "column") {
        ispicture = describe(".BitMapName") == "yes";
    } else if (objtype == "compute" && coltype == "char") {
        const std::string e = describe(".Expression");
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
        if (!a.of_ischild() && processing == "3" && a.of_getcontrolwidth() >= 1 &&
            a.of_getcontrolheight() >= 1) {
            x1 = 0;
            y1 = 0;
            x2 = a.of_getcontrolwidth();
            y2 = a.of_getcontrolheight();
            width = x2;
            height = y2;
        }
    }
    if (layout && (ispicture || isgraph)) {
        layout->of_increaseprogress_picture(ispicture && bandname == "detail" ? n : 1);
        layout->of_sethaspictures(true);
    }

    if (objtype == "text" && borderstyle == "2") {
        const std::string t = a.of_describe(as_name + ".Text");
        if (t.empty() || no_answer(t)) isborderonly = true;
    }

    auto measure = [&](const std::string& s) {
        api.of_calctextrect(s, fontname, static_cast<int16_t>(fontsize), fontbold, width,
                            height + 20, alignment, autoheight, textwidth, textheight,
                            spacecharwidth, spacecharheight, wraptext);
    };
    const bool measured_anyway = bandname != "detail" || isforeground;
    if (!ispicture && !isborderonly) {
        if (objtype == "text") {
            read("Text");
            text = value;
            textexp = exp;
            if ((!text.empty() && textexp.empty() && fontnameexp.empty() && fontsizeexp.empty() &&
                 fontboldexp.empty() && !grid) ||
                measured_anyway)
                measure(text);
            if (text.empty()) {
                nocontaint = true;
            } else if (autoheight) {
                y2 = y1 + textheight;
                anv_band->of_updatebandheight(y2);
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
                    anv_band->of_updatebandheight(y2);
                } else {
                    textheight = 0;
                }
            }
            if (coltype == "char" && spacecharheight > 0)
                wraptext = holds_two_lines(height, spacecharheight);
        }
    }

    if (coltype != "char" && objtype != "text" && !isgetdisplayvalue)
        wraptext = false;
    else if (autoheight)
        wraptext = true;
    if (wraptext && (coltype == "char" || objtype == "text")) {
        format.clear();
        formatexp.clear();
    }

    if (objtype == "column") {
        colid = static_cast<int>(whole_number(describe(".ID")));
        const std::string shown = a.of_describe("#" + std::to_string(colid) + ".Name");
        if (host::base::lower_ascii(host::base::trim(shown, host::base::spaces)) != name)
            isclonecolumn = true;
    }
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
            if (objtype == "column" || objtype == "compute") {
                const std::string s = a.of_gettext(row, name, coltype, format).value_or("");
                if (!s.empty()) {
                    const long span =
                        layout ? layout->of_getcolumn_x2(endcol) - layout->of_getcolumn_x1(startcol)
                               : width;
                    api.of_calctextrect(s, fontname, static_cast<int16_t>(fontsize), fontbold, span,
                                        height, alignment, autoheight, textwidth, textheight,
                                        spacecharwidth, spacecharheight, wraptext);
                    // Its cell wraps the text the row grew for, whatever the row before held.
                    wraptext = true;
                } else {
                    textheight = 0;
                    wraptext = false;
                }
                textwidth = 0;
                if (textheight != height) {
                    height = textheight;
                    changed = true;
                }
            }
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
