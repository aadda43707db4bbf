#include "store/sqlite.h"

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace zev::server::store {
namespace {

[[noreturn]] void fail(sqlite3 *db, int code, std::string_view what) {
    std::string message(what);
    message += ": ";
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw sqlite_error(db ? sqlite3_extended_errcode(db) : code, message);
}

// SQLite creates a new database file with the umask's permissions (often 0644), and its
// journal files copy the database file's. The file holds password hashes and tokens, so it is
// made private before SQLite first opens it.
void create_private_file(const std::filesystem::path &file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

statement::statement(sqlite3 *db, sqlite3_stmt *stmt, bool *in_use) : db_(db), stmt_(stmt), in_use_(in_use) {}

statement::statement(statement &&other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)),
      in_use_(std::exchange(other.in_use_, nullptr)) {}

statement::~statement() {
    if (!stmt_)
        return;
    if (!in_use_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *in_use_ = false;
}

statement &statement::bind(int index, std::string_view text) {
    // SQLite binds a null pointer as NULL, and an empty view may carry one: empty text stays text.
    const char *data = text.data() != nullptr ? text.data() : "";
    const int rc = sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(db_, rc, "bind");
    return *this;
}

statement &statement::bind(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK)
        fail(db_, rc, "bind");
    return *this;
}

statement &statement::bind(int index, double value) {
    const int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK)
        fail(db_, rc, "bind");
    return *this;
}

statement &statement::bind(int index, const std::optional<std::string> &text) {
    return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

statement &statement::bind(int index, const std::optional<std::int64_t> &value) {
    return value ? bind(index, *value) : bind_null(index);
}

statement &statement::bind_null(int index) {
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK)
        fail(db_, rc, "bind");
    return *this;
}

bool statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(stmt_);
    fail(db_, rc, "step");
}

void statement::run() {
    while (step()) {
    }
}

std::string statement::column_text(int index) const {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, index));
    if (!text)
        return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

std::optional<std::string> statement::column_optional_text(int index) const {
    if (column_is_null(index))
        return std::nullopt;
    return column_text(index);
}

std::optional<std::int64_t> statement::column_optional_int64(int index) const {
    if (column_is_null(index))
        return std::nullopt;
    return column_int64(index);
}

std::int64_t statement::column_int64(int index) const {
    return sqlite3_column_int64(stmt_, index);
}

double statement::column_double(int index) const {
    return sqlite3_column_double(stmt_, index);
}

bool statement::column_is_null(int index) const {
    return sqlite3_column_type(stmt_, index) == SQLITE_NULL;
}

connection::connection(const std::filesystem::path &file, mode access) {
    if (access == mode::read_write)
        create_private_file(file);
    // NOMUTEX: a connection belongs to one thread at a time (the database pool sees to it),
    // so SQLite's own per-call locking would only cost time.
    const int rc = sqlite3_open_v2(file.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message =
            "open " + file.string() + ": " + (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw sqlite_error(rc, message);
    }
    sqlite3_busy_timeout(db_, 5000);
    exec_script("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL;");
    // Readers may only read: a query that writes by mistake fails loudly instead of racing the
    // one writer for the database lock.
    if (access == mode::read_only)
        exec_script("PRAGMA query_only = ON;");
}

connection::~connection() {
    for (auto &[sql, cached] : cache_)
        sqlite3_finalize(cached->stmt);
    sqlite3_close_v2(db_);
}

statement connection::prepare(std::string_view sql) {
    const auto found = cache_.find(sql);
    if (found != cache_.end() && !found->second->in_use) {
        found->second->in_use = true;
        return statement(db_, found->second->stmt, &found->second->in_use);
    }
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(db_, rc, "prepare");
    // The same text already in use higher up the stack (a query run while iterating itself)
    // gets a statement of its own, finalised after use.
    if (found != cache_.end())
        return statement(db_, stmt, nullptr);
    auto slot = std::make_unique<cached_statement>(cached_statement{stmt, true});
    auto *in_use = &slot->in_use;
    cache_.emplace(std::string(sql), std::move(slot));
    return statement(db_, stmt, in_use);
}

void connection::exec_script(const char *sql) {
    char *message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw sqlite_error(rc, "exec: " + text);
    }
}

std::int64_t connection::changes() const {
    return sqlite3_changes64(db_);
}

bool is_constraint_violation(const sqlite_error &error) {
    return (error.code() & 0xff) == SQLITE_CONSTRAINT;
}

} // namespace zev::server::store
