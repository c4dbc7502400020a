// The platform-services object of one export: the workbook library's bindings, the Windows
// functions, units and font sizes, text measurement with its font cache, serial dates,
// colours and the locale-derived cell formats.
#pragma once

#include "fenqar/platform/workbook_entries.h"
#include "host/datawindow/value.h"
#include "host/win32/win32.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fenqar {

// Carries an export between a report and Windows: it drives a workbook library through handles,
// measures text with device fonts, and converts units, dates and colours into what a spreadsheet
// takes. The usual path is of_load, then addworkbook or addworkbookooxml, addworksheet, getcell
// and the set calls on those handles, then saveworkbook and destroyworkbook. Measuring runs beside
// this, using the cached fonts and the stored pixels per inch to turn text into widths and
// heights. The two small structs carry rectangles and sizes to and from the drawing calls.
struct ustr_fenqar_rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct ustr_fenqar_size {
    int32_t cx = 0, cy = 0;
};

// One cached font with the size of its space character, kept so that it need not be measured
// again. Copying the struct copies the handle, not the font, so a handle shared by two copies must
// go to deleteobject once.
struct ustr_font {
    uint32_t hfont = 0;
    std::string name;
    int16_t size = 0;
    bool bold = false;
    long spacecharwidth = 0;
    long spacecharheight = 0;
};

// Workbooks, sheets, cells, device contexts and fonts are plain uint32_t values here, so the
// compiler accepts a cell where a sheet is meant. Check the parameter name at each call.
class n_fenqar_helper {
public:
    // Text drawing flags.
    static constexpr uint32_t dt_top = 0, dt_left = 0, dt_center = 1, dt_right = 2, dt_vcenter = 4,
                              dt_bottom = 8, dt_wordbreak = 16, dt_singleline = 32,
                              dt_expandtabs = 64, dt_tabstop = 128, dt_noclip = 256,
                              dt_externalleading = 512, dt_calcrect = 1024, dt_noprefix = 2048,
                              dt_internal = 4096, dt_nofullwidthcharbreak = 524288;
    // Character sets.
    static constexpr uint32_t ansi_charset = 0, default_charset = 1, gb2312_charset = 134,
                              chinesebig5_charset = 136;
    // Device capability indexes.
    static constexpr int16_t logpixelsx = 88, logpixelsy = 90;
    // The workbook library's codes.
    static constexpr int16_t halign_general = 0, halign_left = 1, halign_center = 2,
                             halign_right = 3;
    // Zero means top here, while zero in the horizontal codes means general, so a zeroed alignment
    // is not neutral in both directions.
    static constexpr int16_t valign_top = 0, valign_center = 1, valign_bottom = 2;
    // Sides and styles are both int16_t and overlap: border_right and borderstyle_thin are both 1.
    // A side passed as a style compiles and draws the wrong border.
    static constexpr int16_t border_left = 0, border_right = 1, border_top = 2, border_bottom = 3;
    static constexpr int16_t borderstyle_none = 0, borderstyle_thin = 1, borderstyle_medinm = 2,
                             borderstyle_dashed = 3, borderstyle_dotted = 4, borderstyle_thick = 5,
                             borderstyle_double = 6, borderstyle_hair = 7;
    // Equals 2 to the power 29, above the largest 24-bit colour (16777215), so it cannot be
    // mistaken for a plain RGB value.
    static constexpr int32_t color_transparent = 536870912;

    n_fenqar_helper();
    ~n_fenqar_helper();
    // Copying is barred because two objects would hold the same module and font handles, with no
    // way to tell which one should release them.
    n_fenqar_helper(const n_fenqar_helper&) = delete;
    n_fenqar_helper& operator=(const n_fenqar_helper&) = delete;

    // --- the workbook library ---------------------------------------------------------------
    // Loads fenqar.so from the application folder and binds every entry by name. False when
    // the file cannot be loaded or lacks an entry: every binding then does nothing and answers
    // 0, so no call ever goes through a missing entry.
    bool of_load();
    // Destroy open workbooks first, since destroyworkbook itself needs the library.
    void of_unload();
    // Reads the flag, not il_hmodule: a module handle alone does not prove that every entry was
    // bound.
    bool of_isloaded() const { return loaded_; }

