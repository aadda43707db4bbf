// Cards of a board: create, change (the editor saves the whole card), move between and inside
// columns, delete, and the calls on single checklist items. A card, column or item of another
// board reads as absent; a column of another board named as a target is refused.
#include "api/account_rules.h"
#include "api/board_access.h"
#include "api/board_positions.h"
#include "api/board_records.h"
#include "api/card_fields.h"
#include "api/routes.h"
#include "api/search_text.h"
#include "auth/keys.h"

namespace zev::server::api {
namespace {

using boost::json::array;
using boost::json::object;
using boost::json::value;

// The column a card goes to: a text, or the refusal. Whether it is on the board is checked in
// the write.
std::variant<std::string, response> target_column(const object &body) {
    // A missing key, a null and a value of another kind share one refusal.
    const auto *v = body.if_contains("column_id");
    if (!v || !v->is_string())
        return invalid_input("column_id");
    return std::string(v->get_string());
}

// An assignee must see the board; one already on the card stays even after they stop seeing
// it, so that saving the rest of the card never fails on them.
bool may_assign(store::connection &db, const store::board_row &board,
                const std::optional<std::string> &assignee, const std::optional<std::string> &current) {
    // No assignee passes first, so unassigning needs no look at the board and `*assignee` is read
    // only when there is one.
    return !assignee || assignee == current || sees_board(db, board, *assignee);
}

// Checks the shape of the body before the write opens, and inside the write what depends on stored
// rows: the column, then the assignee. A refusal on either side inserts nothing and announces
// nothing.
net::awaitable<response> create_card(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto column = target_column(body);
    if (auto *refusal = std::get_if<response>(&column))
        co_return std::move(*refusal);
    const auto *title_value = body.if_contains("title");
    const auto title = title_value && title_value->is_string()
                           ? bounded_text(title_value->get_string(), max_card_title)
                           : std::nullopt;
    if (!title)
        co_return invalid_input("title");
    // Of a full edit, only the assignee applies here.
    object assignee_key;
    // Copying this one key lets read_card_edit apply the same assignee rules as a PATCH, while
    // other card fields in the body are ignored, not refused.
    if (const auto *v = body.if_contains("assignee_id"))
        assignee_key["assignee_id"] = *v;
    auto edit = read_card_edit(assignee_key);
    if (auto *refusal = std::get_if<response>(&edit))
        co_return std::move(*refusal);
    // The outer optional tells whether the edit touches the assignee, the inner one whether it
    // names somebody. On a new card both kinds of nothing mean unassigned.
    const auto assignee = std::get<card_edit>(edit).assignee_id.value_or(std::nullopt);
    const auto &column_id = std::get<std::string>(column);
    co_return write_on_board(ctx, [&](store::write_transaction &tx, const store::board_row &board) {
        // Searched by board as well as id, so a column of another board is refused before the card
        // takes its id.
        if (!store::find_column(tx.db, board.id, column_id))
            return invalid_input("column_id");
        if (!may_assign(tx.db, board, assignee, std::nullopt))
            return invalid_input("assignee_id");
        store::card_row card;
        card.id = auth::random_uuid_v4();
        card.board_id = board.id;
        card.column_id = column_id;
        card.title = *title;
        card.position = store::next_card_position(tx.db, column_id);
        card.created_at = ctx.app.now_ms();
        card.assignee_id = assignee;
        store::insert_card(tx.db, card);
        announce_board_change(ctx.app, tx, board, "card.created", ctx.user().id,
                              {{"card_id", card.id}, {"column_id", column_id}});
        return json_response(http::status::ok, object{{"card", card_json(card)}});
    });
}

net::awaitable<response> change_card(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto read = read_card_edit(body);
    if (auto *refusal = std::get_if<response>(&read))
        co_return std::move(*refusal);
    const auto &edit = std::get<card_edit>(read);
    if (edit.empty())
        co_return invalid_input("title");
    co_return write_on_card(
        ctx, [&](store::write_transaction &tx, const store::board_row &board, store::card_row &card) {
            // Must run before apply_to: that puts the new assignee on `card`, and may_assign would
            // then compare the assignee with itself and let everyone pass. With user A on the
            // card, saving A again passes unchecked, while B has to see the board.
            if (edit.assignee_id && !may_assign(tx.db, board, *edit.assignee_id, card.assignee_id))
                return invalid_input("assignee_id");
            edit.apply_to(card);
            store::update_card(tx.db, card);
            announce_board_change(ctx.app, tx, board, "card.updated", ctx.user().id, {{"card_id", card.id}});
            return json_response(http::status::ok, object{{"card", card_json(card)}});
        });
}

// Places the card first, then looks at the column as it now stands and renumbers it if the card
// has too little room. It is all one write, so the new numbers commit together with the move.
net::awaitable<response> move_card(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto column = target_column(body);
    if (auto *refusal = std::get_if<response>(&column))
        co_return std::move(*refusal);
    const auto *position_value = body.if_contains("position");
    // is_number comes first because to_number throws on any other kind. Whole numbers are fine
    // too: 3 is read as 3.0. Negative ones pass, so a card can go in front of one at 0.
    if (!position_value || !position_value->is_number() || !is_position(position_value->to_number<double>()))
        co_return invalid_input("position");
    const double position = position_value->to_number<double>();
    const auto &column_id = std::get<std::string>(column);
    co_return write_on_card(
        ctx, [&](store::write_transaction &tx, const store::board_row &board, store::card_row &card) {
            if (!store::find_column(tx.db, board.id, column_id))
                return invalid_input("column_id");
            store::place_card(tx.db, card.id, column_id, position);
            // Read after place_card, because renumbered_positions judges the gaps around the card
            // at its new place.
            const auto order = store::column_order(tx.db, column_id);
            if (const auto positions = renumbered_positions(order, card.id)) {
                // Both lists have the same order and length, so index i is the same card in each.
                // The whole column is updated, not only the moved card.
                for (std::size_t i = 0; i < order.size(); ++i)
                    store::set_card_position(tx.db, order[i].id, (*positions)[i]);
            }
            // `card` still holds the old column and position, and renumbering may have replaced
            // the requested one, so the answer reads the row again.
            const auto moved = store::find_card(tx.db, board.id, card.id);
            announce_board_change(ctx.app, tx, board, "card.moved", ctx.user().id,
                                  {{"card_id", card.id}, {"column_id", column_id}});
            return json_response(http::status::ok, object{{"card", card_json(*moved)}});
        });
}

net::awaitable<response> delete_card(request_context &ctx) {
    co_return write_on_card(
        ctx, [&](store::write_transaction &tx, const store::board_row &board, const store::card_row &card) {
            store::delete_card(tx.db, card.id);
            announce_board_change(ctx.app, tx, board, "card.deleted", ctx.user().id, {{"card_id", card.id}});
            return ok_response();
        });
}

// The card's checklist as stored; the service wrote it, so it parses.
array stored_checklist(const store::card_row &card) {
    boost::system::error_code ec;
    auto parsed = boost::json::parse(card.checklist_json, ec);
    return !ec && parsed.is_array() ? std::move(parsed.get_array()) : array{};
}

// Runs `change(items)` on the checklist of the route's card inside one write, stores the result
// and tells the board; `change` answers the response, and a refusal stores nothing.
template <typename Change> response change_checklist(request_context &ctx, Change change) {
    // The list is stored as one text, so it is read and written back in the same transaction: a
    // list read earlier could be stale and undo another request's change.
    return write_on_card(ctx, [&](store::write_transaction &tx, const store::board_row &board,
                                  const store::card_row &card) {
        auto items = stored_checklist(card);
        auto answer = change(items);
        // The status alone decides: a `change` that edits the items has to answer exactly 200 OK,
        // since another success such as 201 would return here and drop the edits. `items` is a
        // local copy, so dropping it leaves the row untouched.
        if (answer.result() != http::status::ok)
            return answer;
        store::set_card_checklist(tx.db, card.id, sorted_checklist_json(std::move(items)));
        announce_board_change(ctx.app, tx, board, "checklist.changed", ctx.user().id, {{"card_id", card.id}});
        return answer;
    });
}

array::iterator find_item(array &items, std::string_view item_id) {
    // get_object and get_string do not check the kind, so each stored item must be an object whose
    // `id` is a text; at() throws if the key is missing.
    return std::find_if(items.begin(), items.end(), [&](const value &item) {
        return item.get_object().at("id").get_string() == item_id;
    });
}

net::awaitable<response> add_checklist_item(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    const auto *text = body.if_contains("text");
    if (!text || !text->is_string())
        co_return invalid_input("text");
    const auto item_text = trimmed(text->get_string());
    // Counted after trimming and in code points, not bytes: an "é" takes two bytes in UTF-8 but
    // counts as one.
    if (code_point_count(item_text) > max_checklist_text)
        co_return invalid_input("text");
    co_return change_checklist(ctx, [&](array &items) -> response {
        if (items.size() >= max_checklist_items)
            return invalid_input("text");
        // The new item goes one past the highest position, whatever the number of items: positions
        // 1, 5 and 2 give 6, and an empty list gives 1.
        std::int64_t last = 0;
        for (const auto &item : items)
            last = std::max(last, item.get_object().at("position").to_number<std::int64_t>());
        object item{
            {"id", auth::random_uuid_v4()}, {"text", item_text}, {"done", false}, {"position", last + 1}};
        // Pushed as a copy, because the answer takes the original.
        items.push_back(item);
        return json_response(http::status::ok, object{{"item", std::move(item)}});
    });
}

net::awaitable<response> change_checklist_item(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    const auto *done = body.if_contains("done");
    // A null `done` is present but no bool, so it is refused, not treated as absent. Both keys are
    // checked before the write opens, so a good `done` next to a bad `position` changes nothing.
    if (done && !done->is_bool())
        co_return invalid_input("done");
    std::optional<std::int64_t> position;
    if (const auto *v = body.if_contains("position")) {
        position = whole_number(*v);
        if (!position || *position < 0 || *position > max_checklist_position)
            co_return invalid_input("position");
    }
    if (!done && !position)
        co_return invalid_input("done");
    const auto &item_id = ctx.params.at("item_id");
    co_return change_checklist(ctx, [&](array &items) -> response {
        const auto found = find_item(items, item_id);
        if (found == items.end())
            return board_not_found();
        // A reference into `items`, so the edits reach the list that change_checklist stores. The
        // position is set as given and the other items stay put, so two may share one.
        auto &item = found->get_object();
        if (done)
            item["done"] = done->get_bool();
        if (position)
            item["position"] = *position;
        return json_response(http::status::ok, object{{"item", item}});
    });
}

net::awaitable<response> delete_checklist_item(request_context &ctx) {
    const auto &item_id = ctx.params.at("item_id");
    co_return change_checklist(ctx, [&](array &items) -> response {
        const auto found = find_item(items, item_id);
        if (found == items.end())
            return board_not_found();
        items.erase(found);
        return ok_response();
    });
}

} // namespace

// The names after the colons must match the keys that the handlers, write_on_board and
// write_on_card look up in ctx.params. The handlers use ctx.user() without a check of their own,
// so each route asks for a signed-in caller.
void add_board_card_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::post, "/api/boards/:board_id/cards", access::signed_in, create_card);
    r.add(http::verb::patch, "/api/boards/:board_id/cards/:card_id", access::signed_in, change_card);
    r.add(http::verb::patch, "/api/boards/:board_id/cards/:card_id/move", access::signed_in, move_card);
    r.add(http::verb::delete_, "/api/boards/:board_id/cards/:card_id", access::signed_in, delete_card);
    r.add(http::verb::post, "/api/boards/:board_id/cards/:card_id/checklist", access::signed_in,
          add_checklist_item);
    r.add(http::verb::patch, "/api/boards/:board_id/cards/:card_id/checklist/:item_id", access::signed_in,
          change_checklist_item);
    r.add(http::verb::delete_, "/api/boards/:board_id/cards/:card_id/checklist/:item_id", access::signed_in,
          delete_checklist_item);
}

} // namespace zev::server::api
