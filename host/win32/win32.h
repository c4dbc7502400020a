// The operating-system functions the system binds to, with their Windows names and argument
// forms. On this platform the A and W forms both take UTF-8 text; buffers are always sized in
// bytes (the unit the caller actually owns), so no answer can overrun a buffer. Counts that the
// W forms take or return are characters (code points), those of the A forms bytes.
//
// Handles (modules, device contexts, fonts) are 32-bit numbers from one table: 0 is never a live
// handle, and a handle that is 0, stale or of the wrong kind makes a call fail harmlessly with the
// result Windows gives for an invalid handle.
//
// All functions may be called from any thread; they serialise on one lock.
#pragma once

#include <cstdint>
#include <string_view>
#include <typeinfo>

namespace fenqar::win32 {

using BOOL = int32_t;
using UINT = uint32_t;
using DWORD = uint32_t;
using LCID = uint32_t;
using LCTYPE = uint32_t;
using COLORREF = uint32_t; // 0x00BBGGRR
using HANDLE = uint32_t;
using HMODULE = HANDLE;
using HWND = HANDLE;
using HDC = HANDLE;
using HGDIOBJ = HANDLE;
using HFONT = HANDLE;
using FARPROC = void (*)();

struct RECT {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct SIZE {
    int32_t cx = 0, cy = 0;
};

// DrawText format flags.
inline constexpr UINT DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2,
                      DT_VCENTER = 0x4, DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20,
                      DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80, DT_NOCLIP = 0x100,
                      DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
                      DT_INTERNAL = 0x1000, DT_NOFULLWIDTHCHARBREAK = 0x80000;

// GetDeviceCaps indexes.
inline constexpr int32_t HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, LOGPIXELSX = 88,
                         LOGPIXELSY = 90;

// Font weights and character sets.
inline constexpr int32_t FW_NORMAL = 400, FW_BOLD = 700;
inline constexpr DWORD ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SHIFTJIS_CHARSET = 128,
                       HANGUL_CHARSET = 129, GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136;

// Locale identifiers and information types.
inline constexpr LCID LOCALE_NEUTRAL = 0x0000, LOCALE_USER_DEFAULT = 0x0400,
                      LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr LCTYPE LOCALE_SDECIMAL = 14, LOCALE_STHOUSAND = 15, LOCALE_IDIGITS = 17,
                        LOCALE_SCURRENCY = 20, LOCALE_SMONDECIMALSEP = 22,
                        LOCALE_SMONTHOUSANDSEP = 23, LOCALE_ICURRDIGITS = 25, LOCALE_SDATE = 29,
                        LOCALE_STIME = 30, LOCALE_SSHORTDATE = 31, LOCALE_SLONGDATE = 32,
                        LOCALE_SISO639LANGNAME = 0x59, LOCALE_SISO3166CTRYNAME = 0x5A,
                        LOCALE_STIMEFORMAT = 0x1003, LOCALE_NOUSEROVERRIDE = 0x80000000,
                        LOCALE_USE_CP_ACP = 0x40000000, LOCALE_RETURN_NUMBER = 0x20000000;

// System colour indexes (the ones the system names; 0..30 are all answered).
inline constexpr int32_t COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_WINDOW = 5,
                         COLOR_WINDOWTEXT = 8, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
                         COLOR_BTNFACE = 15, COLOR_BTNTEXT = 18, COLOR_INFOBK = 24,
                         COLOR_MENUBAR = 30;

// --- kernel32: libraries and modules -------------------------------------------------------

// A name holding "/" is a file path, opened with dlopen; "kernel32", "user32" and "gdi32" (with
// or without ".dll", any letter case) name the built-in modules whose entries are these
// functions. Anything else, or a file that cannot be loaded: 0. Loading one file twice gives the
// same handle, freed after as many FreeLibrary calls.
HMODULE LoadLibraryA(const char* file_name);
HMODULE LoadLibraryW(const char* file_name);
BOOL FreeLibrary(HMODULE module);
// An entry of a loaded module by name (dlsym), or of a built-in module from the table below.
FARPROC GetProcAddress(HMODULE module, const char* name);
// nullptr: the running program's own handle (never 0); else a module already loaded, or 0.
HMODULE GetModuleHandleA(const char* module_name);
HMODULE GetModuleHandleW(const char* module_name);
// Module 0 (or the program's handle) is the running program. Copies the full path, cut to the
// buffer at a character boundary and always terminated; answers the length copied without the
// terminator (A: bytes, W: characters), or `size` when the path was cut, or 0 for an unknown
// module or a buffer of size 0.
DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size);
DWORD GetModuleFileNameW(HMODULE module, char* buffer, DWORD size);

// Rounded a * b / c, halves away from zero; -1 when c is 0 or the result does not fit.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// --- kernel32: locale ----------------------------------------------------------------------

// From LC_ALL, LC_MESSAGES, LANG (the first one set and not empty): zh_CN 2052, zh_TW 1028,
// zh_HK 3076, en_US 1033, other territories and languages as Windows numbers them; unset, "C"
// and "POSIX" give 1033.
LCID GetSystemDefaultLCID();
LCID GetUserDefaultLCID();
// The answer Windows gives for a locale in its default settings, from a built-in table (1033,
// 2057, 2052, 1028, 3076, 4100, 1031, 1036, 1041). LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT
// and LOCALE_NEUTRAL stand for the system's locale, or the table's locale of the same language,
// or 1033. Size 0 answers the size needed; otherwise the count copied including the terminator
// (A: bytes, W: characters). 0 for an unknown locale or type, or a buffer too small (untouched).
int32_t GetLocaleInfoA(LCID locale, LCTYPE type, char* buffer, int32_t size);
int32_t GetLocaleInfoW(LCID locale, LCTYPE type, char* buffer, int32_t size);

// --- user32 and gdi32 ----------------------------------------------------------------------

// Any window gives a context of the screen. The resolution is 96 pixels per inch on both axes
// unless the setting FENQAR_DPI holds a whole number from 24 to 1200 (both axes) or two of
// them separated by a comma (horizontal, vertical: "120,96").
HDC GetDC(HWND window);
int32_t ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
int32_t GetDeviceCaps(HDC dc, int32_t index);
// Windows' default colours (Windows 10); 0 outside 0..30.
COLORREF GetSysColor(int32_t index);

// Negative height: character height (em) in pixels; positive: cell height (ascent + descent);
// 0: a default cell height of 16. Weight 600 and more is bold, italic non-zero is italic; the
// face is matched through fontconfig (the character set hints the language), and a face that
// is not installed falls back as fontconfig chooses. Width, escapement, orientation, underline,
// strike-out, precision and quality do not change measurement. 0 when no face can be opened.
HFONT CreateFontA(int32_t height, int32_t width, int32_t escapement, int32_t orientation,
                  int32_t weight, DWORD italic, DWORD underline, DWORD strike_out, DWORD char_set,
                  DWORD out_precision, DWORD clip_precision, DWORD quality, DWORD pitch_and_family,
                  const char* face_name);
HFONT CreateFontW(int32_t height, int32_t width, int32_t escapement, int32_t orientation,
                  int32_t weight, DWORD italic, DWORD underline, DWORD strike_out, DWORD char_set,
                  DWORD out_precision, DWORD clip_precision, DWORD quality, DWORD pitch_and_family,
                  const char* face_name);
// Answers the object selected before, or 0 for an invalid context or object.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// A deleted font selected in a context leaves that context with its stock font.
BOOL DeleteObject(HGDIOBJ object);

// Measures (DT_CALCRECT: the rectangle's right and bottom become left + the widest line and top
// + the lines' height) or "draws" (there is no screen: nothing is painted) `count` characters
// (-1: up to the terminator) and answers the text's height, 0 on failure. Line height is the
// font's ascent + descent. Without DT_SINGLELINE, CR LF, CR and LF break lines; DT_WORDBREAK
// breaks at spaces (and beside full-width characters unless DT_NOFULLWIDTHCHARBREAK) when a
// word passes the right edge; a word wider than the rectangle stays whole on its own line and
// widens the computed rectangle to it (there is no DT_EDITCONTROL to break it). Without
// DT_NOPREFIX, "&" marks the next character as a mnemonic and is not shown, "&&" shows "&".
// DT_EXPANDTABS expands tabs to every 8 average character widths (DT_TABSTOP: the count in bits
// 8-15 of the format, as Windows reads it); other control characters take no room.
int32_t DrawTextA(HDC dc, const char* text, int32_t count, RECT* rect, UINT format);
int32_t DrawTextW(HDC dc, const char* text, int32_t count, RECT* rect, UINT format);
// The sum of the advances of `count` characters (no prefix, no tabs expanded, no kerning) and
// the line height.
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int32_t count, SIZE* size);
BOOL GetTextExtentPoint32W(HDC dc, const char* text, int32_t count, SIZE* size);

// --- binding by name -----------------------------------------------------------------------

namespace detail {
FARPROC find_entry(std::string_view name, const std::type_info& type);
}

// The function of that name among the built-in modules' entries when its type is F, else
// nullptr: system_function<decltype(DrawTextW)>("DrawTextW").
template <class F>
F* system_function(std::string_view name) {
    FARPROC entry = detail::find_entry(name, typeid(F*));
    return reinterpret_cast<F*>(entry);
}

} // namespace fenqar::win32
