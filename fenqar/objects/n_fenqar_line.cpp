// The line record: its position and the border it draws from the report's pen or fill.
#include "fenqar/objects/n_fenqar_line.h"

#include "fenqar/platform/n_fenqar_helper.h"
#include "fenqar/platform/report_units.h"
#include "fenqar/platform/string_utils.h"
#include "fenqar/report/n_fenqar_requestor.h"
#include "host/base/text.h"

namespace fenqar {

void n_fenqar_line::of_setposition(long ai_x1, long ai_y1, long ai_x2, long ai_y2,
                                   const std::string& as_x1_exp, const std::string& as_y1_exp,
                                   const std::string& as_x2_exp, const std::string& as_y2_exp) {
    x1 = ai_x1;
    y1 = ai_y1;
    x2 = ai_x2;
    y2 = ai_y2;
    x1_exp = as_x1_exp;
    y1_exp = as_y1_exp;
    x2_exp = as_x2_exp;
    y2_exp = as_y2_exp;
    // The search runs on a lowered copy, so RowHeight( matches too, while the stored expression
    // keeps its case.
    if (host::base::lower_ascii(y1_exp).find("rowheight(") != std::string::npos)
        y1exp_rowheight = true;
    if (host::base::lower_ascii(y2_exp).find("rowheight(") != std::string::npos)
        y2exp_rowheight = true;
}

// Needs the positions from of_setposition first, since a solid bar's width is taken from them. The
// border style is chosen after the width has been defaulted or converted. A null requestor leaves
// the record untouched.
void n_fenqar_line::of_setrequestor(n_fenqar_requestor* anv_requestor, const std::string& as_type,
                                    const std::string& as_name, bool ab_ishline) {
    if (!anv_requestor) return;
    inv_requestor = anv_requestor;
    objtype = host::base::lower_ascii(host::base::trim(as_type, host::base::spaces));
    name = host::base::lower_ascii(host::base::trim(as_name, host::base::spaces));
    ishline = ab_ishline;
    n_fenqar_helper& api = *anv_requestor->of_getwinapi();
    // A pen property given by an expression answers its value in front of a TAB.
    auto number = [&](const char* suffix) {
        return whole_number_before_tab(anv_requestor->of_describe(name + suffix));
    };
    auto read_pen = [&] {
        pencolor = api.of_getcolor(static_cast<int32_t>(number(".pen.color")));
        penwidth = number(".pen.Width");
        penstyle = number(".pen.Style");
    };
    if (objtype == "line") {
        read_pen();
    } else if (objtype == "rectangle" || objtype == "roundrectangle") {
        // pencolor holds the fill colour for the test below; when the fill is not used, read_pen
        // overwrites it.
        pencolor = api.of_getcolor(static_cast<int32_t>(number(".Brush.Color")));
        const std::string hatch = anv_requestor->of_describe(name + ".Brush.Hatch");
        // The range stops one short of 0xFFFFFF, so a white fill, like the value for none, falls
        // back to the pen.
        if (hatch == "6" && pencolor >= 0 && pencolor <= 16777214) {
            // A solid-fill bar: its fill colour and its own thickness.
            penwidth = ishline ? y2 - y1 : x2 - x1;
            penstyle = 0;
        } else {
            read_pen();
        }
    } else {
        // Other types, such as a boxed field's, read no pen: the -1 becomes 5 below, which with
        // style 0 gives a thin border in colour 0.
        pencolor = 0;
        penwidth = -1;
        penstyle = 0;
    }

    if (penwidth <= 0) {
        // The default is already in PowerBuilder units, so it skips the conversion.
        penwidth = 5;
    } else {
        const std::string& units = anv_requestor->of_getunits();
        if (units == "1" || units == "2" || units == "3")
            penwidth = to_pbunits(penwidth, units, false, api);
    }

    // Width counts only for style 0: 5 gives thin and 6 medium, while style 1 is dashed at any
    // width.
    if (penstyle == 0)
        borderstyle = penwidth <= 5 ? 1 : 2;
    else if (penstyle == 1)
        borderstyle = 3;
    else
        borderstyle = 4;

    const std::string slideup = anv_requestor->of_describe(name + ".SlideUp");
    isslideup = slideup == "directlyabove" || slideup == "allabove";
}

} // namespace fenqar
