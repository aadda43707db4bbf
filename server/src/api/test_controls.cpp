// Controls that end-to-end tests use to set the service up and to read what it recorded. Each
// is declared access::test_mode: only in test mode, on a loopback listener, for the test
// process (JSON bodies, no foreign page).
#include "api/account_rules.h"
#include "api/payment_seed.h"
#include "api/routes.h"
#include "api/workspace_records.h"
#include "app/app_context.h"
#include "http/response.h"
#include "realtime/hub.h"
#include "store/contacts.h"
#include "store/oauth.h"

namespace zev::server::api {
namespace {

using boost::json::object;

// Empties the service for the next test case: the stored people and OAuth data in one transaction,
// then the state held outside that transaction. State added to the service that a test can change
// needs its own line here, or it carries over from one case to the next.
net::awaitable<response> reset(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    // The allowed key list is empty, so a body with any key at all is refused before anything is
    // cleared.
    if (auto refused = refuse_unknown_keys(body, {}))
        co_return std::move(*refused);
    auto &app = ctx.app;
    // Both deletions share one transaction, so no reader sees the people gone while the OAuth data
    // is still there.
    app.db.write([](store::write_transaction &tx) {
        store::delete_all_people(tx.db);
        store::clear_oauth(tx.db);
    });
    app.reset_settings();
    app.faults.clear();
    app.limiter.clear();
    app.mail.clear();
    app.journal.clear();
    app.blob_files.clear();
    workspace_avatar_files(app).clear();
    app.pin_throttle.clear();
    app.admin_credential_throttle.clear();
    // Takes back any offset set through the clock control, so later timestamps follow the real
    // time again.
    app.shift_clock(0);
    co_return ok_response();
}

// Reads an optional flag into `out`. An absent key leaves `out` as the caller set it, which is how
// each caller chooses its own default. Only whether the result holds a value matters: it is empty
// for a non-boolean, and the contained value is true even when the flag read was false.
std::optional<bool> optional_bool(const object &item, std::string_view key, bool &out) {
    const auto *value = item.if_contains(key);
    if (!value)
        return true;
    if (!value->is_bool())
        return std::nullopt;
    out = value->as_bool();
    return true;
}

// One entry of seed's "users": the account to create, or the key that is wrong.
std::variant<store::new_user, std::string> read_seed_user(const boost::json::value &item) {
    // A wrong entry is reported under the name of the whole list, since it has no key of its own
    // to blame.
    if (!item.is_object())
        return std::string("users");
    const auto &u = item.as_object();
    for (const auto &[key, value] : u) {
        // `integration_manager` is accepted here but not read: it is no part of `new_user`, so
        // seed checks its type and collects the names itself. A new key must be added to this list
        // before it can be read below.
        if (key != "username" && key != "email" && key != "password" && key != "admin" && key != "verified" &&
            key != "integration_manager")
            return std::string(key);
    }
    const auto *username = u.if_contains("username");
    const auto *email = u.if_contains("email");
    const auto *password = u.if_contains("password");
    // The name must already be in normalized form. It is refused rather than corrected, so the
    // account is never created under a name other than the one the test wrote.
    if (!username || !username->is_string() || username->as_string().empty() ||
        normalize_username(username->as_string()) != username->as_string())
        return std::string("username");
    if (!email || !email->is_string() || email->as_string().empty())
        return std::string("email");
    if (password && !password->is_string())
        return std::string("password");
    store::new_user user;
    user.username = std::string(username->as_string());
    user.email = std::string(email->as_string());
    // Seeded accounts count as verified unless the entry says `"verified": false`. The default has
    // to be set before optional_bool runs, because that leaves it untouched when the key is
    // absent.
    user.email_verified = true;
    if (!optional_bool(u, "admin", user.is_admin))
        return std::string("admin");
    if (!optional_bool(u, "verified", user.email_verified))
        return std::string("verified");
    // The field carries the plain password for now, and seed replaces it with the hash before any
    // account is written. Without a password it stays empty, and the hashing loop skips the
    // account.
    if (password)
        user.password_hash = std::string(password->as_string()); // hashed by the caller
    return user;
}

// seed's "contacts" and "requests" (from, to): pairs of usernames.
std::optional<std::vector<std::pair<std::string, std::string>>> read_contact_pairs(const object &body,
                                                                                   std::string_view key) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const auto *contacts = body.if_contains(key);
    // An absent list is a valid empty one, while an empty optional means the shape is wrong.
    // Callers must therefore test the optional itself and not the number of pairs.
    if (!contacts)
        return pairs;
    if (!contacts->is_array())
        return std::nullopt;
    for (const auto &item : contacts->as_array()) {
        // The order of the tests matters: the size is known to be 2 before elements 0 and 1 are
        // read. `["ann","bob"]` passes, while `["ann"]` and `["ann",5]` refuse the whole list.
        if (!item.is_array() || item.as_array().size() != 2 || !item.as_array()[0].is_string() ||
            !item.as_array()[1].is_string())
            return std::nullopt;
        pairs.emplace_back(item.as_array()[0].as_string(), item.as_array()[1].as_string());
    }
    return pairs;
}

// Creates accounts, contacts, contact requests and pay permissions from one body. It works in
// three stages: the whole body is checked first, then passwords are hashed, then everything but
// the integration managers is written in a single transaction. A malformed body is thus answered
// before any hashing or writing starts.
net::awaitable<response> seed(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    if (auto refused = refuse_unknown_keys(body, {"users", "contacts", "requests",
                                                  "workspace_pay_permissions"}))
        co_return std::move(*refused);
    const auto *users = body.if_contains("users");
    if (users && !users->is_array())
        co_return invalid_input("users");
    auto contact_pairs = read_contact_pairs(body, "contacts");
    if (!contact_pairs)
        co_return invalid_input("contacts");
    auto request_pairs = read_contact_pairs(body, "requests");
    if (!request_pairs)
        co_return invalid_input("requests");
    std::vector<store::new_user> wanted;
    std::vector<std::string> integration_managers;
    for (const auto &item : users ? users->as_array() : boost::json::array{}) {
        auto user = read_seed_user(item);
        if (auto *wrong = std::get_if<std::string>(&user))
            co_return invalid_input(*wrong);
        // as_object() cannot fail here, because read_seed_user has already refused entries that
        // are not objects.
        if (const auto *flag = item.as_object().if_contains("integration_manager")) {
            if (!flag->is_bool())
                co_return invalid_input("integration_manager");
            if (flag->as_bool())
                integration_managers.push_back(std::get<store::new_user>(user).username);
        }
        // Moves the user out of the variant, so the username had to be copied for the managers
        // list before this point.
        wanted.push_back(std::move(std::get<store::new_user>(user)));
    }
    const auto pay_permissions = read_workspace_pay_permissions(body.if_contains("workspace_pay_permissions"));
    if (!pay_permissions)
        co_return invalid_input("workspace_pay_permissions");
    auto &app = ctx.app;
    for (auto &user : wanted) {
        if (!user.password_hash)
            continue;
        // Hashing is awaited, which the plain callback given to `db.write` could not do, so it has
        // to finish before the transaction opens. An empty result means hashing failed, and the
        // request ends with a 500 and no account written.
        user.password_hash = co_await app.hash_password(*user.password_hash);
        if (!user.password_hash)
            co_return error_response(http::status::internal_server_error, "INTERNAL");
    }
    // All or nothing: a taken name rolls the whole batch back.
    struct name_taken {
        store::create_user_error error;
    };
    struct unknown_contact {};
    struct unknown_pay_permission_target {};
    bool contact_unknown = false;
    bool pay_permission_target_unknown = false;
    // These three variables carry the reason for a rollback out of the catch blocks, and the
    // answers are chosen once the transaction is over.
    std::optional<store::create_user_error> refused;
    boost::json::array created;
    try {
        app.db.write([&](store::write_transaction &tx) {
            for (const auto &user : wanted) {
                // Accounts come first, since the steps below look people up by name through the
                // same transaction. A contact pair may therefore name a user created in this very
                // request or one that existed before.
                auto [record, error] = store::create_user(tx.db, user, app.now_ms());
                if (error != store::create_user_error::none)
                    throw name_taken{error};
                // The token is issued from the record just created. If a later step throws, this
                // array is dropped with the rest, as each caught failure answers with an error
                // instead.
                created.push_back(object{{"username", record->username},
                                         {"user_id", record->id},
                                         {"token", app.issue_token(*record)}});
            }
            for (const auto &[a, b] : *contact_pairs) {
                const auto first = store::find_user_by_username(tx.db, a);
                const auto second = store::find_user_by_username(tx.db, b);
                // A pair naming the same user twice is treated like an unknown name:
                // `["ann","ann"]` undoes the batch and answers USER_NOT_FOUND.
                if (!first || !second || first->id == second->id)
                    throw unknown_contact{};
                store::add_contact_pair(tx.db, first->id, second->id, app.now_ms());
            }
            for (const auto &[from, to] : *request_pairs) {
                const auto first = store::find_user_by_username(tx.db, from);
                const auto second = store::find_user_by_username(tx.db, to);
                if (!first || !second || first->id == second->id)
                    throw unknown_contact{};
                // Direction counts here, unlike in the contact pairs above: the first name is the
                // sender of the request and the second its receiver.
                store::add_request(tx.db, first->id, second->id, app.now_ms());
            }
            // Runs last, so that the accounts of this batch are already in the transaction when
            // the permissions are applied.
            if (!seed_workspace_pay_permissions(app, tx, *pay_permissions))
                throw unknown_pay_permission_target{};
        });
    } catch (const name_taken &taken) {
        refused = taken.error;
    } catch (const unknown_contact &) {
        contact_unknown = true;
    } catch (const unknown_pay_permission_target &) {
        pay_permission_target_unknown = true;
    }
    if (pay_permission_target_unknown)
        co_return error_response(http::status::not_found, "NOT_FOUND", "workspace_pay_permissions");
    if (contact_unknown)
        co_return error_response(http::status::not_found, "USER_NOT_FOUND");
    if (refused == store::create_user_error::username_taken)
        co_return error_response(http::status::conflict, "USERNAME_TAKEN");
    if (refused == store::create_user_error::email_taken)
        co_return error_response(http::status::conflict, "EMAIL_TAKEN", "Почта уже занята");
    // Reached only after the commit, so a batch that was rolled back leaves no manager entries
    // behind.
    seed_integration_managers(app, integration_managers);
    co_return json_response(http::status::ok, object{{"ok", true}, {"users", std::move(created)}});
}

// A user named in a control's body, or the 400/404 answer.
std::variant<store::user_record, response> named_user(request_context &ctx, const object &body) {
    if (auto refused = refuse_unknown_keys(body, {"username"}))
        return std::move(*refused);
    const auto *username = body.if_contains("username");
    if (!username || !username->is_string())
        return invalid_input("username");
    const auto name = std::string_view(username->as_string());
    auto user =
        ctx.app.db.read([&](store::connection &db) { return store::find_user_by_username(db, name); });
    // Bots get the same answer as unknown names, so neither control can act on a bot account.
    if (!user || user->is_bot)
        return error_response(http::status::not_found, "USER_NOT_FOUND");
    return std::move(*user);
}

// Issues a token for an existing user without asking for a password, so a test can act as that
// user without going through sign-in.
net::awaitable<response> token(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto user = named_user(ctx, body);
    if (auto *failure = std::get_if<response>(&user))
        co_return std::move(*failure);
    co_return json_response(
        http::status::ok,
        object{{"ok", true}, {"token", ctx.app.issue_token(std::get<store::user_record>(user))}});
}

// Revokes every token of the user and ends their sockets, as a password reset does.
net::awaitable<response> revoke(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    auto user = named_user(ctx, body);
    if (auto *failure = std::get_if<response>(&user))
        co_return std::move(*failure);
    auto &app = ctx.app;
    const auto id = std::get<store::user_record>(user).id;
    app.db.write([&](store::write_transaction &tx) {
        store::raise_token_version(tx.db, id);
        // Sockets are ended only after the commit. If the write fails, the old tokens still hold
        // and nobody is disconnected. The id is captured by value because the callback runs after
        // this lambda has returned.
        tx.after_commit([&app, id] { realtime::revoke_user_sockets(app, id); });
    });
    co_return ok_response();
}

net::awaitable<response> clock(request_context &ctx) {
    ZEV_READ_JSON_BODY(body);
    if (auto refused = refuse_unknown_keys(body, {"offset_ms"}))
        co_return std::move(*refused);
    const auto *offset = body.if_contains("offset_ms");
    if (!offset || !offset->is_number())
        co_return invalid_input("offset_ms");
    boost::system::error_code ec;
    // The conversion must be exact: 5000 and 5000.0 are accepted, while 1.5 or a number outside
    // the 64-bit range sets `ec` and is refused rather than rounded.
    const auto ms = offset->to_number<std::int64_t>(ec);
    if (ec)
        co_return invalid_input("offset_ms");
    ctx.app.shift_clock(ms);
    co_return ok_response();
}

net::awaitable<response> log(request_context &ctx) {
    const auto kind = ctx.query("kind").value_or("");
    const auto found = ctx.app.test_logs.find(kind);
    if (found == ctx.app.test_logs.end())
        co_return invalid_input("kind");
    // Each log is a function called per request, so the entries are those present now and not
    // those at registration.
    co_return json_response(http::status::ok,
                            object{{"ok", true}, {"kind", kind}, {"entries", found->second()}});
}

} // namespace

void add_test_control_routes(app_context &app) {
    app.routes.add(http::verb::post, "/__test/reset", access::test_mode, reset);
    app.routes.add(http::verb::post, "/__test/seed", access::test_mode, seed);
    app.routes.add(http::verb::post, "/__test/token", access::test_mode, token);
    app.routes.add(http::verb::post, "/__test/revoke", access::test_mode, revoke);
    app.routes.add(http::verb::post, "/__test/clock", access::test_mode, clock);
    app.routes.add(http::verb::get, "/__test/log", access::test_mode, log);
    add_test_config_routes(app);

    // The function keeps a reference to `app`, so the context must outlive its log table. A
    // further log needs only another entry here, and its key becomes the `kind` that the log route
    // accepts.
    app.test_logs.emplace("mail", [&app] {
        boost::json::array entries;
        for (const auto &mail : app.mail.list({}))
            entries.push_back(standins::mail_to_json(mail));
        return entries;
    });
}

} // namespace zev::server::api
