// The preferences the service keeps per user. Answers always carry all three fields: the client
// reads a record without `dm_preview_blur` as the defaults, favourite workspace included.
#include "api/body_fields.h"
#include "api/routes.h"
#include "app/app_context.h"
#include "http/response.h"
#include "store/preferences.h"
#include "store/workspaces.h"

namespace zev::server::api {
namespace {

using boost::json::object;

// Both handlers answer through here, so a PATCH returns the full record in the same shape as a
// GET. An unset favourite goes out as null.
response preferences_answer(const store::preferences_row &preferences) {
    return json_response(
        http::status::ok,
        object{{"preferences", object{{"hot_workspace_id", preferences.hot_workspace_id ? boost::json::value(*preferences.hot_workspace_id)
                                                                                         : boost::json::value(nullptr)},
                                      {"dm_preview_blur", preferences.dm_preview_blur},
                                      {"pelmar_ui_v2", preferences.pelmar_ui_v2}}}});
}

net::awaitable<response> get_preferences(request_context &ctx) {
    const auto &user = ctx.user();
    co_return preferences_answer(ctx.app.db.read([&](store::connection &db) { return store::preferences_of(db, user.id); }));
}

net::awaitable<response> change_preferences(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(blur, bool_field(body, "dm_preview_blur"));
    ZEV_BODY_FIELD(pelmar, bool_field(body, "pelmar_ui_v2"));
    // null clears the favourite, so this key is read by hand.
    const auto *hot = body.if_contains("hot_workspace_id");
    // Three cases are told apart: a null pointer means the key is absent and the favourite stays,
    // JSON null clears it, and a string sets it. Anything else is refused.
    if (hot && !hot->is_null() && !hot->is_string())
        co_return invalid_input("hot_workspace_id");
    const auto &user = ctx.user();
    co_return ctx.app.db.write([&](store::write_transaction &tx) -> response {
        // Starting from the stored row keeps the fields the client did not send: {"pelmar_ui_v2":
        // true} leaves the blur and the favourite as they were.
        auto preferences = store::preferences_of(tx.db, user.id);
        if (hot && hot->is_string()) {
            const auto workspace_id = std::string_view(hot->as_string());
            // Only a workspace the user belongs to can be the favourite. The refusal returns
            // before store_preferences, so a valid blur sent in the same request is not saved
            // either.
            if (!store::find_membership(tx.db, workspace_id, user.id))
                return invalid_input("hot_workspace_id");
            preferences.hot_workspace_id = std::string(workspace_id);
        } else if (hot) {
            preferences.hot_workspace_id.reset();
        }
        // Tests whether a value was sent, not what it is: an explicit false passes and turns the
        // blur off.
        if (blur)
            preferences.dm_preview_blur = *blur;
        if (pelmar)
            preferences.pelmar_ui_v2 = *pelmar;
        store::store_preferences(tx.db, user.id, preferences);
        return preferences_answer(preferences);
    });
}

} // namespace

void add_preference_routes(app_context &app) {
    app.routes.add(http::verb::get, "/api/preferences", access::signed_in, get_preferences);
    app.routes.add(http::verb::patch, "/api/preferences", access::signed_in, change_preferences);
}

} // namespace zev::server::api
