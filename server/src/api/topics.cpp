// Topics of a workspace: the paged list, creation, changes key by key with the right each key
// needs, privacy, deletion and read marks. A topic the caller may not see answers 404, like one
// that does not exist or belongs to another workspace.
#include "api/body_fields.h"
#include "api/routes.h"
#include "api/workspace_records.h"
#include "api/workspace_rules.h"
#include "app/app_context.h"
#include "auth/keys.h"
#include "http/response.h"
#include "realtime/frames.h"

#include <algorithm>
#include <charconv>

namespace zev::server::api {
namespace {

using boost::json::object;

// Also the size given to requests that ask for more.
constexpr std::int64_t max_page_size = 200;
// The cap on a list requested without `limit`. That answer carries no has_more, so a client cannot
// tell from it that the list was cut.
constexpr std::int64_t max_unpaged_topics = 1000;

response forbidden_admin() {
    return error_response(http::status::forbidden, "FORBIDDEN_ADMIN");
}

response topic_not_found() {
    return error_response(http::status::not_found, "NOT_FOUND");
}

// Where the next page starts, and the topic the first page was asked to include (which later
// pages leave out). Opaque to clients: "<created_at>_<id>_<included id or nothing>".
struct page_cursor {
    // Position of the last row of the page just sent, not counting a topic that was appended
    // because the client asked for it.
    store::topic_position after;
    // Empty when no topic was appended to the first page.
    std::string included;
};

// Both underscores are written even when nothing was included, giving "1700_<id>_", because
// decode_cursor refuses text with fewer than two.
std::string encode_cursor(const page_cursor &cursor) {
    return std::to_string(cursor.after.created_at) + "_" + cursor.after.id + "_" + cursor.included;
}

// Cuts at the first two underscores. UUID text has none, so a third underscore would land in the
// included id and fail its check. The cursor comes back from the client, so each part is checked
// before it reaches a query.
std::optional<page_cursor> decode_cursor(std::string_view text) {
    const auto first = text.find('_');
    const auto second = first == std::string_view::npos ? first : text.find('_', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    page_cursor cursor;
    const auto number = text.substr(0, first);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), cursor.after.created_at);
    // The number has to fill its whole part: "12x_..." stops at the x and is refused, and an empty
    // part is an error as well.
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    cursor.after.id = std::string(text.substr(first + 1, second - first - 1));
    cursor.included = std::string(text.substr(second + 1));
    // The position's id is required, while the included id may be empty.
    if (!realtime::is_uuid_text(cursor.after.id) || (!cursor.included.empty() && !realtime::is_uuid_text(cursor.included)))
        return std::nullopt;
    return cursor;
}

// A page size: a whole number, clamped to 1..200; nothing for text that is not one.
std::optional<std::int64_t> page_size(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Numbers too big for 64 bits are clamped like other large ones: "99999999999999999999" gives
    // 200, and the same with a minus sign gives 1.
    if (error == std::errc::result_out_of_range)
        return text.starts_with('-') ? 1 : max_page_size;
    // Refuses empty text, "20x" and also "+5", since from_chars takes no plus sign.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // "0" becomes 1 and "500" becomes 200; neither is an error.
    return std::clamp<std::int64_t>(value, 1, max_page_size);
}

// The privacy flag depends on who is asking, so a record built for one caller must not be reused
// for another.
object topic_record(const workspace_caller &caller, const store::user_topic &topic) {
    return topic_json(topic, may_edit_privacy(caller, topic.topic));
}

// Answers in one of two shapes. Without `limit` it returns the plain list; with `limit` it returns
// a page with has_more and next_cursor. Parameters are parsed before the read starts, so a
// malformed one is refused without a query.
net::awaitable<response> list_topics(request_context &ctx) {
    const auto limit_text = ctx.query("limit");
    const auto cursor_text = ctx.query("cursor");
    const auto ensure_id = ctx.query("ensure_topic_id").value_or("");
    std::optional<std::int64_t> limit;
    if (limit_text) {
        limit = page_size(*limit_text);
        if (!limit)
            co_return invalid_input("limit");
    }
    std::optional<page_cursor> cursor;
    // An empty cursor means the first page, the same as no cursor.
    if (cursor_text && !cursor_text->empty()) {
        cursor = decode_cursor(*cursor_text);
        if (!cursor)
            co_return invalid_input("cursor");
    }
    const auto &workspace_id = ctx.params.at("workspace_id");
    const auto &user = ctx.user();
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, db, workspace_id, user.id);
        const auto viewer = caller.viewer();
        object page{{"workspace_id", workspace_id}};
        boost::json::array topics;
        // The cursor and ensure_topic_id have no effect in this branch.
        if (!limit) {
            for (const auto &topic : store::visible_topics(db, workspace_id, viewer, std::nullopt, max_unpaged_topics))
                topics.push_back(topic_record(caller, topic));
        } else {
            // The topic that the first page appended out of turn; leaving it out here keeps the
            // client from receiving it twice.
            const std::string skip = cursor ? cursor->included : std::string();
            // Asks for one row more than the page holds, to learn whether anything follows. With a
            // limit of 50 it asks for 51; if 51 come back, has_more is true and the last one is
            // dropped, to be the first row of the next page.
            auto rows = store::visible_topics(db, workspace_id, viewer, cursor ? std::optional(cursor->after) : std::nullopt,
                                              *limit + 1, skip);
            const bool has_more = static_cast<std::int64_t>(rows.size()) > *limit;
            if (has_more)
                rows.resize(static_cast<std::size_t>(*limit));
            // Passes the included id on from cursor to cursor, so the third and later pages leave
            // it out too.
            page_cursor next{{}, skip};
            // Must happen before the ensured topic is appended. If the position were taken from
            // that topic, the next page would start after it and every topic in between would be
            // skipped.
            if (!rows.empty())
                next.after = {rows.back().topic.created_at, rows.back().topic.id};
            // The first page holds the topic the client has open, even when it is older than the page.
            if (!cursor && !ensure_id.empty() &&
                std::none_of(rows.begin(), rows.end(), [&](const auto &row) { return row.topic.id == ensure_id; })) {
                // Not among the first topics, so it comes later: appended here, left out later.
                if (auto ensured = store::find_visible_topic(db, workspace_id, ensure_id, viewer)) {
                    // Example: topics A, B, C, D with a limit of 2 and D ensured. The first page
                    // is A, B, D, and its cursor says "after B, without D", so the second page
                    // holds only C. The first page may thus have one topic more than the limit. A
                    // topic the caller cannot see is not found and is left out without an error.
                    next.included = ensured->topic.id;
                    rows.push_back(std::move(*ensured));
                }
            }
            for (const auto &topic : rows)
                topics.push_back(topic_record(caller, topic));
            page["has_more"] = has_more;
            page["next_cursor"] = has_more ? boost::json::value(encode_cursor(next)) : boost::json::value(nullptr);
        }
        page["topics"] = std::move(topics);
        // Sent with every answer, paged or not, and may name topics that are not on the current
        // page.
        boost::json::array pinned;
        for (const auto &id : store::visible_pinned_topic_ids(db, workspace_id, viewer))
            pinned.push_back(boost::json::value(id));
        page["pinned_topic_ids"] = std::move(pinned);
        return json_response(http::status::ok, page);
    });
}

