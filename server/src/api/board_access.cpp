/*
 * Decides who may see a board and relays board changes to those people. A board hangs on a vault
 * or on a topic: sees_board answers for one user, while viewer_ids lists the recipients.
 * Announcing happens inside a write transaction, but frames leave only after its commit.
 */
#include "api/board_access.h"

#include "app/app_context.h"
#include "realtime/hub.h"
#include "store/topics.h"
#include "store/vault_notes.h"
#include "store/vaults.h"
#include "store/workspaces.h"

namespace zev::server::api {
namespace {

// An empty list, as when no vault owner is found, means that nobody is told.
std::vector<std::string> viewer_ids(store::connection &db, const store::board_row &board) {
    if (board.topic_id)
        return store::topic_viewer_ids(db, *board.topic_id);
    auto owner = board.vault_id ? store::vault_owner_id(db, *board.vault_id) : std::nullopt;
    if (!owner)
        return {};
    return {std::move(*owner)};
}

} // namespace

// A vault id decides alone; otherwise both topic and workspace ids are needed, or the answer is
// false.
bool sees_board(store::connection &db, const store::board_row &board, std::string_view user_id) {
    if (board.vault_id)
        return store::owned_vault(db, *board.vault_id, user_id).has_value();
    if (!board.topic_id || !board.workspace_id)
        return false;
    const auto membership = store::find_membership(db, *board.workspace_id, user_id);
    if (!membership)
        return false;
    // The workspace role goes along, because topic visibility takes into account whether the
    // viewer is an owner.
    const store::topic_viewer viewer{user_id, membership->role == "owner"};
    return store::find_visible_topic(db, *board.workspace_id, *board.topic_id, viewer).has_value();
}

std::optional<store::board_row> visible_board(store::connection &db, std::string_view board_id,
                                              std::string_view user_id) {
    auto board = store::find_board(db, board_id);
    if (!board || !sees_board(db, *board, user_id))
        return std::nullopt;
    return board;
}

response board_not_found() {
    return error_response(http::status::not_found, "NOT_FOUND");
}

void announce_board_change(app_context &app, store::write_transaction &tx, const store::board_row &board,
                           std::string_view event, std::string_view actor_id, boost::json::object payload) {
    payload["actor_id"] = actor_id;
    boost::json::object frame{{"board_id", board.id}, {"event", event}, {"payload", std::move(payload)}};
    // Recipients are read now, while the transaction is open, and captured by value with the
    // frame; `app` is captured by reference and must outlive the callback.
    tx.after_commit([&app, recipients = viewer_ids(tx.db, board), frame = std::move(frame)] {
        for (const auto &user_id : recipients)
            realtime::publish(app, user_id, "board.relay", frame);
    });
}

} // namespace zev::server::api
