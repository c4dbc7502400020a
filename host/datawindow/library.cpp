/*
 * Resolves a definition name to a file in the configured folders, reads it, and finds definitions
 * that nest themselves through their report objects. Both nesting_cycle overloads reduce their
 * start to a name, a file identity and a list of nested names, and hand these to nesting_walk,
 * which calls find and nested_names for the children it meets. Parsed name lists are kept in a
 * mutable map, so even const calls write to shared state.
 */
#include "host/datawindow/library.h"

#include "host/datawindow/encoding.h"
#include "host/datawindow/syntax.h"

#include <algorithm>
#include <set>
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

namespace fs = std::filesystem;

std::vector<std::string> report_data_objects(const Definition& definition) {
    std::vector<std::string> out;
    for (const Declaration& d : definition.declarations) {
        if (d.kind() != "report") continue;
        if (const SyntaxValue* v = d.find("dataobject"); v && !v->is_list() && !v->text.empty())
            out.push_back(v->text);
    }
    return out;
}

// One file however it is named: the walk meets a definition by its path and by its names.
fs::path identity(const fs::path& file) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(file, ec);
    return ec ? file : p;
}

} // namespace

std::optional<std::filesystem::path> DefinitionLibrary::find(std::string_view name) const {
    std::string file(name);
    // "d_x" becomes "d_x.srd" and "d_x.SRD" stays as it is. The size must exceed 4, so a name that
    // is just ".srd" still gets the suffix.
    if (!(file.size() > 4 && iequals(std::string_view(file).substr(file.size() - 4), ".srd")))
        file += ".srd";
    if (!plain_name(file)) return std::nullopt;
    for (const auto& folder : folders_) {
        std::error_code ec;
        std::filesystem::path exact = folder / file;
        // The exact spelling is tried first, which spares the directory scan. Folder order still
        // comes before spelling: a case variant in an earlier folder wins over an exact match in a
        // later one.
        if (std::filesystem::is_regular_file(exact, ec)) return exact;
        // A folder that cannot be opened sets ec, which skips the loop and moves on to the next
        // folder.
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

// The reference points into the map entry. Adding other files leaves it in place, but a later call
// for the same file may rewrite the list, so the callers here copy it.
const std::vector<std::string>& DefinitionLibrary::nested_names(const fs::path& file) const {
    std::error_code time_fault, size_fault;
    const auto written = fs::last_write_time(file, time_fault);
    const auto size = fs::file_size(file, size_fault);
    const bool known = !time_fault && !size_fault;
    Nested& entry = nested_[file];
    if (known && entry.known && entry.written == written && entry.size == size) return entry.names;
    // The entry is replaced before parsing, so a file that cannot be read or parsed is remembered
    // with no names until its time or size changes. When either could not be read, known is false
    // and the next call parses again.
    entry = Nested{known, written, size, {}};
    std::string text, error;
    SyntaxError syntax;
    if (read_definition_file(file, text, error))
        if (auto definition = parse_definition(text, syntax))
            entry.names = report_data_objects(*definition);
    return entry.names;
}

std::vector<std::string> DefinitionLibrary::nesting_cycle(std::string_view name) const {
    auto file = find(name);
    if (!file) return {};
    const fs::path id = identity(*file);
    return nesting_walk(std::string(name), id, nested_names(id));
}

std::vector<std::string> DefinitionLibrary::nesting_cycle(const Definition& definition,
                                                          std::string_view name,
                                                          const fs::path& file) const {
    // With no file the start has no identity and no child can match it; a loop among the files
    // further down is still found.
    return nesting_walk(std::string(name), file.empty() ? fs::path() : identity(file),
                        report_data_objects(definition));
}

std::vector<std::string> DefinitionLibrary::nesting_walk(std::string name, fs::path file,
                                                         std::vector<std::string> nested) const {
    // Depth first, keeping the way it came; a definition whose nested reports all came to an
    // end is not walked again.
    struct Step {
        std::string name;
        fs::path file;
        std::vector<std::string> nested;
        std::size_t next = 0;
    };
    std::vector<Step> way;
    way.push_back({std::move(name), std::move(file), std::move(nested)});
    std::set<fs::path> ended;
    while (!way.empty()) {
        if (way.back().next == way.back().nested.size()) {
            ended.insert(way.back().file);
            way.pop_back();
            continue;
        }
        // next moves on before the child is pushed, so the parent resumes with its following name
        // once the child is popped.
        const std::string child = way.back().nested[way.back().next++];
        const auto found = find(child);
        if (!found) continue;
        const fs::path id = identity(*found);
        if (ended.contains(id)) continue;
        // If d_a nests d_b and d_b nests d_a, the way holds both when d_a comes up again, giving
        // d_a, d_b, d_a. A loop that starts lower keeps its lead-in: d_a, d_b, d_c, d_b.
        if (std::any_of(way.begin(), way.end(), [&](const Step& s) { return s.file == id; })) {
            std::vector<std::string> chain;
            for (const Step& s : way)
                chain.push_back(s.name);
            chain.push_back(child);
            return chain;
        }
        way.push_back({child, id, nested_names(id)});
    }
    return {};
}

} // namespace fenqar::host