// Ids that may see a private topic: members, and the bot while the workspace's AI is on.
bool all_may_be_allowed(store::connection &db, const workspace_caller &caller, const std::vector<std::string> &ids) {
    // The bot is judged by the workspace's AI switch, not by a membership row. An empty list
    // passes.
    return std::all_of(ids.begin(), ids.end(), [&](const std::string &id) {
        if (id == workspace_bot_id)
            return caller.workspace().ai_enabled;
        return store::find_membership(db, caller.workspace().id, id).has_value();
    });
}

// Keeps a topic's creator from being shut out of it by a list that forgets them. An id already in
// the list is not added twice, and without a known creator the list comes back unchanged.
std::vector<std::string> with_creator(std::vector<std::string> ids, const std::optional<std::string> &creator) {
    if (creator && std::find(ids.begin(), ids.end(), *creator) == ids.end())
        ids.push_back(*creator);
    return ids;
}

// Checks the body's fields first, then the caller's membership and right inside the write, so that
// the role cannot change between the check and the insert.
net::awaitable<response> create_topic(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(typed_name, string_field(body, "name"));
    ZEV_BODY_FIELD(type, string_field(body, "topic_type"));
    ZEV_BODY_FIELD(visibility, string_field(body, "topic_visibility"));
    ZEV_BODY_FIELD(allowed, string_array_field(body, "allowed_user_ids"));
    ZEV_BODY_FIELD(ai_allowed, bool_field(body, "ai_allowed"));
    // A missing name and an invalid one end the same way, as both leave this empty.
    const auto name = typed_name ? valid_name(*typed_name) : std::nullopt;
    if (!name)
        co_return invalid_input("name");
    const auto topic_type = type.value_or("chat");
    if (topic_type != "chat" && topic_type != "kanban" && topic_type != "documentation")
        co_return invalid_input("topic_type");
    const auto topic_visibility = visibility.value_or("public");
    if (topic_visibility != "public" && topic_visibility != "private")
        co_return invalid_input("topic_visibility");
    const auto &workspace_id = ctx.params.at("workspace_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, tx.db, workspace_id, user.id);
        if (!may(caller.role(), workspace_action::create_topic))
            return forbidden_admin();
        const bool is_private = topic_visibility == "private";
        // The list is checked only for a private topic. For a public one it is neither checked nor
        // stored.
        if (is_private && allowed && !all_may_be_allowed(tx.db, caller, *allowed))
            return invalid_input("allowed_user_ids");
        // The per-user part keeps its default values, as the topic is new to everybody.
        store::user_topic created;
        auto &topic = created.topic;
        topic.id = auth::random_uuid_v4();
        topic.workspace_id = workspace_id;
        topic.name = *name;
        topic.topic_type = topic_type;
        topic.visibility = topic_visibility;
        topic.creator_id = user.id;
        // An explicit choice wins; otherwise the AI may read public topics and is kept out of
        // private ones.
        topic.ai_allowed = ai_allowed.value_or(!is_private);
        // Only a kanban topic gets a board id; the other types leave it unset.
        if (topic_type == "kanban")
            topic.board_id = auth::random_uuid_v4();
        topic.created_at = app.now_ms();
        store::insert_topic(tx.db, topic);
        // Without a list in the request the creator alone is allowed.
        if (is_private)
            store::set_allowed_users(tx.db, topic.id, with_creator(allowed.value_or(std::vector<std::string>{}), user.id));
        announce_workspace_change(app, tx, workspace_id, store::member_ids(tx.db, workspace_id));
        return json_response(http::status::ok, object{{"workspace_id", workspace_id}, {"topic", topic_record(caller, created)}});
    });
}

