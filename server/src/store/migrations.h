#pragma once

#include "store/database.h"

#include <span>

namespace zev::server::store {

struct migration {
    int version;
    const char *sql;
};

// The schema's history, and the only place tables are made. New tables and columns are appended
// as the next number; a released number is never edited, because existing data directories
// have already run it.
[[nodiscard]] std::span<const migration> schema_migrations();

// Runs every migration newer than the database's recorded version, each in its own
// transaction. Returns the version the database is at afterwards.
int migrate(database &db, std::span<const migration> migrations = schema_migrations());

} // namespace zev::server::store
