// The operating-system functions: text measurement against FreeType's own numbers for the
// Liberation fonts, locale answers, colours, library loading, module paths.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "host/win32/win32.h"
#include "tests/support/support.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace w = fenqar::win32;

namespace {

// Asks fontconfig directly which file serves a family and weight, so tests can load that face
// without the functions under test. The result is empty when nothing matches.
std::string font_file(const char* family, int weight) {
    FcInit();
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(p, FC_WEIGHT, weight);
    // Both substitutions must come before FcFontMatch: the first applies the configured rules,
    // such as aliases for a family that is not installed, and the second fills in what the pattern
    // still leaves open.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    FcPattern* m = FcFontMatch(nullptr, p, &r);
    FcChar8* file = nullptr;
    std::string out;
    if (m != nullptr && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch)
        out = reinterpret_cast<const char*>(file);
    // The file name points into the matched pattern, so it was copied to out before the pattern is
    // destroyed.
    if (m != nullptr) FcPatternDestroy(m);
    FcPatternDestroy(p);
    return out;
}

// FreeType's own view of a face at a pixel size, to check the measurements against.
class Reference {
public:
    // A face that cannot be loaded leaves face_ null. Callers must check ok() first, because the
    // measuring methods use face_ without testing it.
    Reference(const std::string& file, int ppem) : ppem_(ppem) {
        FT_Init_FreeType(&lib_);
        if (FT_New_Face(lib_, file.c_str(), 0, &face_) != 0) face_ = nullptr;
        // A width of 0 means the same as the height, so glyphs are not stretched.
        if (face_ != nullptr) FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(ppem));
    }
    // The face belongs to the library and has to be released before it.
    ~Reference() {
        if (face_ != nullptr) FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    bool ok() const { return face_ != nullptr; }
    int advance(char32_t c) const {
        FT_Load_Glyph(face_, FT_Get_Char_Index(face_, c), FT_LOAD_DEFAULT);
        // Advances are in 1/64 pixel. Adding 32 before the shift rounds to the nearest pixel: 480
        // (7.5 pixels) becomes 512 >> 6 = 8.
        return static_cast<int>((face_->glyph->advance.x + 32) >> 6);
    }
    // Each advance is rounded before it is added, and no kerning is applied. Summing first and
    // rounding once could give another width.
    int width(std::u32string_view text) const {
        int sum = 0;
        for (char32_t c : text)
            sum += advance(c);
        return sum;
    }
    // Turns font design units into pixels, rounded to nearest by adding half the divisor. For
    // non-negative units: 1854 units at 12 pixels with an em of 2048 give (44496 + 2048) / 4096,
    // so 11.
    int scaled(long units) const {
        return static_cast<int>((2 * units * ppem_ + face_->units_per_EM) /
                                (2 * face_->units_per_EM));
    }
    // Ascent and descent are rounded separately: 10.6 and 2.6 pixels give 11 + 3 = 14, where
    // rounding their sum would give 13. The face must have an OS/2 table, since the pointer is
    // used unchecked.
    int line_height() const {
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        return scaled(os2->usWinAscent) + scaled(os2->usWinDescent);
    }
    // The font's stated average, not one computed from its glyphs. Tab stops are built on it.
    int average_width() const {
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        return scaled(os2->xAvgCharWidth);
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    int ppem_;
};

// A screen context with a 9-point Arial selected, as the system measures with it.
class Win32Text : public ::testing::Test {
protected:
    void SetUp() override {
        dc = w::GetDC(0);
        // A negative height asks for the size of the em, not of the cell. At 96 DPI 9 points are 9
        // * 96 / 72 = 12 pixels, the size the Reference objects in these tests are given.
        font = w::CreateFontW(-w::MulDiv(9, w::GetDeviceCaps(dc, w::LOGPIXELSY), 72), 0, 0, 0, 400,
                              0, 0, 0, 0, 0, 0, 0, 34, "Arial");
        ASSERT_NE(font, 0u);
        // The font selected before is kept, to be put back at the end.
        old = w::SelectObject(dc, font);
        ASSERT_NE(old, 0u);
    }
    // The order matters: the old font goes back first, so that the test's font is no longer
    // selected when it is deleted, and the context is released last.
    void TearDown() override {
        w::SelectObject(dc, old);
        w::DeleteObject(font);
        w::ReleaseDC(0, dc);
    }
    // Measures without drawing. DT_CALCRECT makes DrawTextW change the rectangle, which starts at
    // the origin with the given width; the returned height is kept beside it, and -1 lets the text
    // run to its terminator.
    w::RECT calc(const char* text, w::UINT format, int32_t width = 1000) {
        w::RECT r{0, 0, width, 1000};
        last_height = w::DrawTextW(dc, text, -1, &r, format | w::DT_CALCRECT);
        return r;
    }

    w::HDC dc = 0;
    w::HFONT font = 0;
    w::HGDIOBJ old = 0;
    // What DrawTextW returned in the latest calc, so a test can compare it with the rectangle's
    // bottom.
    int32_t last_height = 0;
};

} // namespace

// The exact measurements below compare with the file fontconfig names, so this shows first that
// the expected fonts are the ones in use.
TEST(Win32Fonts, ArialIsLiberationSans) {
    EXPECT_NE(font_file("Arial", FC_WEIGHT_REGULAR).find("LiberationSans-Regular"),
              std::string::npos);
    EXPECT_NE(font_file("Arial", FC_WEIGHT_BOLD).find("LiberationSans-Bold"), std::string::npos);
}

// Two functions measure the same text and must agree with each other and with FreeType, pixel for
// pixel.
TEST_F(Win32Text, WidthIsTheSumOfFreeTypeAdvancesAndHeightTheAscentPlusDescent) {
    Reference ref(font_file("Arial", FC_WEIGHT_REGULAR), 12);
    ASSERT_TRUE(ref.ok());
    const char* text = "The quick brown fox jumps over the lazy dog";
    w::SIZE size;
    // The text has 43 characters; this call takes a count and does not look for the terminator.
    ASSERT_EQ(w::GetTextExtentPoint32W(dc, text, 43, &size), 1);
    EXPECT_EQ(size.cx, ref.width(U"The quick brown fox jumps over the lazy dog"));
    EXPECT_EQ(size.cy, ref.line_height());

    w::RECT r = calc(text, w::DT_SINGLELINE);
    EXPECT_EQ(r.right, size.cx);
    EXPECT_EQ(r.bottom, size.cy);
    EXPECT_EQ(last_height, size.cy);
    // Alignment moves lines, not the measured extent.
    w::RECT centred = calc(text, w::DT_SINGLELINE | w::DT_CENTER);
    w::RECT right = calc(text, w::DT_SINGLELINE | w::DT_RIGHT);
    EXPECT_EQ(centred.right - centred.left, size.cx);
    EXPECT_EQ(right.right - right.left, size.cx);
}

TEST_F(Win32Text, CalcRectStartsFromTheGivenOrigin) {
    w::SIZE size;
    w::GetTextExtentPoint32A(dc, "Total", 5, &size);
    // Right and bottom start at 500 and 30 and are both overwritten: the measured size is added to
    // the origin at 10, 20, and the left and top edges stay.
    w::RECT r{10, 20, 500, 30};
    w::DrawTextA(dc, "Total", -1, &r, w::DT_CALCRECT);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 10 + size.cx);
    EXPECT_EQ(r.bottom, 20 + size.cy);
}

