#include "host/win32/state.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace fenqar::win32 {

namespace detail {

HFONT stock_font_handle() {
    static HFONT stock = 0;
    if (stock != 0 && handles().get<Font>(stock) != nullptr) return stock;
    // The screen context's default font: a 16-pixel bold sans, like Windows' System font.
    auto realized = RealizedFont::create(FontRequest{16, 700, false, 0, "Arial"});
    if (realized == nullptr) return 0;
    stock = handles().add(Font{std::move(realized), true});
    return stock;
}

RealizedFont* dc_font(HDC dc) {
    DeviceContext* context = handles().get<DeviceContext>(dc);
    if (context == nullptr) return nullptr;
    Font* font = context->font != 0 ? handles().get<Font>(context->font) : nullptr;
    if (font == nullptr) {
        context->font = 0;
        font = handles().get<Font>(stock_font_handle());
    }
    return font != nullptr ? font->realized.get() : nullptr;
}

} // namespace detail

namespace {

using detail::DeviceContext;
using detail::Font;
using detail::handles;

struct ScreenDpi {
    int32_t x = 96, y = 96;
};

// One whole number from 24 to 1200; nullopt for anything else.
std::optional<int32_t> dpi_value(const char* first, const char* last) {
    int32_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last || value < 24 || value > 1200)
        return std::nullopt;
    return value;
}

// FENQAR_DPI: one resolution for both axes ("120"), or the horizontal and the vertical one
// ("120,96"); 96 for both otherwise.
ScreenDpi screen_dpi() {
    const char* setting = std::getenv("FENQAR_DPI");
    if (setting == nullptr || *setting == '\0') return {};
    const char* end = setting + std::strlen(setting);
    const char* comma = std::find(setting, end, ',');
    if (comma == end) {
        if (auto v = dpi_value(setting, end)) return {*v, *v};
        return {};
    }
    auto x = dpi_value(setting, comma);
    auto y = dpi_value(comma + 1, end);
    if (x && y) return {*x, *y};
    return {};
}

HFONT create_font(int32_t height, int32_t weight, DWORD italic, DWORD char_set,
                  const char* face_name) {
    detail::FontRequest request;
    request.height = height;
    request.weight = weight <= 0 ? 400 : weight;
    request.italic = italic != 0;
    request.char_set = char_set;
    request.face = face_name != nullptr ? face_name : "";
    auto guard = detail::lock();
    auto realized = detail::RealizedFont::create(request);
    if (realized == nullptr) return 0;
    return handles().add(Font{std::move(realized), false});
}

