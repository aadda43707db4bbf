// Who may run /pay in a topic: the list, the grant and its withdrawal, for the workspace's
// owner and admins and for the platform's integration manager. Permissions on a whole
// workspace come only from the seed (no call of the client makes them).
#include "api/payment_access.h"
#include "api/payment_requests.h"
#include "api/payment_rules.h"
#include "api/payment_seed.h"
#include "api/routes.h"
#include "api/workspace_rules.h"
#include "app/app_context.h"
#include "http/response.h"
#include "store/integrations.h"
#include "store/payments.h"
#include "store/topics.h"

#include <algorithm>

namespace zev::server::api {
namespace {

using boost::json::object;

// The chat topic whose permissions the caller manages, or the refusal: strangers (other than
// the integration manager) are NOT_MEMBER, members who are not admins
// FORBIDDEN_PAYMENT_PERMISSION_MANAGER, and a topic the caller does not see NOT_FOUND.
std::variant<store::topic_row, response> managed_topic(store::connection &db, std::string_view workspace_id,
                                                       std::string_view topic_id,
                                                       const store::user_record &user, bool is_manager) {
    // Two rights are combined here. The integration manager gets past both refusals below, with or
    // without a membership; anyone else needs a membership with an admin role.
    const auto membership = store::find_membership(db, workspace_id, user.id);
    if (!membership && !is_manager)
        return error_response(http::status::forbidden, "NOT_MEMBER");
    if (membership && !is_workspace_admin(membership->role) && !is_manager)
        return error_response(http::status::forbidden, "FORBIDDEN_PAYMENT_PERMISSION_MANAGER");
    std::optional<store::topic_row> topic;
    // Membership decides how the topic is looked up. A member, even one who is also the
    // integration manager, finds only topics visible to that role; a manager from outside has no
    // view of the workspace, so the topic is taken by its id within it.
    if (membership) {
        const store::topic_viewer viewer{user.id, membership->role == "owner"};
        if (auto seen = store::find_visible_topic(db, workspace_id, topic_id, viewer))
            topic = std::move(seen->topic);
    } else {
        topic = store::find_topic(db, workspace_id, topic_id);
    }
    // A topic of another type gets the same answer as a missing one.
    if (!topic || topic->topic_type != "chat")
        return error_response(http::status::not_found, "NOT_FOUND");
    return std::move(*topic);
}

// Shared by the list and by allow, so a fresh grant has the same shape as a listed one.
object permission_json(const store::payment_permission &p) {
    return object{{"username", p.username},
                  {"scope", p.workspace_wide ? "workspace" : "topic"},
                  {"user_id", p.user_id}};
}

net::awaitable<response> list_permissions(request_context &ctx) {
    // An absent parameter becomes an empty id and goes through the same lookups as any other;
    // there is no separate input error.
    const auto workspace_id = ctx.query("workspaceId").value_or("");
    const auto topic_id = ctx.query("topicId").value_or("");
    const auto &user = ctx.user();
    const bool is_manager = ctx.app.is_integration_manager(user);
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_ACCESS_OR_RETURN(topic, managed_topic(db, workspace_id, topic_id, user, is_manager));
        boost::json::array list;
        // The rows can be of either scope, which is why the query takes the workspace as well as
        // the topic.
        for (const auto &p : store::payment_permissions(db, workspace_id, topic.id))
            list.push_back(permission_json(p));
        return json_response(http::status::ok, object{{"permissions", std::move(list)}});
    });
}

// The body of allow and deny: the topic and the user, as typed.
struct permission_request {
    std::string workspace_id;
    std::string topic_id;
    std::string username;
};

