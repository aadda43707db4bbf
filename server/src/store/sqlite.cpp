#include "store/sqlite.h"

#include <utility>

namespace zev::server::store {
namespace {

[[noreturn]] void fail(sqlite3 *db, int code, std::string_view what)
{
    std::string message(what);
    message += ": ";
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw sqlite_error(db ? sqlite3_extended_errcode(db) : code, message);
}

} // namespace

statement::statement(sqlite3 *db, std::string_view sql) : db_(db)
{
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    if (rc != SQLITE_OK)
        fail(db_, rc, "prepare");
}

statement::statement(statement &&other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr))
{
}

statement &statement::operator=(statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

statement::~statement() { sqlite3_finalize(stmt_); }

statement &statement::bind(int index, std::string_view text)
{
    const int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(db_, rc, "bind");
    return *this;
}

statement &statement::bind(int index, std::int64_t value)
{
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK)
        fail(db_, rc, "bind");
    return *this;
}

statement &statement::bind(int index, const std::optional<std::string> &text)
{
    return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

statement &statement::bind_null(int index)
{
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK)
        fail(db_, rc, "bind");
    return *this;
}

bool statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(stmt_);
    fail(db_, rc, "step");
}

void statement::run()
{
    while (step()) {
    }
}

void statement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string statement::column_text(int index) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, index));
    if (!text)
        return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

std::optional<std::string> statement::column_optional_text(int index) const
{
    if (column_is_null(index))
        return std::nullopt;
    return column_text(index);
}

std::int64_t statement::column_int64(int index) const { return sqlite3_column_int64(stmt_, index); }

bool statement::column_is_null(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

database::database(const std::filesystem::path &file)
{
    const int rc = sqlite3_open_v2(file.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = "open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw sqlite_error(rc, message);
    }
    sqlite3_busy_timeout(db_, 5000);
    exec_script("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;");
}

database::~database() { sqlite3_close_v2(db_); }

statement database::prepare(std::string_view sql) { return statement(db_, sql); }

void database::exec_script(const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw sqlite_error(rc, "exec: " + text);
    }
}

std::int64_t database::changes() const { return sqlite3_changes64(db_); }

transaction::transaction(database &db) : db_(db) { db_.exec_script("BEGIN IMMEDIATE"); }

transaction::~transaction()
{
    if (!done_) {
        try {
            db_.exec_script("ROLLBACK");
        } catch (const sqlite_error &) {
            // Nothing more can be done while unwinding; SQLite rolls back on its own when a
            // statement failure already ended the transaction.
        }
    }
}

void transaction::commit()
{
    db_.exec_script("COMMIT");
    done_ = true;
}

bool is_constraint_violation(const sqlite_error &error)
{
    return (error.code() & 0xff) == SQLITE_CONSTRAINT;
}

} // namespace zev::server::store