bool is_space(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Full-width characters (CJK ideographs, kana, hangul, full-width forms) allow a break beside
// them, as Windows' line breaking does.
bool is_wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

struct Layout {
    detail::RealizedFont& font;
    bool expand_tabs = false;
    int32_t tab_width = 0;

    // Width of text[from, to) laid out from the start of a line.
    int32_t width(const std::u32string& text, size_t from, size_t to) const {
        int32_t x = 0;
        for (size_t i = from; i < to; ++i)
            x = advance_from(x, text[i]);
        return x;
    }
    int32_t advance_from(int32_t x, char32_t c) const {
        if (c == U'\t' && expand_tabs && tab_width > 0) return (x / tab_width + 1) * tab_width;
        return x + font.advance(c);
    }
};

struct Line {
    int32_t width = 0;
};

// Breaks one paragraph (no hard breaks inside) into lines no wider than `limit` where it can.
// A word wider than the limit is not cut: it stays whole on its own line, which is then wider
// than the limit, as Windows does without DT_EDITCONTROL.
void wrap(const Layout& layout, const std::u32string& text, size_t begin, size_t end, int32_t limit,
          bool wide_breaks, std::vector<Line>& lines) {
    // Whether a line may end between text[k - 1] and text[k].
    const auto break_before = [&](size_t k) {
        return is_space(text[k - 1]) || is_space(text[k]) ||
               (wide_breaks && (is_wide(text[k - 1]) || is_wide(text[k])));
    };
    size_t start = begin;
    while (true) {
        int32_t x = 0;
        size_t i = start;
        size_t last_break = std::u32string::npos; // a line may end before this position
        bool broke = false;
        for (; i < end; ++i) {
            char32_t c = text[i];
            int32_t next = layout.advance_from(x, c);
            if (next > limit && i > start) {
                size_t cut = i;
                if (!is_space(c)) {
                    if (last_break != std::u32string::npos && last_break > start) {
                        cut = last_break;
                    } else {
                        while (cut < end && !break_before(cut))
                            ++cut; // the rest of the word stays on this line
                    }
                }
                size_t trimmed = cut;
                while (trimmed > start && is_space(text[trimmed - 1]))
                    --trimmed;
                lines.push_back(Line{layout.width(text, start, trimmed)});
                start = cut;
                while (start < end && is_space(text[start]))
                    ++start;
                broke = true;
                break;
            }
            x = next;
            // A line may end after a space, and beside a full-width character.
            if (is_space(c) ||
                (wide_breaks && (is_wide(c) || (i + 1 < end && is_wide(text[i + 1])))))
                last_break = i + 1;
        }
        if (!broke) {
            lines.push_back(Line{x});
            return;
        }
        if (start >= end) return; // the spaces that ended the last line end the paragraph
    }
}

int32_t draw_text(HDC dc, const char* text, int32_t count, RECT* rect, UINT format, bool in_chars) {
    if (text == nullptr || rect == nullptr) return 0;
    auto guard = detail::lock();
    detail::RealizedFont* font = detail::dc_font(dc);
    if (font == nullptr) return 0;

    int32_t tab_chars = 8;
    if ((format & DT_TABSTOP) != 0) {
        // Windows reads the tab length from bits 8-15, which then cannot be flags.
        tab_chars = static_cast<int32_t>((format >> 8) & 0xFF);
        format &= ~static_cast<UINT>(0xFF00);
        if (tab_chars == 0) tab_chars = 8;
    }
    std::u32string raw = detail::decode(text, count, in_chars);
    std::u32string shown;
    shown.reserve(raw.size());
    const bool prefix = (format & DT_NOPREFIX) == 0;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (prefix && raw[i] == U'&') {
            if (i + 1 < raw.size() && raw[i + 1] == U'&') {
                shown.push_back(U'&');
                ++i;
            }
            continue; // the mnemonic mark itself takes no room
        }
        shown.push_back(raw[i]);
    }

    Layout layout{*font, (format & DT_EXPANDTABS) != 0, tab_chars * font->average_char_width()};
    int32_t line_height = font->height();
    if ((format & DT_EXTERNALLEADING) != 0) line_height += font->external_leading();

    std::vector<Line> lines;
    if (!shown.empty()) {
        if ((format & DT_SINGLELINE) != 0) {
            lines.push_back(Line{layout.width(shown, 0, shown.size())});
        } else {
            const bool word_break = (format & DT_WORDBREAK) != 0;
            const bool wide_breaks = (format & DT_NOFULLWIDTHCHARBREAK) == 0;
            const int32_t limit = rect->right - rect->left;
            size_t begin = 0;
            while (true) {
                size_t end = begin;
                while (end < shown.size() && shown[end] != U'\r' && shown[end] != U'\n')
                    ++end;
                if (word_break)
                    wrap(layout, shown, begin, end, limit, wide_breaks, lines);
                else
                    lines.push_back(Line{layout.width(shown, begin, end)});
                if (end >= shown.size()) break;
                begin = end +
                        ((shown[end] == U'\r' && end + 1 < shown.size() && shown[end + 1] == U'\n')
                             ? 2
                             : 1);
            }
        }
    }
    int32_t widest = 0;
    for (const Line& line : lines)
        widest = std::max(widest, line.width);
    const int32_t height = static_cast<int32_t>(lines.size()) * line_height;
    if ((format & DT_CALCRECT) != 0) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
    }
    return height;
}

BOOL text_extent(HDC dc, const char* text, int32_t count, SIZE* size, bool in_chars) {
    if (size == nullptr || count < 0) return 0;
    auto guard = detail::lock();
    detail::RealizedFont* font = detail::dc_font(dc);
    if (font == nullptr) return 0;
    std::u32string chars = detail::decode(text, count, in_chars);
    int32_t width = 0;
    for (char32_t c : chars)
        width += font->advance(c);
    size->cx = width;
    size->cy = font->height();
    return 1;
}

} // namespace

HDC GetDC(HWND) {
    auto guard = detail::lock();
    return handles().add(DeviceContext{});
}

int32_t ReleaseDC(HWND, HDC dc) {
    auto guard = detail::lock();
    if (handles().get<DeviceContext>(dc) == nullptr) return 0;
    handles().remove(dc);
    return 1;
}

HDC CreateCompatibleDC(HDC dc) {
    auto guard = detail::lock();
    if (dc != 0 && handles().get<DeviceContext>(dc) == nullptr) return 0;
    return handles().add(DeviceContext{});
}

BOOL DeleteDC(HDC dc) {
    return ReleaseDC(0, dc);
}

