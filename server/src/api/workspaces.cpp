// Workspaces and their members. Every check of who may do what runs inside the write that acts
// on it, so a role changed in between cannot slip through.
#include "api/account_rules.h"
#include "api/body_fields.h"
#include "api/fake_bank.h"
#include "api/routes.h"
#include "api/workspace_records.h"
#include "api/workspace_rules.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "store/users.h"

namespace zev::server::api {
namespace {

using boost::json::object;

// The shared answer for a caller who belongs to the workspace but whose role, or whose target,
// rules the action out. Someone who does not belong gets NOT_MEMBER from caller_in instead.
response forbidden_admin() {
    return error_response(http::status::forbidden, "FORBIDDEN_ADMIN");
}

// One answer for an empty, unknown, bot or deleted username, so the caller cannot tell these
// apart.
response user_not_found() {
    return error_response(http::status::not_found, "USER_NOT_FOUND", "Пользователь не найден");
}

// The name must match a ":" segment of the route's pattern in add_workspace_routes. The result
// refers into the request context and must not outlive it.
const std::string &path_id(const request_context &ctx, const char *name) {
    return ctx.params.at(name);
}

// Memberships and their unread totals are read in one database read. A user with no workspaces
// gets an empty list, not an error.
net::awaitable<response> list_workspaces(request_context &ctx) {
    const auto &user = ctx.user();
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        boost::json::array list;
        for (const auto &membership : store::memberships_of(db, user.id)) {
            // The same rule as workspace_caller::viewer(): the flag is true for the owner alone,
            // so other members' totals cover only the topics they can see. Change both together.
            const store::topic_viewer viewer{user.id, membership.role == "owner"};
            list.push_back(workspace_json(membership, store::visible_unread_totals(db, membership.workspace.id, viewer)));
        }
        return json_response(http::status::ok, object{{"workspaces", std::move(list)}});
    });
}

// Creates the workspace, its owner's member row and its first topic in one write, so that a
// workspace does not appear without an owner or a topic.
net::awaitable<response> create_workspace(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(typed, string_field(body, "name"));
    // A missing name and one that valid_name refuses both end as nullopt and get the same answer.
    const auto name = typed ? valid_name(*typed) : std::nullopt;
    if (!name)
        co_return invalid_input("name");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        // Counted in the same write that inserts, so the number still holds when the row goes in.
        // With 50 owned already, 50 >= 50 refuses the next one.
        if (store::count_owned_workspaces(tx.db, user.id) >= static_cast<std::int64_t>(max_owned_workspaces))
            return error_response(http::status::conflict, "TOO_MANY_WORKSPACES", "Слишком много пространств");
        // One clock reading serves the workspace, the member row and the topic, so their times
        // agree exactly.
        const auto now = app.now_ms();
        // The values are positional and must follow the field order of the store's structs. A new
        // workspace starts on the "free" tier without a picture.
        store::membership created{store::workspace_row{auth::random_uuid_v4(), *name, user.id, false, "free", now, std::nullopt}, "owner",
                                  now};
        // The workspace row goes in first because the member and topic rows refer to its id.
        store::insert_workspace(tx.db, created.workspace);
        store::insert_member(tx.db, created.workspace.id, user.id, "owner", now);
        store::topic_row general;
        general.id = auth::random_uuid_v4();
        general.workspace_id = created.workspace.id;
        general.name = std::string(general_topic_name);
        general.creator_id = user.id;
        general.created_at = now;
        store::insert_topic(tx.db, general);
        // The record is built from the values just inserted, without reading them back. Empty
        // totals are enough, as the only topic is new.
        return json_response(http::status::ok, object{{"workspace", workspace_json(created, {})}});
    });
}

