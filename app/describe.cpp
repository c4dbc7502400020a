#include "app/describe.h"

#include "host/datawindow/encoding.h"
#include "host/datawindow/library.h"
#include "host/datawindow/report.h"
#include "host/datawindow/sql/database.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fenqar::app {

namespace {

const char kUsage[] =
    "Usage: fenqar describe [--db FILE] [--arg VALUE]... [--import FILE]... DEFINITION "
    "[REQUEST...]\n"
    "  --db FILE       connect to the SQLite database FILE and retrieve the report first\n"
    "  --arg VALUE     a retrieval argument, in the order the definition declares them\n"
    "  --import FILE   import tab-separated rows from FILE (after retrieving)\n";

bool read_file(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

} // namespace

int describe_command(int argc, char** argv) {
    std::vector<std::string> imports, args;
    std::string db;
    std::vector<std::string_view> rest;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Options come before the requests: right before or after the definition.
        if ((a == "--import" || a == "--db" || a == "--arg") && rest.size() <= 1) {
            if (i + 1 >= argc) {
                std::fputs(kUsage, stderr);
                return 2;
            }
            std::string v = argv[++i];
            if (a == "--import")
                imports.push_back(std::move(v));
            else if (a == "--arg")
                args.push_back(std::move(v));
            else
                db = std::move(v);
            continue;
        }
        if (a.starts_with("--") && rest.size() <= 1) {
            std::fprintf(stderr, "fenqar: unknown option '%s'\n%s", argv[i], kUsage);
            return 2;
        }
        rest.push_back(a);
    }
    if (rest.empty() || (db.empty() && !args.empty())) {
        if (!rest.empty()) std::fputs("fenqar: --arg needs --db\n", stderr);
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::filesystem::path file{std::string(rest[0])};
    std::string text, error;
    if (!host::read_definition_file(file, text, error)) {
        std::fprintf(stderr, "fenqar: %s\n", error.c_str());
        return 1;
    }
    // Definitions that the report names (nested reports) sit beside it.
    auto folder = file.parent_path();
    host::DefinitionLibrary::instance().add_folder(folder.empty() ? "." : folder);
    host::DataStore report;
    if (report.create(text, &error) != 1) {
        std::fprintf(stderr, "fenqar: %s: %s\n", file.string().c_str(), error.c_str());
        return 1;
    }
    if (!db.empty()) {
        if (args.size() > host::sql::max_retrieve_arguments) {
            std::fputs("fenqar: at most 20 retrieval arguments\n", stderr);
            return 2;
        }
        // The bundled examples build their database from its SQL text on first use.
        std::error_code ec;
        auto sql_file = (folder.empty() ? std::filesystem::path(".") : folder) / "sales.sql";
        if (!std::filesystem::exists(db, ec) && std::filesystem::exists(sql_file, ec) &&
            !host::sql::ensure_database(sql_file, db, &error)) {
            std::fprintf(stderr, "fenqar: %s\n", error.c_str());
            return 1;
        }
        host::sql::Transaction& sqlca = host::SQLCA();
        sqlca.DBMS = "SQLite";
        sqlca.Database = db;
        if (sqlca.Connect() != 0) {
            std::fprintf(stderr, "fenqar: %s\n", sqlca.SQLErrText.c_str());
            return 1;
        }
        const auto& defs = report.argument_definitions();
        std::vector<host::sql::Argument> values;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string type = i < defs.size() ? defs[i].type : "string";
            auto v = host::sql::argument_value(host::Value(args[i]), type);
            if (!v) {
                std::fprintf(stderr, "fenqar: argument %zu ('%s') is no %s\n", i + 1,
                             args[i].c_str(), type.c_str());
                return 2;
            }
            values.emplace_back(std::move(*v));
        }
        // The database's own message goes to standard error, not to a message box.
        std::string db_message;
        report.define_event("dberror", [&](host::ui::EventArgs& a) -> long {
            if (auto* t = a.size() > 1 ? a[1].get<std::string>() : nullptr) db_message = *t;
            return 1;
        });
        report.set_trans_object(&sqlca);
        if (report.retrieve_with(std::move(values)) < 0) {
            std::fprintf(stderr, "fenqar: %s: %s\n", file.string().c_str(), db_message.c_str());
            return 1;
        }
    }
    for (const std::string& path : imports) {
        std::string rows;
        if (!read_file(path, rows)) {
            std::fprintf(stderr, "fenqar: cannot open '%s'\n", path.c_str());
            return 1;
        }
        long n = report.import_string(rows);
        if (n < 0) {
            std::fprintf(stderr, "fenqar: %s: the rows do not fit the report (%ld)\n", path.c_str(),
                         n);
            return 1;
        }
    }
    for (std::size_t i = 1; i < rest.size(); ++i) {
        std::string answer = report.describe(rest[i]);
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}

} // namespace fenqar::app

#if defined(__SANITIZE_ADDRESS__)
// fontconfig keeps what it allocates while reading its configuration for the life of the
// process (text measurement opens it); that is no leak of ours.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
