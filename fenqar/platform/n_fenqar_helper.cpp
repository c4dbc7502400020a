/*
 * Gives the export its access to the platform and the workbook library: function pointers found by
 * name at run time, with thin methods that forward to them. An entry that is not bound answers
 * zero, so the workbook methods have no effect until of_load has succeeded. On top of these stand
 * the conversions the layout needs: units to pixels and font points, text to a measured rectangle,
 * dates to serial numbers, report colours to RGB. The constructor reads the screen resolution and
 * then the locale formats; the resolution, runtime version, program folder and measuring fonts are
 * kept for later calls.
 */
#include "fenqar/platform/n_fenqar_helper.h"

#include "fenqar/platform/locale_notation.h"
#include "fenqar/platform/string_utils.h"
#include "host/base/text.h"
#include "host/base/utf8.h"
#include "host/datawindow/expr/calendar.h"
#include "host/ui/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fenqar {

namespace {

namespace w = fenqar::win32;

// The Windows functions, bound by name once.
struct WinEntries {
    template <class F>
    static F* bind(const char* name) {
        // The template argument is the function's declared type, so each pointer below is checked
        // against its declaration at compile time. The name is an ordinary string the compiler
        // cannot check: a misspelt one is noticed only when the lookup runs.
        return w::system_function<F>(name);
    }
    decltype(&w::LoadLibraryA) LoadLibraryA = bind<decltype(w::LoadLibraryA)>("LoadLibraryA");
    decltype(&w::LoadLibraryW) LoadLibraryW = bind<decltype(w::LoadLibraryW)>("LoadLibraryW");
    decltype(&w::FreeLibrary) FreeLibrary = bind<decltype(w::FreeLibrary)>("FreeLibrary");
    decltype(&w::GetProcAddress) GetProcAddress =
        bind<decltype(w::GetProcAddress)>("GetProcAddress");
    decltype(&w::GetModuleHandleW) GetModuleHandleW =
        bind<decltype(w::GetModuleHandleW)>("GetModuleHandleW");
    decltype(&w::GetModuleFileNameA) GetModuleFileNameA =
        bind<decltype(w::GetModuleFileNameA)>("GetModuleFileNameA");
    decltype(&w::GetModuleFileNameW) GetModuleFileNameW =
        bind<decltype(w::GetModuleFileNameW)>("GetModuleFileNameW");
    decltype(&w::GetLocaleInfoA) GetLocaleInfoA =
        bind<decltype(w::GetLocaleInfoA)>("GetLocaleInfoA");
    decltype(&w::GetLocaleInfoW) GetLocaleInfoW =
        bind<decltype(w::GetLocaleInfoW)>("GetLocaleInfoW");
    decltype(&w::GetSysColor) GetSysColor = bind<decltype(w::GetSysColor)>("GetSysColor");
    decltype(&w::GetTextExtentPoint32A) GetTextExtentPoint32A =
        bind<decltype(w::GetTextExtentPoint32A)>("GetTextExtentPoint32A");
    decltype(&w::GetTextExtentPoint32W) GetTextExtentPoint32W =
        bind<decltype(w::GetTextExtentPoint32W)>("GetTextExtentPoint32W");
    decltype(&w::GetDC) GetDC = bind<decltype(w::GetDC)>("GetDC");
    decltype(&w::ReleaseDC) ReleaseDC = bind<decltype(w::ReleaseDC)>("ReleaseDC");
    decltype(&w::SelectObject) SelectObject = bind<decltype(w::SelectObject)>("SelectObject");
    decltype(&w::CreateFontA) CreateFontA = bind<decltype(w::CreateFontA)>("CreateFontA");
    decltype(&w::CreateFontW) CreateFontW = bind<decltype(w::CreateFontW)>("CreateFontW");
    decltype(&w::CreateCompatibleDC) CreateCompatibleDC =
        bind<decltype(w::CreateCompatibleDC)>("CreateCompatibleDC");
    decltype(&w::MulDiv) MulDiv = bind<decltype(w::MulDiv)>("MulDiv");
    decltype(&w::GetDeviceCaps) GetDeviceCaps = bind<decltype(w::GetDeviceCaps)>("GetDeviceCaps");
    decltype(&w::DeleteObject) DeleteObject = bind<decltype(w::DeleteObject)>("DeleteObject");
    decltype(&w::DrawTextA) DrawTextA = bind<decltype(w::DrawTextA)>("DrawTextA");
    decltype(&w::DrawTextW) DrawTextW = bind<decltype(w::DrawTextW)>("DrawTextW");
};

// The table is filled at the first call, which the constructor of the first helper makes through
// getdc, and is shared by all helpers after that. The language runs the initialisation of a local
// static once, even when several threads arrive together.
const WinEntries& win() {
    static const WinEntries entries;
    return entries;
}

// Calls a bound entry, or answers the empty result when it is not bound.
template <class R, class... P, class... A>
R call(R (*f)(P...), A&&... args) {
    // R() is 0 for numbers and handles, a null pointer for text and nothing for void, so callers
    // can test the result without asking first whether the entry was bound. The argument types are
    // deduced apart from the parameter types, which lets ordinary conversions happen at the call.
    if (!f) return R();
    return f(std::forward<A>(args)...);
}

// A text buffer handed to Windows: `size` bytes, read back up to the terminator.
template <class F>
uint32_t with_buffer(std::string& buffer, uint32_t size, F&& f) {
    // The caller's string is replaced, not filled in place: what it held before, such as padding
    // blanks, never reaches the function. If the function writes nothing, the zeroed bytes make
    // the result an empty string, which the locale and path code rely on to recognise a missing
    // answer.
    std::string tmp(size, '\0');
    uint32_t r = f(tmp.data(), size);
    // With size 0 the call only asks for a length, so the caller's string is left as it was.
    if (size > 0) {
        tmp.resize(std::strlen(tmp.c_str()));
        buffer = tmp;
    }
    return r;
}

w::RECT to_rect(const ustr_fenqar_rect& r) {
    return w::RECT{r.left, r.top, r.right, r.bottom};
}
void from_rect(const w::RECT& r, ustr_fenqar_rect& out) {
    out = ustr_fenqar_rect{r.left, r.top, r.right, r.bottom};
}

constexpr double cm_per_inch = 2.54;

} // namespace