// Changes the name, the AI switch or both; a field that is not sent keeps its stored value.
net::awaitable<response> change_workspace(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(typed_name, string_field(body, "name"));
    ZEV_BODY_FIELD(ai_enabled, bool_field(body, "ai_enabled"));
    if (!typed_name && !ai_enabled)
        co_return invalid_input("name");
    // After this, an empty name with typed_name set means a bad name, while both empty means that
    // only the AI switch was sent. Only the first is refused.
    const auto name = typed_name ? valid_name(*typed_name) : std::nullopt;
    if (typed_name && !name)
        co_return invalid_input("name");
    const auto &workspace_id = path_id(ctx, "workspace_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, tx.db, workspace_id, user.id);
        // Both rights are checked before either change is made, so a request with two fields is
        // never half applied. The tests on ai_enabled ask whether it was sent, not whether it is
        // true.
        if ((name && !may(caller.role(), workspace_action::rename_workspace)) ||
            (ai_enabled && !may(caller.role(), workspace_action::switch_ai)))
            return forbidden_admin();
        if (name)
            store::rename_workspace(tx.db, workspace_id, *name);
        // Presence again: a sent false must get through, as it is what switches the AI off.
        if (ai_enabled)
            store::set_workspace_ai_enabled(tx.db, workspace_id, *ai_enabled);
        announce_workspace_change(app, tx, workspace_id, store::member_ids(tx.db, workspace_id));
        // Read back after the changes, so the answer holds both current values even when only one
        // was sent. The caller's membership was found in this same write, so the row is there to
        // dereference.
        const auto now = store::find_workspace(tx.db, workspace_id);
        return json_response(http::status::ok, object{{"name", now->name}, {"ai_enabled", now->ai_enabled}});
    });
}

// Open to the owner alone. Everything needed after the deletion, the member list and the picture's
// id, is gathered before the rows go.
net::awaitable<response> delete_workspace(request_context &ctx) {
    const auto &workspace_id = path_id(ctx, "workspace_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, tx.db, workspace_id, user.id);
        if (!may(caller.role(), workspace_action::delete_workspace))
            return forbidden_admin();
        // Must come before the deletion: afterwards there would be no member rows to read the
        // recipients from. The notice itself still waits for the commit.
        announce_workspace_change(app, tx, workspace_id, store::member_ids(tx.db, workspace_id));
        // The file is removed only after the commit, because a file cannot be rolled back: if the
        // write failed, the workspace would be left pointing at a missing picture. The id is
        // copied, since caller is gone when the callback runs.
        if (const auto &picture = caller.workspace().avatar_id)
            tx.after_commit([&app, id = *picture] { workspace_avatar_files(app).remove(id); });
        store::delete_workspace(tx.db, workspace_id);
        return ok_response();
    });
}

// Any member may read the list, whatever their role. Membership, rows and the AI flag come from
// the same read, so the bot's entry agrees with the workspace's state at that moment.
net::awaitable<response> list_members(request_context &ctx) {
    const auto &workspace_id = path_id(ctx, "workspace_id");
    const auto &user = ctx.user();
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, db, workspace_id, user.id);
        return json_response(http::status::ok,
                             object{{"workspace_id", workspace_id},
                                    {"members", members_json(store::members_of(db, workspace_id), caller.workspace().ai_enabled)}});
    });
}

// Adds an existing account by username. The body is checked before the write; the caller's right,
// the account and the duplicate are checked inside it, in that order.
net::awaitable<response> add_member(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(typed, string_field(body, "username"));
    ZEV_BODY_FIELD(role, string_field(body, "role"));
    if (!typed)
        co_return invalid_input("username");
    // No role sent means "member". Any other word than the two, "owner" included, is refused as
    // bad input before the caller's rights are looked at.
    const auto granted = role.value_or("member");
    if (granted != "member" && granted != "admin")
        co_return invalid_input("role");
    const auto username = normalize_username(*typed);
    const auto &workspace_id = path_id(ctx, "workspace_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, tx.db, workspace_id, user.id);
        // Comes before the username look-up, so a caller without the right cannot use this route
        // to find out which accounts exist. An admin granting "admin" is stopped here too.
        if (!may_add_member(caller.role(), granted))
            return forbidden_admin();
        // A username left empty by normalising skips the look-up and counts as not found.
        const auto added = username.empty() ? std::nullopt : store::find_user_by_username(tx.db, username);
        if (!added || added->is_bot || added->deleted)
            return user_not_found();
        // A second add is a conflict and leaves the present role alone; changing a role is a
        // separate route.
        if (store::find_membership(tx.db, workspace_id, added->id))
            return error_response(http::status::conflict, "ALREADY_MEMBER", "Уже в пространстве");
        store::insert_member(tx.db, workspace_id, added->id, granted, app.now_ms());
        // Called after the insert, so member_ids includes the new member and they hear of the
        // workspace too.
        announce_workspace_change(app, tx, workspace_id, store::member_ids(tx.db, workspace_id));
        return json_response(http::status::ok, object{{"member", member_json(added->id, added->username, granted)}});
    });
}