// The limit is tested at its edge: text exactly as wide as the rectangle still fits, and one pixel
// less moves the second word down.
TEST_F(Win32Text, WordBreakWrapsAtSpacesAndCountsLines) {
    w::SIZE one, two;
    w::GetTextExtentPoint32A(dc, "aaaa", 4, &one);
    w::GetTextExtentPoint32A(dc, "aaaa aaaa", 9, &two);
    const int line = one.cy;
    const char* text = "aaaa aaaa aaaa aaaa";
    // Exactly the width of two words: two words a line.
    w::RECT r = calc(text, w::DT_WORDBREAK, two.cx);
    // Four words at two a line make two lines.
    EXPECT_EQ(r.bottom, 2 * line);
    EXPECT_EQ(r.right, two.cx);
    // One pixel less: one word a line, and the spaces at the breaks take no room.
    r = calc(text, w::DT_WORDBREAK, two.cx - 1);
    EXPECT_EQ(r.bottom, 4 * line);
    // The result is as wide as one word, so the space at the end of each line was not measured.
    EXPECT_EQ(r.right, one.cx);
    EXPECT_EQ(last_height, 4 * line);
    // Without DT_WORDBREAK the text stays on one line whatever the width.
    r = calc(text, 0, two.cx - 1);
    EXPECT_EQ(r.bottom, line);
    // The rectangle shrinks to the text too.
    r = calc("aaaa", w::DT_WORDBREAK, 1000);
    EXPECT_EQ(r.right, one.cx);
}