// What a PATCH body asks for, grouped by the right each part needs: manages() for the topic
// itself, changes_privacy() for who may see it. notify_mode belongs to neither, because it is the
// caller's own setting and seeing the topic is enough to change it.
struct topic_change {
    std::optional<std::string> name;
    // A null pointer means the key was absent and the icon stays; a JSON null means the icon is to
    // be cleared. The pointers refer into the request body, which has to outlive this struct.
    const boost::json::value *icon_key = nullptr;
    const boost::json::value *color_variant = nullptr;
    std::optional<std::string> notify_mode;
    std::optional<bool> ai_allowed;
    std::optional<std::string> visibility;
    std::optional<std::vector<std::string>> allowed;

    // Tests whether ai_allowed was given, not its value, so turning the AI off with false counts
    // as a change too.
    [[nodiscard]] bool manages() const { return name || icon_key || color_variant || ai_allowed; }
    // An empty list of allowed users still counts as given.
    [[nodiscard]] bool changes_privacy() const { return visibility || allowed; }
};

// An icon key or colour: a valid text, or null to clear it.
bool valid_or_null(const boost::json::value *value, bool (*valid)(std::string_view)) {
    // An absent key passes, since there is nothing to check. Numbers, objects and other types fail
    // before as_string is reached.
    return !value || value->is_null() || (value->is_string() && valid(value->as_string()));
}

// Call only after valid_or_null has accepted the value, as as_string throws on anything but a
// string. Absent and null both give nothing here, so callers test the pointer first to tell
// "leave" from "clear".
std::optional<std::string> text_or_null(const boost::json::value *value) {
    if (!value || value->is_null())
        return std::nullopt;
    return std::string(value->as_string());
}

