#include "store/migrations.h"

#include <array>

namespace zev::server::store {
namespace {

constexpr std::array migrations{
    migration{1, R"sql(
CREATE TABLE users (
    id             TEXT PRIMARY KEY,
    username       TEXT NOT NULL UNIQUE,
    email          TEXT UNIQUE COLLATE NOCASE,
    password_hash  TEXT,
    email_verified INTEGER NOT NULL DEFAULT 0,
    is_bot         INTEGER NOT NULL DEFAULT 0,
    is_admin       INTEGER NOT NULL DEFAULT 0,
    deleted        INTEGER NOT NULL DEFAULT 0,
    token_version  INTEGER NOT NULL DEFAULT 1,
    created_at     INTEGER NOT NULL
);
-- The service's own accounts: news channel and the AI bots. They have no password and
-- cannot sign in; their names stay reserved.
INSERT INTO users (id, username, is_bot, email_verified, created_at) VALUES
    ('00000000-0000-4000-8000-000000000001', 'tavrick_service', 1, 1, 0),
    ('00000000-0000-4000-8000-000000000002', 'tavrick_ai', 1, 1, 0),
    ('00000000-0000-4000-8000-000000000003', 'tavrick_sigma', 1, 1, 0),
    ('00000000-0000-4000-8000-000000000004', 'tavrick_vessa', 1, 1, 0);
)sql"},
};

int current_version(database &db)
{
    db.exec_script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    auto stmt = db.prepare("SELECT MAX(version) FROM schema_version");
    if (!stmt.step() || stmt.column_is_null(0))
        return 0;
    return static_cast<int>(stmt.column_int64(0));
}

} // namespace

std::span<const migration> schema_migrations() { return migrations; }

int migrate(database &db, std::span<const migration> list)
{
    int version = current_version(db);
    for (const auto &step : list) {
        if (step.version <= version)
            continue;
        transaction tx(db);
        db.exec_script(step.sql);
        db.prepare("INSERT INTO schema_version (version) VALUES (?1)").bind(1, step.version).run();
        tx.commit();
        version = step.version;
    }
    return version;
}

} // namespace zev::server::store