    uint32_t addworkbook();
    uint32_t addworkbookooxml();
    uint32_t addworksheet(uint32_t workbook, const std::string& name);
    // Answers 0 on failure. Zero together with an empty getsavefault means the library is not
    // loaded.
    int16_t saveworkbook(uint32_t workbook, const std::string& file);
    // Why the last saveworkbook answered 0; "" when it did not, or the library is not loaded.
    std::string getsavefault();
    int16_t destroyworkbook(uint32_t workbook);
    uint32_t getcell(uint32_t sheet, int32_t row, int16_t column);
    int16_t getxf(uint32_t cell);
    void setdeffontname(const std::string& name);
    void setdeffontsize(uint16_t points);
    void setprogress(uint32_t window);
    void setvalue(uint32_t cell, const std::string& text);
    // Integers convert to this overload. A date also goes in as a number, from of_getdoublevalue,
    // and needs setformat to show as a date.
    void setvalue(uint32_t cell, double value);
    void mergecells(uint32_t sheet, int32_t row1, int16_t column1, int32_t row2, int16_t column2);
    // Takes the kind of number getxf answers, so a format read from one cell can be given to
    // another.
    void setxf(uint32_t cell, int16_t xf);
    void setfontname(uint32_t cell, const std::string& name);
    void setfontsize(uint32_t cell, int16_t points);
    void setfontbold(uint32_t cell, bool on);
    void setfontitalic(uint32_t cell, bool on);
    void setfontunderline(uint32_t cell, bool on);
    void setfontstrikeout(uint32_t cell, bool on);
    void setformat(uint32_t cell, const std::string& format);
    void sethalignment(uint32_t cell, int16_t code);
    void setvalignment(uint32_t cell, int16_t code);
    void settextcolor(uint32_t cell, int32_t colour);
    void setbackcolor(uint32_t cell, int32_t colour);
    // The first argument is a sheet here but a cell in the two-argument form. The corners run row,
    // column, row, column.
    void setbackcolor(uint32_t sheet, int32_t row1, int16_t column1, int32_t row2, int16_t column2,
                      int32_t colour);
    void settextwrap(uint32_t cell, bool on);
    // Without a side argument, the second value is the style; in the next overload it is the side.
    void setborder(uint32_t cell, int16_t style, int32_t colour);
    void setborder(uint32_t cell, int16_t side, int16_t style, int32_t colour);
    void setdefrowheight(uint32_t sheet, uint16_t twips);
    void setdefcolwidth(uint32_t sheet, uint16_t width);
    // A twip is a twentieth of a point, so a 15-point row is 300. The 16-bit type ends at 65535,
    // and a larger value wraps round.
    void setrowheight(uint32_t sheet, int32_t row, uint16_t twips);
    void setcolumnwidth(uint32_t sheet, int32_t column, uint16_t width);
    void setpapersize(uint32_t sheet, int16_t code);
    void setprintcopies(uint32_t sheet, int16_t copies);
    // The order is left, right, top, bottom, unlike ustr_fenqar_rect, which has top second.
    void setmargin(uint32_t sheet, double left, double right, double top, double bottom);
    void setorientation(uint32_t sheet, int16_t code);
    void setprintcolor(uint32_t sheet, int16_t colour);
    void setprintscale(uint32_t sheet, int16_t percent);
    void setrepeatrows(uint32_t sheet, int32_t first, int32_t last);
    void setrepeatcolumns(uint32_t sheet, int16_t first, int16_t last);
    void setshowgridlines(uint32_t sheet, bool show);
    void setshowzerovalues(uint32_t sheet, bool show);
    void setfreeze(uint32_t sheet, int32_t rows, int32_t columns);
    void addhpagebreak(uint32_t sheet, int32_t row);