// Every check comes before the first store call that writes, so a refused request leaves no key
// half applied. A body that mixes kinds of change needs the right for each kind.
net::awaitable<response> change_topic(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    ZEV_BODY_FIELD(typed_name, string_field(body, "name"));
    ZEV_BODY_FIELD(notify_mode, string_field(body, "notify_mode"));
    ZEV_BODY_FIELD(ai_allowed, bool_field(body, "ai_allowed"));
    ZEV_BODY_FIELD(visibility, string_field(body, "topic_visibility"));
    ZEV_BODY_FIELD(allowed, string_array_field(body, "allowed_user_ids"));
    topic_change change{typed_name, body.if_contains("icon_key"), body.if_contains("color_variant"), notify_mode,
                        ai_allowed, visibility, allowed};
    if (typed_name) {
        change.name = valid_name(*typed_name);
        if (!change.name)
            co_return invalid_input("name");
    }
    if (!valid_or_null(change.icon_key, is_icon_key))
        co_return invalid_input("icon_key");
    if (!valid_or_null(change.color_variant, is_color_variant))
        co_return invalid_input("color_variant");
    if (notify_mode && !is_notify_mode(*notify_mode))
        co_return invalid_input("notify_mode");
    if (visibility && *visibility != "public" && *visibility != "private")
        co_return invalid_input("topic_visibility");
    // A body with none of the known keys is refused as a bad name.
    if (!change.manages() && !change.changes_privacy() && !notify_mode)
        co_return invalid_input("name");
    const auto &workspace_id = ctx.params.at("workspace_id");
    const auto &topic_id = ctx.params.at("topic_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, tx.db, workspace_id, user.id);
        // Visibility comes before the rights, so a caller who cannot see the topic gets 404 rather
        // than a 403 that would reveal it exists.
        const auto found = store::find_visible_topic(tx.db, workspace_id, topic_id, caller.viewer());
        if (!found)
            return topic_not_found();
        const auto &topic = found->topic;
        if (change.manages() && !may(caller.role(), workspace_action::manage_topic))
            return forbidden_admin();
        if (change.changes_privacy() && !may_edit_privacy(caller, topic))
            return forbidden_admin();
        // Sending the general topic its present name is allowed, so a client may submit a whole
        // form with the name unchanged.
        if (change.name && topic.name == general_topic_name && *change.name != topic.name)
            return error_response(http::status::bad_request, "CANNOT_RENAME_GENERAL_TOPIC",
                                  "Нельзя переименовать тему general");
        if (change.allowed && !all_may_be_allowed(tx.db, caller, *change.allowed))
            return invalid_input("allowed_user_ids");

        if (change.name)
            store::set_topic_name(tx.db, topic_id, *change.name);
        if (change.icon_key)
            store::set_topic_icon_key(tx.db, topic_id, text_or_null(change.icon_key));
        if (change.color_variant)
            store::set_topic_color_variant(tx.db, topic_id, text_or_null(change.color_variant));
        if (change.ai_allowed)
            store::set_topic_ai_allowed(tx.db, topic_id, *change.ai_allowed);
        // Stored for this user only, which is why it needs no right over the topic.
        if (change.notify_mode)
            store::set_notify_mode(tx.db, topic_id, user.id, *change.notify_mode);
        if (change.changes_privacy()) {
            // `topic` was read before the writes, so this is the old visibility unless the request
            // sets a new one. Sending only a list to a public topic leaves it public, and the list
            // is then dropped by the branch below.
            const auto now_private = change.visibility.value_or(topic.visibility) == "private";
            store::set_topic_visibility(tx.db, topic_id, now_private ? "private" : "public");
            // A public topic keeps no list, so making it private again later does not bring old
            // members back.
            if (!now_private)
                store::set_allowed_users(tx.db, topic_id, {});
            else
                store::set_allowed_users(
                    tx.db, topic_id, with_creator(change.allowed.value_or(store::allowed_user_ids(tx.db, topic_id)), topic.creator_id));
        }
        // A notify_mode change alone is not announced, as nobody else is affected by it.
        if (change.manages() || change.changes_privacy())
            announce_workspace_change(app, tx, workspace_id, store::member_ids(tx.db, workspace_id));
        // Read back as the workspace's owner would: the caller may have just left its list.
        const auto changed = store::find_visible_topic(tx.db, workspace_id, topic_id, {user.id, true});
        return json_response(http::status::ok, object{{"topic", topic_record(caller, *changed)}});
    });
}

