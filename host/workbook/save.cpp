#include "host/workbook/writers.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fenqar::workbook {

namespace {

mode_t creation_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

bool save_workbook(const Workbook& book, const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target(path);
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    if (fs::is_directory(target, ec)) return false;

    // The temporary file sits beside the target so that the final rename cannot cross devices.
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    std::string tmpl = (dir / name).string();
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return false;
    struct stat st {};
    mode_t mode = (stat(path.c_str(), &st) == 0) ? (st.st_mode & 07777) : creation_mode();
    bool ok = fchmod(fd, mode) == 0;
    close(fd);

    if (ok) ok = book.kind() == FileKind::xlsx ? write_xlsx(book, tmpl) : write_xls(book, tmpl);
    if (ok) {
        // The data must be on disk before the old file's name is given to it.
        int f = open(tmpl.c_str(), O_RDONLY | O_CLOEXEC);
        ok = f >= 0 && fsync(f) == 0;
        if (f >= 0) close(f);
    }
    if (ok) ok = std::rename(tmpl.c_str(), path.c_str()) == 0;
    if (!ok) unlink(tmpl.c_str());
    return ok;
}

} // namespace fenqar::workbook
