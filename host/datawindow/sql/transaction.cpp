/*
 * Runs database work over one SQLite connection and reports outcomes in SQLCode, SQLDBCode,
 * SQLErrText and SQLNRows. Connect opens and configures the handle in db_, on which the other
 * calls depend; Disconnect commits an open transaction and closes it. Retrieve expands the
 * statement with bind_text, takes a compiled statement from the cache in prepared_, binds the
 * values and steps through the rows, handing them to a callback or collecting them.
 * ResultSet::column_index finds a result column by its database name.
 */
#include "host/datawindow/sql/transaction.h"

#include "host/datawindow/sql/text.h"

#include <cmath>
#include <cstdlib>
#include <sqlite3.h>

namespace fenqar::host::sql {
namespace {

// Holds the values used when DBParm leaves an option out. The timeout is in milliseconds, so 5000
// waits up to five seconds for a lock.
struct Parms {
    bool create = false;
    bool read_only = false;
    int busy_timeout = 5000;
};

bool yes(std::string_view v) {
    return iequal(v, "yes") || iequal(v, "true") || v == "1";
}

// DBParm as the runtime writes it: Name=value, Name='value', … separated by commas.
Parms parse_dbparm(std::string_view text) {
    // Each round reads a name up to '=' and a value, then moves i past the next comma.
    // "Create=yes, BusyTimeout='200'" sets create, then busy_timeout to 200. Unknown names are
    // ignored.
    Parms p;
    size_t i = 0;
    while (i < text.size()) {
        size_t eq = text.find('=', i);
        if (eq == std::string_view::npos) break;
        std::string_view name = trim(text.substr(i, eq - i));
        size_t j = eq + 1;
        while (j < text.size() && text[j] == ' ')
            ++j;
        std::string value;
        if (j < text.size() && (text[j] == '\'' || text[j] == '"')) {
            char q = text[j++];
            while (j < text.size() && text[j] != q)
                value += text[j++];
            size_t comma = text.find(',', j);
            i = comma == std::string_view::npos ? text.size() : comma + 1;
        } else {
            size_t comma = text.find(',', j);
            size_t end = comma == std::string_view::npos ? text.size() : comma;
            value = std::string(trim(text.substr(j, end - j)));
            i = comma == std::string_view::npos ? text.size() : comma + 1;
        }
        if (iequal(name, "Create"))
            p.create = yes(value);
        else if (iequal(name, "ReadOnly"))
            p.read_only = yes(value);
        else if (iequal(name, "BusyTimeout")) {
            char* end = nullptr;
            long ms = std::strtol(value.c_str(), &end, 10);
            // Text after the digits, a negative number or more than an hour leaves the previous
            // value in place. The range check also keeps the cast to int lossless.
            if (end && *end == '\0' && ms >= 0 && ms <= 3600000)
                p.busy_timeout = static_cast<int>(ms);
        }
    }
    return p;
}

// Returns SQLite's result code; the index counts from 1. SQLITE_TRANSIENT makes SQLite copy the
// text at once, which the date and time branch needs because its string dies on return.
int bind(sqlite3_stmt* stmt, int index, const Value& v) {
    if (v.is_null()) return sqlite3_bind_null(stmt, index);
    switch (v.type()) {
    case ValueType::string:
        return sqlite3_bind_text(stmt, index, v.str().data(), static_cast<int>(v.str().size()),
                                 SQLITE_TRANSIENT);
    case ValueType::number:
    case ValueType::decimal: {
        // Whole numbers go as integers, so that they compare equal with integers stored as
        // text in columns of text affinity.
        double d = v.num();
        // The bound lies below 2^63, about 9.22e18, so the cast cannot overflow. 5.0 is bound as
        // the integer 5, while 2.5, infinities and larger magnitudes go to the double call.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e18)
            return sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(d));
        return sqlite3_bind_double(stmt, index, d);
    }
    case ValueType::boolean:
        return sqlite3_bind_int(stmt, index, v.boolean() ? 1 : 0);
    case ValueType::date:
    case ValueType::time:
    case ValueType::datetime: {
        std::string text = v.type() == ValueType::date   ? iso_text(v.date())
                           : v.type() == ValueType::time ? iso_text(v.time())
                                                         : iso_text(v.datetime());
        return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT);
    }
    default:
        return sqlite3_bind_null(stmt, index);
    }
}

