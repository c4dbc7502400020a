#include "host/datawindow/sql/database.h"

#include "host/base/file.h"

#include <sqlite3.h>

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

    auto build = [&](const std::string& temp, std::string& why) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            why = "cannot build " + db_file.string() + ": " +
                  (db ? sqlite3_errmsg(db) : "out of memory");
            sqlite3_close_v2(db);
            return false;
        }
        char* message = nullptr;
        int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        why = message ? message : "";
        sqlite3_free(message);
        if (rc == SQLITE_OK && !sqlite3_get_autocommit(db)) {
            rc = SQLITE_ERROR;
            why = "the SQL text leaves a transaction open";
        }
        if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) {
            rc = SQLITE_ERROR;
            why = "cannot close the new database";
        }
        std::filesystem::remove(temp + "-journal", ec);
        if (rc != SQLITE_OK) why = sql_file.string() + ": " + why;
        return rc == SQLITE_OK;
    };
    std::string why;
    // Another builder may be first: its database stands (false with no reason).
    if (!base::replace_file(db_file.string(), build, why, true) && !why.empty())
        return fail(error, why);
    return true;
}

} // namespace fenqar::host::sql
