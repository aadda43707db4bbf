#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zev::server::store {

class sqlite_error : public std::runtime_error {
  public:
    sqlite_error(int code, const std::string &what) : std::runtime_error(what), code_(code) {}
    [[nodiscard]] int code() const { return code_; }

  private:
    int code_;
};

class connection;

// One prepared statement, borrowed from its connection's cache and handed back (reset, bindings
// cleared) when it goes out of scope. Values only ever enter SQL through bind(); statement text
// is always a literal of this program.
class statement {
  public:
    statement(const statement &) = delete;
    statement &operator=(const statement &) = delete;
    statement(statement &&other) noexcept;
    statement &operator=(statement &&other) = delete;
    ~statement();

    statement &bind(int index, std::string_view text);
    statement &bind(int index, const char *text) { return bind(index, std::string_view(text)); }
    statement &bind(int index, const std::string &text) { return bind(index, std::string_view(text)); }
    statement &bind(int index, std::int64_t value);
    statement &bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    statement &bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    statement &bind(int index, double value);
    statement &bind(int index, const std::optional<std::string> &text);
    statement &bind(int index, const std::optional<std::int64_t> &value);
    statement &bind_null(int index);

    // Advances to the next row; false when done. Throws sqlite_error on failure.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    [[nodiscard]] std::string column_text(int index) const;
    [[nodiscard]] std::optional<std::string> column_optional_text(int index) const;
    [[nodiscard]] std::optional<std::int64_t> column_optional_int64(int index) const;
    [[nodiscard]] std::int64_t column_int64(int index) const;
    [[nodiscard]] double column_double(int index) const;
    [[nodiscard]] bool column_is_null(int index) const;

  private:
    friend class connection;
    // `in_use` is the cache slot's flag; null for a statement the connection did not cache.
    statement(sqlite3 *db, sqlite3_stmt *stmt, bool *in_use);

    sqlite3 *db_ = nullptr;
    sqlite3_stmt *stmt_ = nullptr;
    bool *in_use_ = nullptr;
};

// One SQLite connection, used by one thread at a time. It keeps every statement it prepared,
// keyed by its text, so a query is compiled once per connection rather than once per request.
class connection {
  public:
    enum class mode { read_write, read_only };

    connection(const std::filesystem::path &file, mode access);
    connection(const connection &) = delete;
    connection &operator=(const connection &) = delete;
    ~connection();

    [[nodiscard]] statement prepare(std::string_view sql);
    // Runs fixed schema text (migrations); never used with values.
    void exec_script(const char *sql);
    [[nodiscard]] std::int64_t changes() const;

  private:
    struct cached_statement {
        sqlite3_stmt *stmt = nullptr;
        bool in_use = false;
    };
    struct text_hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    sqlite3 *db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<cached_statement>, text_hash, std::equal_to<>> cache_;
};

// True when the error is a UNIQUE or PRIMARY KEY violation.
[[nodiscard]] bool is_constraint_violation(const sqlite_error &error);

} // namespace zev::server::store
