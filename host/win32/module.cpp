/*
 * Gives the program Windows-style module handles over the dynamic loader. Three kinds share the
 * handle table: the program itself, the built-in modules, whose entries are looked up internally,
 * and shared libraries opened with dlopen. Loading creates or reuses an entry, lookups by name or
 * address search the table under the common lock, and freeing matters just for libraries, whose
 * count follows the loader's own. MulDiv stands apart as plain arithmetic.
 */
#include "host/base/text.h"
#include "host/win32/state.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <limits>
#include <system_error>

namespace fenqar::win32 {

namespace detail {
// The built-in module an entry name belongs to, or "" when none holds it.
std::string_view builtin_module_of(std::string_view entry);
} // namespace detail

namespace {

using detail::handles;
using detail::Module;

std::string lower(std::string_view s) {
    return host::base::lower_ascii(s);
}

// "kernel32", "KERNEL32.DLL" ... → "kernel32"; anything else → "".
std::string builtin_name(std::string_view name) {
    std::string n = lower(name);
    // The size test keeps a bare ".dll" from becoming an empty name.
    if (n.size() > 4 && n.ends_with(".dll")) n.resize(n.size() - 4);
    if (n == "kernel32" || n == "user32" || n == "gdi32") return n;
    return {};
}

// Compares names exactly and leaves the reference count alone. The caller holds the lock while the
// table is walked.
HMODULE find_module(Module::Kind kind, std::string_view name) {
    for (auto& [h, object] : handles().all()) {
        auto* m = std::get_if<Module>(&object);
        if (m != nullptr && m->kind == kind && m->name == name) return h;
    }
    return 0;
}

// The entry is made on first request and found again by its kind and empty name, so repeated
// requests share one handle.
HMODULE program_module() {
    HMODULE h = find_module(Module::Kind::program, "");
    if (h == 0) h = handles().add(Module{Module::Kind::program, "", nullptr, 1});
    return h;
}

// Returns 0 on failure. Built-in names are tried first, so they need no path, and loading one
// again returns the same handle without counting it.
HMODULE load(const char* file_name) {
    if (file_name == nullptr || *file_name == '\0') return 0;
    auto guard = detail::lock();
    std::string builtin = builtin_name(file_name);
    if (!builtin.empty()) {
        HMODULE h = find_module(Module::Kind::builtin, builtin);
        if (h == 0) h = handles().add(Module{Module::Kind::builtin, builtin, nullptr, 1});
        return h;
    }
    if (std::strchr(file_name, '/') == nullptr) return 0; // only full paths are loaded
    std::error_code ec;
    // A relative path with a slash is accepted too and made absolute: ./a.so under /opt is stored
    // as /opt/a.so.
    std::string path = std::filesystem::absolute(file_name, ec).lexically_normal().string();
    if (ec) return 0;
    // RTLD_NOW makes unresolved functions fail here instead of at their first call, and RTLD_LOCAL
    // keeps the library's symbols out of the global search.
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) return 0;
    for (auto& [h, object] : handles().all()) {
        auto* m = std::get_if<Module>(&object);
        // Matching the loader's handle rather than the path lets a second path to the same library
        // share the entry, which keeps its first name.
        if (m != nullptr && m->kind == Module::Kind::library && m->dl == dl) {
            ++m->references; // dlopen counted it too; FreeLibrary closes once per load
            return h;
        }
    }
    return handles().add(Module{Module::Kind::library, path, dl, 1});
}

// Handle 0 and the program's own handle leave the path empty and so lead to the running
// executable; built-in modules have no file and give 0.
DWORD module_file_name(HMODULE module, char* buffer, DWORD size, bool in_chars) {
    if (buffer == nullptr || size == 0) return 0;
    std::string path;
    {
        auto guard = detail::lock();
        Module* m = module == 0 ? nullptr : handles().get<Module>(module);
        if (module != 0 && m == nullptr) return 0;
        if (m != nullptr && m->kind == Module::Kind::builtin) return 0;
        if (m != nullptr && m->kind == Module::Kind::library) path = m->name;
    }
    if (path.empty()) {
        std::error_code ec;
        path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        if (ec || path.empty()) return 0;
    }
    size_t copied = detail::copy_cut(path, buffer, size);
    // A cut path reports the buffer size in both forms, which tells the caller to retry with more
    // room. A complete /opt/é.so gives 10 bytes or 9 characters.
    if (copied < path.size()) return size;
    return static_cast<DWORD>(in_chars ? detail::utf8_length(path) : copied);
}

HMODULE module_handle(const char* module_name) {
    auto guard = detail::lock();
    if (module_name == nullptr) return program_module();
    std::string builtin = builtin_name(module_name);
    // A built-in module is not created here, so it has no handle until it has been loaded.
    if (!builtin.empty()) return find_module(Module::Kind::builtin, builtin);
    for (auto& [h, object] : handles().all()) {
        auto* m = std::get_if<Module>(&object);
        if (m == nullptr || m->kind != Module::Kind::library) continue;
        std::string_view full = m->name;
        std::string_view base = full.substr(full.find_last_of('/') + 1);
        // Either the full stored path or its last component matches, with case significant. The
        // reference count is not raised, so the handle ends with the loads that opened it.
        if (full == module_name || base == module_name) return h;
    }
    return 0;
}

} // namespace

