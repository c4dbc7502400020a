// The record of one exported report object: its rectangle and the expressions that move it,
// the cells it spans, its type, font, format, colours, alignment, border, check box, picture,
// measured text and the bookkeeping of sparse columns and slide-up chains.
// Positions are PowerBuilder units: x from the report's left edge, y from the top of the band.
// Band passes read and write the members directly; the record has no accessors.
#pragma once

#include "host/datawindow/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fenqar {

class n_fenqar_band;
class n_fenqar_line;
class n_fenqar_requestor;

class n_fenqar_object {
public:
    n_fenqar_object();
    ~n_fenqar_object();
    n_fenqar_object(const n_fenqar_object&) = delete;
    n_fenqar_object& operator=(const n_fenqar_object&) = delete;

    // --- geometry ---------------------------------------------------------------------------
    long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    long original_x1 = 0, original_y1 = 0, original_x2 = 0, original_y2 = 0;
    long width = 0;  // from the Width property; need not equal x2 - x1
    long height = 0; // from the Height property
    std::string x_exp, y_exp, width_exp, height_exp;

    // --- cells (rows within the band's row table, columns of the layout) -------------------
    int startrow = 1, endrow = 1;
    int startcol = 0, endcol = 0;
    int rowindetail = 1; // which row of a multi-row detail line the object shows
    int objspace = 0;

    // --- identity ---------------------------------------------------------------------------
    std::string name;    // trimmed, lower case
    std::string objtype; // text, column, compute, bitmap, graph, report; tempobj for placeholders
    std::string coltype; // "char" for every character type
    int colid = 0;
    bool isclonecolumn = false;
    bool isgetdisplayvalue = false;
    std::string editstyle;
    // A character column shown as its display format or edit mask makes of its text, and
    // one whose characters the report hides behind asterisks.
    bool isformattedtext = false;
    bool ispassword = false;

    // --- state ------------------------------------------------------------------------------
    bool cellhasmultiobjects = false;
    bool dynamicposition = false;
    bool positionchanged = false;
    bool isforeground = false;
    bool visible = true;
    std::string visibleexp;
    bool autoheight = false;

    // --- font, each with its expression twin --------------------------------------------------
    std::string fontname, fontnameexp;
    int fontsize = 0;
    std::string fontsizeexp;
    bool fontbold = false;
    std::string fontboldexp;
    bool fontunderline = false;
    std::string fontunderlineexp;
    bool fontitalic = false;
    std::string fontitalicexp;
    bool fontstrikeout = false;
    std::string fontstrikeoutexp;

    // --- format and colours ---------------------------------------------------------------
    std::string alignment; // "0" left, "1" right, "2" centre, "3" justified
    std::string format, formatexp;
    long color = 0;
    std::string colorexp;
    long bkcolor = 0;
    std::string bkcolorexp;
    int halignment = 0;
    int valignment = 1;
    bool wraptext = false;
    std::string borderstyle = "0";

    // --- check box --------------------------------------------------------------------------
    bool ischeckbox = false;
    bool checkbox_lefttext = false;
    std::string checkbox_text, checkbox_on, checkbox_off;

    // --- picture and graph ------------------------------------------------------------------
    bool ispicture = false;
    bool isgraph = false;
    std::string picturename;
    std::string pictureexp; // the argument of bitmap(...) with its parentheses
    int picture_offsetx = 0, picture_offsety = 0;

    // --- output bookkeeping -----------------------------------------------------------------
    bool nocontaint = false;
    bool isborderonly = false;
    bool skipborder = false;
    bool issparse = false;
    long lastwritevaluerow = 0;
    n_fenqar_object* inv_priorsparseobject = nullptr;
    host::Value priorrowvalue;
    bool isslideup = false;
    long lastrow = 0;
    std::vector<n_fenqar_object*> inv_slideupobject;
    n_fenqar_object* inv_slideleftobject = nullptr;
    int fontindex = -1;
    int xfindex = -1;    // -1: none cached; 0 is a valid index
    int xflinesides = 0; // the sides (1 << side code) lines had set on the cell xfindex came from
    // The format the object's fixed font, colours, alignment and number format last turned
    // format xffrom into (xfto), under the report colour xfbkcolor; xffrom -1: none yet.
    int xffrom = -1, xfto = -1;
    long xfbkcolor = 0;
    bool writedformat = false;
    bool priorrowvalue_kept = false; // priorrowvalue holds a value remembered from a row
    long writtenoutput = 0;          // the band output that last placed the object (its count)
    uint32_t writtencell = 0;        // the top-left cell that output wrote for it