TEST_F(Win32Text, AWordWiderThanTheWidthStaysWholeAndWidensTheRectangle) {
    w::SIZE a, word, line;
    w::GetTextExtentPoint32A(dc, "a", 1, &a);
    w::GetTextExtentPoint32A(dc, "aaaaaaaaaa", 10, &word);
    // Room for three letters, plus one pixel, against a word of ten. The word is not split; the
    // rectangle grows to hold it.
    w::RECT r = calc("aaaaaaaaaa", w::DT_WORDBREAK, 3 * a.cx + 1);
    EXPECT_EQ(r.bottom, a.cy);
    EXPECT_EQ(r.right, word.cx);
    // Even a zero width keeps the word on one line.
    r = calc("aaa", w::DT_WORDBREAK, 0);
    EXPECT_EQ(r.bottom, a.cy);
    // Words around it still wrap at their spaces: "x", the long word, "y".
    r = calc("x aaaaaaaaaa y", w::DT_WORDBREAK, 3 * a.cx + 1);
    // The long word takes a line of its own, with "x" above and "y" below.
    EXPECT_EQ(r.bottom, 3 * a.cy);
    EXPECT_EQ(r.right, word.cx);
    // A break beside a full-width character ends the long word's line there.
    w::GetTextExtentPoint32W(dc, "aaaaaaaaaa中", 11, &line);
    r = calc("aaaaaaaaaa中", w::DT_WORDBREAK, 3 * a.cx + 1);
    // The width is that of the ten letters alone, so the Chinese character went to the second
    // line.
    EXPECT_EQ(r.right, word.cx);
    EXPECT_EQ(r.bottom, 2 * a.cy);
    // The flag takes away the break beside the full-width character. No other break is left, so
    // everything stays on one line and the rectangle widens to all of it.
    r = calc("aaaaaaaaaa中", w::DT_WORDBREAK | w::DT_NOFULLWIDTHCHARBREAK, 3 * a.cx + 1);
    EXPECT_EQ(r.bottom, a.cy);
    EXPECT_EQ(r.right, line.cx);
}

TEST_F(Win32Text, HardBreaksAndSingleLine) {
    w::SIZE line;
    w::GetTextExtentPoint32A(dc, "ab", 2, &line);
    // The pair \r\n counts as one break, not two, so there are three lines and not four.
    EXPECT_EQ(calc("ab\r\ncd\nef", 0).bottom, 3 * line.cy);
    EXPECT_EQ(calc("ab\r\ncd\nef", w::DT_WORDBREAK).bottom, 3 * line.cy);
    // A lone \r breaks the line as well.
    EXPECT_EQ(calc("ab\rcd", 0).bottom, 2 * line.cy);
    // A break at the end opens one more line, which has height though it holds no text.
    EXPECT_EQ(calc("ab\n", 0).bottom, 2 * line.cy);
    // With DT_SINGLELINE the break characters start no new line.
    EXPECT_EQ(calc("ab\r\ncd\nef", w::DT_SINGLELINE).bottom, line.cy);
    // The widest line gives the width.
    w::SIZE wide;
    w::GetTextExtentPoint32A(dc, "wide line", 9, &wide);
    EXPECT_EQ(calc("x\nwide line\ny", 0).right, wide.cx);
    // An empty text takes no room.
    w::RECT r = calc("", w::DT_WORDBREAK);
    EXPECT_EQ(r.bottom, 0);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(last_height, 0);
}

// In a format without DT_NOPREFIX, a single "&" is dropped from the measured text and "&&" stands
// for one "&".
TEST_F(Win32Text, PrefixRule) {
    struct Case {
        const char* text;
        w::UINT format;
        // The text whose plain width is expected. It is measured with GetTextExtentPoint32A, which
        // counts "&" like any other character. For "Tom & Jerry" both spaces stay, so two are
        // expected.
        const char* same_as;
    } cases[] = {
        {"&Save", 0, "Save"},
        {"&Save", w::DT_NOPREFIX, "&Save"},
        {"A&&B", 0, "A&B"},
        {"A&&B", w::DT_NOPREFIX, "A&&B"},
        {"Tom & Jerry", 0, "Tom  Jerry"},
        {"end&", 0, "end"},
    };
    for (const Case& c : cases) {
        w::SIZE expected;
        w::GetTextExtentPoint32A(dc, c.same_as, static_cast<int32_t>(std::strlen(c.same_as)),
                                 &expected);
        EXPECT_EQ(calc(c.text, c.format | w::DT_SINGLELINE).right, expected.cx) << c.text;
    }
    // The prefix rule also holds when wrapping: "&" takes no room at the break.
    w::SIZE two;
    w::GetTextExtentPoint32A(dc, "aaaa aaaa", 9, &two);
    // Without its "&" the text is exactly as wide as the rectangle and fits on one line. With
    // DT_NOPREFIX the "&" takes room, and the second word wraps.
    EXPECT_EQ(calc("&aaaa aaaa", w::DT_WORDBREAK, two.cx).bottom, two.cy);
    EXPECT_EQ(calc("&aaaa aaaa", w::DT_WORDBREAK | w::DT_NOPREFIX, two.cx).bottom, 2 * two.cy);
}

