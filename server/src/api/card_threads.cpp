// Comments and attachments of board cards. An attachment names a blob that was uploaded to the
// board's own workspace (from a topic the caller sees) or to the board's own vault: a blob of
// another workspace or vault, or someone else's, is refused, so a card never hands out files
// its viewers could not read.
#include "api/board_access.h"
#include "api/board_records.h"
#include "api/card_fields.h"
#include "api/routes.h"
#include "api/topic_message_records.h"
#include "auth/keys.h"
#include "store/blobs.h"

namespace zev::server::api {
namespace {

using boost::json::array;
using boost::json::object;

// Serves the card's comments in the order comments_of returns them; a card without comments gives
// an empty array.
net::awaitable<response> list_comments(request_context &ctx) {
    co_return read_on_card(
        ctx, [](store::connection &db, const store::board_row &, const store::card_row &card) {
            array comments;
            for (const auto &comment : store::comments_of(db, card.id))
                comments.push_back(comment_json(comment));
            return json_response(http::status::ok, object{{"comments", std::move(comments)}});
        });
}

net::awaitable<response> add_comment(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    const auto *body_value = body.if_contains("body");
    // A missing key, a value that is not a string and blank text all end as nothing, so the one
    // test below covers them. It runs before write_on_card, so a bad body never reaches the write.
    const auto text = body_value && body_value->is_string()
                          ? bounded_text(body_value->get_string(), max_comment_body)
                          : std::nullopt;
    if (!text)
        co_return invalid_input("body");
    // The response is returned directly, without awaiting, so the lambda has run by the time the
    // call ends and may hold `text` and `ctx` by reference.
    co_return write_on_card(
        ctx, [&](store::write_transaction &tx, const store::board_row &board, const store::card_row &card) {
            const auto &user = ctx.user();
            // One row serves both the insert and the answer, so the client gets the same id and
            // time that were stored.
            const store::comment_row comment{auth::random_uuid_v4(), board.id, card.id, user.id, *text,
                                             ctx.app.now_ms()};
            store::insert_comment(tx.db, comment);
            // The announcement is given the card's id but not the comment's text.
            announce_board_change(ctx.app, tx, board, "comment.added", user.id, {{"card_id", card.id}});
            return json_response(http::status::ok, object{{"comment", comment_json(comment)}});
        });
}

net::awaitable<response> list_attachments(request_context &ctx) {
    co_return read_on_card(
        ctx, [](store::connection &db, const store::board_row &, const store::card_row &card) {
            array attachments;
            for (const auto &attachment : store::attachments_of(db, card.id))
                attachments.push_back(attachment_json(attachment));
            return json_response(http::status::ok, object{{"attachments", std::move(attachments)}});
        });
}

// Where the board keeps its files: "workspace" and the workspace id, or "vault" and the vault id.
std::pair<std::string, std::string> storage_of(const store::board_row &board) {
    // A vault id decides on its own; the workspace id is looked at only when the board has no
    // vault.
    if (board.vault_id)
        return {"vault", *board.vault_id};
    return {"workspace", board.workspace_id.value_or("")};
}

// Whether the blob is a confirmed upload of the board's own storage that the user may read.
bool belongs_to_board(store::connection &db, const store::blob_record &blob, const store::board_row &board,
                      const std::string &user_id) {
    // An unconfirmed upload is refused before its place is looked at, whoever asks.
    if (!blob.confirmed)
        return false;
    // The vault id is known to be set here, so equality also proves that the blob has one.
    // `user_id` plays no part in this branch.
    if (board.vault_id)
        return blob.kind == "vault" && blob.vault_id == board.vault_id;
    // The test that the blob has a workspace id matters twice: two empty optionals compare equal,
    // so a blob and a board both without one would otherwise match, and the id is dereferenced
    // below. The blob must also come from a topic, and topic_place_of must give this user a
    // topic_place for it rather than another outcome.
    return blob.kind == "workspace" && blob.workspace_id && blob.workspace_id == board.workspace_id &&
           blob.topic_id &&
           std::holds_alternative<topic_place>(
               topic_place_of(db, *blob.workspace_id, *blob.topic_id, user_id));
}

// The text under `key` when it is one.
std::optional<std::string> text_of(const object &body, std::string_view key) {
    // Missing keys and values of another type look the same to the caller, which then names the
    // key in its refusal.
    const auto *v = body.if_contains(key);
    if (!v || !v->is_string())
        return std::nullopt;
    return std::string(v->get_string());
}

// Checks run in two stages. The body's own shape is tested first, one key after another, and the
// first bad key is named; what depends on the board and the stored blob is tested inside
// write_on_card. The row is written only when both stages pass.
net::awaitable<response> add_attachment(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    const auto blob_id = text_of(body, "blob_id");
    const auto storage_kind = text_of(body, "storage_kind");
    const auto storage_owner_id = text_of(body, "storage_owner_id");
    const auto raw_name = text_of(body, "file_name");
    const auto raw_mime = text_of(body, "mime");
    if (!blob_id || blob_id->empty())
        co_return invalid_input("blob_id");
    // Only the spelling of the kind is tested here; whether it is the kind this board uses is
    // known once the board is loaded.
    if (!storage_kind || (*storage_kind != "workspace" && *storage_kind != "vault"))
        co_return invalid_input("storage_kind");
    if (!storage_owner_id)
        co_return invalid_input("storage_owner_id");
    // The name is stored trimmed, and one that is blank or longer than max_file_name is refused,
    // not shortened.
    const auto file_name = raw_name ? bounded_text(*raw_name, max_file_name) : std::nullopt;
    if (!file_name)
        co_return invalid_input("file_name");
    const auto mime = raw_mime ? bounded_text(*raw_mime, max_attachment_mime) : std::nullopt;
    if (!mime)
        co_return invalid_input("mime");
    const auto *size = body.if_contains("byte_size");
    // The size must be given as a whole number of zero or more, but it is only checked for form: a
    // body saying 10 for a blob of 2000 bytes passes, and 2000 is stored.
    if (const auto given = size ? whole_number(*size) : std::nullopt; !given || *given < 0)
        co_return invalid_input("byte_size");
    co_return write_on_card(
        ctx, [&](store::write_transaction &tx, const store::board_row &board, const store::card_row &card) {
            // The kind and owner sent by the client must equal the board's own. For a board in
            // vault v1, "workspace" is refused as `storage_kind`, and "vault" with v2 is refused
            // as `storage_owner_id`.
            const auto [kind, owner] = storage_of(board);
            if (*storage_kind != kind)
                return invalid_input("storage_kind");
            if (*storage_owner_id != owner)
                return invalid_input("storage_owner_id");
            const auto &user = ctx.user();
            const auto blob = store::find_blob(tx.db, *blob_id);
            // An unknown blob and one from elsewhere get the same refusal, so the answer does not
            // tell the caller which it was. The lookup and the insert share one transaction.
            if (!blob || !belongs_to_board(tx.db, *blob, board, user.id))
                return invalid_input("blob_id");
            // The size is the stored blob's, whatever the body said.
            const store::attachment_row attachment{
                auth::random_uuid_v4(), board.id,        card.id, blob->id, kind, owner, *file_name, *mime,
                blob->byte_size,        ctx.app.now_ms()};
            store::insert_attachment(tx.db, attachment);
            announce_board_change(ctx.app, tx, board, "attachment.added", user.id, {{"card_id", card.id}});
            return json_response(http::status::ok, object{{"attachment", attachment_json(attachment)}});
        });
}

// Removes the link between card and file, not the file itself.
net::awaitable<response> delete_attachment(request_context &ctx) {
    const auto &attachment_id = ctx.params.at("attachment_id");
    co_return write_on_card(
        ctx, [&](store::write_transaction &tx, const store::board_row &board, const store::card_row &card) {
            // The lookup takes the card's id as well, while the delete below takes only the
            // attachment's. This check is therefore what keeps a request for one card from
            // deleting an attachment of another, and it must stay first.
            if (!store::find_attachment(tx.db, card.id, attachment_id))
                return board_not_found();
            store::delete_attachment(tx.db, attachment_id); // the blob stays
            announce_board_change(ctx.app, tx, board, "attachment.deleted", ctx.user().id,
                                  {{"card_id", card.id}});
            return ok_response();
        });
}

} // namespace

// Each route needs a signed-in user, whose id the handlers read through ctx.user(). The name
// :attachment_id must match the key delete_attachment looks up in ctx.params.
void add_card_thread_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::get, "/api/boards/:board_id/cards/:card_id/comments", access::signed_in, list_comments);
    r.add(http::verb::post, "/api/boards/:board_id/cards/:card_id/comments", access::signed_in, add_comment);
    r.add(http::verb::get, "/api/boards/:board_id/cards/:card_id/attachments", access::signed_in,
          list_attachments);
    r.add(http::verb::post, "/api/boards/:board_id/cards/:card_id/attachments", access::signed_in,
          add_attachment);
    r.add(http::verb::delete_, "/api/boards/:board_id/cards/:card_id/attachments/:attachment_id",
          access::signed_in, delete_attachment);
}

} // namespace zev::server::api
