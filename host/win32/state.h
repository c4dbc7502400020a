// The handle table behind the functions of win32.h, and the text helpers they share.
#pragma once

#include "host/win32/fonts.h"
#include "host/win32/win32.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace fenqar::win32::detail {

struct Module {
    enum class Kind { program, builtin, library } kind = Kind::library;
    std::string name; // built-in: "kernel32"; library: its full path
    void* dl = nullptr;
    int references = 1;
};

struct DeviceContext {
    HFONT font = 0; // 0: the stock font
};

struct Font {
    std::unique_ptr<RealizedFont> realized;
    bool stock = false;
};

using Object = std::variant<Module, DeviceContext, Font>;

class HandleTable {
public:
    HANDLE add(Object object);
    template <class T>
    T* get(HANDLE h) {
        auto it = objects_.find(h);
        return it == objects_.end() ? nullptr : std::get_if<T>(&it->second);
    }
    void remove(HANDLE h) { objects_.erase(h); }
    std::unordered_map<HANDLE, Object>& all() { return objects_; }

private:
    std::unordered_map<HANDLE, Object> objects_;
    HANDLE next_ = 0x100;
};

// Everything below is used with lock() held.
std::unique_lock<std::mutex> lock();
HandleTable& handles();
// The font a context measures with: its selected font, else the stock font.
RealizedFont* dc_font(HDC dc);
HFONT stock_font_handle();

// UTF-8 to code points; a malformed byte becomes U+FFFD. `count` is -1 (up to a terminator) or,
// with `in_chars`, a number of characters, else a number of bytes (cut at a character boundary).
std::u32string decode(const char* text, int32_t count, bool in_chars);
std::string encode(std::u32string_view text);
size_t utf8_length(std::string_view text); // characters
// Copies `value` into buffer[size] with a terminator; cut at a character boundary when too long.
// Answers the bytes copied without the terminator.
size_t copy_cut(std::string_view value, char* buffer, size_t size);

} // namespace fenqar::win32::detail