    // --- what the cell output writes, decided once from objtype and coltype ------------------
    enum class kind : unsigned char { undecided, text, item, placeholder, other };
    kind cellkind = kind::undecided;                        // item: a column or computed field
    host::ValueType valuetype = host::ValueType::null_type; // an item's; null_type when untyped

    // --- text and its measurement -----------------------------------------------------------
    std::string text, textexp;
    long textwidth = 0, textheight = 0;
    long spacecharwidth = 0, spacecharheight = 0;

    // --- links ------------------------------------------------------------------------------
    n_fenqar_requestor* inv_requestor = nullptr;
    std::unique_ptr<n_fenqar_requestor> inv_report; // a nested report's adapter, owned
    n_fenqar_band* inv_band = nullptr;
    n_fenqar_line* inv_leftline = nullptr;
    n_fenqar_line* inv_rightline = nullptr;
    n_fenqar_line* inv_topline = nullptr;
    n_fenqar_line* inv_bottomline = nullptr;
    bool ib_hasborder = false;
    n_fenqar_object* inv_leftobject = nullptr;
    n_fenqar_object* inv_rightobject = nullptr;
    n_fenqar_object* inv_upobject = nullptr;
    n_fenqar_object* inv_downobject = nullptr;
    std::vector<n_fenqar_object*> inv_slideleftobjects;

    // --- operations -------------------------------------------------------------------------
    // Sets coltype ("char" for every character type) and seeds priorrowvalue.
    void of_setcoltype(const std::string& as_coltype);
    void of_setreport(std::unique_ptr<n_fenqar_requestor> anv_report);
    // The property capture: type, data type, font, format, colours, alignment, border, picture,
    // measured text. A report object whose nested adapter cannot be built becomes "tempobj".
    void of_setrequestor(n_fenqar_requestor* anv_requestor, n_fenqar_band* anv_band,
                         const std::string& as_type, const std::string& as_name);
    // Moves, resizes, shows or hides the object for report row al_row; true when the band's
    // rows must be rebuilt.
    bool of_updateposition(long al_row);
    void of_addslideupobject(n_fenqar_object* anv_object);
    // The last sheet row used by the object or by anything it slides up under.
    long of_getlastrow() const;
    void of_setposition(long ai_x1, long ai_y1, long ai_x2, long ai_y2, const std::string& as_x_exp,
                        const std::string& as_y_exp, const std::string& as_width_exp,
                        const std::string& as_height_exp);
    // The rectangle the measured text occupies inside the frame.
    long of_gettextrect_x1() const;
    long of_gettextrect_x2() const;
    long of_gettextrect_y2() const;
    // The last report row whose value the preceding sparse column wrote.
    long of_getlastwritevaluerow() const;
    // Decides cellkind and valuetype. The band does it when it takes the record; a record it
    // holds without that (a grid's cell box) is decided at its first output.
    void of_decidekind();
    kind of_cellkind() {
        if (cellkind == kind::undecided) of_decidekind();
        return cellkind;
    }

private:
    // The steps of of_setrequestor, in its order.
    struct Capture;
    void of_captureedit(Capture& c);
    void of_capturefont(Capture& c);
    void of_captureformat(Capture& c);
    void of_capturecolors(Capture& c);
    void of_capturepicture(Capture& c, long rows);
    void of_measuretext(Capture& c, long row);
    void of_settlewrap();
    // The step of of_updateposition that remeasures an auto-sized value.
    bool of_fittext(long row);
};

} // namespace fenqar