std::variant<permission_request, response> read_permission_request(const boost::json::object &body) {
    permission_request request;
    // Each key is paired with a pointer to the member it fills. The first bad id ends the reading,
    // so the username is judged only when both ids are good.
    for (auto [key, out] :
         {std::pair{"workspaceId", &request.workspace_id}, std::pair{"topicId", &request.topic_id}}) {
        auto id = required_payment_text(body, key);
        if (auto *refused = std::get_if<response>(&id))
            return std::move(*refused);
        *out = std::get<std::string>(std::move(id));
    }
    const auto *typed = body.if_contains("username");
    // A missing field, one that is not a string and a name slash_username does not accept all
    // become nullopt and share one error code.
    const auto name = typed && typed->is_string() ? slash_username(typed->as_string()) : std::nullopt;
    if (!name)
        return error_response(http::status::bad_request, "INVALID_USERNAME");
    request.username = *name;
    return request;
}

// The user the request names, or USER_NOT_FOUND; names are stored in lower case.
std::variant<store::user_record, response> named_user(store::connection &db, std::string_view typed) {
    std::string lower(typed);
    // std::tolower is undefined for negative values, and a plain char may be negative for
    // non-ASCII bytes, hence the unsigned char parameter. "Anna" is looked up as "anna".
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto user = store::find_user_by_username(db, lower);
    // Bots and deleted accounts are answered as unknown users, so neither can be the target of a
    // grant.
    if (!user || user->is_bot || user->deleted)
        return error_response(http::status::not_found, "USER_NOT_FOUND");
    return std::move(*user);
}

// The common frame of allow and deny. The body is checked before the write begins; the topic, the
// target and the change itself then share one transaction, so `change` acts on the same rows the
// checks saw. `change` runs only when both checks have passed, and its response is the answer.
template <typename Change> net::awaitable<response> change_permission(request_context &ctx, Change change) {
    ZEV_READ_JSON_BODY(body);
    auto read = read_permission_request(body);
    if (auto *refused = std::get_if<response>(&read))
        co_return std::move(*refused);
    const auto &request = std::get<permission_request>(read);
    const auto &user = ctx.user();
    const bool is_manager = ctx.app.is_integration_manager(user);
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        // The topic comes before the target, so a caller without rights here cannot use the
        // answers to find out which user names exist.
        ZEV_ACCESS_OR_RETURN(topic,
                             managed_topic(tx.db, request.workspace_id, request.topic_id, user, is_manager));
        ZEV_ACCESS_OR_RETURN(target, named_user(tx.db, request.username));
        return change(tx, topic, target);
    });
}

net::awaitable<response> allow(request_context &ctx) {
    co_return co_await change_permission(
        ctx,
        [&ctx](store::write_transaction &tx, const store::topic_row &topic,
               const store::user_record &target) -> response {
            // managed_topic has checked the caller only; the target's own membership is checked
            // here.
            if (!store::find_membership(tx.db, topic.workspace_id, target.id))
                return error_response(http::status::conflict, "TARGET_NOT_MEMBER");
            // A workspace-wide permission already covers this topic, so a topic row would add
            // nothing. Testing it first means a user who holds both kinds gets the workspace code.
            if (store::has_workspace_payment_permission(tx.db, topic.workspace_id, target.id))
                return error_response(http::status::conflict, "ALREADY_ALLOWED_WORKSPACE");
            if (store::has_topic_payment_permission(tx.db, topic.id, target.id))
                return error_response(http::status::conflict, "ALREADY_ALLOWED");
            store::insert_payment_permission(tx.db, topic.workspace_id, topic.id, target.id, ctx.user().id,
                                             ctx.app.now_ms());
            // The `false` is the workspace_wide flag, so the answer reports the scope "topic".
            return json_response(
                http::status::ok,
                object{{"permission", permission_json({target.id, target.username, false})}});
        });
}

