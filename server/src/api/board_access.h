#pragma once

// Who sees a board, how a route reaches the board and card it names, and how the board's viewers
// hear of a change. A board is seen by the viewers of its kanban topic or by the owner of its
// vault; everyone who sees it may change it. A board or card the caller does not see answers 404
// like one that does not exist, so ids tell nothing.

#include "app/app_context.h"
#include "http/request_context.h"
#include "http/response.h"
#include "store/boards.h"
#include "store/database.h"

#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zev::server::api {

// The board when the user sees it; another user's board reads as absent.
[[nodiscard]] std::optional<store::board_row> visible_board(store::connection &db, std::string_view board_id,
                                                            std::string_view user_id);
[[nodiscard]] bool sees_board(store::connection &db, const store::board_row &board, std::string_view user_id);

[[nodiscard]] response board_not_found();

// Tells everyone who sees the board, once the write commits, with `board.relay`. The payload
// gains `actor_id`; clients reload the board and read neither.
void announce_board_change(app_context &app, store::write_transaction &tx, const store::board_row &board,
                           std::string_view event, std::string_view actor_id,
                           boost::json::object payload = {});

// Runs `work(tx, board)` in one write on the board of the route's `board_id`, when the caller sees
// it; answers 404 otherwise. `work` answers the response; a write it refuses may throw nothing and
// must change nothing.
template <typename Work> response write_on_board(request_context &ctx, Work &&work) {
    const auto &board_id = ctx.params.at("board_id");
    const auto &user = ctx.user();
    return ctx.app.db.write([&](store::write_transaction &tx) -> response {
        const auto board = visible_board(tx.db, board_id, user.id);
        if (!board)
            return board_not_found();
        return work(tx, *board);
    });
}

// The same with the route's `card_id` on that board: `work(tx, board, card)`.
template <typename Work> response write_on_card(request_context &ctx, Work &&work) {
    return write_on_board(ctx, [&](store::write_transaction &tx, const store::board_row &board) -> response {
        auto card = store::find_card(tx.db, board.id, ctx.params.at("card_id"));
        if (!card)
            return board_not_found();
        return work(tx, board, *card);
    });
}

// A read of the route's card: `work(db, board, card)`.
template <typename Work> response read_on_card(request_context &ctx, Work &&work) {
    const auto &board_id = ctx.params.at("board_id");
    const auto &card_id = ctx.params.at("card_id");
    const auto &user = ctx.user();
    return ctx.app.db.read([&](store::connection &db) -> response {
        const auto board = visible_board(db, board_id, user.id);
        const auto card = board ? store::find_card(db, board->id, card_id) : std::nullopt;
        if (!card)
            return board_not_found();
        return work(db, *board, *card);
    });
}

} // namespace zev::server::api