n_fenqar_helper::n_fenqar_helper() {
    // Window 0 stands for the whole screen. Its device context is needed just for the two
    // resolution queries and is given back before the locale is read.
    uint32_t dc = getdc(0);
    ii_logpixelsx = getdevicecaps(dc, logpixelsx);
    ii_logpixelsy = getdevicecaps(dc, logpixelsy);
    // Every conversion divides by the resolution: a screen that answers none counts as 96.
    if (ii_logpixelsx <= 0) ii_logpixelsx = 96;
    if (ii_logpixelsy <= 0) ii_logpixelsy = 96;
    releasedc(0, dc);
    of_getlocaleinfo();
}

n_fenqar_helper::~n_fenqar_helper() {
    // The measuring fonts live as long as the helper, because of_calctextrect finds them again by
    // name, size and weight. An entry with handle 0 records a font that could not be made and has
    // nothing to delete.
    for (const ustr_font& f : istr_fonts)
        if (f.hfont != 0) deleteobject(f.hfont);
}

// --- the workbook library -----------------------------------------------------------------

bool n_fenqar_helper::of_load() {
    // A second call is free once the library is bound. After a failure loaded_ stays false, so the
    // next call tries the file again.
    if (loaded_) return true;
    std::string file = of_getapppath() + "fenqar.so";
    il_hmodule = wide() ? loadlibraryw(file) : loadlibrarya(file);
    if (il_hmodule == 0) return false;
    // The pointers are collected in a local set and copied to wb_ only when the whole list was
    // found. Thus wb_ is either complete or empty, and no export can run with some of its calls
    // silently doing nothing.
    WorkbookEntries e;
    bool all = true;
#define FENQAR_BIND_ENTRY(name, ...)                                                               \
    e.name = reinterpret_cast<decltype(e.name)>(win().GetProcAddress(il_hmodule, #name));          \
    all = all && e.name != nullptr;
    // The list macro expands the binding step once per entry, using the entry's name both as the
    // member and as the exported symbol. Adding a name to the list therefore makes it compulsory:
    // a library without it is refused as a whole.
    FENQAR_WORKBOOK_ENTRIES(FENQAR_BIND_ENTRY)
#undef FENQAR_BIND_ENTRY
    if (!all) {
        // A library that lacks an entry is not ours: bind none of it.
        of_unload();
        return false;
    }
    wb_ = e;
    loaded_ = true;
    return true;
}

// The pointers are cleared before the module is released, so a later forwarder finds null and
// answers zero instead of jumping into code that is no longer mapped. It may be called with
// nothing loaded, and of_load may be called again afterwards.
void n_fenqar_helper::of_unload() {
    wb_ = WorkbookEntries{};
    loaded_ = false;
    if (il_hmodule != 0) {
        freelibrary(il_hmodule);
        il_hmodule = 0;
    }
}

// From here to the page breaks each method passes its arguments to one library entry. Workbooks,
// sheets and cells travel as 32-bit handles, and a handle of 0 comes back while the library is not
// loaded.
uint32_t n_fenqar_helper::addworkbook() {
    return call(wb_.AddWorkBook);
}
uint32_t n_fenqar_helper::addworkbookooxml() {
    return call(wb_.AddWorkBookOOXML);
}
uint32_t n_fenqar_helper::addworksheet(uint32_t workbook, const std::string& name) {
    return call(wb_.AddWorkSheet, workbook, name.c_str());
}
int16_t n_fenqar_helper::saveworkbook(uint32_t workbook, const std::string& file) {
    return call(wb_.SaveWorkBook, workbook, file.c_str());
}
std::string n_fenqar_helper::getsavefault() {
    // The entry may answer null, and does through call when it is not bound. A std::string must
    // not be built from null, so that case becomes an empty text.
    const char* fault = call(wb_.GetSaveFault);
    return fault != nullptr ? fault : "";
}
int16_t n_fenqar_helper::destroyworkbook(uint32_t workbook) {
    return call(wb_.DestroyWorkBook, workbook);
}
uint32_t n_fenqar_helper::getcell(uint32_t sheet, int32_t row, int16_t column) {
    return call(wb_.GetCell, sheet, row, column);
}
int16_t n_fenqar_helper::getxf(uint32_t cell) {
    return call(wb_.GetXF, cell);
}
void n_fenqar_helper::setdeffontname(const std::string& name) {
    call(wb_.SetDefFontName, name.c_str());
}
void n_fenqar_helper::setdeffontsize(uint16_t points) {
    call(wb_.SetDefFontSize, points);
}
void n_fenqar_helper::setprogress(uint32_t window) {
    call(wb_.SetProgress, window);
}
void n_fenqar_helper::setvalue(uint32_t cell, const std::string& text) {
    // Only the pointer is handed over, without a length, so the text ends for the library at its
    // first zero byte.
    call(wb_.SetValueString, cell, text.c_str());
}
void n_fenqar_helper::setvalue(uint32_t cell, double value) {
    call(wb_.SetValueDouble, cell, value);
}
void n_fenqar_helper::mergecells(uint32_t sheet, int32_t row1, int16_t column1, int32_t row2,
                                 int16_t column2) {
    call(wb_.MergeCells, sheet, row1, column1, row2, column2);
}
void n_fenqar_helper::setxf(uint32_t cell, int16_t xf) {
    call(wb_.SetXF, cell, xf);
}
void n_fenqar_helper::setfontname(uint32_t cell, const std::string& name) {
    call(wb_.SetFontName, cell, name.c_str());
}
void n_fenqar_helper::setfontsize(uint32_t cell, int16_t points) {
    call(wb_.SetFontSize, cell, points);
}
void n_fenqar_helper::setfontbold(uint32_t cell, bool on) {
    // The flags cross the library boundary as 32-bit integers, 0 or 1, since the size of a C++
    // bool is not something two separately built modules should depend on. The other on/off
    // setters do the same.
    call(wb_.SetFontBold, cell, int32_t{on});
}
void n_fenqar_helper::setfontitalic(uint32_t cell, bool on) {
    call(wb_.SetFontItalic, cell, int32_t{on});
}
void n_fenqar_helper::setfontunderline(uint32_t cell, bool on) {
    call(wb_.SetFontUnderline, cell, int32_t{on});
}
void n_fenqar_helper::setfontstrikeout(uint32_t cell, bool on) {
    call(wb_.SetFontStrikeout, cell, int32_t{on});
}
void n_fenqar_helper::setformat(uint32_t cell, const std::string& format) {
    call(wb_.SetFormat, cell, format.c_str());
}
void n_fenqar_helper::sethalignment(uint32_t cell, int16_t code) {
    call(wb_.SetHAlignment, cell, code);
}
void n_fenqar_helper::setvalignment(uint32_t cell, int16_t code) {
    call(wb_.SetVAlignment, cell, code);
}
void n_fenqar_helper::settextcolor(uint32_t cell, int32_t colour) {
    call(wb_.SetTextColor, cell, colour);
}
void n_fenqar_helper::setbackcolor(uint32_t cell, int32_t colour) {
    call(wb_.SetBackColor1, cell, colour);
}
// This form colours a rectangle of cells given by sheet, rows and columns, while the one above
// takes the handle of a single cell. Both first arguments are plain 32-bit handles, so only the
// number of arguments keeps the two apart.
void n_fenqar_helper::setbackcolor(uint32_t sheet, int32_t row1, int16_t column1, int32_t row2,
                                   int16_t column2, int32_t colour) {
    call(wb_.SetBackColor2, sheet, row1, column1, row2, column2, colour);
}
void n_fenqar_helper::settextwrap(uint32_t cell, bool on) {
    call(wb_.SetTextWrap, cell, int32_t{on});
}
void n_fenqar_helper::setborder(uint32_t cell, int16_t style, int32_t colour) {
    call(wb_.SetBorder1, cell, style, colour);
}
// The form with four arguments sets one side of the cell; the one with three gives no side. An
// argument left out by mistake still compiles, with the side read as the style and the style as
// the colour.
void n_fenqar_helper::setborder(uint32_t cell, int16_t side, int16_t style, int32_t colour) {
    call(wb_.SetBorder2, cell, side, style, colour);
}
void n_fenqar_helper::setdefrowheight(uint32_t sheet, uint16_t twips) {
    call(wb_.SetDefRowHeight, sheet, twips);
}
void n_fenqar_helper::setdefcolwidth(uint32_t sheet, uint16_t width) {
    call(wb_.SetDefColWidth, sheet, width);
}
void n_fenqar_helper::setrowheight(uint32_t sheet, int32_t row, uint16_t twips) {
    call(wb_.SetRowHeight, sheet, row, twips);
}
void n_fenqar_helper::setcolumnwidth(uint32_t sheet, int32_t column, uint16_t width) {
    call(wb_.SetColumnWidth, sheet, column, width);
}
void n_fenqar_helper::setpapersize(uint32_t sheet, int16_t code) {
    call(wb_.SetPaperSize, sheet, code);
}
void n_fenqar_helper::setprintcopies(uint32_t sheet, int16_t copies) {
    call(wb_.SetPrintCopies, sheet, copies);
}
void n_fenqar_helper::setmargin(uint32_t sheet, double left, double right, double top,
                                double bottom) {
    call(wb_.SetMargin, sheet, left, right, top, bottom);
}
void n_fenqar_helper::setorientation(uint32_t sheet, int16_t code) {
    call(wb_.SetOrientation, sheet, code);
}
void n_fenqar_helper::setprintcolor(uint32_t sheet, int16_t colour) {
    call(wb_.SetPrintColor, sheet, colour);
}
void n_fenqar_helper::setprintscale(uint32_t sheet, int16_t percent) {
    call(wb_.SetPrintScale, sheet, percent);
}
void n_fenqar_helper::setrepeatrows(uint32_t sheet, int32_t first, int32_t last) {
    call(wb_.SetRepeatRows, sheet, first, last);
}
void n_fenqar_helper::setrepeatcolumns(uint32_t sheet, int16_t first, int16_t last) {
    call(wb_.SetRepeatColumns, sheet, first, last);
}
void n_fenqar_helper::setshowgridlines(uint32_t sheet, bool show) {
    call(wb_.SetShowGridLines, sheet, int32_t{show});
}
void n_fenqar_helper::setshowzerovalues(uint32_t sheet, bool show) {
    call(wb_.SetShowZeroValues, sheet, int32_t{show});
}
void n_fenqar_helper::setfreeze(uint32_t sheet, int32_t rows, int32_t columns) {
    call(wb_.SetFreeze, sheet, rows, columns);
}
void n_fenqar_helper::addhpagebreak(uint32_t sheet, int32_t row) {
    call(wb_.AddHPageBreak, sheet, row);
}

// --- Windows functions --------------------------------------------------------------------

uint32_t n_fenqar_helper::loadlibrarya(const std::string& file) {
    return call(win().LoadLibraryA, file.c_str());
}
uint32_t n_fenqar_helper::loadlibraryw(const std::string& file) {
    return call(win().LoadLibraryW, file.c_str());
}
uint32_t n_fenqar_helper::freelibrary(uint32_t module) {
    return static_cast<uint32_t>(call(win().FreeLibrary, module));
}
uint32_t n_fenqar_helper::getmodulefilenamea(uint32_t module, std::string& buffer, uint32_t size) {
    return with_buffer(buffer, size, [&](char* b, uint32_t n) {
        return call(win().GetModuleFileNameA, module, b, n);
    });
}
uint32_t n_fenqar_helper::getmodulefilenamew(uint32_t module, std::string& buffer, uint32_t size) {
    return with_buffer(buffer, size, [&](char* b, uint32_t n) {
        return call(win().GetModuleFileNameW, module, b, n);
    });
}
uint32_t n_fenqar_helper::getlocaleinfoa(uint32_t locale, uint32_t type, std::string& buffer,
                                         uint32_t size) {
    return with_buffer(buffer, size, [&](char* b, uint32_t n) {
        return static_cast<uint32_t>(
            call(win().GetLocaleInfoA, locale, type, b, static_cast<int32_t>(n)));
    });
}
uint32_t n_fenqar_helper::getlocaleinfow(uint32_t locale, uint32_t type, std::string& buffer,
                                         uint32_t size) {
    return with_buffer(buffer, size, [&](char* b, uint32_t n) {
        return static_cast<uint32_t>(
            call(win().GetLocaleInfoW, locale, type, b, static_cast<int32_t>(n)));
    });
}
uint32_t n_fenqar_helper::getsyscolor(int16_t index) {
    return call(win().GetSysColor, int32_t{index});
}
uint32_t n_fenqar_helper::gettextextentpoint32a(uint32_t dc, const std::string& text,
                                                uint32_t count, ustr_fenqar_size& size) {
    // The size is copied into the platform's structure and back out. When the function is not
    // bound or writes nothing, the caller's values return unchanged, so the result rather than the
    // size tells whether the text was measured.
    w::SIZE s{size.cx, size.cy};
    auto r = call(win().GetTextExtentPoint32A, dc, text.c_str(), static_cast<int32_t>(count), &s);
    size = ustr_fenqar_size{s.cx, s.cy};
    return static_cast<uint32_t>(r);
}
uint32_t n_fenqar_helper::gettextextentpoint32w(uint32_t dc, const std::string& text,
                                                uint32_t count, ustr_fenqar_size& size) {
    w::SIZE s{size.cx, size.cy};
    auto r = call(win().GetTextExtentPoint32W, dc, text.c_str(), static_cast<int32_t>(count), &s);
    size = ustr_fenqar_size{s.cx, s.cy};
    return static_cast<uint32_t>(r);
}
uint32_t n_fenqar_helper::getdc(uint32_t window) {
    return call(win().GetDC, window);
}
uint32_t n_fenqar_helper::releasedc(uint32_t window, uint32_t dc) {
    return static_cast<uint32_t>(call(win().ReleaseDC, window, dc));
}
uint32_t n_fenqar_helper::selectobject(uint32_t dc, uint32_t object) {
    return call(win().SelectObject, dc, object);
}
uint32_t n_fenqar_helper::createfonta(uint32_t h, uint32_t w, uint32_t e, uint32_t o,
                                      uint32_t weight, uint32_t i, uint32_t u, uint32_t s,
                                      uint32_t c, uint32_t op, uint32_t cp, uint32_t q,
                                      uint32_t paf, const std::string& face) {
    // Height, width, angles and weight are signed in the platform's declaration but unsigned in
    // this interface. A negative height, as of_calctextrect passes, survives the trip through
    // uint32_t and is restored by the cast here.
    return call(win().CreateFontA, static_cast<int32_t>(h), static_cast<int32_t>(w),
                static_cast<int32_t>(e), static_cast<int32_t>(o), static_cast<int32_t>(weight), i,
                u, s, c, op, cp, q, paf, face.c_str());
}
uint32_t n_fenqar_helper::createfontw(uint32_t h, uint32_t w, uint32_t e, uint32_t o,
                                      uint32_t weight, uint32_t i, uint32_t u, uint32_t s,
                                      uint32_t c, uint32_t op, uint32_t cp, uint32_t q,
                                      uint32_t paf, const std::string& face) {
    return call(win().CreateFontW, static_cast<int32_t>(h), static_cast<int32_t>(w),
                static_cast<int32_t>(e), static_cast<int32_t>(o), static_cast<int32_t>(weight), i,
                u, s, c, op, cp, q, paf, face.c_str());
}
uint32_t n_fenqar_helper::createcompatibledc(uint32_t dc) {
    return call(win().CreateCompatibleDC, dc);
}
int32_t n_fenqar_helper::muldiv(int32_t a, int32_t b, int32_t c) {
    return call(win().MulDiv, a, b, c);
}
int16_t n_fenqar_helper::getdevicecaps(uint32_t dc, int16_t index) {
    return static_cast<int16_t>(call(win().GetDeviceCaps, dc, int32_t{index}));
}
uint32_t n_fenqar_helper::deleteobject(uint32_t object) {
    return static_cast<uint32_t>(call(win().DeleteObject, object));
}
uint32_t n_fenqar_helper::drawtexta(uint32_t dc, const std::string& text, int32_t count,
                                    ustr_fenqar_rect& rect, uint32_t format) {
    // The rectangle goes both ways: on entry it gives the frame, and with dt_calcrect the function
    // draws nothing and writes back the extent the text needs.
    w::RECT r = to_rect(rect);
    auto result = call(win().DrawTextA, dc, text.c_str(), count, &r, format);
    from_rect(r, rect);
    return static_cast<uint32_t>(result);
}
uint32_t n_fenqar_helper::drawtextw(uint32_t dc, const std::string& text, int32_t count,
                                    ustr_fenqar_rect& rect, uint32_t format) {
    w::RECT r = to_rect(rect);
    auto result = call(win().DrawTextW, dc, text.c_str(), count, &r, format);
    from_rect(r, rect);
    return static_cast<uint32_t>(result);
}

// --- own operations -----------------------------------------------------------------------

bool n_fenqar_helper::wide() {
    // This one test chooses between the A and W form of each paired function used below. The
    // answer follows the version of the running host, not the build.
    return wide_for(of_getpbver());
}

double n_fenqar_helper::of_getpbver() {
    // Zero means not known yet. A failed query leaves it at zero, so the narrow functions are used
    // for now and the next call asks again.
    if (id_pbver != 0) return id_pbver;
    host::ui::Environment env;
    if (host::ui::GetEnvironment(env) != 1) return id_pbver;
    id_pbver = runtime_version(env.PBMajorRevision, env.PBMinorRevision);
    return id_pbver;
}

double n_fenqar_helper::runtime_version(int major, int minor) {
    // Only a minor revision of 5 counts: 12 and 5 give 12.5, while 12 and 1 give 12.0.
    return major + (minor == 5 ? 0.5 : 0.0);
}

bool n_fenqar_helper::wide_for(double version) {
    return version >= 10.0;
}

std::string n_fenqar_helper::of_getapppath() {
    if (!is_path.empty()) return is_path;
    // Paths here are longer than 255 bytes at times: a cut path would name another folder, so
    // the buffer grows until the whole path fits.
    std::string buffer;
    uint32_t program = host::ui::ApplicationHandle();
    // The sizes tried are 255, 1023, 4095, 16383 and 65535 bytes; the last is the limit, whatever
    // the length of the path.
    for (uint32_t size = 255; size <= 65535; size = size * 4 + 3) {
        buffer.assign(size, ' ');
        uint32_t n = wide() ? getmodulefilenamew(program, buffer, size)
                            : getmodulefilenamea(program, buffer, size);
        // A cut path is reported with a length equal to the buffer size, so a smaller number
        // proves that it fitted. A failure answers 0 and also ends the loop, with an empty buffer
        // that leads to "/" below.
        if (n < size) break;
    }
    // The folder is the text up to and including the last "/"; positions count characters.
    long last = of_lastpos(buffer, std::string("/")).value_or(0);
    if (last <= 0) {
        is_path = "/";
        return is_path;
    }
    // Turns the character position into a byte offset by counting lead bytes, and stops at the
    // character after the last "/". For "/opt/app/run" the position is 9, the tenth character
    // starts at byte 9, and "/opt/app/" remains. Cutting at byte `last` directly would go wrong as
    // soon as a folder name holds a character of several bytes.
    size_t end = 0;
    for (long chars = 0; end < buffer.size(); ++end) {
        if (host::base::utf8::is_lead(buffer[end]) && chars++ == last) break;
    }
    is_path = buffer.substr(0, end);
    return is_path;
}

uint32_t n_fenqar_helper::of_getlocaleinfo(uint32_t locale, uint32_t lctype, std::string& lplcdata,
                                           uint32_t cchdata) {
    return wide() ? getlocaleinfow(locale, lctype, lplcdata, cchdata)
                  : getlocaleinfoa(locale, lctype, lplcdata, cchdata);
}

uint32_t n_fenqar_helper::of_createfont(uint32_t h, uint32_t w1, uint32_t e, uint32_t o,
                                        uint32_t w2, uint32_t i, uint32_t u, uint32_t s, uint32_t c,
                                        uint32_t op, uint32_t cp, uint32_t q, uint32_t paf,
                                        const std::string& f) {
    return wide() ? createfontw(h, w1, e, o, w2, i, u, s, c, op, cp, q, paf, f)
                  : createfonta(h, w1, e, o, w2, i, u, s, c, op, cp, q, paf, f);
}

uint32_t n_fenqar_helper::of_gettextextentpoint32(uint32_t hdc, const std::string& lpsz,
                                                  uint32_t cbstring, ustr_fenqar_size& lpsize) {
    return wide() ? gettextextentpoint32w(hdc, lpsz, cbstring, lpsize)
                  : gettextextentpoint32a(hdc, lpsz, cbstring, lpsize);
}

uint32_t n_fenqar_helper::of_drawtext(uint32_t hdc, const std::string& lpstr, int32_t ncount,
                                      ustr_fenqar_rect& lprect, uint32_t wformat) {
    return wide() ? drawtextw(hdc, lpstr, ncount, lprect, wformat)
                  : drawtexta(hdc, lpstr, ncount, lprect, wformat);
}

std::optional<long> n_fenqar_helper::of_lastpos(const std::optional<std::string>& as_source,
                                                const std::optional<std::string>& as_target,
                                                std::optional<long> al_start) {
    return fenqar::of_lastpos(as_source, as_target, al_start);
}

std::optional<long> n_fenqar_helper::of_lastpos(const std::optional<std::string>& as_source,
                                                const std::optional<std::string>& as_target) {
    return fenqar::of_lastpos(as_source, as_target);
}

// --- units and font sizes -----------------------------------------------------------------

double n_fenqar_helper::of_cmtoinch(double ad_value) const {
    return ad_value / cm_per_inch;
}
double n_fenqar_helper::of_inchtocm(double ad_value) const {
    return ad_value * cm_per_inch;
}

namespace {

// A double as a long; values no long holds (and NaN) give 0 instead of undefined behaviour.
long to_long(double d) {
    return (std::isfinite(d) && std::fabs(d) < 2147483647.0) ? static_cast<long>(d) : 0;
}

} // namespace

long n_fenqar_helper::of_cmtopixels(double ad_value) const {
    // Rounds to the nearest pixel, whereas of_inchtopixels drops the fraction; the same length can
    // thus differ by one pixel depending on its unit. Both use the vertical resolution.
    return to_long(std::round((ad_value * ii_logpixelsy) / cm_per_inch));
}

long n_fenqar_helper::of_inchtopixels(double ad_value) const {
    return to_long(std::trunc(ad_value * ii_logpixelsy));
}

double n_fenqar_helper::of_pixelstoinch(long al_value) const {
    return static_cast<double>(al_value) / ii_logpixelsy;
}

double n_fenqar_helper::of_pixelstocm(long al_value) const {
    // Exact rational arithmetic: value = pixels * 254 / (resolution * 100).
    const long long num = static_cast<long long>(al_value) * 254;
    // At 96 dots per inch, 96 pixels give 24384 / 9600 = 2.54. Keeping numerator and denominator
    // as integers lets the step to tenths below divide exactly, without a binary fraction falling
    // just under a whole tenth.
    const long long den = static_cast<long long>(ii_logpixelsy) * 100;
    // The value formatted with three places, halves away from zero.
    long long thousandths =
        std::llround(static_cast<double>(num * 1000) / static_cast<double>(den));
    // A value less than 0.015 beyond a tenth, at three places, is taken as that tenth, which
    // removes the remainder left by whole pixels. 38 pixels at 96 dots per inch are 1.0054 cm: the
    // thousandths are 1005, the rest is 5, and 1.0 is returned. 96 pixels leave a rest of 40 and
    // stay 2.54.
    if (std::llabs(thousandths) % 100 < 15) {
        long long tenths = (num * 10) / den; // toward zero
        return static_cast<double>(tenths) / 10.0;
    }
    return static_cast<double>(num) / static_cast<double>(den);
}

int16_t n_fenqar_helper::of_getfontsize(long ai_fontheight, const std::string& as_units) const {
    long pixels = ai_fontheight;
    // "0" is PowerBuilder units, "2" thousandths of an inch and "3" thousandths of a centimetre;
    // with any other unit the height is already in pixels.
    if (as_units == "0") {
        pixels = host::ui::UnitsToPixels(static_cast<int>(ai_fontheight),
                                         host::ui::ConvertType::YUnitsToPixels);
    } else if (as_units == "2") {
        pixels = of_inchtopixels(static_cast<double>(ai_fontheight) / 1000.0);
    } else if (as_units == "3") {
        pixels = of_cmtopixels(static_cast<double>(ai_fontheight) / 1000.0);
    }
    // A point is 1/72 inch. A height of 423 in unit "3" is 0.423 cm, which rounds to 16 pixels at
    // 96 dots per inch and gives 12 points. A height of 15 pixels gives 11.25 and is lowered to
    // 11.
    double q = static_cast<double>(pixels * 72) / ii_logpixelsy;
    // The range is checked on the double, before the cast, because converting a value that int16_t
    // cannot hold is undefined. Such a height answers 0.
    if (q < -32768 || q > 32767) return 0;
    return static_cast<int16_t>(std::floor(q));
}

// --- text measurement ---------------------------------------------------------------------

namespace {

long to_units(long pixels, host::ui::ConvertType type) {
    // The extents are sizes: never negative, whatever their length.
    return std::max(0, host::ui::PixelsToUnits(static_cast<int>(pixels), type));
}

int to_pixels(long units, host::ui::ConvertType type) {
    return host::ui::UnitsToPixels(static_cast<int>(units), type);
}

} // namespace

// Measures the text in a frame of the given width and height, both in PowerBuilder units, and
// answers the text's extent, the size of one letter and whether the text needs wrapping. The font
// is looked up or made first, since the letter height it yields decides the wrapping. All sizes
// are whole pixels converted back, so they can differ slightly from the units passed in.
void n_fenqar_helper::of_calctextrect(const std::string& as_text, const std::string& as_fontname,
                                      int16_t ai_fontsize, bool ab_fontbold, long ai_width,
                                      long ai_height, const std::string& as_alignment,
                                      bool ab_autoheight, long& ai_textwidth, long& ai_textheight,
                                      long& ai_spacecharwidth, long& ai_spacecharheight,
                                      bool& ab_wraptext) {
    using host::ui::ConvertType;
    ai_textwidth = ai_textheight = ai_spacecharwidth = ai_spacecharheight = 0;
    const uint32_t ll_hwnd = 0;
    uint32_t ll_hdc = getdc(ll_hwnd);
    uint32_t ll_hfont = 0, ll_hfont_old = 0;
    ustr_font* entry = nullptr;
    // Name, size and weight form the whole key. Italic is not part of it and is passed as 0 when
    // the font is made, so slanted text is measured upright; a further attribute would have to
    // enter both the key and the creation.
    for (ustr_font& f : istr_fonts) {
        if (f.name == as_fontname && f.size == ai_fontsize && f.bold == ab_fontbold) {
            entry = &f;
            ll_hfont = f.hfont;
            ai_spacecharwidth = f.spacecharwidth;
            ai_spacecharheight = f.spacecharheight;
            break;
        }
    }
    if (ll_hfont != 0) {
        ll_hfont_old = selectobject(ll_hdc, ll_hfont);
    } else {
        uint32_t weight = ab_fontbold ? 700 : 400;
        // A negative height asks Windows for that character height, without the internal leading a
        // positive cell height would include. 12 points at 96 dots per inch become -16.
        int32_t height = -muldiv(ai_fontsize, ii_logpixelsy, 72);
        ll_hfont = of_createfont(static_cast<uint32_t>(height), 0, 0, 0, weight, 0, 0, 0,
                                 ansi_charset, 0, 0, 0, 34, as_fontname);
        ll_hfont_old = selectobject(ll_hdc, ll_hfont);
        // The letter size is measured once, while the new font is selected, and stored with it.
        // Later measurements with the same key take it from the entry.
        ustr_fenqar_rect a{0, 0, 1000, 1000};
        of_drawtext(ll_hdc, "A", -1, a, dt_calcrect | dt_noprefix);
        ai_spacecharwidth = to_units(a.right - a.left, ConvertType::XPixelsToUnits);
        ai_spacecharheight = to_units(a.bottom - a.top, ConvertType::YPixelsToUnits);
        ustr_font made{ll_hfont,    as_fontname,       ai_fontsize,
                       ab_fontbold, ai_spacecharwidth, ai_spacecharheight};
        // A font that could not be made is tried again in its own entry: one entry per key,
        // not one more for every measurement.
        if (entry) {
            *entry = made;
        } else {
            // Adding an entry can move the whole vector, but `entry` is null on this path, so no
            // pointer into the old storage is used afterwards.
            istr_fonts.push_back(made);
        }
    }
    // Without the no-prefix rule "&" would be measured as a mnemonic marker, not as written.
    uint32_t format = dt_calcrect | dt_wordbreak | dt_noprefix;
    if (as_alignment == "1") {
        format += dt_right;
    } else if (as_alignment == "2") {
        format += dt_center;
    }
    ustr_fenqar_rect rect{0, 0, to_pixels(ai_width, ConvertType::XUnitsToPixels),
                          to_pixels(ai_height, ConvertType::YUnitsToPixels)};
    // The length -1 lets the function find the end of the text itself. Word breaking keeps to the
    // frame's width and lets the text grow downwards, so the bottom edge that comes back tells how
    // many lines were needed.
    of_drawtext(ll_hdc, as_text, -1, rect, format);
    ai_textwidth = to_units(rect.right - rect.left, ConvertType::XPixelsToUnits);
    ai_textheight = to_units(rect.bottom - rect.top, ConvertType::YPixelsToUnits);
    // This comes before the wrap test on purpose: a fixed frame wraps only if two lines fit in it.
    // With a letter height of 64, three lines measure 192, but a frame of 84 cuts that to 84,
    // which holds one line, and the test below answers no. An auto-sized object keeps the 192.
    if (!ab_autoheight && ai_textheight > ai_height) ai_textheight = ai_height;
    // Whole letter heights are counted: 128 over 64 is 2 and wraps, 120 over 64 is 1 and does not.
    // If either height is 0 there is nothing to compare, and the flag keeps the value the caller
    // passed in.
    if (ai_spacecharheight > 0 && ai_textheight > 0)
        ab_wraptext = std::floor(static_cast<double>(ai_textheight) /
                                 static_cast<double>(ai_spacecharheight)) > 1;
    // A line break in the text asks for wrapping even where the frame is too low for two lines.
    if (!ab_wraptext && as_text.find('\n') != std::string::npos) ab_wraptext = true;
    // The former font must go back before the context is released. Windows does not delete a font
    // that is still selected, and this one stays in the cache until the destructor deletes it.
    selectobject(ll_hdc, ll_hfont_old);
    releasedc(ll_hwnd, ll_hdc);
}

// Answers pixels, from the width of the digit "0" in the given font. The frame of 30000 by 30000
// is just large enough not to restrict a single digit.
long n_fenqar_helper::of_getcellpadding(const std::string& as_fontname, int16_t ai_fontsize,
                                        bool ab_fontbold) {
    long width = 0, height = 0, charwidth = 0, charheight = 0;
    bool wrap = false;
    of_calctextrect("0", as_fontname, ai_fontsize, ab_fontbold, 30000, 30000, "0", false, width,
                    height, charwidth, charheight, wrap);
    const long digit = std::max(1, to_pixels(width, host::ui::ConvertType::XUnitsToPixels));
    // Twice a quarter of the digit's width, rounded up, plus one pixel: a digit 7 pixels wide
    // gives 2 * 2 + 1 = 5, one of 9 pixels gives 2 * 3 + 1 = 7. With the minimum of 1 above, the
    // result is at least 3.
    return 2 * ((digit + 3) / 4) + 1;
}

// --- serial dates and colours -------------------------------------------------------------

namespace {

std::optional<double> serial_day(const host::Date& d) {
    const host::Date first{1900, 1, 1}, leap_day_after{1900, 3, 1};
    // The serial numbers start at 1900-01-01. An earlier date has none, and the empty answer lets
    // the caller choose another way to write it.
    if (d < first) return std::nullopt;
    long long days = host::expr::days_from_civil(d.year, d.month, d.day) -
                     host::expr::days_from_civil(1899, 12, 30);
    // Counted from 1899-12-30, 1900-01-01 is day 2 and is lowered to 1, and 1900-02-28 becomes 59.
    // From 1900-03-01, which is 61, the count already agrees with the spreadsheet; 60 is never
    // produced.
    if (d < leap_day_after) --days; // the spreadsheet's fictitious 1900-02-29
    return static_cast<double>(days);
}

double day_fraction(const host::Time& t) {
    // Whole seconds over the 86400 of a day: 06:00:00 is 0.25 and 12:00:00 is 0.5. Dividing by a
    // double matters, as an integer division would give 0 for any time of day.
    return (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
}

} // namespace

std::optional<double> n_fenqar_helper::of_getdoublevalue(const host::DateTime& adt_value) const {
    std::optional<double> day = serial_day(adt_value.date);
    if (!day) return std::nullopt;
    // Day and time simply add up: 1900-03-01 at noon is 61.5.
    return *day + day_fraction(adt_value.time);
}

std::optional<double> n_fenqar_helper::of_getdoublevalue(const host::Date& ad_value) const {
    return serial_day(ad_value);
}

double n_fenqar_helper::of_getdoublevalue(const host::Time& at_value) const {
    return day_fraction(at_value);
}

int32_t n_fenqar_helper::of_getcolor(int32_t al_color) {
    constexpr int32_t mask = 16777216;
    if (al_color < 0) return 16777215;
    // Ordinary RGB values and the transparent marker pass unchanged. The marker must be caught
    // here, before the arithmetic below would take it for a system colour.
    if (al_color <= 16777215 || al_color == color_transparent) return al_color;
    int32_t index = 0;
    if (al_color > mask) {
        // The part above the lower 24 bits selects the kind of colour. Four values of it stand for
        // one fixed system colour index each, whatever the lower bits hold.
        int32_t top = al_color / mask;
        if (top == 64) {
            index = 5;
        } else if (top == 2) {
            index = 8;
        } else if (top == 4) {
            index = 15;
        } else if (top == 16) {
            index = 12;
        } else {
            // Here the index is the distance from 134217728, which is 8 times the mask: 134217733
            // gives 5, and so the system colour 5.
            index = al_color - 134217728;
        }
        if (index < 0) {
            int32_t col = al_color - 16777215;
            if (col < 16777215) return col;
        }
    }
    // An index outside 0 to 30 is not passed on to Windows; such a colour counts as none.
    if (index < 0 || index > 30) return color_transparent;
    return static_cast<int32_t>(getsyscolor(static_cast<int16_t>(index)));
}

// --- locale-derived cell formats ----------------------------------------------------------

std::string n_fenqar_helper::locale_query(uint32_t type) {
    constexpr uint32_t locale_user_default = 1024, li_len = 100;
    std::string ls_temp(li_len, ' ');
    // The returned length is not needed: the buffer comes back cut at its terminator, and empty
    // when the query wrote nothing. The trim then makes a blank item empty too, so callers need to
    // test for empty only.
    of_getlocaleinfo(locale_user_default, type, ls_temp, li_len);
    return std::string(host::base::trim(ls_temp, host::base::spaces));
}

void n_fenqar_helper::of_getlocaleinfo() {
    constexpr uint32_t locale_sdecimal = 14, locale_idigits = 17, locale_scurrency = 20,
                       locale_smondecimalsep = 22, locale_smonthousandsep = 23,
                       locale_icurrdigits = 25, locale_sdate = 29, locale_stime = 30,
                       locale_sshortdate = 31, locale_slongdate = 32, locale_stimeformat = 4099;
    // Reads a digit count without failing: an empty text or one with any other character gives 0.
    // The test on n stops a long run of digits before the multiplication could overflow.
    auto number = [&](uint32_t type) {
        std::string text = locale_query(type);
        int n = 0;
        for (char c : text) {
            if (c < '0' || c > '9' || n > 100) return 0;
            n = n * 10 + (c - '0');
        }
        return n;
    };
    is_decmial_separator = locale_query(locale_sdecimal);
    // An answer of "2" becomes "0.00", and 0 or an unreadable answer becomes "0".
    is_format_decimal = workbook_decimal_format(number(locale_idigits));
    std::string symbol = locale_query(locale_scurrency);
    int currency_digits = number(locale_icurrdigits);
    std::string thousands = locale_query(locale_smonthousandsep);
    locale_query(locale_smondecimalsep); // the workbook's notation has its own point
    // The symbol "$" with grouping and two digits gives $#,##0.00. A symbol with letters, such as
    // CHF, is put in quotes, so that its H is not read as hours.
    is_format_current = workbook_currency_format(symbol, !thousands.empty(), currency_digits);
    std::string shortdate = locale_query(locale_sshortdate);
    if (shortdate.empty()) shortdate = locale_query(locale_sdate);
    // Windows writes the month as M and the workbook as m, so "dd.MM.yyyy" becomes "dd.mm.yyyy".
    is_format_shortdate = workbook_datetime_pattern(shortdate);
    std::string time = locale_query(locale_stimeformat);
    if (time.empty()) time = locale_query(locale_stime);
    // "h:mm:ss tt" becomes "h:mm:ss AM/PM"; an H for the 24-hour clock turns into h, and without
    // an AM/PM part the workbook counts to 24.
    is_format_time = workbook_datetime_pattern(time);
    is_format_longdate = workbook_datetime_pattern(locale_query(locale_slongdate));
}

} // namespace fenqar
