// The notes of a vault: history pages (oldest first within the page), notes by id, posting a
// note under the id its client chose (a resend answers the same), and deleting one. Only the
// vault's owner reaches any of them; another user's vault reads as not found.
#include "api/dm_records.h"
#include "api/history_query.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"
#include "realtime/frames.h"
#include "store/pins.h"
#include "store/vault_notes.h"
#include "store/vaults.h"

#include <algorithm>

namespace zev::server::api {
namespace {

using boost::json::object;

// Serves a vault's notes over three routes and lets the pin code look into vaults. Each handler
// checks its input first, then opens one db.read or db.write and tests ownership inside it, so the
// check and the work share a transaction. The lambdas hand back a plain result and the HTTP answer
// is built from it. Route registration also fills two callbacks in app.pin_lookups, through which
// other code can ask who owns a vault or fetch a note's summary.
constexpr int max_page = 200;

// Also the answer for a missing note when deleting, so the caller cannot tell which of the two was
// not there.
response vault_not_found() {
    return error_response(http::status::not_found, "NOT_FOUND");
}

// Call it inside the transaction that does the work. params.at relies on the route carrying
// :vault_id, as all three here do.
bool owns(store::connection &db, const request_context &ctx) {
    return store::owned_vault(db, ctx.params.at("vault_id"), ctx.user().id).has_value();
}

// The deleted flag goes out with the note, so a client must look at it before showing the body.
object note_json(const store::vault_note &note) {
    return object{{"id", note.id}, {"created_at", note.created_at}, {"deleted", note.deleted}, {"body", note.body}};
}

net::awaitable<response> list_notes(request_context &ctx) {
    auto request = read_page_request(ctx, 100, max_page);
    // The reader yields either a finished refusal or the page; the refusal is passed on before the
    // database is touched.
    if (auto *refused = std::get_if<response>(&request))
        co_return std::move(*refused);
    const auto &query = std::get<page_request>(request);
    const auto &vault_id = ctx.params.at("vault_id");
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        if (!owns(db, ctx))
            return vault_not_found();
        // Ids win over paging: when the request names ids, its limit and cursor are ignored.
        const auto notes = query.ids ? store::vault_notes_by_ids(db, vault_id, *query.ids)
                                     : store::vault_history(db, vault_id, query.limit, query.cursor);
        boost::json::array list;
        for (const auto &note : notes)
            list.push_back(note_json(note));
        return json_response(http::status::ok, object{{"vault_id", vault_id}, {"messages", std::move(list)}});
    });
}

net::awaitable<response> post_note(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    const auto *id_value = body.if_contains("id");
    if (!id_value || !id_value->is_string() || !realtime::is_uuid_text(id_value->as_string()))
        co_return invalid_input("id");
    // Wrapped in a fresh object holding just "body", so other keys the client sent never reach the
    // content check. A missing body goes in as JSON null.
    auto content = read_dm_content(object{{"body", body.contains("body") ? body.at("body") : boost::json::value()}});
    const auto *refused = std::get_if<content_refusal>(&content);
    // The order of the test matters: std::get would throw on a refusal, so refused is looked at
    // first. An empty text is turned down here even if the content check let it through.
    if (refused || std::get<dm_content>(content).body.empty())
        co_return refused && refused->code == "FORBIDDEN_CONTENT_TYPE"
            ? error_response(http::status::bad_request, "FORBIDDEN_CONTENT_TYPE")
            : invalid_input("body");
    const auto &vault_id = ctx.params.at("vault_id");
    const std::string id(id_value->as_string());
    auto &app = ctx.app;
    enum class outcome { stored, not_found, conflict };
    store::vault_note note;
    const auto result = app.db.write([&](store::write_transaction &tx) {
        if (!owns(tx.db, ctx))
            return outcome::not_found;
        // Looked up by id alone, without the vault, so an id already used in another vault is
        // found too and ends as a conflict.
        if (auto existing = store::find_vault_note(tx.db, id)) {
            // The stored note replaces the local one, so the answer carries the first created_at.
            // Text sent with a resend is not compared or saved.
            note = std::move(*existing);
            // A resend of the note answers as the first time; the id cannot move to another vault.
            return note.vault_id == vault_id ? outcome::stored : outcome::conflict;
        }
        // Times strictly grow within a vault, even when the clock stands still or steps back: with
        // the latest note at 5200 and the clock at 5000, the new one gets 5201.
        note = {id, vault_id, std::get<dm_content>(content).body,
                std::max<std::int64_t>(app.now_ms(), store::latest_vault_note_time(tx.db, vault_id) + 1), false};
        store::insert_vault_note(tx.db, note);
        return outcome::stored;
    });
    if (result == outcome::not_found)
        co_return vault_not_found();
    if (result == outcome::conflict)
        co_return error_response(http::status::conflict, "ID_CONFLICT");
    co_return json_response(http::status::ok, object{{"id", note.id}, {"created_at", note.created_at}});
}

net::awaitable<response> delete_note(request_context &ctx) {
    const auto &vault_id = ctx.params.at("vault_id");
    const auto &note_id = ctx.params.at("message_id");
    const bool done = ctx.app.db.write([&](store::write_transaction &tx) {
        if (!owns(tx.db, ctx))
            return false;
        const auto note = store::find_vault_note(tx.db, note_id);
        // owns speaks for the vault in the path alone. Without this comparison, the owner of one
        // vault could delete a note of another by its id.
        if (!note || note->vault_id != vault_id)
            return false;
        store::delete_vault_note(tx.db, note_id);
        // Pins are keyed by "vault:" plus the vault id. Removing the pin in the same transaction
        // keeps it from outliving its note.
        store::delete_pinned_message(tx.db, "vault:" + vault_id, note_id);
        return true;
    });
    co_return done ? ok_response() : vault_not_found();
}

} // namespace

void add_vault_note_routes(app_context &app) {
    // The lookup takes the owner first while owned_vault takes the vault first. Both are strings,
    // so a swap would still compile.
    app.pin_lookups.owns_vault = [](store::connection &db, std::string_view owner_id, std::string_view vault_id) {
        return store::owned_vault(db, vault_id, owner_id).has_value();
    };
    // This lookup does not check who is asking; owns_vault is the one that does.
    app.pin_lookups.vault_note = [](store::connection &db, std::string_view vault_id,
                                    std::string_view note_id) -> std::optional<store::pinned_message_summary> {
        const auto note = store::find_vault_note(db, note_id);
        const auto owner = store::vault_owner_id(db, vault_id);
        // A deleted note counts as absent here, as does a note from a vault other than the one
        // asked for.
        if (!note || !owner || note->vault_id != vault_id || note->deleted)
            return std::nullopt;
        return store::pinned_message_summary{note->created_at, note->body, std::nullopt, *owner};
    };
    auto &r = app.routes;
    r.add(http::verb::get, "/api/vaults/:vault_id/messages", access::signed_in, list_notes);
    r.add(http::verb::post, "/api/vaults/:vault_id/messages", access::signed_in, post_note);
    r.add(http::verb::delete_, "/api/vaults/:vault_id/messages/:message_id", access::signed_in, delete_note);
}

} // namespace zev::server::api
