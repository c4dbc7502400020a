// The entries of the built-in modules, for binding by name.
#include "host/win32/win32.h"

#include <array>

namespace fenqar::win32 {

namespace {

// Casting to FARPROC erases the signature, so each row also keeps the type_info of the original
// pointer type, the only record of how the address may be called.
struct Entry {
    std::string_view module;
    std::string_view name;
    FARPROC function;
    const std::type_info* type;
};

// F is deduced from the function passed in, so the stored type always belongs to the stored
// address, even where a row lists a function under a second name.
template <class F>
Entry entry(std::string_view module, std::string_view name, F* function) {
    return Entry{module, name, reinterpret_cast<FARPROC>(function), &typeid(F*)};
}

// The table is built on the first call and then shared. Lookups go by name alone and stop at the
// first hit, so names must stay unique across modules: a repeated name in a later row would never
// be reached.
const auto& entries() {
    static const auto table = std::to_array<Entry>({
        entry("kernel32", "LoadLibraryA", &LoadLibraryA),
        entry("kernel32", "LoadLibraryW", &LoadLibraryW),
        entry("kernel32", "FreeLibrary", &FreeLibrary),
        entry("kernel32", "GetProcAddress", &GetProcAddress),
        entry("kernel32", "GetModuleHandleA", &GetModuleHandleA),
        entry("kernel32", "GetModuleHandleW", &GetModuleHandleW),
        entry("kernel32", "GetModuleFileNameA", &GetModuleFileNameA),
        entry("kernel32", "GetModuleFileNameW", &GetModuleFileNameW),
        entry("kernel32", "MulDiv", &MulDiv),
        entry("kernel32", "GetSystemDefaultLCID", &GetSystemDefaultLCID),
        entry("kernel32", "GetUserDefaultLCID", &GetUserDefaultLCID),
        entry("kernel32", "GetLocaleInfoA", &GetLocaleInfoA),
        entry("kernel32", "GetLocaleInfoW", &GetLocaleInfoW),
        entry("user32", "GetDC", &GetDC),
        entry("user32", "ReleaseDC", &ReleaseDC),
        entry("user32", "GetSysColor", &GetSysColor),
        entry("user32", "DrawTextA", &DrawTextA),
        entry("user32", "DrawTextW", &DrawTextW),
        entry("gdi32", "CreateCompatibleDC", &CreateCompatibleDC),
        entry("gdi32", "DeleteDC", &DeleteDC),
        entry("gdi32", "GetDeviceCaps", &GetDeviceCaps),
        entry("gdi32", "CreateFontA", &CreateFontA),
        entry("gdi32", "CreateFontW", &CreateFontW),
        entry("gdi32", "SelectObject", &SelectObject),
        entry("gdi32", "DeleteObject", &DeleteObject),
        entry("gdi32", "GetTextExtentPoint32A", &GetTextExtentPoint32A),
        entry("gdi32", "GetTextExtentPoint32W", &GetTextExtentPoint32W),
        // The older names Windows keeps beside the 32 forms.
        entry("gdi32", "GetTextExtentPointA", &GetTextExtentPoint32A),
        entry("gdi32", "GetTextExtentPointW", &GetTextExtentPoint32W),
    });
    return table;
}

} // namespace

namespace detail {

// The match is exact and case-sensitive; an unknown name gives an empty view. A found module name
// views a string literal, so it stays valid after the call.
std::string_view builtin_module_of(std::string_view name) {
    for (const Entry& e : entries())
        if (e.name == name) return e.module;
    return {};
}

// The type must be that of the function pointer, as entry() stores it, not of the function itself;
// typeid(void) skips the check. A known name with another signature gives nullptr, just like an
// unknown name.
FARPROC find_entry(std::string_view name, const std::type_info& type) {
    for (const Entry& e : entries())
        if (e.name == name) return (type == typeid(void) || type == *e.type) ? e.function : nullptr;
    return nullptr;
}

} // namespace detail

} // namespace fenqar::win32