int32_t GetDeviceCaps(HDC dc, int32_t index) {
    {
        auto guard = detail::lock();
        if (handles().get<DeviceContext>(dc) == nullptr) return 0;
    }
    switch (index) {
    case LOGPIXELSX:
        return screen_dpi().x;
    case LOGPIXELSY:
        return screen_dpi().y;
    case HORZRES:
        return 1920;
    case VERTRES:
        return 1080;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    default:
        return 0;
    }
}

COLORREF GetSysColor(int32_t index) {
    // Windows 10's defaults, as RGB triples.
    static constexpr std::array<std::array<uint8_t, 3>, 31> colours = {{
        {200, 200, 200}, // 0 scroll bar
        {0, 0, 0},       // 1 desktop background
        {153, 180, 209}, // 2 active caption
        {191, 205, 219}, // 3 inactive caption
        {240, 240, 240}, // 4 menu
        {255, 255, 255}, // 5 window
        {100, 100, 100}, // 6 window frame
        {0, 0, 0},       // 7 menu text
        {0, 0, 0},       // 8 window text
        {0, 0, 0},       // 9 caption text
        {180, 180, 180}, // 10 active border
        {244, 247, 252}, // 11 inactive border
        {171, 171, 171}, // 12 application workspace
        {0, 120, 215},   // 13 highlight
        {255, 255, 255}, // 14 highlight text
        {240, 240, 240}, // 15 button face
        {160, 160, 160}, // 16 button shadow
        {109, 109, 109}, // 17 grey text
        {0, 0, 0},       // 18 button text
        {0, 0, 0},       // 19 inactive caption text
        {255, 255, 255}, // 20 button highlight
        {105, 105, 105}, // 21 3D dark shadow
        {227, 227, 227}, // 22 3D light
        {0, 0, 0},       // 23 tooltip text
        {255, 255, 225}, // 24 tooltip background
        {0, 0, 0},       // 25 (unassigned)
        {0, 102, 204},   // 26 hot-tracked item
        {185, 209, 234}, // 27 active caption gradient
        {215, 228, 242}, // 28 inactive caption gradient
        {0, 120, 215},   // 29 menu highlight
        {240, 240, 240}, // 30 menu bar
    }};
    if (index < 0 || index >= static_cast<int32_t>(colours.size())) return 0;
    const auto& c = colours[static_cast<size_t>(index)];
    return static_cast<COLORREF>(c[0]) | (static_cast<COLORREF>(c[1]) << 8) |
           (static_cast<COLORREF>(c[2]) << 16);
}

HFONT CreateFontA(int32_t height, int32_t, int32_t, int32_t, int32_t weight, DWORD italic, DWORD,
                  DWORD, DWORD char_set, DWORD, DWORD, DWORD, DWORD, const char* face_name) {
    return create_font(height, weight, italic, char_set, face_name);
}

HFONT CreateFontW(int32_t height, int32_t, int32_t, int32_t, int32_t weight, DWORD italic, DWORD,
                  DWORD, DWORD char_set, DWORD, DWORD, DWORD, DWORD, const char* face_name) {
    return create_font(height, weight, italic, char_set, face_name);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    auto guard = detail::lock();
    DeviceContext* context = handles().get<DeviceContext>(dc);
    if (context == nullptr || handles().get<Font>(object) == nullptr) return 0;
    detail::dc_font(dc); // settles a stale selection on the stock font
    HGDIOBJ previous = context->font != 0 ? context->font : detail::stock_font_handle();
    context->font = object;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    auto guard = detail::lock();
    Font* font = handles().get<Font>(object);
    if (font == nullptr) return 0;
    if (font->stock) return 1; // stock objects survive deletion, as on Windows
    for (auto& [h, entry] : handles().all()) {
        auto* context = std::get_if<DeviceContext>(&entry);
        if (context != nullptr && context->font == object) context->font = 0;
    }
    handles().remove(object);
    return 1;
}

int32_t DrawTextA(HDC dc, const char* text, int32_t count, RECT* rect, UINT format) {
    return draw_text(dc, text, count, rect, format, false);
}
int32_t DrawTextW(HDC dc, const char* text, int32_t count, RECT* rect, UINT format) {
    return draw_text(dc, text, count, rect, format, true);
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int32_t count, SIZE* size) {
    return text_extent(dc, text, count, size, false);
}
BOOL GetTextExtentPoint32W(HDC dc, const char* text, int32_t count, SIZE* size) {
    return text_extent(dc, text, count, size, true);
}

} // namespace fenqar::win32