// Moves a member between "member" and "admin". Ownership cannot be handed over here, because
// "owner" is not an accepted role, nor can the owner be demoted, because their row is not a
// managed one.
net::awaitable<response> change_member_role(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(role, string_field(body, "role"));
    if (!role || (*role != "member" && *role != "admin"))
        co_return invalid_input("role");
    const auto &workspace_id = path_id(ctx, "workspace_id");
    const auto &target_id = path_id(ctx, "user_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, tx.db, workspace_id, user.id);
        // Asked before the target is looked up, so that callers other than the owner cannot probe
        // who belongs.
        if (!may(caller.role(), workspace_action::change_roles))
            return forbidden_admin();
        const auto target = store::find_membership(tx.db, workspace_id, target_id);
        // The bot shows up in the member list without needing a stored row. Its id therefore gets
        // a refusal rather than a not-found for something the client can see.
        if (!target)
            return target_id == workspace_bot_id ? forbidden_admin() : error_response(http::status::not_found, "NOT_FOUND");
        // Stops the owner from changing their own row: its role is "owner", which is not managed.
        if (!may_change_role(caller.role(), target->role))
            return forbidden_admin();
        store::set_member_role(tx.db, workspace_id, target_id, *role);
        // The membership row supplies the role but the reply also needs the username, so the
        // account is read separately. If it is not found, the name is sent empty.
        const auto account = store::find_user_by_id(tx.db, target_id);
        announce_workspace_change(app, tx, workspace_id, store::member_ids(tx.db, workspace_id));
        return json_response(http::status::ok, object{{"member", member_json(target_id, account ? account->username : "", *role)}});
    });
}

// The own id is leaving; any other is removing that member.
net::awaitable<response> remove_member(request_context &ctx) {
    const auto &workspace_id = path_id(ctx, "workspace_id");
    const auto &target_id = path_id(ctx, "user_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, tx.db, workspace_id, user.id);
        if (target_id == user.id) {
            // Admins and members may go; the owner gets a conflict, and has to delete the
            // workspace instead.
            if (!may(caller.role(), workspace_action::leave_workspace))
                return error_response(http::status::conflict, "OWNER_CANNOT_LEAVE", "Владелец не может покинуть пространство");
        } else {
            // Members learn nothing about who else belongs: they are refused before any look-up.
            if (!is_workspace_admin(caller.role()))
                return forbidden_admin();
            // Only owners and admins get this far, so they may be told that an id is not a member.
            const auto target = store::find_membership(tx.db, workspace_id, target_id);
            if (!target)
                return target_id == workspace_bot_id ? forbidden_admin() : error_response(http::status::not_found, "NOT_FOUND");
            // For example, an admin who names another admin is refused here, while the owner may
            // remove either kind.
            if (!may_remove_member(caller.role(), target->role))
                return forbidden_admin();
        }
        // The member who goes hears of it too: their lists drop the workspace.
        announce_workspace_change(app, tx, workspace_id, store::member_ids(tx.db, workspace_id));
        // Must stay after the announcement, whose recipients are read from the rows that still
        // include this member.
        store::delete_member(tx.db, workspace_id, target_id);
        return no_content_response();
    });
}

// One row of the price table: the tier's name as stored on the workspace, its monthly limit and
// its price in minor units.
struct plan {
    std::string_view tier;
    std::int64_t monthly_limit;
    std::int64_t amount_minor;
};

// The first row doubles as the fallback of plan_of, so keep "free" there. A new paid tier must
// also be added to the check in pay_for_plan.
constexpr plan plans[] = {{"free", 50, 0}, {"team", 1000, 99000}, {"pro", 5000, 299000}};