// Copies one column of the current row, because SQLite's text and blob pointers do not outlive the
// next step or reset. The type stored in this cell decides, so one column may give different kinds
// from row to row.
DbValue cell(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return DbValue::of_integer(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return DbValue::of_real(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        // Asked for after sqlite3_column_text, so that it is the length of the UTF-8 form; with
        // it, embedded zero bytes survive.
        int n = sqlite3_column_bytes(stmt, i);
        return DbValue::of_text(p ? std::string(p, static_cast<size_t>(n)) : std::string());
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        int n = sqlite3_column_bytes(stmt, i);
        return DbValue::of_blob(p ? std::string(p, static_cast<size_t>(n)) : std::string());
    }
    default:
        return DbValue{};
    }
}

std::string text_or_empty(const char* p) {
    return p ? std::string(p) : std::string();
}

std::string unquoted(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '"') out += c;
    return out;
}

struct StatementGuard {
    sqlite3_stmt* stmt = nullptr;
    ~StatementGuard() { sqlite3_finalize(stmt); }
};

// Leaves a kept statement ready for its next use: reset, so that it holds no read
// transaction open, and without bindings that point at values gone by then.
struct ResetGuard {
    sqlite3_stmt* stmt = nullptr;
    ~ResetGuard() {
        if (stmt) sqlite3_reset(stmt), sqlite3_clear_bindings(stmt);
    }
};

// Kept statements per connection; past this many the oldest is finalized.
constexpr std::size_t max_prepared = 16;

} // namespace

// Searches from strict to loose and returns the first hit, or -1. The name dept.id is tried as
// table dept with origin id, then as the result name dept.id, then as the result name id, and last
// as origin id in any table. The first step is what tells two id columns of a join apart. ASCII
// case and double quotes in the given name play no part.
int ResultSet::column_index(std::string_view dbname_text) const {
    std::string dbname = unquoted(trim(dbname_text));
    auto dot = dbname.rfind('.');
    std::string_view table =
        dot == std::string::npos ? std::string_view() : std::string_view(dbname).substr(0, dot);
    std::string_view column = dot == std::string::npos ? std::string_view(dbname)
                                                       : std::string_view(dbname).substr(dot + 1);
    auto find = [&](auto&& match) {
        for (size_t i = 0; i < columns.size(); ++i)
            if (match(columns[i])) return static_cast<int>(i);
        return -1;
    };
    int i = -1;
    if (!table.empty())
        i = find([&](const ResultColumn& c) {
            return !c.origin.empty() && iequal(c.table, table) && iequal(c.origin, column);
        });
    if (i < 0) i = find([&](const ResultColumn& c) { return iequal(c.name, dbname); });
    if (i < 0 && !table.empty())
        i = find([&](const ResultColumn& c) { return iequal(c.name, column); });
    if (i < 0) i = find([&](const ResultColumn& c) { return iequal(c.origin, column); });
    return i;
}

// Closes without a commit, so SQLite rolls back a transaction still open; Disconnect is the call
// that commits it.
Transaction::~Transaction() {
    finalize_prepared();
    if (db_) sqlite3_close_v2(db_);
}

// Has to run before the handle is closed, as sqlite3_close_v2 keeps the connection alive until its
// last statement is finalized.
void Transaction::finalize_prepared() {
    for (auto& [sql, stmt] : prepared_)
        sqlite3_finalize(stmt);
    prepared_.clear();
    sqlite3_finalize(read_held_);
    read_held_ = nullptr;
}

// Holds are counted and only the first tries to open a read. Outside autocommit mode a transaction
// is already open, so none is started. A failure is silent: no read is kept, but the count stays
// raised so that release_read still pairs up.
void Transaction::hold_read() {
    if (read_holds_++ > 0 || !db_ || !sqlite3_get_autocommit(db_)) return;
    // A statement stopped at its row keeps its read open until it is finalized.
    if (sqlite3_prepare_v2(db_, "PRAGMA schema_version", -1, &read_held_, nullptr) != SQLITE_OK ||
        sqlite3_step(read_held_) != SQLITE_ROW) {
        sqlite3_finalize(read_held_);
        read_held_ = nullptr;
    }
}

