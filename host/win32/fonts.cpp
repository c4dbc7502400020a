/*
 * Turns a font request into a scalable font face with whole-pixel metrics, and measures character
 * widths with it. RealizedFont::create has the Engine choose a file through fontconfig and open it
 * with FreeType, then derives the pixel size and line metrics from the face's tables. Widths are
 * worked out later, on demand: advance() asks face_for() for a face holding the character and
 * caches the result per font. Opened faces and the fallback list are shared by all fonts, so a
 * face's current pixel size cannot be relied on between calls.
 */
#include "host/win32/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <utility>
#include <vector>

namespace fenqar::win32::detail {

// Does not release ft itself; the engine's cache keeps the face open, so plain Face pointers may
// be held by fonts.
struct RealizedFont::Face {
    FT_Face ft = nullptr;
    std::string file;
};

namespace {

// One FreeType library and one opened face per font file for the life of the process; callers
// hold the win32 lock.
class Engine {
public:
    static Engine& get() {
        static Engine* engine = new Engine; // never destroyed: fonts may outlive static teardown
        return *engine;
    }

    bool ok() const { return library_ != nullptr; }

    // The index is part of the key because one file can hold several faces. Failures are cached as
    // nullptr too, so a file that cannot be opened or scaled is tried only once.
    RealizedFont::Face* open(const std::string& file, int index) {
        auto key = std::make_pair(file, index);
        auto it = faces_.find(key);
        if (it != faces_.end()) return it->second.get();
        FT_Face ft = nullptr;
        RealizedFont::Face* result = nullptr;
        if (FT_New_Face(library_, file.c_str(), index, &ft) == 0) {
            if (FT_IS_SCALABLE(ft)) {
                auto face = std::make_unique<RealizedFont::Face>();
                face->ft = ft;
                face->file = file;
                result = face.get();
                faces_.emplace(key, std::move(face));
                return result;
            }
            FT_Done_Face(ft);
        }
        faces_.emplace(key, nullptr);
        return nullptr;
    }

    // The face fontconfig chooses for the request; with `need`, one that should hold it.
    RealizedFont::Face* match(const std::string& family, int32_t weight, bool italic,
                              const std::string& lang, char32_t need) {
        if (!fc_ok_) return nullptr;
        FcPattern* pattern = FcPatternCreate();
        if (!family.empty())
            FcPatternAddString(pattern, FC_FAMILY,
                               reinterpret_cast<const FcChar8*>(family.c_str()));
        // Weight 0 counts as 400, and the clamp keeps other values in range before conversion to
        // fontconfig's own scale: 1000 is asked for as 999.
        FcPatternAddInteger(pattern, FC_WEIGHT,
                            FcWeightFromOpenType(std::clamp(weight == 0 ? 400 : weight, 1, 999)));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        if (!lang.empty())
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
        if (need != 0) {
            FcCharSet* set = FcCharSetCreate();
            FcCharSetAddChar(set, need);
            FcPatternAddCharSet(pattern, FC_CHARSET, set);
            FcCharSetDestroy(set);
        }
        // Both substitutions have to run before FcFontMatch, which expects a pattern completed
        // with the configuration's rules and the defaults.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Fontconfig answers with the nearest font, which may lack the needed character;
        // face_for() therefore checks the glyph again.
        FcPattern* matched = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (matched == nullptr) return nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        RealizedFont::Face* face = nullptr;
        if (FcPatternGetString(matched, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
            FcPatternGetInteger(matched, FC_INDEX, 0, &index);
            // The file string belongs to the matched pattern, so the face is opened before that
            // pattern is destroyed.
            face = open(reinterpret_cast<const char*>(file), index);
        }
        FcPatternDestroy(matched);
        return face;
    }

    std::vector<RealizedFont::Face*>& fallbacks() { return fallbacks_; }

private:
    Engine() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
        fc_ok_ = FcInit() == FcTrue;
    }

