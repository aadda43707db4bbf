// Boards: loading a board (by its id, its kanban topic or its vault), its columns and its
// labels. Cards are in board_cards.cpp, their comments and attachments in card_threads.cpp.
// A board the caller does not see answers 404 like one that does not exist.
#include "api/board_access.h"
#include "api/board_records.h"
#include "api/card_fields.h"
#include "api/routes.h"
#include "api/workspace_records.h"
#include "api/workspace_rules.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "store/vaults.h"

namespace zev::server::api {
namespace {

using boost::json::object;

// Column positions are indexes from the left; far beyond any board, a number is a mistake.
constexpr std::int64_t max_column_position = 1'000'000;

// The common end of the three ways to load a board. It does not ask who the caller is, so a board
// passed in must already have been found visible. It runs inside the caller's read, which also
// fetches the columns and cards.
response board_answer(store::connection &db, const std::optional<store::board_row> &board) {
    if (!board)
        return board_not_found();
    return json_response(http::status::ok,
                         object{{"board", board_json(*board, store::columns_of(db, board->id),
                                                     store::cards_of(db, board->id))}});
}

net::awaitable<response> load_board(request_context &ctx) {
    const auto &board_id = ctx.params.at("board_id");
    const auto &user = ctx.user();
    co_return ctx.app.db.read(
        [&](store::connection &db) { return board_answer(db, visible_board(db, board_id, user.id)); });
}

net::awaitable<response> load_topic_board(request_context &ctx) {
    const auto &workspace_id = ctx.params.at("workspace_id");
    const auto &topic_id = ctx.params.at("topic_id");
    const auto &user = ctx.user();
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, db, workspace_id, user.id);
        const auto topic = store::find_visible_topic(db, workspace_id, topic_id, caller.viewer());
        // A topic the caller cannot see and a topic of another type get the same 404 as a missing
        // board.
        if (!topic || topic->topic.topic_type != "kanban")
            return board_not_found();
        // board_of_topic is given no user, so the workspace and topic checks above have to stay
        // ahead of it.
        return board_answer(db, store::board_of_topic(db, topic_id));
    });
}

net::awaitable<response> load_vault_board(request_context &ctx) {
    const auto &vault_id = ctx.params.at("vault_id");
    const auto &user = ctx.user();
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        // The lookup takes the user's id along with the vault's, and board_of_vault below takes no
        // user, so this is where a vault of somebody else is stopped.
        const auto vault = store::owned_vault(db, vault_id, user.id);
        if (!vault || vault->vault_type != "board")
            return board_not_found();
        return board_answer(db, store::board_of_vault(db, vault_id));
    });
}

// The column's name, or the refusal.
std::variant<std::string, response> column_name(const object &body) {
    const auto *v = body.if_contains("name");
    std::optional<std::string> name;
    // What valid_name returns is used from here on, not the raw text. If it returns nothing, the
    // refusal is the same as for a missing name.
    if (v && v->is_string())
        name = valid_name(v->get_string());
    if (!name)
        return invalid_input("name");
    return std::move(*name);
}

net::awaitable<response> create_column(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto name = column_name(body);
    if (auto *refusal = std::get_if<response>(&name))
        co_return std::move(*refusal);
    co_return write_on_board(ctx, [&](store::write_transaction &tx, const store::board_row &board) {
        // The braces fill the row by order, so these values must follow the order in which
        // column_row declares its fields.
        const store::column_row column{auth::random_uuid_v4(), board.id, std::get<std::string>(name),
                                       store::next_column_position(tx.db, board.id), ctx.app.now_ms()};
        store::insert_column(tx.db, column);
        announce_board_change(ctx.app, tx, board, "column.created", ctx.user().id,
                              {{"column_id", column.id}});
        return json_response(http::status::ok, object{{"column", column_json(column)}});
    });
}

