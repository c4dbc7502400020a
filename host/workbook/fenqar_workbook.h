/* The workbook library's flat interface, as fenqar.so exports it.
 *
 * Handles are 32-bit and never 0 for a live object; a handle that is 0 or unknown makes every
 * call a harmless no-op (getters answer 0 or -1). Cell rows count from 0 (row 0 is the sheet's
 * first row), columns from 1 (1 is column A); only SetRowHeight counts its row from 1.
 * Colours are 0x00BBGGRR. Text is UTF-8. Booleans are 0 or non-zero.
 * The library is not thread-safe: the host calls it from one thread. */
#ifndef FENQAR_WORKBOOK_H
#define FENQAR_WORKBOOK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FQ_API __attribute__((visibility("default")))
#ifdef __cplusplus
#define FQ_NOEXCEPT noexcept
#else
#define FQ_NOEXCEPT
#endif

/* Workbooks: AddWorkBookOOXML saves .xlsx, AddWorkBook the older .xls. */
FQ_API uint32_t AddWorkBookOOXML(void) FQ_NOEXCEPT;
FQ_API uint32_t AddWorkBook(void) FQ_NOEXCEPT;
/* A name the file format refuses (empty, over 31 characters, one of []:*?/\, an apostrophe at
 * either end, a duplicate ignoring letter case) gets no sheet: 0. */
FQ_API uint32_t AddWorkSheet(uint32_t workbook, const char* name) FQ_NOEXCEPT;
/* 1 when the whole file was written, 0 otherwise; an existing file survives a failed save. */
FQ_API int16_t SaveWorkBook(uint32_t workbook, const char* file) FQ_NOEXCEPT;
/* Why the last SaveWorkBook answered 0 (a full disk, a folder that cannot be written, a sheet
 * larger than the format holds); "" after a save that succeeded. Valid until the next save. */
FQ_API const char* GetSaveFault(void) FQ_NOEXCEPT;
/* 1 when the workbook existed; its sheets and cells are gone afterwards. */
FQ_API int16_t DestroyWorkBook(uint32_t workbook) FQ_NOEXCEPT;

/* Default font of the workbooks created afterwards. */
FQ_API void SetDefFontName(const char* name) FQ_NOEXCEPT;
FQ_API void SetDefFontSize(uint16_t points) FQ_NOEXCEPT;
FQ_API void
SetProgress(uint32_t window) FQ_NOEXCEPT; /* accepted and ignored: nothing to report to */

/* Sheet settings. */
FQ_API void SetShowGridLines(uint32_t sheet, int32_t show) FQ_NOEXCEPT;
FQ_API void SetShowZeroValues(uint32_t sheet, int32_t show) FQ_NOEXCEPT;
FQ_API void SetColumnWidth(uint32_t sheet, int32_t column, uint16_t width_256ths) FQ_NOEXCEPT;
FQ_API void SetDefColWidth(uint32_t sheet, uint16_t width_256ths) FQ_NOEXCEPT;
FQ_API void SetRowHeight(uint32_t sheet, int32_t row_from_1, uint16_t twips) FQ_NOEXCEPT;
FQ_API void SetDefRowHeight(uint32_t sheet, uint16_t twips) FQ_NOEXCEPT;
FQ_API void MergeCells(uint32_t sheet, int32_t row1, int16_t column1, int32_t row2,
                       int16_t column2) FQ_NOEXCEPT;
FQ_API void SetBackColor2(uint32_t sheet, int32_t row1, int16_t column1, int32_t row2,
                          int16_t column2, int32_t colour) FQ_NOEXCEPT;
/* A new page starts at this row. */
FQ_API void AddHPageBreak(uint32_t sheet, int32_t row) FQ_NOEXCEPT;
FQ_API void SetMargin(uint32_t sheet, double left, double right, double top,
                      double bottom) FQ_NOEXCEPT;
/* Print codes as the report gives them: paper 0 printer default, 1 Letter, 5 Legal, 8 A3, 9 A4,
 * 11 A5, ...; scale 10..400 (other values leave the default); copies 1 or more; orientation
 * 0 default, 1 landscape, 2 portrait; colour 0 black and white, 1 colour. */
FQ_API void SetPaperSize(uint32_t sheet, int16_t code) FQ_NOEXCEPT;
FQ_API void SetPrintScale(uint32_t sheet, int16_t percent) FQ_NOEXCEPT;
FQ_API void SetPrintCopies(uint32_t sheet, int16_t copies) FQ_NOEXCEPT;
FQ_API void SetOrientation(uint32_t sheet, int16_t code) FQ_NOEXCEPT;
FQ_API void SetPrintColor(uint32_t sheet, int16_t colour) FQ_NOEXCEPT;
/* Rows first .. last - 1 (from 0) repeat on every printed page: (0, n) repeats the first n. */
FQ_API void SetRepeatRows(uint32_t sheet, int32_t first, int32_t last) FQ_NOEXCEPT;
/* Columns first .. last (from 1, inclusive) repeat on every printed page. */
FQ_API void SetRepeatColumns(uint32_t sheet, int16_t first, int16_t last) FQ_NOEXCEPT;
/* The first `rows` rows and `columns` columns stay in view. */
FQ_API void SetFreeze(uint32_t sheet, int32_t rows, int32_t columns) FQ_NOEXCEPT;