    // --- Windows functions ------------------------------------------------------------------
    uint32_t loadlibrarya(const std::string& file);
    uint32_t loadlibraryw(const std::string& file);
    uint32_t freelibrary(uint32_t module);
    uint32_t getmodulefilenamea(uint32_t module, std::string& buffer, uint32_t size);
    uint32_t getmodulefilenamew(uint32_t module, std::string& buffer, uint32_t size);
    uint32_t getlocaleinfoa(uint32_t locale, uint32_t type, std::string& buffer, uint32_t size);
    uint32_t getlocaleinfow(uint32_t locale, uint32_t type, std::string& buffer, uint32_t size);
    uint32_t getsyscolor(int16_t index);
    uint32_t gettextextentpoint32a(uint32_t dc, const std::string& text, uint32_t count,
                                   ustr_fenqar_size& size);
    uint32_t gettextextentpoint32w(uint32_t dc, const std::string& text, uint32_t count,
                                   ustr_fenqar_size& size);
    // Each context obtained here goes back through releasedc with the same window.
    uint32_t getdc(uint32_t window);
    uint32_t releasedc(uint32_t window, uint32_t dc);
    // Answers the object selected before. Keep it and select it back before passing a font to
    // deleteobject, because Windows does not delete an object properly while it is selected.
    uint32_t selectobject(uint32_t dc, uint32_t object);
    uint32_t createfonta(uint32_t h, uint32_t w, uint32_t e, uint32_t o, uint32_t weight,
                         uint32_t i, uint32_t u, uint32_t s, uint32_t c, uint32_t op, uint32_t cp,
                         uint32_t q, uint32_t paf, const std::string& face);
    uint32_t createfontw(uint32_t h, uint32_t w, uint32_t e, uint32_t o, uint32_t weight,
                         uint32_t i, uint32_t u, uint32_t s, uint32_t c, uint32_t op, uint32_t cp,
                         uint32_t q, uint32_t paf, const std::string& face);
    uint32_t createcompatibledc(uint32_t dc);
    // Windows keeps a 64-bit product and rounds to nearest: 10 points at 96 pixels per inch is 10
    // * 96 / 72 = 13.33, giving 13. It answers -1 when c is 0 or the result overflows.
    int32_t muldiv(int32_t a, int32_t b, int32_t c);
    int16_t getdevicecaps(uint32_t dc, int16_t index);
    uint32_t deleteobject(uint32_t object);
    uint32_t drawtexta(uint32_t dc, const std::string& text, int32_t count, ustr_fenqar_rect& rect,
                       uint32_t format);
    uint32_t drawtextw(uint32_t dc, const std::string& text, int32_t count, ustr_fenqar_rect& rect,
                       uint32_t format);

    // --- own operations ---------------------------------------------------------------------
    double of_getpbver();
    // The version the runtime's revisions stand for: a minor revision of 5 counts as a half.
    static double runtime_version(int major, int minor);
    // Whether the wide (W) Windows functions serve that runtime: the one rule every call that
    // has both forms follows.
    static bool wide_for(double version);
    // The folder of the running program, ending in "/".
    std::string of_getapppath();
    // Chooses between the A and W forms by the rule in wide_for, so callers need not name one. The
    // overload without arguments fills the format strings instead.
    uint32_t of_getlocaleinfo(uint32_t locale, uint32_t lctype, std::string& lplcdata,
                              uint32_t cchdata);
    // Windows reads a negative height as character height without internal leading. As h is
    // unsigned, -13 travels as 4294967283 and must keep its 32 bits.
    uint32_t of_createfont(uint32_t h, uint32_t w1, uint32_t e, uint32_t o, uint32_t w2, uint32_t i,
                           uint32_t u, uint32_t s, uint32_t c, uint32_t op, uint32_t cp, uint32_t q,
                           uint32_t paf, const std::string& f);
    uint32_t of_gettextextentpoint32(uint32_t hdc, const std::string& lpsz, uint32_t cbstring,
                                     ustr_fenqar_size& lpsize);
    // With dt_calcrect Windows draws nothing and resizes lprect to fit. Adding dt_wordbreak (1024
    // + 16 = 1040) keeps the width and extends the bottom, so the width must be set beforehand.
    uint32_t of_drawtext(uint32_t hdc, const std::string& lpstr, int32_t ncount,
                         ustr_fenqar_rect& lprect, uint32_t wformat);
    // The result can be absent, which differs from 0, so test it before use.
    std::optional<long> of_lastpos(const std::optional<std::string>& as_source,
                                   const std::optional<std::string>& as_target,
                                   std::optional<long> al_start);
    std::optional<long> of_lastpos(const std::optional<std::string>& as_source,
                                   const std::optional<std::string>& as_target);

