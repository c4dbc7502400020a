// The library of report definitions: the folders the host application names, in which a
// definition `d_x` is the file `d_x.srd`. Assigning a report's DataObject reads from here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenqar::host {

struct Definition;

class DefinitionLibrary {
public:
    // The process-wide library of the host application.
    static DefinitionLibrary& instance();

    void set_folders(std::vector<std::filesystem::path> folders) { folders_ = std::move(folders); }
    void add_folder(std::filesystem::path folder) { folders_.push_back(std::move(folder)); }
    const std::vector<std::filesystem::path>& folders() const { return folders_; }

    // The file of definition `name`, searched in folder order; a name differing only in
    // letter case is found as well (definition names ignore case). Names that are no plain
    // file name (a path, "..") are refused.
    std::optional<std::filesystem::path> find(std::string_view name) const;
    // Reads and decodes definition `name`; false with a message when it cannot.
    bool load(std::string_view name, std::string& text, std::string& error) const;

    // The names by which definition `name` comes back to a definition already on its way
    // through the report objects' DataObjects, from `name` on ({"d_a", "d_b", "d_a"}); empty
    // when no report object leads back. Such a report would nest itself without end.
    std::vector<std::string> nesting_cycle(std::string_view name) const;
    // The same for a definition at hand, read from `file` (empty for one given as text).
    std::vector<std::string> nesting_cycle(const Definition& definition, std::string_view name,
                                           const std::filesystem::path& file) const;

private:
    struct Nested {
        bool known = false;
        std::filesystem::file_time_type written;
        std::uintmax_t size = 0;
        std::vector<std::string> names;
    };
    // The DataObjects a definition's report objects name, read once per version of its file.
    const std::vector<std::string>& nested_names(const std::filesystem::path& file) const;
    std::vector<std::string> nesting_walk(std::string name, std::filesystem::path file,
                                          std::vector<std::string> nested) const;

    std::vector<std::filesystem::path> folders_;
    mutable std::map<std::filesystem::path, Nested> nested_;
};

} // namespace fenqar::host
