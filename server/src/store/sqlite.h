#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zev::server::store {

class sqlite_error : public std::runtime_error {
public:
    sqlite_error(int code, const std::string &what) : std::runtime_error(what), code_(code) {}
    [[nodiscard]] int code() const { return code_; }

private:
    int code_;
};

// One prepared statement. Values only ever enter SQL through bind(); statement text is
// always a literal of this program.
class statement {
public:
    statement(sqlite3 *db, std::string_view sql);
    statement(const statement &) = delete;
    statement &operator=(const statement &) = delete;
    statement(statement &&other) noexcept;
    statement &operator=(statement &&other) noexcept;
    ~statement();

    statement &bind(int index, std::string_view text);
    statement &bind(int index, const char *text) { return bind(index, std::string_view(text)); }
    statement &bind(int index, const std::string &text) { return bind(index, std::string_view(text)); }
    statement &bind(int index, std::int64_t value);
    statement &bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    statement &bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    statement &bind(int index, const std::optional<std::string> &text);
    statement &bind_null(int index);

    // Advances to the next row; false when done. Throws sqlite_error on failure.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    [[nodiscard]] std::string column_text(int index) const;
    [[nodiscard]] std::optional<std::string> column_optional_text(int index) const;
    [[nodiscard]] std::int64_t column_int64(int index) const;
    [[nodiscard]] bool column_is_null(int index) const;

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
};

class database {
public:
    explicit database(const std::filesystem::path &file);
    database(const database &) = delete;
    database &operator=(const database &) = delete;
    ~database();

    [[nodiscard]] statement prepare(std::string_view sql);
    // Runs fixed schema text (migrations); never used with values.
    void exec_script(const char *sql);
    [[nodiscard]] std::int64_t changes() const;
    [[nodiscard]] sqlite3 *handle() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
};

// Commits on commit(); rolls back when left without it (an exception, an early return).
class transaction {
public:
    explicit transaction(database &db);
    transaction(const transaction &) = delete;
    transaction &operator=(const transaction &) = delete;
    ~transaction();
    void commit();

private:
    database &db_;
    bool done_ = false;
};

// True when the error is a UNIQUE or PRIMARY KEY violation.
[[nodiscard]] bool is_constraint_violation(const sqlite_error &error);

} // namespace zev::server::store