    // --- units and font sizes ---------------------------------------------------------------
    double of_cmtoinch(double ad_value) const;
    double of_inchtocm(double ad_value) const;
    // Whole pixels lose the fraction: at 96 per inch, 2 cm is 75.59 pixels, and converting 75 or
    // 76 back gives about 1.98 or 2.01 cm. Avoid repeated round trips.
    long of_cmtopixels(double ad_value) const;
    long of_inchtopixels(double ad_value) const;
    double of_pixelstoinch(long al_value) const;
    double of_pixelstocm(long al_value) const;
    int16_t of_getfontsize(long ai_fontheight, const std::string& as_units) const;
    int16_t of_getlogpixelsx() const { return ii_logpixelsx; }
    int16_t of_getlogpixelsy() const { return ii_logpixelsy; }

    // --- text measurement -------------------------------------------------------------------
    void of_calctextrect(const std::string& as_text, const std::string& as_fontname,
                         int16_t ai_fontsize, bool ab_fontbold, long ai_width, long ai_height,
                         const std::string& as_alignment, bool ab_autoheight, long& ai_textwidth,
                         long& ai_textheight, long& ai_spacecharwidth, long& ai_spacecharheight,
                         bool& ab_wraptext);
    // Refers to the live cache. Adding a font may move the elements, so do not hold a pointer to
    // one across a measuring call.
    const std::vector<ustr_font>& fonts() const { return istr_fonts; }
    // Pixels a spreadsheet keeps around a cell's text in this font: a quarter of a digit on
    // either side, rounded up, and the grid line (5 for the 7-pixel digit of a 10-point Arial).
    long of_getcellpadding(const std::string& as_fontname, int16_t ai_fontsize, bool ab_fontbold);

    // --- serial dates and colours -----------------------------------------------------------
    // Days from 1899-12-30 as the spreadsheet counts them (its day 60 is 1900-02-29, so a day
    // before 1900-03-01 counts one less); absent before 1900-01-01, which it cannot show.
    std::optional<double> of_getdoublevalue(const host::DateTime& adt_value) const;
    // 1900-02-28 lies 60 days after the base and counts as 59, while 1900-03-01 counts as 61, so
    // 60 is never answered.
    std::optional<double> of_getdoublevalue(const host::Date& ad_value) const;
    // Not optional, because a time alone has no date that could fall before 1900. In the
    // spreadsheet's day count, 18:00 is 0.75.
    double of_getdoublevalue(const host::Time& at_value) const;
    int32_t of_getcolor(int32_t al_color);

    // --- locale-derived cell formats --------------------------------------------------------
    void of_getlocaleinfo();
    // This getter and those after it return references to the fields, so a later
    // of_getlocaleinfo() changes what a held reference shows. Copy the string to keep it.
    const std::string& of_get_decmialseparator() const { return is_decmial_separator; }
    const std::string& of_get_decimalformat() const { return is_format_decimal; }
    const std::string& of_get_currentformat() const { return is_format_current; }
    const std::string& of_get_shortdateformat() const { return is_format_shortdate; }
    const std::string& of_get_longdateformat() const { return is_format_longdate; }
    const std::string& of_get_timeformat() const { return is_format_time; }

private:
    bool wide();
    std::string locale_query(uint32_t type);

    uint32_t il_hmodule = 0;
    std::string is_path;
    std::vector<ustr_font> istr_fonts;
    double id_pbver = 0;
    // Pixels per inch, 0 until set. Converting pixels to inches divides by it, so it must be
    // filled first.
    int16_t ii_logpixelsx = 0;
    int16_t ii_logpixelsy = 0;
    std::string is_decmial_separator, is_format_decimal, is_format_current, is_format_shortdate,
        is_format_longdate, is_format_time;

    bool loaded_ = false;
    // The bound entries lie inside the module held in il_hmodule and are usable only while it
    // stays loaded.
    WorkbookEntries wb_;
};

} // namespace fenqar