void Transaction::release_read() {
    if (read_holds_ == 0 || --read_holds_ > 0) return;
    sqlite3_finalize(read_held_);
    read_held_ = nullptr;
}

// Returns the compiled statement for this exact text, or null with the error members set. The
// cache keeps ownership, so callers must not finalize the result. New values reuse an entry, but a
// list argument of another length makes another text and so another entry.
sqlite3_stmt* Transaction::prepared(const std::string& sql) {
    for (auto& [text, stmt] : prepared_)
        if (text == sql) return stmt;
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail) !=
        SQLITE_OK) {
        set_db_error();
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (!stmt) {
        set_error(dbcode_interface, "The retrieve statement holds no SQL statement");
        return nullptr;
    }
    // The remainder is compiled too, because a trailing semicolon or comment is allowed: it yields
    // no statement. "select 1; select 2" is refused.
    if (tail && *tail) {
        StatementGuard rest;
        int rc = sqlite3_prepare_v2(db_, tail, -1, &rest.stmt, nullptr);
        if (rc != SQLITE_OK || rest.stmt) {
            sqlite3_finalize(stmt);
            set_error(dbcode_interface, "The retrieve statement holds more than one SQL statement");
            return nullptr;
        }
    }
    if (prepared_.size() >= max_prepared) {
        sqlite3_finalize(prepared_.front().second);
        prepared_.erase(prepared_.begin());
    }
    prepared_.emplace_back(sql, stmt);
    return stmt;
}

void Transaction::set_ok(long code) {
    SQLCode = code;
    SQLDBCode = 0;
    SQLErrText.clear();
}

void Transaction::set_error(long dbcode, std::string text) {
    SQLCode = sql_error;
    SQLDBCode = dbcode;
    SQLErrText = std::move(text);
}

// Call this before anything else on the connection, finalizing included, because SQLite keeps the
// code and message of the latest call only.
void Transaction::set_db_error() {
    set_error(sqlite3_errcode(db_), sqlite3_errmsg(db_));
}

std::intptr_t Transaction::DBHandle() const {
    return reinterpret_cast<std::intptr_t>(db_);
}

long Transaction::Connect() {
    SQLNRows = 0;
    if (db_) {
        set_error(dbcode_interface, "Transaction already connected");
        return SQLCode;
    }
    std::string_view dbms = trim(DBMS);
    if (!dbms.empty() && !iequal(dbms, "sqlite") && !iequal(dbms, "sqlite3")) {
        set_error(dbcode_interface, "DBMS " + std::string(dbms) +
                                        " is not supported in your current installation "
                                        "(only SQLite is available)");
        return SQLCode;
    }
    // SQLite would take an empty name as a request for a temporary database, so it is refused
    // here.
    if (Database.empty()) {
        set_error(dbcode_interface, "No database given: set Database to the SQLite file");
        return SQLCode;
    }
    Parms parms = parse_dbparm(DBParm);
    int flags = parms.read_only ? SQLITE_OPEN_READONLY
                                : SQLITE_OPEN_READWRITE | (parms.create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    // One thread uses a connection: SQLite's own locking per call is not needed.
    int rc = sqlite3_open_v2(Database.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still hands back a handle, which carries the message and must be
        // closed after that was read; it is null when SQLite could not allocate one.
        set_error(db ? sqlite3_errcode(db) : rc,
                  std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ": " + Database);
        sqlite3_close_v2(db);
        return SQLCode;
    }
    // Double quotes name identifiers only: a misspelt quoted column must fail, not read
    // back as a string.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(db, parms.busy_timeout);
    // Opening is lazy; read the schema now so that a file that is no database fails here.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        set_error(sqlite3_errcode(db), std::string(sqlite3_errmsg(db)) + ": " + Database);
        sqlite3_close_v2(db);
        return SQLCode;
    }
    // Set only after the checks have passed, so a failed Connect leaves the object unconnected and
    // may be repeated.
    db_ = db;
    set_ok();
    return SQLCode;
}