TEST_F(Win32Text, TabsExpandToEightAverageCharacters) {
    Reference ref(font_file("Arial", FC_WEIGHT_REGULAR), 12);
    ASSERT_TRUE(ref.ok());
    // A tab moves to the next multiple of this distance. The "a" ends before the first stop, so
    // "b" starts exactly there, whatever the width of "a".
    const int stop = 8 * ref.average_width();
    EXPECT_EQ(calc("a\tb", w::DT_EXPANDTABS | w::DT_SINGLELINE).right, stop + ref.advance(U'b'));
    // Unless tabs are expanded, the tab adds no width at all.
    EXPECT_EQ(calc("a\tb", w::DT_SINGLELINE).right, ref.width(U"ab"));
    // DT_TABSTOP puts the tab length in bits 8-15, which are then no flags: 4 << 8 is not
    // DT_CALCRECT, so the rectangle stays as it was.
    w::RECT r{0, 0, 1000, 1000};
    w::UINT four = w::DT_EXPANDTABS | w::DT_SINGLELINE | w::DT_TABSTOP | (4u << 8);
    // The height is returned even though the rectangle is left as it was.
    EXPECT_EQ(w::DrawTextA(dc, "a\tb", -1, &r, four), ref.line_height());
    EXPECT_EQ(r.right, 1000);
}

// The W calls count characters and the A calls bytes. Each Chinese character here takes three
// bytes in UTF-8, so a count of 3 covers one character in the A form and three in the W form.
TEST_F(Win32Text, CountsAreBytesForAAndCharactersForW) {
    w::SIZE chinese, one, all;
    w::GetTextExtentPoint32W(dc, "中文ab", 2, &chinese);
    w::GetTextExtentPoint32A(dc, "中文ab", 3, &one);
    w::GetTextExtentPoint32W(dc, "中文ab", 4, &all);
    w::SIZE ab;
    w::GetTextExtentPoint32A(dc, "ab", 2, &ab);
    EXPECT_GT(one.cx, 0); // a face with Chinese glyphs serves the character
    EXPECT_EQ(chinese.cx, 2 * one.cx);
    EXPECT_EQ(all.cx, chinese.cx + ab.cx);
    // A byte count that cuts a character measures only the whole ones.
    w::SIZE cut;
    // Four bytes are the first character and one byte of the second, which is left out.
    w::GetTextExtentPoint32A(dc, "中文", 4, &cut);
    EXPECT_EQ(cut.cx, one.cx);
    w::RECT r{0, 0, 1000, 1000};
    // DrawTextW counts characters too: 2 stops before "ab".
    w::DrawTextW(dc, "中文ab", 2, &r, w::DT_CALCRECT | w::DT_SINGLELINE);
    EXPECT_EQ(r.right, chinese.cx);
}

TEST_F(Win32Text, ChineseTextBreaksBetweenCharacters) {
    w::SIZE two;
    w::GetTextExtentPoint32A(dc, "中文", 6, &two);
    // Six characters without a space, in a width that holds two, need three lines.
    EXPECT_EQ(calc("中文中文中文", w::DT_WORDBREAK, two.cx).bottom, 3 * two.cy);
}

