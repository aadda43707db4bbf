/*
 * Stores kanban boards with their columns, cards and labels. Boards are found by id, topic or
 * vault, and the lookups of columns and cards then work within that board's id. Order is kept as
 * plain numbers in each row: the next_ functions give the value for appending, the placing
 * functions write a position, and the list queries sort by it. Comment and attachment counts are
 * worked out at read time from the card_threads tables and are never written here.
 */
#include "store/boards.h"

namespace zev::server::store {
namespace {

#define ZEV_BOARD_SELECT "SELECT id, workspace_id, topic_id, vault_id, created_at FROM boards "

// Filled by position, so the SELECT list and the member order of board_row have to stay the same.
board_row read_board(const statement &stmt) {
    return {stmt.column_text(0), stmt.column_optional_text(1), stmt.column_optional_text(2),
            stmt.column_optional_text(3), stmt.column_int64(4)};
}

// Takes the statement by value: the three board lookups bind their key and then move the statement
// in, since it is finished after one row.
std::optional<board_row> one_board(statement stmt) {
    if (!stmt.step())
        return std::nullopt;
    return read_board(stmt);
}

// Also positional: both column queries list their columns in the order of column_row's members.
column_row read_column(const statement &stmt) {
    return {stmt.column_text(0), stmt.column_text(1), stmt.column_text(2), stmt.column_int64(3),
            stmt.column_int64(4)};
}

// The counts come from the comment and attachment rows, grouped once per query.
#define ZEV_CARD_SELECT                                                                                      \
    "SELECT c.id, c.board_id, c.column_id, c.title, c.description, c.position, c.created_at, c.is_done, "    \
    "c.assignee_id, c.labels, c.checklist, c.color_variant, c.due_at, "                                      \
    "COALESCE(n.comments, 0), COALESCE(a.images, 0), COALESCE(a.files, 0) FROM board_cards c "               \
    "LEFT JOIN (SELECT card_id, COUNT(*) AS comments FROM card_comments WHERE board_id = ?1 GROUP BY "       \
    "card_id) n "                                                                                            \
    "ON n.card_id = c.id "                                                                                   \
    "LEFT JOIN (SELECT card_id, SUM(mime LIKE 'image/%') AS images, SUM(mime NOT LIKE 'image/%') AS files "  \
    "FROM card_attachments WHERE board_id = ?1 GROUP BY card_id) a ON a.card_id = c.id "

// Reads a row of ZEV_CARD_SELECT, whose ?1 must be the board id because both counting subqueries
// filter on it. They group before the join; joining the raw rows would multiply them, so 3
// comments and 2 images would give 6 rows for one card. The LIKE tests yield 1 or 0, so their SUM
// is a count: image/png, image/jpeg and application/pdf make 2 images and 1 file. Cards without
// such rows get 0 from COALESCE.
card_row read_card(const statement &stmt) {
    card_row card;
    card.id = stmt.column_text(0);
    card.board_id = stmt.column_text(1);
    card.column_id = stmt.column_text(2);
    card.title = stmt.column_text(3);
    card.description = stmt.column_optional_text(4);
    card.position = stmt.column_double(5);
    card.created_at = stmt.column_int64(6);
    card.is_done = stmt.column_int64(7) != 0;
    card.assignee_id = stmt.column_optional_text(8);
    card.labels_json = stmt.column_text(9);
    card.checklist_json = stmt.column_text(10);
    card.color_variant = stmt.column_optional_text(11);
    // An empty due date has to stay apart from 0, which is what SQLite returns for a NULL integer.
    if (!stmt.column_is_null(12))
        card.due_at = stmt.column_int64(12);
    card.comments_count = stmt.column_int64(13);
    card.images_count = stmt.column_int64(14);
    card.files_count = stmt.column_int64(15);
    return card;
}

// Writes NULL for an empty value and returns the statement, so that run() can be chained onto it.
statement &bind_optional(statement &stmt, int index, const std::optional<std::int64_t> &value) {
    return value ? stmt.bind(index, *value) : stmt.bind_null(index);
}

} // namespace

std::optional<board_row> find_board(connection &db, std::string_view board_id) {
    auto stmt = db.prepare(ZEV_BOARD_SELECT "WHERE id = ?1");
    stmt.bind(1, board_id);
    return one_board(std::move(stmt));
}

std::optional<board_row> board_of_topic(connection &db, std::string_view topic_id) {
    auto stmt = db.prepare(ZEV_BOARD_SELECT "WHERE topic_id = ?1");
    stmt.bind(1, topic_id);
    return one_board(std::move(stmt));
}

std::optional<board_row> board_of_vault(connection &db, std::string_view vault_id) {
    auto stmt = db.prepare(ZEV_BOARD_SELECT "WHERE vault_id = ?1");
    stmt.bind(1, vault_id);
    return one_board(std::move(stmt));
}

// The id settles columns with equal positions, so the order is the same on each read.
std::vector<column_row> columns_of(connection &db, std::string_view board_id) {
    auto stmt =
        db.prepare("SELECT id, board_id, name, position, created_at FROM board_columns WHERE board_id = ?1 "
                   "ORDER BY position, id");
    stmt.bind(1, board_id);
    std::vector<column_row> out;
    while (stmt.step())
        out.push_back(read_column(stmt));
    return out;
}

// Asking for the board as well means a column id from another board gives nullopt, which lets a
// caller check that the two belong together.
std::optional<column_row> find_column(connection &db, std::string_view board_id, std::string_view column_id) {
    auto stmt = db.prepare(
        "SELECT id, board_id, name, position, created_at FROM board_columns WHERE board_id = ?1 AND id = ?2");
    stmt.bind(1, board_id).bind(2, column_id);
    if (!stmt.step())
        return std::nullopt;
    return read_column(stmt);
}

// Gaps are not filled: positions 0, 1 and 4 give 5.
std::int64_t next_column_position(connection &db, std::string_view board_id) {
    auto stmt = db.prepare("SELECT MAX(position) FROM board_columns WHERE board_id = ?1");
    stmt.bind(1, board_id);
    // MAX over no rows still returns one row, holding NULL, so the null test is what recognises a
    // board without columns.
    if (!stmt.step() || stmt.column_is_null(0))
        return 0;
    return stmt.column_int64(0) + 1;
}

// Cards arrive grouped by column id, not in the columns' display order; columns_of supplies that.
// Within a column the sort keys are those of column_order, and the two have to agree.
std::vector<card_row> cards_of(connection &db, std::string_view board_id) {
    auto stmt = db.prepare(ZEV_CARD_SELECT
                           "WHERE c.board_id = ?1 ORDER BY c.column_id, c.position, c.created_at, c.id");
    stmt.bind(1, board_id);
    std::vector<card_row> out;
    while (stmt.step())
        out.push_back(read_card(stmt));
    return out;
}

// The board id does two jobs: it is the ?1 of the counting subqueries and it hides cards of other
// boards.
std::optional<card_row> find_card(connection &db, std::string_view board_id, std::string_view card_id) {
    auto stmt = db.prepare(ZEV_CARD_SELECT "WHERE c.board_id = ?1 AND c.id = ?2");
    stmt.bind(1, board_id).bind(2, card_id);
    if (!stmt.step())
        return std::nullopt;
    return read_card(stmt);
}

// Reads just what is needed to work out a new position. Cards with equal positions fall back to
// creation time, then id.
std::vector<card_place> column_order(connection &db, std::string_view column_id) {
    auto stmt = db.prepare("SELECT id, position, created_at FROM board_cards WHERE column_id = ?1 "
                           "ORDER BY position, created_at, id");
    stmt.bind(1, column_id);
    std::vector<card_place> out;
    while (stmt.step())
        out.push_back({stmt.column_text(0), stmt.column_double(1), stmt.column_int64(2)});
    return out;
}

// Positions are doubles, so a card can go between 1 and 2 at 1.5 without moving either. Appending
// adds a whole step to the largest: after 1 and 2.5 comes 3.5.
double next_card_position(connection &db, std::string_view column_id) {
    auto stmt = db.prepare("SELECT MAX(position) FROM board_cards WHERE column_id = ?1");
    stmt.bind(1, column_id);
    // As with columns, an empty column shows up as a NULL maximum.
    if (!stmt.step() || stmt.column_is_null(0))
        return 1;
    return stmt.column_double(0) + 1;
}

// The owner ids are stored as given, so the row passed in must already name either a topic or a
// vault.
void insert_board(connection &db, const board_row &board) {
    db.prepare(
          "INSERT INTO boards (id, workspace_id, topic_id, vault_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, board.id)
        .bind(2, board.workspace_id)
        .bind(3, board.topic_id)
        .bind(4, board.vault_id)
        .bind(5, board.created_at)
        .run();
}

void insert_column(connection &db, const column_row &column) {
    db.prepare(
          "INSERT INTO board_columns (id, board_id, name, position, created_at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, column.id)
        .bind(2, column.board_id)
        .bind(3, column.name)
        .bind(4, column.position)
        .bind(5, column.created_at)
        .run();
}

void rename_column(connection &db, std::string_view column_id, std::string_view name) {
    db.prepare("UPDATE board_columns SET name = ?2 WHERE id = ?1").bind(1, column_id).bind(2, name).run();
}

// Moves this one column and shifts no other, so a reorder needs a call for each column whose
// number changes.
void set_column_position(connection &db, std::string_view column_id, std::int64_t position) {
    db.prepare("UPDATE board_columns SET position = ?2 WHERE id = ?1")
        .bind(1, column_id)
        .bind(2, position)
        .run();
}

void delete_column(connection &db, std::string_view column_id) {
    db.prepare("DELETE FROM board_columns WHERE id = ?1").bind(1, column_id).run();
}

// The three counts in card_row are left out, as they come from other tables; values set in them by
// the caller have no effect.
void insert_card(connection &db, const card_row &card) {
    auto stmt = db.prepare(
        "INSERT INTO board_cards (id, board_id, column_id, title, description, position, created_at, "
        "is_done, assignee_id, labels, checklist, color_variant, due_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    stmt.bind(1, card.id)
        .bind(2, card.board_id)
        .bind(3, card.column_id)
        .bind(4, card.title)
        .bind(5, card.description)
        .bind(6, card.position)
        .bind(7, card.created_at)
        .bind(8, card.is_done)
        .bind(9, card.assignee_id)
        .bind(10, card.labels_json)
        .bind(11, card.checklist_json)
        .bind(12, card.color_variant);
    bind_optional(stmt, 13, card.due_at).run();
}

// Overwrites all of these fields at once, so start from a card read by find_card: an empty due_at,
// for example, erases the stored date. Changes to column_id or position in `card` are ignored;
// place_card writes those.
void update_card(connection &db, const card_row &card) {
    auto stmt =
        db.prepare("UPDATE board_cards SET title = ?2, description = ?3, is_done = ?4, assignee_id = ?5, "
                   "labels = ?6, checklist = ?7, color_variant = ?8, due_at = ?9 WHERE id = ?1");
    stmt.bind(1, card.id)
        .bind(2, card.title)
        .bind(3, card.description)
        .bind(4, card.is_done)
        .bind(5, card.assignee_id)
        .bind(6, card.labels_json)
        .bind(7, card.checklist_json)
        .bind(8, card.color_variant);
    bind_optional(stmt, 9, card.due_at).run();
}

// Column and position change in one statement, so the card is never in the new column with its old
// position. The board id is not touched, so the column has to belong to the card's own board.
void place_card(connection &db, std::string_view card_id, std::string_view column_id, double position) {
    db.prepare("UPDATE board_cards SET column_id = ?2, position = ?3 WHERE id = ?1")
        .bind(1, card_id)
        .bind(2, column_id)
        .bind(3, position)
        .run();
}

// Moves a card within its column, for instance when the cards are renumbered from column_order.
void set_card_position(connection &db, std::string_view card_id, double position) {
    db.prepare("UPDATE board_cards SET position = ?2 WHERE id = ?1").bind(1, card_id).bind(2, position).run();
}

// Replaces the whole checklist but leaves the other fields alone, so it needs no full card as
// update_card does.
void set_card_checklist(connection &db, std::string_view card_id, std::string_view checklist_json) {
    db.prepare("UPDATE board_cards SET checklist = ?2 WHERE id = ?1")
        .bind(1, card_id)
        .bind(2, checklist_json)
        .run();
}

void delete_card(connection &db, std::string_view card_id) {
    db.prepare("DELETE FROM board_cards WHERE id = ?1").bind(1, card_id).run();
}

// Adds to the board's own labels. Cards carry theirs as JSON in labels_json, which this does not
// change.
void insert_label(connection &db, const label_row &label) {
    db.prepare("INSERT INTO board_labels (id, board_id, text, color, created_at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, label.id)
        .bind(2, label.board_id)
        .bind(3, label.text)
        .bind(4, label.color)
        .bind(5, label.created_at)
        .run();
}

} // namespace zev::server::store
