#include "host/datawindow/sql/database.h"

#include "host/base/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenqar::host::sql {
namespace {

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

} // namespace

bool ensure_database(const std::filesystem::path& sql_file, const std::filesystem::path& db_file,
                     std::string* error) {
    std::error_code ec;
    if (std::filesystem::exists(db_file, ec)) return true;

    std::string sql;
    if (base::read_file(sql_file.string(), sql) != base::read_status::ok)
        return fail(error, "cannot read " + sql_file.string());

    std::filesystem::path folder = db_file.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    std::string temp = db_file.string() + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return fail(error, "cannot create a file beside " + db_file.string() + ": " +
                               std::strerror(errno));
    // mkstemp makes the file private; a database is as readable as any other new file.
    fchmod(fd, 0644);
    close(fd);

    auto discard = [&](std::string why) {
        std::filesystem::remove(temp, ec);
        std::filesystem::remove(temp + "-journal", ec);
        return fail(error, std::move(why));
    };

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close_v2(db);
        return discard("cannot build " + db_file.string() + ": " + why);
    }
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    std::string why = message ? message : "";
    sqlite3_free(message);
    if (rc == SQLITE_OK && !sqlite3_get_autocommit(db)) {
        rc = SQLITE_ERROR;
        why = "the SQL text leaves a transaction open";
    }
    if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) {
        rc = SQLITE_ERROR;
        why = "cannot close the new database";
    }
    if (rc != SQLITE_OK) return discard(sql_file.string() + ": " + why);

    // The contents must be on disk before the name points to them.
    fd = open(temp.c_str(), O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, db_file.c_str(), RENAME_NOREPLACE) != 0) {
        int err = errno;
        if (err == EEXIST) { // another builder was first; its database stands
            std::filesystem::remove(temp, ec);
            return true;
        }
        return discard("cannot rename the new database to " + db_file.string() + ": " +
                       std::strerror(err));
    }
    return true;
}

} // namespace fenqar::host::sql
