// The workbook library's entry points as the platform-services object binds them by name.
// FENQAR_WORKBOOK_ENTRIES(X) lists each entry once: X(name, result, parameters...).
#pragma once

#include <cstdint>

// Each signature must match the library's function exactly: the binding goes by name, so the
// compiler cannot notice a wrong type or parameter count, and calling through a mismatched pointer
// is undefined. Widths differ between similar entries, as in SetBorder1 and SetBorder2, and a
// wider integer passed for an int16_t is narrowed silently. Every row except the last needs its
// closing backslash, and a // comment inside the list would swallow all the rows after it.
// AddWorkBook, AddWorkBookOOXML and GetSaveFault have no parameters, so an expanding macro must
// accept an empty tail.
#define FENQAR_WORKBOOK_ENTRIES(X)                                                                 \
    X(AddWorkBook, uint32_t)                                                                       \
    X(AddWorkBookOOXML, uint32_t)                                                                  \
    X(AddWorkSheet, uint32_t, uint32_t, const char*)                                               \
    X(SaveWorkBook, int16_t, uint32_t, const char*)                                                \
    X(GetSaveFault, const char*)                                                                   \
    X(DestroyWorkBook, int16_t, uint32_t)                                                          \
    X(GetCell, uint32_t, uint32_t, int32_t, int16_t)                                               \
    X(GetXF, int16_t, uint32_t)                                                                    \
    X(SetDefFontName, void, const char*)                                                           \
    X(SetDefFontSize, void, uint16_t)                                                              \
    X(SetProgress, void, uint32_t)                                                                 \
    X(SetValueString, void, uint32_t, const char*)                                                 \
    X(SetValueDouble, void, uint32_t, double)                                                      \
    X(MergeCells, void, uint32_t, int32_t, int16_t, int32_t, int16_t)                              \
    X(SetXF, void, uint32_t, int16_t)                                                              \
    X(SetFontName, void, uint32_t, const char*)                                                    \
    X(SetFontSize, void, uint32_t, int16_t)                                                        \
    X(SetFontBold, void, uint32_t, int32_t)                                                        \
    X(SetFontItalic, void, uint32_t, int32_t)                                                      \
    X(SetFontUnderline, void, uint32_t, int32_t)                                                   \
    X(SetFontStrikeout, void, uint32_t, int32_t)                                                   \
    X(SetFormat, void, uint32_t, const char*)                                                      \
    X(SetHAlignment, void, uint32_t, int16_t)                                                      \
    X(SetVAlignment, void, uint32_t, int16_t)                                                      \
    X(SetTextColor, void, uint32_t, int32_t)                                                       \
    X(SetBackColor1, void, uint32_t, int32_t)                                                      \
    X(SetBackColor2, void, uint32_t, int32_t, int16_t, int32_t, int16_t, int32_t)                  \
    X(SetTextWrap, void, uint32_t, int32_t)                                                        \
    X(SetBorder1, void, uint32_t, int16_t, int32_t)                                                \
    X(SetBorder2, void, uint32_t, int16_t, int16_t, int32_t)                                       \
    X(SetDefRowHeight, void, uint32_t, uint16_t)                                                   \
    X(SetDefColWidth, void, uint32_t, uint16_t)                                                    \
    X(SetRowHeight, void, uint32_t, int32_t, uint16_t)                                             \
    X(SetColumnWidth, void, uint32_t, int32_t, uint16_t)                                           \
    X(SetPaperSize, void, uint32_t, int16_t)                                                       \
    X(SetPrintCopies, void, uint32_t, int16_t)                                                     \
    X(SetMargin, void, uint32_t, double, double, double, double)                                   \
    X(SetOrientation, void, uint32_t, int16_t)                                                     \
    X(SetPrintColor, void, uint32_t, int16_t)                                                      \
    X(SetPrintScale, void, uint32_t, int16_t)                                                      \
    X(SetRepeatRows, void, uint32_t, int32_t, int32_t)                                             \
    X(SetRepeatColumns, void, uint32_t, int16_t, int16_t)                                          \
    X(SetShowGridLines, void, uint32_t, int32_t)                                                   \
    X(SetShowZeroValues, void, uint32_t, int32_t)                                                  \
    X(SetFreeze, void, uint32_t, int32_t, int32_t)                                                 \
    X(AddHPageBreak, void, uint32_t, int32_t)

namespace fenqar {

// One pointer per entry, all null until the library is loaded and every entry is found.
struct WorkbookEntries {
// X(GetXF, int16_t, uint32_t) becomes int16_t (*GetXF)(uint32_t) = nullptr; and X(AddWorkBook,
// uint32_t) becomes uint32_t (*AddWorkBook)() = nullptr;, where the empty list means no arguments
// in C++. The semicolon is part of the expansion, so the list needs none between its rows. No
// calling convention is written, so the pointers use the compiler's default, which the library's
// functions have to share. Calling a member that is still null is undefined, so binding must come
// before any use.
#define FENQAR_ENTRY_POINTER(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
    // Members follow the order of the list, and a new row there adds its pointer here with no edit
    // to the struct. The struct holds plain addresses and owns nothing: copying it copies the
    // pointers, and destroying it does not unload the library. The library therefore has to stay
    // loaded as long as any copy may still be called through, since unloading leaves the pointers
    // non-null but dangling, and a null test would not reveal that.
    FENQAR_WORKBOOK_ENTRIES(FENQAR_ENTRY_POINTER)
#undef FENQAR_ENTRY_POINTER
};

} // namespace fenqar
