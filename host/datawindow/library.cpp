#include "host/datawindow/library.h"

#include "host/datawindow/encoding.h"
#include "host/datawindow/syntax.h"

#include <system_error>

namespace fenqar::host {

DefinitionLibrary& DefinitionLibrary::instance() {
    static DefinitionLibrary library;
    return library;
}

namespace {

bool plain_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

} // namespace

std::optional<std::filesystem::path> DefinitionLibrary::find(std::string_view name) const {
    std::string file(name);
    if (!(file.size() > 4 && iequals(std::string_view(file).substr(file.size() - 4), ".srd")))
        file += ".srd";
    if (!plain_name(file)) return std::nullopt;
    for (const auto& folder : folders_) {
        std::error_code ec;
        std::filesystem::path exact = folder / file;
        if (std::filesystem::is_regular_file(exact, ec)) return exact;
        std::filesystem::directory_iterator it(folder, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            if (iequals(it->path().filename().string(), file) && it->is_regular_file(ec))
                return it->path();
        }
    }
    return std::nullopt;
}

bool DefinitionLibrary::load(std::string_view name, std::string& text, std::string& error) const {
    auto file = find(name);
    if (!file) {
        error = "no definition '" + std::string(name) + "' in the library";
        return false;
    }
    return read_definition_file(*file, text, error);
}

} // namespace fenqar::host