/* Cells: created on first request; the same position answers the same handle. */
FQ_API uint32_t GetCell(uint32_t sheet, int32_t row, int16_t column) FQ_NOEXCEPT;
/* Index of the cell's whole format (the default format's for a cell without one); -1 for an
 * unknown cell. Indexes above 32767 come back as negative numbers and SetXF takes them so. */
FQ_API int16_t GetXF(uint32_t cell) FQ_NOEXCEPT;
FQ_API void SetXF(uint32_t cell, int16_t index) FQ_NOEXCEPT;

/* CR LF and LF are line breaks. */
FQ_API void SetValueString(uint32_t cell, const char* text) FQ_NOEXCEPT;
/* Dates are serial day numbers (1899-12-30 is day 0) shown through the cell's number format. */
FQ_API void SetValueDouble(uint32_t cell, double value) FQ_NOEXCEPT;
FQ_API void SetFormat(uint32_t cell, const char* number_format) FQ_NOEXCEPT;
FQ_API void SetFontName(uint32_t cell, const char* name) FQ_NOEXCEPT;
FQ_API void SetFontSize(uint32_t cell, int16_t points) FQ_NOEXCEPT;
FQ_API void SetFontBold(uint32_t cell, int32_t on) FQ_NOEXCEPT;
FQ_API void SetFontItalic(uint32_t cell, int32_t on) FQ_NOEXCEPT;
FQ_API void SetFontUnderline(uint32_t cell, int32_t on) FQ_NOEXCEPT;
FQ_API void SetFontStrikeout(uint32_t cell, int32_t on) FQ_NOEXCEPT;
FQ_API void SetTextWrap(uint32_t cell, int32_t on) FQ_NOEXCEPT;
enum { FQ_HALIGN_GENERAL = 0, FQ_HALIGN_LEFT = 1, FQ_HALIGN_CENTER = 2, FQ_HALIGN_RIGHT = 3 };
FQ_API void SetHAlignment(uint32_t cell, int16_t code) FQ_NOEXCEPT;
enum { FQ_VALIGN_TOP = 0, FQ_VALIGN_CENTER = 1, FQ_VALIGN_BOTTOM = 2 };
FQ_API void SetVAlignment(uint32_t cell, int16_t code) FQ_NOEXCEPT;
FQ_API void SetTextColor(uint32_t cell, int32_t colour) FQ_NOEXCEPT;
FQ_API void SetBackColor1(uint32_t cell, int32_t colour) FQ_NOEXCEPT;
/* SetBorder1 sets all four sides. */
enum { FQ_BORDER_LEFT = 0, FQ_BORDER_RIGHT = 1, FQ_BORDER_TOP = 2, FQ_BORDER_BOTTOM = 3 };
enum {
    FQ_BORDERSTYLE_NONE = 0,
    FQ_BORDERSTYLE_THIN = 1,
    FQ_BORDERSTYLE_MEDIUM = 2,
    FQ_BORDERSTYLE_DASHED = 3,
    FQ_BORDERSTYLE_DOTTED = 4,
    FQ_BORDERSTYLE_THICK = 5,
    FQ_BORDERSTYLE_DOUBLE = 6,
    FQ_BORDERSTYLE_HAIR = 7
};
FQ_API void SetBorder1(uint32_t cell, int16_t style, int32_t colour) FQ_NOEXCEPT;
FQ_API void SetBorder2(uint32_t cell, int16_t side, int16_t style, int32_t colour) FQ_NOEXCEPT;

/* Test interface: values that no reader of the file shows. FQ_LOST_SECOND_VALUES counts the
 * values written into a cell that already held one, FQ_LOST_UNDER_MERGES the values standing
 * inside a merged range away from its first cell (written before or after the merge). For a
 * sheet its own counts; for sheet 0 the sums over every sheet since the library was loaded,
 * destroyed ones included; -1 for an unknown sheet or question. With the environment variable
 * FENQAR_LOST_VALUES naming a file, DestroyWorkBook appends one line per sheet to it:
 * "NAME<TAB>second values<TAB>values under merges". */
enum { FQ_LOST_SECOND_VALUES = 1, FQ_LOST_UNDER_MERGES = 2 };
FQ_API int32_t GetLostValues(uint32_t sheet, int32_t which) FQ_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