// The role is checked before the topic is looked up, the reverse of change_topic: a member without
// the right gets 403 whether or not the topic exists.
net::awaitable<response> delete_topic(request_context &ctx) {
    const auto &workspace_id = ctx.params.at("workspace_id");
    const auto &topic_id = ctx.params.at("topic_id");
    const auto &user = ctx.user();
    auto &app = ctx.app;
    co_return app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, tx.db, workspace_id, user.id);
        if (!may(caller.role(), workspace_action::manage_topic))
            return forbidden_admin();
        const auto found = store::find_visible_topic(tx.db, workspace_id, topic_id, caller.viewer());
        if (!found)
            return topic_not_found();
        if (found->topic.name == general_topic_name)
            return error_response(http::status::conflict, "CANNOT_DELETE_GENERAL_TOPIC");
        // Counted inside the same write as the deletion, so the number still holds when the row
        // goes and a workspace is not left without topics.
        if (store::count_topics(tx.db, workspace_id) <= 1)
            return error_response(http::status::conflict, "CANNOT_DELETE_LAST_TOPIC");
        store::delete_topic(tx.db, topic_id);
        announce_workspace_change(app, tx, workspace_id, store::member_ids(tx.db, workspace_id));
        return ok_response();
    });
}

// Being able to see the topic is enough to read its list; the right to edit privacy is not asked
// for.
net::awaitable<response> topic_privacy(request_context &ctx) {
    const auto &workspace_id = ctx.params.at("workspace_id");
    const auto &topic_id = ctx.params.at("topic_id");
    const auto &user = ctx.user();
    co_return ctx.app.db.read([&](store::connection &db) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, db, workspace_id, user.id);
        const auto found = store::find_visible_topic(db, workspace_id, topic_id, caller.viewer());
        if (!found)
            return topic_not_found();
        boost::json::array allowed;
        for (const auto &id : store::allowed_user_ids(db, topic_id))
            allowed.push_back(boost::json::value(id));
        return json_response(http::status::ok,
                             object{{"topic_visibility", found->topic.visibility}, {"allowed_user_ids", std::move(allowed)}});
    });
}

// Clears the caller's own unread state and leaves that of other readers alone. It is not announced
// to the workspace.
net::awaitable<response> mark_topic_read(request_context &ctx) {
    const auto &workspace_id = ctx.params.at("workspace_id");
    const auto &topic_id = ctx.params.at("topic_id");
    const auto &user = ctx.user();
    co_return ctx.app.db.write([&](store::write_transaction &tx) -> response {
        ZEV_WORKSPACE_CALLER_OR_RETURN(caller, tx.db, workspace_id, user.id);
        if (!store::find_visible_topic(tx.db, workspace_id, topic_id, caller.viewer()))
            return topic_not_found();
        store::clear_unread(tx.db, topic_id, user.id);
        return ok_response();
    });
}

} // namespace

// The routes themselves demand only a signed-in user. Membership, role and visibility are checked
// by each handler inside its own transaction, so a new handler here has to do the same.
void add_topic_routes(app_context &app) {
    auto &r = app.routes;
    r.add(http::verb::get, "/api/workspaces/:workspace_id/topics", access::signed_in, list_topics);
    r.add(http::verb::post, "/api/workspaces/:workspace_id/topics", access::signed_in, create_topic);
    r.add(http::verb::patch, "/api/workspaces/:workspace_id/topics/:topic_id", access::signed_in, change_topic);
    r.add(http::verb::delete_, "/api/workspaces/:workspace_id/topics/:topic_id", access::signed_in, delete_topic);
    r.add(http::verb::get, "/api/workspaces/:workspace_id/topics/:topic_id/privacy", access::signed_in, topic_privacy);
    r.add(http::verb::post, "/api/workspaces/:workspace_id/topics/:topic_id/read", access::signed_in, mark_topic_read);
}

} // namespace zev::server::api
