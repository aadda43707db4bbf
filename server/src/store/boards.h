#pragma once

// Kanban boards: the board of a kanban topic or a board vault, its columns, cards and labels.
// Comments and attachments of cards are in store/card_threads.h.

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

// A board belongs to exactly one kanban topic (of a workspace) or one board vault.
struct board_row {
    std::string id;
    std::optional<std::string> workspace_id;
    std::optional<std::string> topic_id;
    std::optional<std::string> vault_id;
    std::int64_t created_at = 0;
};

struct column_row {
    std::string id;
    std::string board_id;
    std::string name;
    std::int64_t position = 0;
    std::int64_t created_at = 0;
};

struct card_row {
    std::string id;
    std::string board_id;
    std::string column_id;
    std::string title;
    std::optional<std::string> description;
    double position = 0;
    std::int64_t created_at = 0;
    bool is_done = false;
    std::optional<std::string> assignee_id;
    std::string labels_json = "[]";    // [{id, text, color}], checked before it is stored
    std::string checklist_json = "[]"; // [{id, text, done, position}], likewise
    std::optional<std::string> color_variant;
    std::optional<std::int64_t> due_at;
    // Read only: counted from the card's comments and attachments.
    std::int64_t comments_count = 0;
    std::int64_t images_count = 0;
    std::int64_t files_count = 0;
};

// A card's place in its column: by position, then creation time (then id, so that the order
// is total).
struct card_place {
    std::string id;
    double position = 0;
    std::int64_t created_at = 0;
};

struct label_row {
    std::string id;
    std::string board_id;
    std::string text;
    std::string color;
    std::int64_t created_at = 0;
};

[[nodiscard]] std::optional<board_row> find_board(connection &db, std::string_view board_id);
[[nodiscard]] std::optional<board_row> board_of_topic(connection &db, std::string_view topic_id);
[[nodiscard]] std::optional<board_row> board_of_vault(connection &db, std::string_view vault_id);

// Columns in display order: position, then id.
[[nodiscard]] std::vector<column_row> columns_of(connection &db, std::string_view board_id);
[[nodiscard]] std::optional<column_row> find_column(connection &db, std::string_view board_id,
                                                    std::string_view column_id);
// One past the rightmost column's position, or 0 for a board without columns.
[[nodiscard]] std::int64_t next_column_position(connection &db, std::string_view board_id);

// Every card of the board with its counts, column by column in card order.
[[nodiscard]] std::vector<card_row> cards_of(connection &db, std::string_view board_id);
[[nodiscard]] std::optional<card_row> find_card(connection &db, std::string_view board_id,
                                                std::string_view card_id);
// The column's cards in their order.
[[nodiscard]] std::vector<card_place> column_order(connection &db, std::string_view column_id);
// One past the last card's position, or 1 in an empty column.
[[nodiscard]] double next_card_position(connection &db, std::string_view column_id);

// The calls below write: run them inside database::write.
void insert_board(connection &db, const board_row &board);
void insert_column(connection &db, const column_row &column);
void rename_column(connection &db, std::string_view column_id, std::string_view name);
void set_column_position(connection &db, std::string_view column_id, std::int64_t position);
// The column and its cards.
void delete_column(connection &db, std::string_view column_id);

void insert_card(connection &db, const card_row &card);
// Writes the card's own fields (title to due date); column and position stay.
void update_card(connection &db, const card_row &card);
void place_card(connection &db, std::string_view card_id, std::string_view column_id, double position);
void set_card_position(connection &db, std::string_view card_id, double position);
void set_card_checklist(connection &db, std::string_view card_id, std::string_view checklist_json);
void delete_card(connection &db, std::string_view card_id);

void insert_label(connection &db, const label_row &label);

} // namespace zev::server::store
