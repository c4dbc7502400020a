// The record of one horizontal or vertical border line: a line object, a rectangle edge, a box
// edge of a bordered field or a clone of a line across a band boundary. Positions and the pen
// width are PowerBuilder units.
#pragma once

#include <string>
#include <vector>

namespace fenqar {

class n_fenqar_object;
class n_fenqar_requestor;

class n_fenqar_line {
public:
    n_fenqar_requestor* inv_requestor = nullptr;
    std::string name;    // trimmed, lower case; a rectangle's or boxed object's name for its edges
    std::string objtype; // line, rectangle, roundrectangle, or the boxed object's type
    std::string visibleexp;
    bool ishline = false;
    long pencolor = 0; // 0x00BBGGRR, or 536870912 for none
    long penwidth = 0;
    long penstyle = 0;
    int borderstyle = 0; // 1 thin, 2 medium, 3 dashed, 4 dotted
    long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string x1_exp, y1_exp, x2_exp, y2_exp;
    int startrow = 1; // 0: the sheet row just above the band
    int endrow = 1;
    int startcol = 0, endcol = 0;
    int ii_leftright = 0; // vertical: 1 left side of startcol, 2 right side of endcol
    int ii_topbottom = 0; // horizontal: 1 top of startrow, 2 bottom of endrow
    bool isclone = false;
    bool y1exp_rowheight = false;
    bool y2exp_rowheight = false;
    bool isslideup = false;
    n_fenqar_object* inv_slideupobject = nullptr;
    // The objects whose captured formats set every side the line draws (the edges of a boxed
    // field): while they are written, the band's later outputs need not draw it.
    std::vector<const n_fenqar_object*> inv_coveringobjects;

    void of_setposition(long ai_x1, long ai_y1, long ai_x2, long ai_y2,
                        const std::string& as_x1_exp, const std::string& as_y1_exp,
                        const std::string& as_x2_exp, const std::string& as_y2_exp);
    // Reads the pen or fill and derives colour, width, style, border style and slide-up.
    void of_setrequestor(n_fenqar_requestor* anv_requestor, const std::string& as_type,
                         const std::string& as_name, bool ab_ishline);
};

} // namespace fenqar