// Unlike allow, this does not ask whether the target is a member, so a permission kept by someone
// who has left the workspace can still be withdrawn.
net::awaitable<response> deny(request_context &ctx) {
    co_return co_await change_permission(
        ctx,
        [](store::write_transaction &tx, const store::topic_row &topic,
           const store::user_record &target) -> response {
            // Success means that the topic's own permission is gone. A user who also has a
            // workspace-wide one keeps /pay here, and the answer does not say so.
            if (store::has_topic_payment_permission(tx.db, topic.id, target.id)) {
                store::delete_topic_payment_permission(tx.db, topic.id, target.id);
                return ok_response();
            }
            // Reached only when the topic has no permission of its own. The distinct code explains
            // why the user can still pay: this route does not remove workspace-wide permissions.
            if (store::has_workspace_payment_permission(tx.db, topic.workspace_id, target.id))
                return error_response(http::status::conflict, "WORKSPACE_WIDE_PERMISSION_REMAINS");
            return error_response(http::status::not_found, "PAYMENT_PERMISSION_NOT_FOUND");
        });
}

} // namespace

void add_payment_permission_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::get, "/api/payments/permissions", access::signed_in, list_permissions);
    r.add(http::verb::post, "/api/payments/permissions/allow", access::signed_in, allow);
    r.add(http::verb::post, "/api/payments/permissions/deny", access::signed_in, deny);
}

} // namespace zev::server::api

namespace zev::server::api {

// No key gives an empty list, a well-formed array gives its entries in order, and anything else
// gives nullopt. One bad entry rejects the whole list.
std::optional<std::vector<workspace_pay_permission_seed>>
read_workspace_pay_permissions(const boost::json::value *key) {
    std::vector<workspace_pay_permission_seed> seeds;
    if (!key)
        return seeds;
    if (!key->is_array())
        return std::nullopt;
    for (const auto &item : key->as_array()) {
        const auto *entry = item.if_object();
        // `entry` is null when the item is not an object; both pointers are then null too, and the
        // check below rejects the item before entry->size() is reached.
        const auto *workspace = entry ? entry->if_contains("workspace") : nullptr;
        const auto *username = entry ? entry->if_contains("username") : nullptr;
        // Exactly two keys are accepted: an entry with "workspace", "username" and "note" has size
        // 3 and is refused, so a stray key does not go unnoticed.
        if (!workspace || !workspace->is_string() || !username || !username->is_string() ||
            entry->size() != 2)
            return std::nullopt;
        seeds.push_back({std::string(workspace->as_string()), std::string(username->as_string())});
    }
    return seeds;
}

// Stops at the first seed whose workspace, user or membership is not found. Seeds before it are
// already inserted in `tx` by then, so on false the caller has to decide what becomes of the
// transaction.
bool seed_workspace_pay_permissions(app_context &app, store::write_transaction &tx,
                                    const std::vector<workspace_pay_permission_seed> &seeds) {
    std::vector<named_workspace> workspaces;
    // Loaded once, so all seeds are resolved against the same list of names.
    for (auto &w : store::all_workspace_names(tx.db))
        workspaces.push_back({std::move(w.id), std::move(w.name)});
    for (const auto &seed : seeds) {
        const auto workspace = resolve_workspace_ref(workspaces, seed.workspace);
        // The name is looked up as written, without the lower-casing named_user does, so a seed
        // has to spell it as it is stored.
        const auto user = store::find_user_by_username(tx.db, seed.username);
        if (!std::holds_alternative<std::string>(workspace) || !user)
            return false;
        const auto &workspace_id = std::get<std::string>(workspace);
        if (!store::find_membership(tx.db, workspace_id, user->id))
            return false;
        // Skipping a permission that exists lets the same seeds be applied again without
        // duplicates. The first {} stands where allow passes the topic, which makes the row
        // workspace-wide; the second stands where allow passes the granting user.
        if (!store::has_workspace_payment_permission(tx.db, workspace_id, user->id))
            store::insert_payment_permission(tx.db, workspace_id, {}, user->id, {}, app.now_ms());
    }
    return true;
}

// Appends the names to those already in the settings. No user is looked up here, so an unknown
// name raises no error, unlike in the permission seed above.
void seed_integration_managers(app_context &app, const std::vector<std::string> &usernames) {
    app.update_settings([&](runtime_settings &s) {
        for (const auto &name : usernames)
            s.seeded_integration_managers.push_back(name);
    });
}

} // namespace zev::server::api