// A column PATCH renames it or sets its position; a position is set as given, and neighbours
// stay where they are (a reorder sends one PATCH per column that moved).
net::awaitable<response> change_column(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    std::optional<std::string> name;
    // Tests for the key, not for a usable value: a `name` that is null or a number is refused by
    // column_name and not passed over as absent.
    if (body.contains("name")) {
        auto read = column_name(body);
        if (auto *refusal = std::get_if<response>(&read))
            co_return std::move(*refusal);
        name = std::get<std::string>(std::move(read));
    }
    std::optional<std::int64_t> position;
    if (const auto *v = body.if_contains("position")) {
        position = whole_number(*v);
        // Both ends are allowed: 0 and 1000000 pass, -1 and 1000001 are refused. `position` is
        // tested first, since whole_number may give nothing to compare.
        if (!position || *position < 0 || *position > max_column_position)
            co_return invalid_input("position");
    }
    // With neither key there is nothing to change, so the request ends before it opens a write or
    // makes viewers reload.
    if (!name && !position)
        co_return invalid_input("name");
    co_return write_on_board(ctx, [&](store::write_transaction &tx, const store::board_row &board) {
        // write_on_board has checked only the board. Looking the column up by board id as well
        // makes a column of another board answer 404.
        auto column = store::find_column(tx.db, board.id, ctx.params.at("column_id"));
        if (!column)
            return board_not_found();
        // Each change goes to the database and to the local `column`, because the answer is built
        // from that copy and not read back.
        if (name) {
            store::rename_column(tx.db, column->id, *name);
            column->name = *name;
        }
        if (position) {
            store::set_column_position(tx.db, column->id, *position);
            column->position = *position;
        }
        // One announcement covers the request, even when it changes both the name and the
        // position.
        announce_board_change(ctx.app, tx, board, "column.updated", ctx.user().id,
                              {{"column_id", column->id}});
        return json_response(http::status::ok, object{{"column", column_json(*column)}});
    });
}

net::awaitable<response> delete_column(request_context &ctx) {
    const auto &column_id = ctx.params.at("column_id");
    co_return write_on_board(ctx, [&](store::write_transaction &tx, const store::board_row &board) {
        // store::delete_column gets the column id alone, so this lookup is what ties the column to
        // the board the caller sees.
        if (!store::find_column(tx.db, board.id, column_id))
            return board_not_found();
        store::delete_column(tx.db, column_id);
        announce_board_change(ctx.app, tx, board, "column.deleted", ctx.user().id,
                              {{"column_id", column_id}});
        return ok_response();
    });
}

// Text and colour are both checked before the write opens. Unlike a column, a label has no
// position to work out, so the write only inserts and announces.
net::awaitable<response> create_label(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    const auto *text = body.if_contains("text");
    const auto label_text =
        text && text->is_string() ? bounded_text(text->get_string(), max_label_text) : std::nullopt;
    if (!label_text)
        co_return invalid_input("text");
    const auto *color = body.if_contains("color");
    // The order of the tests matters: get_string does not check the kind, so is_string has to come
    // before it.
    if (!color || !color->is_string() || !is_label_color(color->get_string()))
        co_return invalid_input("color");
    co_return write_on_board(ctx, [&](store::write_transaction &tx, const store::board_row &board) {
        // `color` points into `body`, which lives until the handler ends; the write has finished
        // by then, and the row takes its own copy of the text.
        const store::label_row label{auth::random_uuid_v4(), board.id, *label_text,
                                     std::string(color->get_string()), ctx.app.now_ms()};
        store::insert_label(tx.db, label);
        // Sent without a label id: clients reload the board on the event and do not read the
        // payload.
        announce_board_change(ctx.app, tx, board, "label.created", ctx.user().id);
        return json_response(http::status::ok, object{{"label", label_json(label)}});
    });
}

} // namespace

// The first three routes lead to the same board record by different ids. Names after the colons
// must match the keys the handlers and write_on_board read from ctx.params, and signed-in access
// is what lets them call ctx.user().
void add_board_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::get, "/api/boards/:board_id", access::signed_in, load_board);
    r.add(http::verb::get, "/api/workspaces/:workspace_id/topics/:topic_id/board", access::signed_in,
          load_topic_board);
    r.add(http::verb::get, "/api/vaults/:vault_id/board", access::signed_in, load_vault_board);
    r.add(http::verb::post, "/api/boards/:board_id/columns", access::signed_in, create_column);
    r.add(http::verb::patch, "/api/boards/:board_id/columns/:column_id", access::signed_in, change_column);
    r.add(http::verb::delete_, "/api/boards/:board_id/columns/:column_id", access::signed_in, delete_column);
    r.add(http::verb::post, "/api/boards/:board_id/labels", access::signed_in, create_label);
}

} // namespace zev::server::api
