/*
 * Stores the comments and attachments of board cards, each row carrying both its card's id and its
 * board's id. The lists here go by card, while the card queries in boards.cpp count the same rows
 * by board, so both ids have to be right. An attachment row only points at a blob; the blob's own
 * row lives in the blobs table.
 */
#include "store/card_threads.h"

namespace zev::server::store {
namespace {

#define ZEV_ATTACHMENT_SELECT                                                                                \
    "SELECT id, board_id, card_id, blob_id, storage_kind, storage_owner_id, file_name, mime, byte_size, "    \
    "created_at FROM card_attachments "

// Filled by position: the SELECT list above and the members of attachment_row must keep the same
// order.
attachment_row read_attachment(const statement &stmt) {
    return {stmt.column_text(0),  stmt.column_text(1), stmt.column_text(2), stmt.column_text(3),
            stmt.column_text(4),  stmt.column_text(5), stmt.column_text(6), stmt.column_text(7),
            stmt.column_int64(8), stmt.column_int64(9)};
}

} // namespace

// The id decides between comments with the same creation time, which keeps the order stable. A
// card without comments gives an empty list.
std::vector<comment_row> comments_of(connection &db, std::string_view card_id) {
    auto stmt = db.prepare("SELECT id, board_id, card_id, user_id, body, created_at FROM card_comments "
                           "WHERE card_id = ?1 ORDER BY created_at, id");
    stmt.bind(1, card_id);
    std::vector<comment_row> out;
    while (stmt.step())
        out.push_back({stmt.column_text(0), stmt.column_text(1), stmt.column_text(2), stmt.column_text(3),
                       stmt.column_text(4), stmt.column_int64(5)});
    return out;
}

std::vector<attachment_row> attachments_of(connection &db, std::string_view card_id) {
    auto stmt = db.prepare(ZEV_ATTACHMENT_SELECT "WHERE card_id = ?1 ORDER BY created_at, id");
    stmt.bind(1, card_id);
    std::vector<attachment_row> out;
    while (stmt.step())
        out.push_back(read_attachment(stmt));
    return out;
}

// An attachment of another card gives nullopt even when its id exists, so a caller can rely on the
// pair matching.
std::optional<attachment_row> find_attachment(connection &db, std::string_view card_id,
                                              std::string_view attachment_id) {
    auto stmt = db.prepare(ZEV_ATTACHMENT_SELECT "WHERE card_id = ?1 AND id = ?2");
    stmt.bind(1, card_id).bind(2, attachment_id);
    if (!stmt.step())
        return std::nullopt;
    return read_attachment(stmt);
}

// `board_id` must be the card's own board: the count in ZEV_CARD_SELECT filters on it and would
// otherwise miss this comment.
void insert_comment(connection &db, const comment_row &comment) {
    db.prepare("INSERT INTO card_comments (id, board_id, card_id, user_id, body, created_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, comment.id)
        .bind(2, comment.board_id)
        .bind(3, comment.card_id)
        .bind(4, comment.user_id)
        .bind(5, comment.body)
        .bind(6, comment.created_at)
        .run();
}

// The same holds for `board_id` here. `mime` also decides the count: image/png adds to a card's
// images, application/pdf to its files.
void insert_attachment(connection &db, const attachment_row &attachment) {
    db.prepare(
          "INSERT INTO card_attachments (id, board_id, card_id, blob_id, storage_kind, storage_owner_id, "
          "file_name, mime, byte_size, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)")
        .bind(1, attachment.id)
        .bind(2, attachment.board_id)
        .bind(3, attachment.card_id)
        .bind(4, attachment.blob_id)
        .bind(5, attachment.storage_kind)
        .bind(6, attachment.storage_owner_id)
        .bind(7, attachment.file_name)
        .bind(8, attachment.mime)
        .bind(9, attachment.byte_size)
        .bind(10, attachment.created_at)
        .run();
}

// The statement addresses the link alone and goes by id without checking the card; find_attachment
// does that check. Removing the blob is a separate step through delete_blob.
void delete_attachment(connection &db, std::string_view attachment_id) {
    db.prepare("DELETE FROM card_attachments WHERE id = ?1").bind(1, attachment_id).run();
}

} // namespace zev::server::store