// A linear search by exact name. An unknown tier gets the first row, so a workspace with an
// unfamiliar tier is shown the limit of 50.
const plan &plan_of(std::string_view tier) {
    for (const auto &entry : plans) {
        if (entry.tier == tier)
            return entry;
    }
    return plans[0];
}

// Open to every member, not just the owner. The tier is sent as stored, while the limit is looked
// up in the plan table.
net::awaitable<response> subscription(request_context &ctx) {
    const auto &workspace_id = path_id(ctx, "workspace_id");
    const auto &user = ctx.user();
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, db, workspace_id, user.id);
        const auto &workspace = caller.workspace();
        return json_response(http::status::ok, object{{"subscription", object{{"tier", workspace.tier},
                                                                               {"monthly_used", 0},
                                                                               {"monthly_limit", plan_of(workspace.tier).monthly_limit},
                                                                               {"ai_enabled", workspace.ai_enabled}}}});
    });
}

// 15 * 60 * 1000 = 900000 milliseconds, the same unit as now_ms().
constexpr std::int64_t payment_lifetime_ms = 15 * 60 * 1000;

// Records a pending payment and answers with its link. The workspace's tier is not changed here.
net::awaitable<response> pay_for_plan(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(tier, string_field(body, "tier"));
    // "free" is refused as there is nothing to pay. Past this check the tier is always in the
    // table, so plan_of cannot fall back to the free row and its price of 0.
    if (!tier || (*tier != "team" && *tier != "pro"))
        co_return invalid_input("tier");
    const auto &workspace_id = path_id(ctx, "workspace_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, tx.db, workspace_id, user.id);
        if (!may(caller.role(), workspace_action::pay_plan))
            return forbidden_admin();
        const auto now = app.now_ms();
        // The amount comes from the table, never from the client: "team" gives 99000. It is stored
        // with the payment, so a later change to the table does not alter it. Expiry counts from
        // the same clock reading as creation.
        store::plan_payment payment{auth::random_uuid_v4(), workspace_id, *tier, plan_of(*tier).amount_minor, "pending",
                                    user.id, now, now + payment_lifetime_ms};
        store::insert_plan_payment(tx.db, payment);
        // The link is made from the payment's id, the same one that was just stored, so the two
        // can be matched.
        return json_response(http::status::ok,
                             object{{"payment", object{{"payment_id", payment.id},
                                                       {"amount_minor", payment.amount_minor},
                                                       {"nspk_link", fake_bank_link(app, payment.id)},
                                                       {"status", payment.status},
                                                       {"expires_at", payment.expires_at}}}});
    });
}

} // namespace

// The ":" names here are the keys that the handlers pass to path_id; rename them in both places.
// Signed_in only asks for a user: membership and role are checked in each handler.
void add_workspace_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::get, "/api/workspaces", access::signed_in, list_workspaces);
    r.add(http::verb::post, "/api/workspaces", access::signed_in, create_workspace);
    r.add(http::verb::patch, "/api/workspaces/:workspace_id", access::signed_in, change_workspace);
    r.add(http::verb::delete_, "/api/workspaces/:workspace_id", access::signed_in, delete_workspace);
    r.add(http::verb::get, "/api/workspaces/:workspace_id/members", access::signed_in, list_members);
    r.add(http::verb::post, "/api/workspaces/:workspace_id/members", access::signed_in, add_member);
    r.add(http::verb::patch, "/api/workspaces/:workspace_id/members/:user_id", access::signed_in, change_member_role);
    r.add(http::verb::delete_, "/api/workspaces/:workspace_id/members/:user_id", access::signed_in, remove_member);
    r.add(http::verb::get, "/api/workspaces/:workspace_id/subscription", access::signed_in, subscription);
    r.add(http::verb::post, "/api/workspaces/:workspace_id/subscription/pay", access::signed_in, pay_for_plan);
    // The picture routes live with their own handlers but are registered here, so one call sets up
    // the whole group.
    add_workspace_avatar_routes(app);
}

} // namespace zev::server::api
