// The picture files a report names: found beside its definition, else in the working directory,
// and read once per report to tell a picture from what is none.
#include "host/automation/server.h"
#include "host/base/file.h"
#include "host/datawindow/report.h"
#include "host/ui/runtime.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fenqar::host {

namespace {

namespace fs = std::filesystem;

// Whether `path` holds a picture; false with the reason in `why`.
bool holds_picture(const std::string& path, std::string& why) {
    if (std::string fault = base::open_fault(path); !fault.empty()) {
        why = std::move(fault);
        return false;
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    automation::detail::Image image;
    if (std::string unread; automation::detail::read_image(path, image, unread)) return true;
    why = "not a picture (PNG, JPEG, GIF or BMP)";
    return false;
}

} // namespace

void ReportObject::set_definition_folder(std::string folder) {
    folder_ = std::move(folder);
    pictures_.clear();
}

std::optional<std::string> ReportObject::picture_file(std::string name) const {
    if (auto known = pictures_.find(name); known != pictures_.end()) return known->second;
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    // A name with a drive-like ":" is another system's absolute path: it stands as it is.
    if (!path.empty() && path.front() != '/' && path.find(':') == std::string::npos &&
        !folder_.empty()) {
        const std::string beside = (fs::path(folder_) / path).string();
        std::error_code ec;
        if (fs::exists(beside, ec) || !fs::exists(path, ec)) path = beside;
    }
    std::optional<std::string> file;
    if (std::string why; holds_picture(path, why))
        file = path;
    else
        ui::Warn("picture '" + path + "': " + why + "; left out");
    pictures_.emplace(std::move(name), file);
    return file;
}

} // namespace fenqar::host