HMODULE LoadLibraryA(const char* file_name) {
    return load(file_name);
}
HMODULE LoadLibraryW(const char* file_name) {
    return load(file_name);
}

BOOL FreeLibrary(HMODULE module) {
    auto guard = detail::lock();
    Module* m = handles().get<Module>(module);
    if (m == nullptr) return 0;
    if (m->kind != Module::Kind::library) return 1;
    // Each successful load made one dlopen call, so each free makes one dlclose; the handle
    // disappears with the last of them.
    dlclose(m->dl);
    if (--m->references == 0) handles().remove(module);
    return 1;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (name == nullptr) return nullptr;
    auto guard = detail::lock();
    Module* m = handles().get<Module>(module);
    if (m == nullptr) return nullptr;
    if (m->kind == Module::Kind::builtin) {
        // An entry is visible through its own module alone: asking the kernel32 handle for a
        // user32 name gives null.
        if (detail::builtin_module_of(name) != m->name) return nullptr;
        // The module entry must not be used once the lock is released.
        guard.unlock();
        return detail::find_entry(name, typeid(void));
    }
    // For the program's handle the search covers the global scope, which leaves out libraries
    // opened by load.
    void* symbol = dlsym(m->kind == Module::Kind::library ? m->dl : RTLD_DEFAULT, name);
    FARPROC entry = nullptr;
    static_assert(sizeof entry == sizeof symbol);
    // The bytes are copied because standard C++ does not guarantee a cast between object and
    // function pointers.
    std::memcpy(&entry, &symbol, sizeof entry);
    return entry;
}

HMODULE GetModuleHandleA(const char* module_name) {
    return module_handle(module_name);
}
HMODULE GetModuleHandleW(const char* module_name) {
    return module_handle(module_name);
}

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size) {
    return module_file_name(module, buffer, size, false);
}
DWORD GetModuleFileNameW(HMODULE module, char* buffer, DWORD size) {
    return module_file_name(module, buffer, size, true);
}

// Returns -1 for a zero divisor or an overflowing result, which a caller cannot tell from a true
// quotient of -1.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    int64_t product = static_cast<int64_t>(a) * b;
    int64_t divisor = c;
    bool negative = (product < 0) != (divisor < 0);
    // The product of two 32-bit values is at most 2^62 in size, so negating it cannot overflow.
    uint64_t p = product < 0 ? static_cast<uint64_t>(-product) : static_cast<uint64_t>(product);
    uint64_t d = divisor < 0 ? static_cast<uint64_t>(-divisor) : static_cast<uint64_t>(divisor);
    // Adding half the divisor to the magnitude rounds halves away from zero: 5 * 1 / 2 gives (5 +
    // 1) / 2 = 3, and -5 gives -3.
    uint64_t q = (p + d / 2) / d;
    // The negative range reaches one further, so a magnitude of 2147483648 passes just when the
    // result is negative.
    if (q > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) + (negative ? 1 : 0))
        return -1;
    return negative ? static_cast<int32_t>(-static_cast<int64_t>(q)) : static_cast<int32_t>(q);
}

} // namespace fenqar::win32
