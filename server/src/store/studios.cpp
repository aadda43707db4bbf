/*
 * Stores each owner's studios as rows of one table and keeps track of which one is active, held in
 * the is_default column. Reads share one column list and one row reader, so a record always comes
 * back whole. Switching and deleting each take two statements that depend on their order, so they
 * need a surrounding transaction to take effect together.
 */
#include "store/studios.h"

namespace zev::server::store {
namespace {

// Joined with the rest of each query at compile time, so every statement stays one literal.
#define ZEV_STUDIO_COLUMNS "SELECT id, owner_id, name, is_default, created_at, updated_at FROM studios "

// Column numbers follow the order of ZEV_STUDIO_COLUMNS; change both together.
studio_record read_studio(const statement &stmt) {
    studio_record studio;
    studio.id = stmt.column_text(0);
    studio.owner_id = stmt.column_text(1);
    studio.name = stmt.column_text(2);
    studio.is_default = stmt.column_int64(3) != 0;
    studio.created_at = stmt.column_int64(4);
    studio.updated_at = stmt.column_int64(5);
    return studio;
}

} // namespace

std::vector<studio_record> studios_of(connection &db, std::string_view owner_id) {
    auto stmt = db.prepare(ZEV_STUDIO_COLUMNS "WHERE owner_id = ?1 ORDER BY created_at, id");
    stmt.bind(1, owner_id);
    std::vector<studio_record> studios;
    while (stmt.step())
        studios.push_back(read_studio(stmt));
    return studios;
}

// A studio of another owner gives nullopt, just like an unknown id.
std::optional<studio_record> owned_studio(connection &db, std::string_view studio_id, std::string_view owner_id) {
    auto stmt = db.prepare(ZEV_STUDIO_COLUMNS "WHERE id = ?1 AND owner_id = ?2");
    stmt.bind(1, studio_id).bind(2, owner_id);
    if (!stmt.step())
        return std::nullopt;
    return read_studio(stmt);
}

std::int64_t studio_count(connection &db, std::string_view owner_id) {
    auto stmt = db.prepare("SELECT COUNT(*) FROM studios WHERE owner_id = ?1");
    stmt.bind(1, owner_id);
    // COUNT without GROUP BY yields one row even when nothing matches, so the result needs no
    // check.
    stmt.step();
    return stmt.column_int64(0);
}

std::optional<std::int64_t> newest_studio_time(connection &db, std::string_view owner_id) {
    auto stmt = db.prepare("SELECT MAX(created_at) FROM studios WHERE owner_id = ?1");
    stmt.bind(1, owner_id);
    // MAX over no rows still returns a row, holding NULL; the null check is what detects an owner
    // without studios.
    if (!stmt.step() || stmt.column_is_null(0))
        return std::nullopt;
    return stmt.column_int64(0);
}

void insert_studio(connection &db, const studio_record &studio) {
    db.prepare("INSERT INTO studios (id, owner_id, name, is_default, created_at, updated_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, studio.id)
        .bind(2, studio.owner_id)
        .bind(3, studio.name)
        .bind(4, studio.is_default)
        .bind(5, studio.created_at)
        .bind(6, studio.updated_at)
        .run();
}

// Matches by id alone, so ownership has to be settled beforehand; an unknown id changes nothing.
void rename_studio(connection &db, std::string_view studio_id, std::string_view name, std::int64_t now_ms) {
    db.prepare("UPDATE studios SET name = ?2, updated_at = ?3 WHERE id = ?1")
        .bind(1, studio_id)
        .bind(2, name)
        .bind(3, now_ms)
        .run();
}

void make_studio_active(connection &db, std::string_view owner_id, std::string_view studio_id) {
    // Cleared first: the unique index allows one active studio per owner at every step.
    db.prepare("UPDATE studios SET is_default = 0 WHERE owner_id = ?1 AND is_default = 1 AND id <> ?2")
        .bind(1, owner_id)
        .bind(2, studio_id)
        .run();
    // The studio must belong to this owner, or no row matches here after the previous one was
    // already cleared.
    db.prepare("UPDATE studios SET is_default = 1 WHERE id = ?1 AND owner_id = ?2")
        .bind(1, studio_id)
        .bind(2, owner_id)
        .run();
}

void delete_studio(connection &db, const studio_record &studio) {
    db.prepare("DELETE FROM studios WHERE id = ?1").bind(1, studio.id).run();
    // Relies on the flag in the passed record, which must therefore be current.
    if (!studio.is_default)
        return;
    // The deleted row is already gone, so it cannot be chosen again. With studios created at 100
    // and 200 left, the one from 200 becomes active; equal times go to the greater id. If none
    // remain, the subquery is NULL and nothing is updated.
    db.prepare("UPDATE studios SET is_default = 1 WHERE id = (SELECT id FROM studios WHERE owner_id = ?1 "
               "ORDER BY created_at DESC, id DESC LIMIT 1)")
        .bind(1, studio.owner_id)
        .run();
}

} // namespace zev::server::store