long Transaction::Disconnect() {
    SQLNRows = 0;
    if (!db_) {
        set_error(dbcode_interface, "Transaction not connected");
        return SQLCode;
    }
    bool committed = true;
    // Outside autocommit mode a transaction is open. If its COMMIT fails, the error stays in the
    // members and the connection is closed all the same, which makes SQLite roll the work back.
    if (!sqlite3_get_autocommit(db_)) {
        committed = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!committed) set_db_error();
    }
    finalize_prepared();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    if (committed) set_ok();
    return SQLCode;
}

long Transaction::ExecuteImmediate(std::string_view sql) {
    SQLNRows = 0;
    if (!db_) {
        set_error(dbcode_interface, "Transaction not connected");
        return SQLCode;
    }
    // sqlite3_exec needs a terminated string, which a string_view does not promise. It runs
    // several statements in turn and stops at the first that fails.
    std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        set_db_error();
        return SQLCode;
    }
    SQLNRows = sqlite3_changes(db_);
    set_ok();
    return SQLCode;
}

// Gives the number of rows, or -1 with the error members set; an empty result gives 0 and
// sql_not_found. sqlsyntax is filled before the checks, so a failed call still shows the text
// concerned.
long Transaction::Retrieve(const Statement& statement, const std::vector<Argument>& values,
                           ResultSet& out, const RowHandler& on_row) {
    out = ResultSet{};
    out.sqlsyntax = statement.ok() ? statement.sql() : statement.source();
    SQLNRows = 0;
    if (!db_) {
        set_error(dbcode_interface, "Transaction not connected");
        return -1;
    }
    BoundText bound;
    if (std::string why; !bind_text(statement, values, bound, why)) {
        set_error(dbcode_interface, why);
        return -1;
    }
    out.sqlsyntax = bound.sql;

    // A statement still running (a row handler that retrieves with the same text) is left
    // alone: this call prepares one of its own.
    StatementGuard own;
    ResetGuard reset;
    sqlite3_stmt* kept = prepared(bound.sql);
    if (!kept) return -1;
    if (sqlite3_stmt_busy(kept)) {
        if (sqlite3_prepare_v2(db_, bound.sql.c_str(), static_cast<int>(bound.sql.size()),
                               &own.stmt, nullptr) != SQLITE_OK) {
            set_db_error();
            return -1;
        }
    } else {
        // Only a kept statement that this call runs itself is reset; for a busy one the pointer
        // stays null, so the outer loop keeps its position.
        reset.stmt = kept;
    }
    sqlite3_stmt* const stmt = own.stmt ? own.stmt : kept;
    int ncol = sqlite3_column_count(stmt);
    // Tested before the first step, so a plain UPDATE is refused without having run.
    if (ncol == 0) {
        set_error(dbcode_interface, "The retrieve statement gives no result columns");
        return -1;
    }
    if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(bound.binds.size())) {
        set_error(dbcode_interface, "The retrieve statement holds parameters of its own");
        return -1;
    }
    for (size_t i = 0; i < bound.binds.size(); ++i) {
        if (bind(stmt, static_cast<int>(i + 1), bound.binds[i]) != SQLITE_OK) {
            set_db_error();
            return -1;
        }
    }
    for (int i = 0; i < ncol; ++i)
        out.columns.push_back({text_or_empty(sqlite3_column_name(stmt, i)),
                               text_or_empty(sqlite3_column_table_name(stmt, i)),
                               text_or_empty(sqlite3_column_origin_name(stmt, i))});
    // Counted locally because a row handler may call Retrieve again on this object, which
    // overwrites SQLNRows.
    long count = 0;
    std::vector<DbValue> row;
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            set_db_error();
            SQLNRows = count;
            return -1;
        }
        row.clear();
        row.reserve(static_cast<size_t>(ncol));
        for (int i = 0; i < ncol; ++i)
            row.push_back(cell(stmt, i));
        ++count;
        // A handler takes the row as it comes; without one the result keeps it.
        if (!on_row) {
            out.rows.push_back(std::move(row));
            row = {};
        } else if (on_row(count, row) == 1) {
            // The row that stopped the loop is already counted, and the guard resets or finalizes
            // the half-read statement.
            break;
        }
    }
    SQLNRows = count;
    set_ok(count == 0 ? sql_not_found : sql_ok);
    return SQLNRows;
}

} // namespace fenqar::host::sql
