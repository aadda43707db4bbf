#pragma once

// What hangs off a board card besides its own fields: comments and attachments.

#include "store/sqlite.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zev::server::store {

struct comment_row {
    std::string id;
    std::string board_id;
    std::string card_id;
    std::string user_id;
    std::string body;
    std::int64_t created_at = 0;
};

// A card's file: a blob of the board's workspace or vault, named as the user picked it.
struct attachment_row {
    std::string id;
    std::string board_id;
    std::string card_id;
    std::string blob_id;
    std::string storage_kind; // "workspace" or "vault"
    std::string storage_owner_id;
    std::string file_name;
    std::string mime;
    std::int64_t byte_size = 0;
    std::int64_t created_at = 0;
};

// Oldest first.
[[nodiscard]] std::vector<comment_row> comments_of(connection &db, std::string_view card_id);
[[nodiscard]] std::vector<attachment_row> attachments_of(connection &db, std::string_view card_id);
[[nodiscard]] std::optional<attachment_row> find_attachment(connection &db, std::string_view card_id,
                                                            std::string_view attachment_id);

// The calls below write: run them inside database::write.
void insert_comment(connection &db, const comment_row &comment);
void insert_attachment(connection &db, const attachment_row &attachment);
void delete_attachment(connection &db, std::string_view attachment_id);

} // namespace zev::server::store
