// The user's vaults: list, create, rename, icon, lock flag and delete. Vaults are single-user:
// every route acts on the caller's own vaults, and another user's vault reads as not found.
#include "api/blob_storage.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "store/vaults.h"

namespace zev::server::api {
namespace {

using boost::json::object;
using boost::json::value;

// Keeps a user's vaults: the handlers turn JSON into a store::vault_record, save it and answer
// with the same record through vault_json. Creating builds the record from nothing and counts the
// user's vaults in the transaction that inserts it. Updating and deleting first fetch the caller's
// own record through own_vault, then write in a second transaction. Deleting also passes on the
// files the vault used, once its rows are gone.
constexpr std::int64_t max_vaults_per_user = 100;
// Counted in bytes, not letters: a Cyrillic name in UTF-8 reaches the limit at 100 letters.
constexpr std::size_t max_name_bytes = 200;
constexpr std::size_t max_icon_key_bytes = 64;

// The optional icon_key and board_id are written as null when unset, so clients find the same keys
// in any vault.
value vault_json(const store::vault_record &vault) {
    return object{{"id", vault.id},
                  {"name", vault.name},
                  {"locked", vault.locked},
                  {"icon_key", vault.icon_key ? value(*vault.icon_key) : value(nullptr)},
                  {"vault_type", vault.vault_type},
                  {"board_id", vault.board_id ? value(*vault.board_id) : value(nullptr)},
                  {"created_at", vault.created_at}};
}

std::string trimmed(std::string_view text) {
    // Strips blanks at the ends and leaves inner ones: for "  Work \n" first is 2 and last is 5,
    // so 4 characters are kept.
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks has no first character; the empty result is what read_name then
    // refuses.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// A vault name: trimmed, not empty, within the length limit; nullopt otherwise.
std::optional<std::string> read_name(const value &v) {
    if (!v.is_string())
        return std::nullopt;
    auto name = trimmed(v.as_string());
    // Measured after trimming, so surrounding blanks do not use up the limit.
    if (name.empty() || name.size() > max_name_bytes)
        return std::nullopt;
    return name;
}

// Returns a copy, so changes to it count for nothing until they are written back. nullopt covers
// both a missing vault and someone else's, which lets callers give one NOT_FOUND for both.
std::optional<store::vault_record> own_vault(request_context &ctx) {
    const auto &vault_id = ctx.params.at("vault_id");
    return ctx.app.db.read([&](store::connection &db) { return store::owned_vault(db, vault_id, ctx.user().id); });
}

net::awaitable<response> list_vaults(request_context &ctx) {
    const auto vaults = ctx.app.db.read([&](store::connection &db) { return store::vaults_of(db, ctx.user().id); });
    boost::json::array list;
    for (const auto &vault : vaults)
        list.push_back(vault_json(vault));
    co_return json_response(http::status::ok, list);
}

net::awaitable<response> create_vault(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    const auto *name_value = body.if_contains("name");
    // A missing name and an unusable one both end as nullopt and get the same refusal.
    const auto name = name_value ? read_name(*name_value) : std::nullopt;
    if (!name)
        co_return invalid_input("name");
    std::string type = "notes";
    // A null type means the same as none: the vault becomes "notes". Any other value must be one
    // of the three known types.
    if (const auto *type_value = body.if_contains("vault_type"); type_value && !type_value->is_null()) {
        if (!type_value->is_string())
            co_return invalid_input("vault_type");
        type = std::string(type_value->as_string());
        if (type != "notes" && type != "board" && type != "documentation")
            co_return invalid_input("vault_type");
    }
    auto &app = ctx.app;
    store::vault_record vault;
    vault.id = auth::random_uuid_v4();
    vault.owner_id = ctx.user().id;
    vault.name = *name;
    vault.vault_type = type;
    vault.created_at = app.now_ms();
    // Just the board type gets a board id; for the others it stays unset and is answered as null.
    if (type == "board")
        vault.board_id = auth::random_uuid_v4();
    const bool created = app.db.write([&](store::write_transaction &tx) {
        // With 99 vaults the insert goes ahead and makes 100; with 100 it is refused.
        if (store::vault_count(tx.db, vault.owner_id) >= max_vaults_per_user)
            return false;
        store::insert_vault(tx.db, vault);
        return true;
    });
    if (!created)
        co_return error_response(http::status::conflict, "TOO_MANY_VAULTS", "Слишком много сейфов");
    co_return json_response(http::status::ok, vault_json(vault));
}

// Works as a patch on a copy: keys missing from the body keep their stored value, and an early
// refusal drops the copy with nothing written.
net::awaitable<response> update_vault(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto vault = own_vault(ctx);
    if (!vault)
        co_return error_response(http::status::not_found, "NOT_FOUND");
    // Every key is checked before anything changes.
    if (const auto *name = body.if_contains("name")) {
        auto read = read_name(*name);
        if (!read)
            co_return invalid_input("name");
        vault->name = std::move(*read);
    }
    // Null clears the icon, a missing key leaves it alone. The string is stored untrimmed, limited
    // in bytes.
    if (const auto *icon = body.if_contains("icon_key")) {
        if (icon->is_null())
            vault->icon_key.reset();
        else if (icon->is_string() && icon->as_string().size() <= max_icon_key_bytes)
            vault->icon_key = std::string(icon->as_string());
        else
            co_return invalid_input("icon_key");
    }
    // Null is refused here, unlike for the icon, because the flag has no unset state.
    if (const auto *locked = body.if_contains("locked")) {
        if (!locked->is_bool())
            co_return invalid_input("locked");
        vault->locked = locked->as_bool();
    }
    ctx.app.db.write([&](store::write_transaction &tx) { store::update_vault(tx.db, *vault); });
    co_return json_response(http::status::ok, vault_json(*vault));
}

net::awaitable<response> delete_vault(request_context &ctx) {
    const auto vault = own_vault(ctx);
    if (!vault)
        co_return error_response(http::status::not_found, "NOT_FOUND");
    auto &app = ctx.app;
    const auto files = app.db.write([&](store::write_transaction &tx) {
        // Must be read before the delete, which takes away the rows that tell which files the
        // vault used.
        auto used = store::files_of_vault(tx.db, vault->id);
        store::delete_vault(tx.db, vault->id); // its blobs go with it
        return used;
    });
    // Runs after the write has returned: if the transaction throws, the files are left alone.
    drop_unused_files(app, files);
    co_return ok_response();
}

} // namespace

// All four routes demand a signed-in user, which the handlers rely on when they call ctx.user().
void add_vault_routes(app_context &app) {
    app.routes.add(http::verb::get, "/api/vaults", access::signed_in, list_vaults);
    app.routes.add(http::verb::post, "/api/vaults", access::signed_in, create_vault);
    app.routes.add(http::verb::patch, "/api/vaults/:vault_id", access::signed_in, update_vault);
    app.routes.add(http::verb::delete_, "/api/vaults/:vault_id", access::signed_in, delete_vault);
}

} // namespace zev::server::api