TEST(Win32Fonts, HeightsWeightsAndFaces) {
    w::HDC dc = w::GetDC(0);
    // A positive height is the cell: ascent + descent.
    w::HFONT cell = w::CreateFontA(20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    w::SelectObject(dc, cell);
    w::SIZE size;
    w::GetTextExtentPoint32A(dc, "x", 1, &size);
    // One pixel of slack, because the cell height is a sum of rounded parts and may not hit 20
    // exactly.
    EXPECT_NEAR(size.cy, 20, 1);
    // Bold measures with the bold face, which is wider.
    w::HFONT regular = w::CreateFontA(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    w::HFONT bold = w::CreateFontA(-16, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    w::SIZE r, b;
    w::SelectObject(dc, regular);
    w::GetTextExtentPoint32A(dc, "Bold text", 9, &r);
    w::SelectObject(dc, bold);
    w::GetTextExtentPoint32A(dc, "Bold text", 9, &b);
    // The em is 16 pixels here, matching the height of -16 above.
    Reference ref(font_file("Arial", FC_WEIGHT_BOLD), 16);
    EXPECT_EQ(b.cx, ref.width(U"Bold text"));
    EXPECT_GT(b.cx, r.cx);
    // A face that is not installed still measures, with what fontconfig chooses.
    w::HFONT missing =
        w::CreateFontW(-12, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0, "No Such Face Anywhere");
    // An unknown face name is no error: a usable font handle comes back.
    ASSERT_NE(missing, 0u);
    w::SelectObject(dc, missing);
    w::GetTextExtentPoint32W(dc, "宋体 text", 7, &size);
    EXPECT_GT(size.cx, 0);
    // The context goes first, so the last selected font is no longer in use by a live context when
    // the loop deletes it.
    w::ReleaseDC(0, dc);
    for (w::HFONT f : {cell, regular, bold, missing})
        EXPECT_EQ(w::DeleteObject(f), 1);
}

// A wrong, stale or null handle is answered with 0. The same holds for a handle of the wrong kind,
// as when a context is passed where a font belongs.
TEST(Win32Fonts, InvalidHandlesAreHarmless) {
    w::RECT r{0, 0, 100, 100};
    w::SIZE s;
    EXPECT_EQ(w::DrawTextW(0, "x", -1, &r, w::DT_CALCRECT), 0);
    EXPECT_EQ(w::DrawTextW(12345, "x", -1, &r, w::DT_CALCRECT), 0);
    EXPECT_EQ(w::GetTextExtentPoint32W(0, "x", 1, &s), 0);
    EXPECT_EQ(w::SelectObject(0, 0), 0u);
    EXPECT_EQ(w::DeleteObject(0), 0);
    EXPECT_EQ(w::ReleaseDC(0, 0), 0);
    EXPECT_EQ(w::GetDeviceCaps(0, w::LOGPIXELSY), 0);

    w::HDC dc = w::GetDC(0);
    w::HFONT font = w::CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    EXPECT_EQ(w::SelectObject(dc, dc), 0u); // a context is no font
    EXPECT_EQ(w::SelectObject(font, font), 0u);
    // The font a new context starts with. Its handle is kept for the checks after the test's own
    // font is gone.
    w::HGDIOBJ stock = w::SelectObject(dc, font);
    EXPECT_NE(stock, 0u);
    // Deleting the selected font leaves the context measuring with its stock font.
    EXPECT_EQ(w::DeleteObject(font), 1);
    // The handle died with the first deletion, so a second one fails.
    EXPECT_EQ(w::DeleteObject(font), 0);
    EXPECT_GT(w::DrawTextA(dc, "x", -1, &r, w::DT_CALCRECT), 0);
    // A deleted font can't be selected again, and the failed attempt leaves the stock font in
    // place.
    EXPECT_EQ(w::SelectObject(dc, font), 0u);
    EXPECT_EQ(w::DeleteObject(stock), 1); // stock objects are never deleted
    // Deleting the stock font reported success but changed nothing: it can still be selected, and
    // it comes back as the previous font because it was the current one.
    EXPECT_EQ(w::SelectObject(dc, stock), stock);
    EXPECT_EQ(w::ReleaseDC(0, dc), 1);
    EXPECT_EQ(w::ReleaseDC(0, dc), 0);
    // After the release the context no longer measures, with or without a text.
    EXPECT_EQ(w::DrawTextA(dc, "x", -1, &r, w::DT_CALCRECT), 0);
    EXPECT_EQ(w::DrawTextA(dc, nullptr, -1, &r, w::DT_CALCRECT), 0);
}

TEST(Win32Screen, ResolutionAndMulDiv) {
    w::HDC dc = w::GetDC(0);
    {
        // One context is used for all the settings below, so the resolution is read at each call
        // and is not fixed when the context is made.
        fenqar::test::ScopedEnv dpi("FENQAR_DPI", nullptr);
        EXPECT_EQ(w::GetDeviceCaps(dc, w::LOGPIXELSX), 96);
        EXPECT_EQ(w::GetDeviceCaps(dc, w::LOGPIXELSY), 96);
    }
    {
        fenqar::test::ScopedEnv dpi("FENQAR_DPI", "120");
        EXPECT_EQ(w::GetDeviceCaps(dc, w::LOGPIXELSY), 120);
    }
    // A value counts only if it is wholly a number in a sensible range; empty text, trailing
    // letters, zero, negative and too large values all fall back to 96.
    for (const char* bad : {"", "abc", "96x", "0", "-5", "100000"}) {
        fenqar::test::ScopedEnv dpi("FENQAR_DPI", bad);
        EXPECT_EQ(w::GetDeviceCaps(dc, w::LOGPIXELSY), 96) << bad;
    }
    w::ReleaseDC(0, dc);

    // MulDiv rounds halves away from zero: 3 / 2 gives 2 and -3 / 2 gives -2. A zero divisor or a
    // result beyond 32 bits gives -1, which is also a possible true result. The product itself may
    // exceed 32 bits: 2147483647 * 2 / 2 comes out whole.
    struct Case {
        int32_t a, b, c, expected;
    } cases[] = {
        {9, 96, 72, 12},
        {10, 96, 72, 13},
        {1, 3, 2, 2},
        {-1, 3, 2, -2},
        {1, -3, 2, -2},
        {-1, -3, 2, 2},
        {5, 5, 0, -1},
        {2147483647, 2, 1, -1},
        {2147483647, 2, 2, 2147483647},
        {-2147483647 - 1, 1, 1, -2147483647 - 1},
        {0, 5, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w::MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Win32Colours, WindowsDefaults) {
    // The colours have red in the lowest byte, so 0xD77800 is blue D7, green 78 and red 00. An
    // index outside the table gives 0, which is also black, so the value alone does not show an
    // error.
    struct Case {
        int32_t index;
        w::COLORREF rgb;
    } cases[] = {
        {w::COLOR_WINDOW, 0xFFFFFF},
        {w::COLOR_WINDOWTEXT, 0x000000},
        {w::COLOR_BTNFACE, 0xF0F0F0},
        {w::COLOR_APPWORKSPACE, 0xABABAB},
        {w::COLOR_HIGHLIGHT, 0xD77800},
        {w::COLOR_INFOBK, 0xE1FFFF},
        {w::COLOR_SCROLLBAR, 0xC8C8C8},
        {w::COLOR_MENUBAR, 0xF0F0F0},
        {-1, 0},
        {31, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w::GetSysColor(c.index), c.rgb) << c.index;
}

TEST(Win32Locale, SystemLocaleFromTheEnvironment) {
    // All three variables are cleared first, so the locale of the machine running the test does
    // not count.
    fenqar::test::ScopedEnv all("LC_ALL", nullptr);
    fenqar::test::ScopedEnv messages("LC_MESSAGES", nullptr);
    fenqar::test::ScopedEnv lang("LANG", nullptr);
    // With nothing set the answer is United States English.
    EXPECT_EQ(w::GetSystemDefaultLCID(), 1033u);
    // The character set after "." and the modifier after "@" are ignored. A language without a
    // country gets its main locale (zh gives 2052), an unlisted country of a known language does
    // too (en_ZW gives 1033), and an unknown language gives 1033.
    struct Case {
        const char* lang;
        w::LCID lcid;
    } cases[] = {
        {"zh_CN.UTF-8", 2052}, {"zh_TW.UTF-8", 1028}, {"zh_HK", 3076}, {"zh_SG.GBK", 4100},
        {"zh", 2052},          {"en_US.UTF-8", 1033}, {"en_GB", 2057}, {"en_AU", 3081},
        {"en_ZW", 1033},       {"de_DE@euro", 1031},  {"de_AT", 3079}, {"fr_FR", 1036},
        {"ja_JP.eucJP", 1041}, {"C", 1033},           {"POSIX", 1033}, {"C.UTF-8", 1033},
        {"xx_YY", 1033},
    };
    for (const Case& c : cases) {
        // Set anew for each case; the function has to read the environment at each call for this
        // to work.
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(w::GetSystemDefaultLCID(), c.lcid) << c.lang;
    }
    // LC_ALL before LC_MESSAGES before LANG; empty ones do not count.
    setenv("LANG", "en_US", 1);
    setenv("LC_MESSAGES", "zh_TW", 1);
    // LC_MESSAGES wins over the en_US in LANG.
    EXPECT_EQ(w::GetSystemDefaultLCID(), 1028u);
    setenv("LC_ALL", "zh_CN", 1);
    EXPECT_EQ(w::GetSystemDefaultLCID(), 2052u);
    setenv("LC_ALL", "", 1);
    // An empty LC_ALL is passed over, and the zh_TW in LC_MESSAGES answers again.
    EXPECT_EQ(w::GetSystemDefaultLCID(), 1028u);
}

namespace {
std::string info(w::LCID lcid, w::LCTYPE type) {
    char buffer[100];
    int32_t n = w::GetLocaleInfoA(lcid, type, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer) : std::string("<none>");
}
} // namespace

TEST(Win32Locale, TableAnswers) {
    // Numbers are answered as text too, such as "2" for the digits. LOCALE_NOUSEROVERRIDE is
    // accepted with the type, where it does not change the answer, but not with the locale.
    struct Case {
        w::LCID lcid;
        w::LCTYPE type;
        const char* value;
    } cases[] = {
        {1033, w::LOCALE_SDECIMAL, "."},
        {1033, w::LOCALE_IDIGITS, "2"},
        {1033, w::LOCALE_SCURRENCY, "$"},
        {1033, w::LOCALE_SMONTHOUSANDSEP, ","},
        {1033, w::LOCALE_SSHORTDATE, "M/d/yyyy"},
        {1033, w::LOCALE_SLONGDATE, "dddd, MMMM d, yyyy"},
        {1033, w::LOCALE_STIMEFORMAT, "h:mm:ss tt"},
        {2057, w::LOCALE_SCURRENCY, "£"},
        {2057, w::LOCALE_SSHORTDATE, "dd/MM/yyyy"},
        {2057, w::LOCALE_STIMEFORMAT, "HH:mm:ss"},
        {2052, w::LOCALE_SCURRENCY, "¥"},
        {2052, w::LOCALE_SSHORTDATE, "yyyy/M/d"},
        {2052, w::LOCALE_SLONGDATE, "yyyy'年'M'月'd'日'"},
        {2052, w::LOCALE_STIMEFORMAT, "H:mm:ss"},
        {1028, w::LOCALE_SCURRENCY, "NT$"},
        {1028, w::LOCALE_STIMEFORMAT, "tt hh:mm:ss"},
        {3076, w::LOCALE_SCURRENCY, "HK$"},
        {3076, w::LOCALE_SSHORTDATE, "d/M/yyyy"},
        {1031, w::LOCALE_SDECIMAL, ","},
        {1031, w::LOCALE_SMONTHOUSANDSEP, "."},
        {1031, w::LOCALE_SMONDECIMALSEP, ","},
        {1031, w::LOCALE_SCURRENCY, "€"},
        {1031, w::LOCALE_SDATE, "."},
        {1031, w::LOCALE_SSHORTDATE, "dd.MM.yyyy"},
        {1036, w::LOCALE_SMONTHOUSANDSEP, "\u00a0"}, // a no-break space, which survives trims
        {1036, w::LOCALE_SLONGDATE, "dddd d MMMM yyyy"},
        {1041, w::LOCALE_ICURRDIGITS, "0"},
        {1041, w::LOCALE_SSHORTDATE, "yyyy/MM/dd"},
        {1041, w::LOCALE_STIME, ":"},
        {1033 | w::LOCALE_NOUSEROVERRIDE, w::LOCALE_SDECIMAL, "<none>"}, // not a locale
        {1033, w::LOCALE_SDECIMAL | w::LOCALE_NOUSEROVERRIDE, "."},
        {1042, w::LOCALE_SDECIMAL, "<none>"}, // not in the table
        {9999, w::LOCALE_SDECIMAL, "<none>"},
        {1033, 12345, "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(info(c.lcid, c.type), c.value) << c.lcid << "/" << c.type;
}

TEST(Win32Locale, DefaultLocalesFollowTheSystem) {
    fenqar::test::ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr),
        lang("LANG", "zh_TW.UTF-8");
    // The user and system defaults both come from the environment, so they agree.
    EXPECT_EQ(info(w::LOCALE_USER_DEFAULT, w::LOCALE_SCURRENCY), "NT$");
    EXPECT_EQ(info(w::LOCALE_SYSTEM_DEFAULT, w::LOCALE_SCURRENCY), "NT$");
    setenv("LANG", "de_AT", 1); // not in the table: the language's entry answers
    // de_AT has an LCID, 3079, but no table entry, so the German entry gives the decimal comma.
    EXPECT_EQ(info(w::LOCALE_USER_DEFAULT, w::LOCALE_SDECIMAL), ",");
    setenv("LANG", "ko_KR", 1); // no entry of the language: United States English
    EXPECT_EQ(info(w::LOCALE_USER_DEFAULT, w::LOCALE_SSHORTDATE), "M/d/yyyy");
}

TEST(Win32Locale, BufferSizesAndCounts) {
    // Size 0 answers the room needed, in bytes.
    EXPECT_EQ(w::GetLocaleInfoA(1033, w::LOCALE_SSHORTDATE, nullptr, 0), 9);
    // Even the W form answers in bytes when the size is 0: 21 bytes of UTF-8 and the terminator. A
    // caller can use the number as a buffer size.
    EXPECT_EQ(w::GetLocaleInfoW(2052, w::LOCALE_SLONGDATE, nullptr, 0), 22);
    char buffer[32] = "untouched";
    // Too small: 0 and the buffer is left alone.
    EXPECT_EQ(w::GetLocaleInfoA(1033, w::LOCALE_SSHORTDATE, buffer, 8), 0);
    // "M/d/yyyy" needs 9 bytes with its terminator. A size of 8 is one short, and no part of the
    // text is written.
    EXPECT_STREQ(buffer, "untouched");
    // An exact fit is enough.
    EXPECT_EQ(w::GetLocaleInfoA(1033, w::LOCALE_SSHORTDATE, buffer, 9), 9);
    EXPECT_STREQ(buffer, "M/d/yyyy");
    // The A form counts bytes, the W form characters, both with the terminator.
    EXPECT_EQ(w::GetLocaleInfoA(2052, w::LOCALE_SLONGDATE, buffer, sizeof buffer), 22);
    // The text has 15 characters, so with the terminator the answer is 16, although 22 bytes are
    // written. Don't use this answer as a byte length.
    EXPECT_EQ(w::GetLocaleInfoW(2052, w::LOCALE_SLONGDATE, buffer, sizeof buffer), 16);
    EXPECT_STREQ(buffer, "yyyy'年'M'月'd'日'");
    // A negative size is refused and not taken as a large one.
    EXPECT_EQ(w::GetLocaleInfoA(1033, w::LOCALE_SDECIMAL, buffer, -1), 0);
}

TEST(Win32Modules, LoadsALibraryAndBindsItsEntryByName) {
    const std::string path = WIN32_TESTLIB;
    w::HMODULE module = w::LoadLibraryW(path.c_str());
    ASSERT_NE(module, 0u);
    // The lookup gives an untyped address; the cast must match the signature of fq_test_add
    // exactly, as nothing checks it.
    auto add = reinterpret_cast<int (*)(int, int)>(w::GetProcAddress(module, "fq_test_add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    EXPECT_EQ(w::GetProcAddress(module, "no_such_entry"), nullptr);
    char buffer[4096];
    // The length returned leaves out the terminator, unlike the counts of GetLocaleInfoA.
    EXPECT_EQ(w::GetModuleFileNameA(module, buffer, sizeof buffer), path.size());
    EXPECT_EQ(buffer, std::filesystem::path(path).lexically_normal().string());
    // A second load gives the same handle, freed after two calls.
    EXPECT_EQ(w::LoadLibraryA(path.c_str()), module);
    // Loads are counted. Two loads need two calls of FreeLibrary: after the first the entry is
    // still found, after the second the handle is dead and a third call gives 0.
    EXPECT_EQ(w::FreeLibrary(module), 1);
    EXPECT_NE(w::GetProcAddress(module, "fq_test_add"), nullptr);
    EXPECT_EQ(w::FreeLibrary(module), 1);
    EXPECT_EQ(w::FreeLibrary(module), 0);
    // A dead handle answers no lookup, neither for an entry nor for its path.
    EXPECT_EQ(w::GetProcAddress(module, "fq_test_add"), nullptr);
    EXPECT_EQ(w::GetModuleFileNameA(module, buffer, sizeof buffer), 0u);
}

TEST(Win32Modules, FailedLoads) {
    EXPECT_EQ(w::LoadLibraryA("/no/such/folder/fenqar.so"), 0u);
    EXPECT_EQ(w::LoadLibraryA("libc.so.6"), 0u); // only full paths
    EXPECT_EQ(w::LoadLibraryA(""), 0u);
    EXPECT_EQ(w::LoadLibraryA(nullptr), 0u);
    // The macro is a string literal, so the suffix joins it at compile time and names a file
    // beside the library.
    EXPECT_EQ(w::LoadLibraryW(WIN32_TESTLIB "-missing"), 0u);
    EXPECT_EQ(w::FreeLibrary(0), 0);
    // Here 0 is no module at all, while GetModuleFileNameA takes 0 as the program itself.
    EXPECT_EQ(w::GetProcAddress(0, "MulDiv"), nullptr);
}

TEST(Win32Modules, BuiltInModulesAndTypedLookup) {
    w::HMODULE kernel = w::LoadLibraryA("KERNEL32.DLL");
    ASSERT_NE(kernel, 0u);
    // Names of built-in modules match without regard to case and with or without ".dll"; all three
    // spellings give one handle.
    EXPECT_EQ(w::LoadLibraryW("kernel32"), kernel);
    EXPECT_EQ(w::GetModuleHandleA("kernel32.dll"), kernel);
    // Taking the type from the declaration keeps the cast right if the signature changes.
    auto muldiv = reinterpret_cast<decltype(&w::MulDiv)>(w::GetProcAddress(kernel, "MulDiv"));
    ASSERT_NE(muldiv, nullptr);
    EXPECT_EQ(muldiv(9, 96, 72), 12);
    // Each built-in module answers for its own entries only.
    EXPECT_EQ(w::GetProcAddress(kernel, "DrawTextW"), nullptr); // a user32 entry
    w::HMODULE user = w::LoadLibraryA("user32.dll");
    EXPECT_NE(w::GetProcAddress(user, "DrawTextW"), nullptr);

    // This lookup needs no module and checks the function type as well as the name. A mismatch
    // gives null instead of a pointer that would be called with the wrong arguments.
    auto* draw = w::system_function<decltype(w::DrawTextW)>("DrawTextW");
    EXPECT_EQ(draw, &w::DrawTextW);
    EXPECT_EQ(w::system_function<decltype(w::DrawTextA)>("GetSysColor"), nullptr); // wrong type
    EXPECT_EQ(w::system_function<decltype(w::GetSysColor)>("GetSysColor"), &w::GetSysColor);
    EXPECT_EQ(w::system_function<decltype(w::GetSysColor)>("NoSuchFunction"), nullptr);
    EXPECT_EQ(w::FreeLibrary(kernel), 1);
    // GetModuleHandleA finds modules but does not load them, so an unknown name gives 0.
    EXPECT_EQ(w::GetModuleHandleA("libnothing.so"), 0u);
}

TEST(Win32Modules, ProgramPath) {
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    char buffer[4096];
    EXPECT_EQ(w::GetModuleFileNameA(0, buffer, sizeof buffer), exe.size());
    EXPECT_EQ(buffer, exe);
    // A null name stands for the program. Its handle is not 0, but either one gives the program's
    // path.
    w::HMODULE program = w::GetModuleHandleW(nullptr);
    EXPECT_NE(program, 0u);
    EXPECT_EQ(w::GetModuleHandleA(nullptr), program);
    EXPECT_EQ(w::GetModuleFileNameW(program, buffer, sizeof buffer), exe.size());
    EXPECT_EQ(buffer, exe);
    // A short buffer: the path is cut and terminated, and the answer is the buffer's size.
    char small[6];
    // Six bytes hold five characters and the terminator. A complete path returns a length below
    // the size, so an answer equal to the size tells the caller that the path was cut.
    EXPECT_EQ(w::GetModuleFileNameA(0, small, sizeof small), sizeof small);
    EXPECT_EQ(std::string(small), exe.substr(0, 5));
    // With no room even for a terminator, the answer is 0.
    EXPECT_EQ(w::GetModuleFileNameA(0, small, 0), 0u);
    EXPECT_EQ(w::GetModuleFileNameA(0xDEAD, buffer, sizeof buffer), 0u);
}