    FT_Library library_ = nullptr;
    bool fc_ok_ = false;
    std::map<std::pair<std::string, int>, std::unique_ptr<RealizedFont::Face>> faces_;
    std::vector<RealizedFont::Face*> fallbacks_; // faces that served a missing character
};

// Converts font units to pixels, rounding halves away from zero: at 16 ppem and 2048 units per em,
// 64 units are 0.5 pixel and give 1, and -64 gives -1.
int32_t scale(int64_t font_units, int32_t ppem, int64_t units_per_em) {
    if (units_per_em <= 0) return 0;
    int64_t scaled = font_units * ppem;
    int64_t rounded = scaled >= 0 ? (2 * scaled + units_per_em) / (2 * units_per_em)
                                  : -((-2 * scaled + units_per_em) / (2 * units_per_em));
    return static_cast<int32_t>(rounded);
}

std::string lang_of_charset(uint32_t char_set) {
    switch (char_set) {
    case 128:
        return "ja";
    case 129:
        return "ko";
    case 134:
        return "zh-cn";
    case 136:
        return "zh-tw";
    default:
        return {};
    }
}

// These characters get zero width in advance() without any font lookup.
bool is_control(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

} // namespace

std::unique_ptr<RealizedFont> RealizedFont::create(const FontRequest& request) {
    Engine& engine = Engine::get();
    if (!engine.ok()) return nullptr;
    auto font = std::unique_ptr<RealizedFont>(new RealizedFont);
    font->family_ = request.face;
    font->lang_ = lang_of_charset(request.char_set);
    font->weight_ = request.weight;
    font->italic_ = request.italic;
    font->primary_ = engine.match(font->family_, font->weight_, font->italic_, font->lang_, 0);
    // The second try drops the requested weight, slant and language, but the font keeps them for
    // later fallback matches.
    if (font->primary_ == nullptr) font->primary_ = engine.match("sans-serif", 400, false, "", 0);
    if (font->primary_ == nullptr) return nullptr;
    FT_Face ft = font->primary_->ft;
    font->file_ = font->primary_->file;

    const int64_t upem = ft->units_per_EM > 0 ? ft->units_per_EM : 2048;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
    // FreeType marks a missing OS/2 table with version 0xFFFF.
    if (os2 != nullptr && os2->version == 0xFFFF) os2 = nullptr;
    int64_t win_ascent = 0, win_descent = 0;
    if (os2 != nullptr) {
        win_ascent = os2->usWinAscent;
        win_descent = os2->usWinDescent;
    }
    // The hhea and face descenders are negative below the baseline, hence the sign change to match
    // usWinDescent.
    if (win_ascent + win_descent == 0) {
        win_ascent = hhea != nullptr ? hhea->Ascender : ft->ascender;
        win_descent = hhea != nullptr ? -hhea->Descender : -ft->descender;
    }
    // The sum is a divisor below, so it must be positive; an em of 2048 gives 1638 and 409.
    if (win_ascent + win_descent <= 0) {
        win_ascent = upem * 4 / 5;
        win_descent = upem / 5;
    }
    // As GDI does: a negative height is the em, a positive one the cell (ascent + descent).
    int64_t ppem = 0;
    if (request.height < 0) {
        // Widened before negation, so the lowest 32-bit height does not overflow.
        ppem = -static_cast<int64_t>(request.height);
    } else {
        int64_t cell = request.height == 0 ? 16 : request.height;
        // Rounded division: with an em of 2048, ascent 1854 and descent 434, a cell of 16 gives 14
        // ppem, which scales back to 13 + 3 = 16.
        ppem = (2 * upem * cell + (win_ascent + win_descent)) / (2 * (win_ascent + win_descent));
    }
    font->ppem_ = static_cast<int32_t>(std::clamp<int64_t>(ppem, 1, 16384));
    font->ascent_ = scale(win_ascent, font->ppem_, upem);
    font->descent_ = scale(win_descent, font->ppem_, upem);
    if (hhea != nullptr) {
        // The line gap counts only beyond what the taller cell already adds: gap 200, cell 2400
        // and hhea height 2300 leave 100 units.
        int64_t gap =
            hhea->Line_Gap - ((win_ascent + win_descent) - (hhea->Ascender - hhea->Descender));
        font->external_leading_ = std::max(0, scale(gap, font->ppem_, upem));
    }
    bool face_bold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0 ||
                     (os2 != nullptr && os2->usWeightClass >= 600);
    font->synthetic_bold_ = request.weight >= 600 && !face_bold;
    // The fallback measures a real glyph, so ppem_ and synthetic_bold_ must be set by now.
    if (os2 != nullptr && os2->xAvgCharWidth > 0)
        font->average_width_ = scale(os2->xAvgCharWidth, font->ppem_, upem);
    else
        font->average_width_ = font->advance(U'x');
    return font;
}

// Tries the primary face, then faces that already helped any font, then a new match. The shared
// list is searched without regard to family or weight, so the first face holding the character
// wins.
RealizedFont::Face* RealizedFont::face_for(char32_t c, uint32_t* glyph) {
    *glyph = FT_Get_Char_Index(primary_->ft, c);
    if (*glyph != 0) return primary_;
    Engine& engine = Engine::get();
    for (Face* face : engine.fallbacks()) {
        *glyph = FT_Get_Char_Index(face->ft, c);
        if (*glyph != 0) return face;
    }
    Face* face = engine.match(family_, weight_, italic_, lang_, c);
    if (face != nullptr) {
        *glyph = FT_Get_Char_Index(face->ft, c);
        if (*glyph != 0) {
            // No duplicates arise: a listed face with this glyph would have been returned by the
            // loop.
            engine.fallbacks().push_back(face);
            return face;
        }
    }
    *glyph = 0; // the primary face's missing-glyph box
    return primary_;
}

int32_t RealizedFont::advance(char32_t c) {
    if (is_control(c)) return 0;
    auto it = advances_.find(c);
    if (it != advances_.end()) return it->second;
    uint32_t glyph = 0;
    Face* face = face_for(c, &glyph);
    int32_t width = 0;
    // The size is set on every uncached measurement because another font may have resized the
    // shared face. If sizing or loading fails, width 0 is cached.
    if (FT_Set_Pixel_Sizes(face->ft, 0, static_cast<FT_UInt>(ppem_)) == 0 &&
        FT_Load_Glyph(face->ft, glyph, FT_LOAD_DEFAULT) == 0) {
        // The advance is in 1/64 pixel; adding 32 rounds to nearest, so 480 (7.5 pixels) gives 8.
        width = static_cast<int32_t>((face->ft->glyph->advance.x + 32) >> 6);
    }
    if (synthetic_bold_ && width > 0) ++width;
    advances_.emplace(c, width);
    return width;
}

} // namespace fenqar::win32::detail
